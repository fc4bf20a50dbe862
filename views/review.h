// SPDX-License-Identifier: Apache-2.0
// Review of a Simplified/Traditional conversion's result: the characters whose source has
// more than one form in the other script, and that no glossary word decided, are marked in
// the result pane; a click or Alt+Down lists the other forms, F8 and Shift+F8 move between
// marks, and a settled form can be taught to the glossary. The characters the conversion lost
// (now "?") are marked too, in a look of their own, and F8 visits them with the others.
#pragma once

#include <QObject>
#include <QString>
#include <QTextCursor>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

namespace morvane {

class CTextPane;
class LossReport;

// Which characters of result to mark: for each line of source and result of the same length,
// the characters whose source character has several forms towards Traditional
// (toTraditional) or Simplified, unless decided[i] (the glossary chose it; may be empty).
// Returns their indexes in result, which are also their source's indexes in source.
std::vector<int> FindReviewMarks(const QString& source, const QString& result, bool toTraditional,
                                 const std::vector<bool>& decided);

// Which characters of result (as shown: LF line ends) stand for the kept losses of losses,
// whose lines and columns are the source's: on each loss's line the "?" or U+FFFD nearest its
// column (a glossary word of another length may have moved it). Returns their indexes in order.
std::vector<int> FindLostMarks(const QString& result, const LossReport& losses);

// The status bar's words for count lost characters; empty for none.
QString LostCountText(std::uint64_t count);

// Which characters of text (as shown: LF line ends) lie in a glossary key of direction found by
// the glossary walk over its GBK bytes; empty when the glossary is off, or when the bytes and
// the text do not agree character for character.
std::vector<bool> GlossaryDecided(const std::string& gbkBytes, const QString& text,
                                  std::uint32_t direction);

// Adds a pair to the user's glossary (Simplified and Traditional words, the direction it is
// for); false when it could not. The glossary view sets it; without one there is none.
using GlossaryAdder =
    std::function<bool(const QString& simplified, const QString& traditional, bool toTraditional)>;
void SetGlossaryAdder(GlossaryAdder adder, const QObject* owner);
void ClearGlossaryAdder(const QObject* owner);
bool HasGlossaryAdder();

class CReview : public QObject {
    Q_OBJECT
  public:
    explicit CReview(CTextPane* pane);

    // Marks the pane's characters at positions (FindReviewMarks) of a conversion from source.
    void Mark(const QString& source, const std::vector<int>& positions, bool toTraditional);
    // Marks the pane's characters that stand for the losses of the conversion into it
    // (FindLostMarks), and keeps how many it lost in all: more than are marked when only the
    // first ones were kept.
    void MarkLost(const LossReport& losses);
    void Clear();
    // The marks still to review (not settled by a choice).
    int Count() const;
    // How many characters the last conversion into the pane lost.
    std::uint64_t LostCount() const { return m_lostCount; }
    // The text positions of the lost marks whose characters are still there.
    std::vector<int> LostPositions() const;
    // Every mark, settled ones too: the index range of the functions below.
    int Marks() const { return static_cast<int>(m_marks.size()); }
    // The text position of mark i, or -1 once its character is gone.
    int Position(int mark) const;
    // The mark on the character at position, or -1.
    int MarkAt(int position) const;
    // The mark at the caret (the character after it, else the one before), or -1.
    int MarkAtCaret() const;
    // F8, Shift+F8: the caret to the next (previous) mark to review or lost character, in text
    // order, wrapping; false when there is none.
    bool Next(bool backward);
    // Opens the list of mark's forms under its character; the menu deletes itself on close.
    QMenu* ShowForms(int mark);
    // Puts form in place of mark's character and settles it: it stays marked, more lightly,
    // so that the list (and Add to glossary) can still be had for it.
    void Choose(int mark, char32_t form);
    // Proposes the word around mark's character, lets the person adjust it, and adds the pair.
    bool AddToGlossary(int mark);

  signals:
    void countChanged(int count);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Marked {
        QTextCursor cursor; // selects the character; follows edits
        char32_t source;
        int sourcePosition;
        bool settled = false;
    };
    void show();
    void remove(int mark);

    CTextPane* m_pane;
    bool m_toTraditional = true;
    QString m_source;
    std::vector<Marked> m_marks;
    std::vector<QTextCursor> m_lost; // each selects a lost character
    std::uint64_t m_lostCount = 0;
};

} // namespace morvane
