// SPDX-License-Identifier: Apache-2.0
// The review of ambiguous characters. Marks are cursors on the result pane's document, so they
// follow the person's edits; they are drawn as extra selections: a tint and a dotted underline.
#include "views/review.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include "engine/chinese/ambiguous_characters.h"
#include "engine/glossary/glossary.h"
#include "engine/loss/loss_report.h"
#include "lang/string_ids.h"
#include "views/dialog_seam.h"
#include "views/text_pane.h"
#include "views/ui_text.h"

namespace morvane {

namespace {

// Holds one glossary adder for the whole program, together with the object that set it, so that
// only that object's clear removes it.
struct AdderSlot {
    GlossaryAdder adder;
    const QObject* owner = nullptr;
};

// A function-local static, so the slot exists on its first use, whichever of the functions below
// calls first.
AdderSlot& Adder() {
    static AdderSlot slot;
    return slot;
}

// What a lost character became in the result.
bool IsReplacement(QChar c) {
    return c == QLatin1Char('?') || c == QChar(0xFFFD);
}

// How far along its line a lost character is looked for from its column.
constexpr qsizetype kLostReach = 256;

// The characters of a proposed word: letters and numbers only, so a word stops at spaces and
// punctuation.
bool InWord(QChar c) {
    return c.isLetterOrNumber();
}

} // namespace

// Replaces any adder set before, whoever its owner was.
void SetGlossaryAdder(GlossaryAdder adder, const QObject* owner) {
    Adder() = {std::move(adder), owner};
}

// A clear from an owner that was since replaced does nothing, so a view torn down late cannot
// remove the adder of a newer view.
void ClearGlossaryAdder(const QObject* owner) {
    if (Adder().owner == owner)
        Adder() = {};
}

bool HasGlossaryAdder() {
    return static_cast<bool>(Adder().adder);
}

// s and r are the starts of the current lines in source and result. The loop also runs once with s
// equal to source's size, on the empty last line after a final '\n', and ends once either index
// passes its end.
std::vector<int> FindReviewMarks(const QString& source, const QString& result, bool toTraditional,
                                 const std::vector<bool>& decided) {
    std::vector<int> marks;
    qsizetype s = 0;
    qsizetype r = 0;
    // Line by line: a glossary word of another length shifts only its own line.
    while (s <= source.size() && r <= result.size()) {
        qsizetype sEnd = source.indexOf(QLatin1Char('\n'), s);
        qsizetype rEnd = result.indexOf(QLatin1Char('\n'), r);
        if (sEnd < 0)
            sEnd = source.size();
        if (rEnd < 0)
            rEnd = result.size();
        if (sEnd - s == rEnd - r) {
            for (qsizetype i = 0; i < sEnd - s; ++i) {
                const QChar c = source[s + i];
                // Every character the table knows is in the BMP.
                if (c.isSurrogate() || !HasSeveralForms(c.unicode(), toTraditional))
                    continue;
                // decided may be shorter than source, or empty, and then counts as all false.
                if (static_cast<std::size_t>(s + i) < decided.size() && decided[s + i])
                    continue;
                marks.push_back(static_cast<int>(r + i));
            }
        }
        // Steps past each '\n'. After the last line this goes one past the size, which ends the
        // loop.
        s = sEnd + 1;
        r = rEnd + 1;
    }
    return marks;
}

// Only losses with a line above zero are placed. Sorting them by line, then column, lets the walk
// below move forward through result once.
std::vector<int> FindLostMarks(const QString& result, const LossReport& losses) {
    std::vector<const Loss*> order;
    for (const Loss& loss : losses.Kept())
        if (loss.line > 0)
            order.push_back(&loss);
    std::stable_sort(order.begin(), order.end(), [](const Loss* a, const Loss* b) {
        return a->line < b->line || (a->line == b->line && a->column < b->column);
    });
    std::vector<int> marks;
    // Keeps two losses near the same place from claiming the same replacement character.
    std::vector<bool> taken(static_cast<std::size_t>(result.size()), false);
    // Walks forward only: line and column of index i, and where i's line starts and ends.
    qsizetype i = 0, lineStart = 0;
    std::uint64_t line = 1, column = 1;
    const auto lineEnd = [&] {
        const qsizetype end = result.indexOf(QLatin1Char('\n'), lineStart);
        return end < 0 ? result.size() : end;
    };
    qsizetype end = lineEnd();
    for (const Loss* loss : order) {
        // Moves to the loss's line; it stops at the last line of result when result has fewer
        // lines.
        while (line < loss->line && end < result.size()) {
            lineStart = i = end + 1;
            ++line;
            column = 1;
            end = lineEnd();
        }
        // The losses are sorted, so every later loss lies on a line that is no nearer.
        if (line != loss->line)
            break; // the result has fewer lines
        // Columns count characters, so a surrogate pair advances i by two for one column. The walk
        // stops at the line end when the line is shorter.
        for (; column < loss->column && i < end; ++column)
            i += result[i].isHighSurrogate() && i + 1 < end ? 2 : 1;
        // Searches outward from i, at most kLostReach places each way, and prefers the later side
        // at equal distance. For example, for column 5 of "ab?cd?", i is 4, and d 1 finds index 5
        // before index 3 is tried; the '?' at index 2 would need d 2.
        for (qsizetype d = 0; d <= kLostReach; ++d) {
            const qsizetype before = i - d, after = i + d;
            qsizetype found = -1;
            if (after < end && !taken[after] && IsReplacement(result[after]))
                found = after;
            else if (before >= lineStart && !taken[before] && IsReplacement(result[before]))
                found = before;
            if (found >= 0) {
                taken[found] = true;
                marks.push_back(static_cast<int>(found));
                break;
            }
            // Both directions have left the line, so no farther distance can find anything.
            if (after >= end && before < lineStart)
                break;
        }
    }
    // Losses on one line can be found out of order, so the indexes are sorted again.
    std::sort(marks.begin(), marks.end());
    return marks;
}

std::vector<bool> GlossaryDecided(const std::string& gbkBytes, const QString& text,
                                  std::uint32_t direction) {
    std::vector<bool> decided(static_cast<std::size_t>(text.size()), false);
    // With no glossary entries the empty vector means nothing was decided; FindReviewMarks treats
    // empty as all false.
    if (g_glossary.Size() == 0)
        return {};
    const std::string_view bytes(gbkBytes);
    std::size_t at = 0;
    std::size_t character = 0;
    // Each GBK character is one character of the text, a CR LF one LF.
    const auto step = [&](std::size_t i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A CR LF pair is one LF in the text, so it counts as one character.
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            return std::size_t(2);
        // A byte from 0x80 up starts a two-byte character, unless it is the last byte.
        return byte >= 0x80 && i + 1 < bytes.size() ? std::size_t(2) : std::size_t(1);
    };
    while (at < bytes.size()) {
        // At each byte position, a glossary key for the direction is looked for first. On a match,
        // every character it covers is decided, and the walk resumes after it rather than looking
        // for keys inside it.
        if (const GlossaryEntry* entry = g_glossary.Find(bytes, at, direction)) {
            // The key is the side the conversion starts from: Simplified when converting to
            // Traditional, else Traditional.
            const std::size_t end =
                at + (direction == GLOSSARY_TO_TRADITIONAL ? entry->simplified.size()
                                                           : entry->traditional.size());
            while (at < end && at < bytes.size()) {
                if (character < decided.size())
                    decided[character] = true;
                at += step(at);
                ++character;
            }
            continue;
        }
        at += step(at);
        ++character;
    }
    // A count that differs from the text's length means the indexes would not line up, so nothing
    // is claimed.
    if (character != decided.size())
        return {};
    return decided;
}

// The pane parents the review, so the review lives no longer than the pane. Keys reach the pane
// itself; mouse clicks reach its viewport.
CReview::CReview(CTextPane* pane) : QObject(pane), m_pane(pane) {
    pane->installEventFilter(this);
    pane->viewport()->installEventFilter(this);
    // New content in the pane invalidates every mark.
    connect(pane, &CTextPane::replaced, this, [this] { Clear(); });
}

// positions index both source and the pane's document, as FindReviewMarks gives them, so
// source[position] is the character that was converted.
void CReview::Mark(const QString& source, const std::vector<int>& positions, bool toTraditional) {
    m_marks.clear();
    m_source = source;
    m_toTraditional = toTraditional;
    QTextDocument* document = m_pane->document();
    m_marks.reserve(positions.size());
    for (int position : positions) {
        QTextCursor cursor(document);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        // Each cursor selects exactly one character. If an edit deletes it, the selection
        // collapses, and Position then gives -1.
        m_marks.push_back({cursor, source[position].unicode(), position});
    }
    show();
}

QString LostCountText(std::uint64_t count) {
    // The language string's "%d" takes the count.
    return count > 0 ? LangText(IDS_LOST_COUNT).replace(QLatin1String("%d"), QString::number(count))
                     : QString();
}

void CReview::MarkLost(const LossReport& losses) {
    m_lost.clear();
    m_lostCount = losses.Total();
    // toRawText ends blocks with U+2029, one character each, so replacing it with '\n' keeps every
    // index equal to its document position while FindLostMarks can split lines on '\n'.
    const QString shown =
        m_pane->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    for (int position : FindLostMarks(shown, losses)) {
        QTextCursor cursor(m_pane->document());
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        m_lost.push_back(cursor);
    }
    show();
}

void CReview::Clear() {
    // Nothing to clear: returning early skips repainting and a countChanged signal.
    if (m_marks.empty() && m_lost.empty() && m_lostCount == 0)
        return;
    m_marks.clear();
    m_source.clear();
    m_lost.clear();
    m_lostCount = 0;
    show();
}

std::vector<int> CReview::LostPositions() const {
    std::vector<int> positions;
    for (const QTextCursor& cursor : m_lost)
        if (cursor.hasSelection())
            positions.push_back(cursor.selectionStart());
    return positions;
}

// Settled marks stay in m_marks but no longer count.
int CReview::Count() const {
    return static_cast<int>(
        std::count_if(m_marks.begin(), m_marks.end(), [](const Marked& m) { return !m.settled; }));
}

int CReview::Position(int mark) const {
    // A collapsed cursor means the marked character was deleted.
    if (mark < 0 || mark >= Marks() || !m_marks[mark].cursor.hasSelection())
        return -1;
    return m_marks[mark].cursor.selectionStart();
}

// The binary search needs marks sorted by position. Mark keeps positions in the order given, which
// FindReviewMarks gives ascending.
int CReview::MarkAt(int position) const {
    // Marks stay in text order: edits move them all alike.
    const auto it =
        std::lower_bound(m_marks.begin(), m_marks.end(), position, [](const Marked& mark, int p) {
            return mark.cursor.selectionStart() < p;
        });
    // A collapsed cursor at position does not count as a mark there.
    if (it == m_marks.end() || it->cursor.selectionStart() != position ||
        !it->cursor.hasSelection())
        return -1;
    return static_cast<int>(it - m_marks.begin());
}

int CReview::MarkAtCaret() const {
    const int caret = m_pane->textCursor().position();
    const int after = MarkAt(caret);
    // Tries the character after the caret first, then the one before it.
    return after >= 0 ? after : MarkAt(caret - 1);
}

bool CReview::Next(bool backward) {
    const int caret = m_pane->textCursor().position();
    // Both kinds in one sequence, in text order.
    std::vector<int> places = LostPositions();
    // Settled marks and marks whose characters are gone are left out.
    for (int mark = 0; mark < Marks(); ++mark)
        if (Position(mark) >= 0 && !m_marks[mark].settled)
            places.push_back(Position(mark));
    if (places.empty())
        return false;
    std::sort(places.begin(), places.end());
    // The caret stands before a mark it was moved to; past the end, round to the first (last).
    int found;
    // Backward takes the last place before the caret; forward takes the first place after it. With
    // places {4, 10, 17} and the caret at 10, forward gives 17 and backward gives 4. With the
    // caret at 20, forward wraps to 4.
    if (backward) {
        const auto it = std::lower_bound(places.begin(), places.end(), caret);
        found = it == places.begin() ? places.back() : *(it - 1);
    } else {
        const auto it = std::upper_bound(places.begin(), places.end(), caret);
        found = it == places.end() ? places.front() : *it;
    }
    QTextCursor cursor = m_pane->textCursor();
    cursor.setPosition(found);
    m_pane->setTextCursor(cursor);
    m_pane->ensureCursorVisible();
    return true;
}

QMenu* CReview::ShowForms(int mark) {
    const int position = Position(mark);
    if (position < 0)
        return nullptr;
    // Parented to the pane, so it closes with it, and deleted by Qt once closed.
    auto* menu = new QMenu(m_pane);
    menu->setObjectName(QStringLiteral("forms"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString shown = m_marks[mark].cursor.selectedText();
    for (const CharacterForm& form : CharacterForms(m_marks[mark].source, m_toTraditional)) {
        // Each form is one code point; QString::fromUcs4 builds a surrogate pair when one is
        // needed.
        const QString text = QString::fromUcs4(&form.form, 1);
        QString label = text;
        if (!form.hint.empty())
            label += QStringLiteral("    ") + QString::fromStdString(form.hint);
        QAction* action = menu->addAction(label);
        action->setData(static_cast<uint>(form.form));
        action->setCheckable(true);
        // Checks the form now shown at the mark, which after Choose is the chosen one.
        action->setChecked(text == shown);
        connect(action, &QAction::triggered, this, [this, mark, form] { Choose(mark, form.form); });
    }
    menu->addSeparator();
    QAction* add = menu->addAction(LangText(IDS_REVIEW_ADD_TO_GLOSSARY));
    add->setObjectName(QStringLiteral("addToGlossary"));
    // Shown but disabled when no glossary view has set an adder.
    add->setEnabled(HasGlossaryAdder());
    connect(add, &QAction::triggered, this, [this, mark] { AddToGlossary(mark); });
    QTextCursor at(m_pane->document());
    at.setPosition(position);
    // The menu opens at the bottom-left corner of the character's caret rectangle, mapped from
    // viewport to screen coordinates.
    const QRect rect = m_pane->cursorRect(at);
    menu->popup(m_pane->viewport()->mapToGlobal(rect.bottomLeft()));
    return menu;
}

void CReview::Choose(int mark, char32_t form) {
    if (Position(mark) < 0)
        return;
    // Taken by reference: after the insert the stored cursor must select the new character.
    QTextCursor& cursor = m_marks[mark].cursor;
    const int position = cursor.selectionStart();
    // One step of the pane's own undo.
    cursor.insertText(QString::fromUcs4(&form, 1));
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    // The mark stays, drawn settled, and Count drops by one.
    m_marks[mark].settled = true;
    show();
}

bool CReview::AddToGlossary(int mark) {
    const int position = Position(mark);
    if (position < 0 || !HasGlossaryAdder())
        return false;
    const QString result = m_pane->document()->toRawText();
    const int sourceAt = m_marks[mark].sourcePosition;
    // The word around the character: as far as two characters each side, within the word.
    const auto reach = [](const QString& text, int at, int direction) {
        int n = 0;
        for (int i = at + direction; i >= 0 && i < text.size() && InWord(text[i]); i += direction)
            ++n;
        return n;
    };
    // The limits hold on both sides, so equal extents cut both texts at matching places. For
    // example, with 1 word character before and 3 after in both texts, the proposal is 1 before
    // and 2 after, with 1 and 3 as the greatest choices.
    const int maxBefore = std::min(reach(m_source, sourceAt, -1), reach(result, position, -1));
    const int maxAfter = std::min(reach(m_source, sourceAt, 1), reach(result, position, 1));
    int before = std::min(2, maxBefore);
    int after = std::min(2, maxAfter);
    // Cuts b characters before the marked one and a after, for a total length of b + 1 + a.
    const auto words = [&](int b, int a) {
        return std::make_pair(m_source.mid(sourceAt - b, b + 1 + a),
                              result.mid(position - b, b + 1 + a));
    };
    const auto pairText = [&](int b, int a) {
        const auto [from, to] = words(b, a);
        return from + QStringLiteral(" \u2192 ") + to;
    };
    // The dialog previews each choice through pairText and can change before and after; returning
    // false means the person declined.
    if (!Dialogs().glossaryExtent(m_pane->window(), pairText, maxBefore, maxAfter, before, after))
        return false;
    const auto [from, to] = words(before, after);
    // The adder takes the Simplified word first. When converting to Traditional the source is
    // Simplified; otherwise the result is.
    const bool added =
        m_toTraditional ? Adder().adder(from, to, true) : Adder().adder(to, from, false);
    // A word taught to the glossary needs no more review, so its mark goes.
    if (added)
        remove(mark);
    return added;
}

void CReview::remove(int mark) {
    // Later marks move down one index.
    m_marks.erase(m_marks.begin() + mark);
    show();
}

// Rebuilds the pane's whole set of extra selections from the current marks, then reports the
// count.
void CReview::show() {
    QList<QTextEdit::ExtraSelection> selections;
    QTextCharFormat format;
    format.setBackground(QColor(255, 236, 179));
    format.setUnderlineStyle(QTextCharFormat::DotLine);
    format.setUnderlineColor(QColor(191, 96, 0));
    QTextCharFormat settled;
    settled.setUnderlineStyle(QTextCharFormat::DotLine);
    settled.setUnderlineColor(QColor(0, 128, 64));
    // Red and wavy: nothing to choose there, the character is gone.
    QTextCharFormat lost;
    lost.setBackground(QColor(255, 205, 210));
    lost.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    lost.setUnderlineColor(QColor(198, 40, 40));
    // Lost marks are appended before review marks.
    for (const QTextCursor& cursor : m_lost)
        selections.append({cursor, lost});
    // Drawing is the pane's work per paint: past this many, only the count says the rest.
    constexpr std::size_t kDrawn = 20000;
    // Marks beyond kDrawn stay in m_marks and in Count; they are only not drawn.
    for (std::size_t i = 0; i < m_marks.size() && i < kDrawn; ++i)
        selections.append({m_marks[i].cursor, m_marks[i].settled ? settled : format});
    m_pane->setExtraSelections(selections);
    emit countChanged(Count());
}

bool CReview::eventFilter(QObject* watched, QEvent* event) {
    // With no marks, every event passes to the pane unchanged.
    if (m_marks.empty() && m_lost.empty())
        return false;
    if (watched == m_pane && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is ignored, so Alt+Down on the keypad behaves like the main Down
        // key.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Down && modifiers == Qt::AltModifier) {
            const int mark = MarkAtCaret();
            if (mark >= 0)
                ShowForms(mark);
            // Alt+Down is consumed only when a mark is at the caret; otherwise the pane handles
            // it.
            return mark >= 0;
        }
        // F8 with no modifier or with Shift only, and consumed only when there is a place to move
        // to.
        if (key->key() == Qt::Key_F8 && (modifiers & ~Qt::ShiftModifier) == 0)
            return Next(modifiers == Qt::ShiftModifier);
    }
    // The type first: while the pane is destroyed its viewport() may no longer be called.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_pane->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release that ends a drag selection, or any other button, is left to the pane.
        if (mouse->button() != Qt::LeftButton || m_pane->textCursor().hasSelection())
            return false;
        const QTextCursor at = m_pane->cursorForPosition(mouse->position().toPoint());
        // cursorForPosition gives the nearer edge: the character is on the side clicked.
        const int position = m_pane->cursorRect(at).left() > mouse->position().x()
                                 ? at.position() - 1
                                 : at.position();
        const int mark = MarkAt(position);
        if (mark >= 0)
            ShowForms(mark);
    }
    // A click on a mark still reaches the pane, so the caret moves there as usual.
    return false;
}

} // namespace morvane
