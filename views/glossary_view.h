// SPDX-License-Identifier: Apache-2.0
// View 4, the glossary settings: the user's own glossary file in an editor, its Save, the
// switch that turns the glossary on or off for the conversion views, and the shipped phrases:
// a switch that adds them under the user's pairs, and a read-only look at them.
#pragma once

#include <QFutureWatcher>

#include <memory>

#include "views/view_base.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace morvane {

class CTextPane;
struct CGlossaryFile;

class CGlossaryView : public CMorvaneViewBase {
    Q_OBJECT
  public:
    explicit CGlossaryView(QWidget* parent = nullptr);
    // Waits for a load still running: it owns the glossary until it ends.
    ~CGlossaryView() override;

    CTextPane* Editor() const { return m_pEditor; }
    QCheckBox* UseGlossaryBox() const { return m_pCheck; }
    QPushButton* SaveButton() const { return m_pSave; }
    QCheckBox* UseShippedBox() const { return m_pShippedCheck; }
    QPushButton* ShowShippedButton() const { return m_pShowShipped; }
    CTextPane* ShippedPane() const { return m_pShipped; }

    // Reads the switch and starts loading the glossary in use, for the conversions and into
    // the editor; the editor stays read-only until the load ends.
    void OnInitialUpdate() override;
    // Blocks until the load has ended and the editor shows it.
    void FinishLoad();
    void Relabel() override;
    void OnSelectAll() override;

    // Stores the check box as "GBTAB" at once.
    void OnUseGlossary();
    // Stores the shipped phrases' check box at once and reloads the glossary the conversions
    // use; the editor keeps its text.
    void OnUseShipped();
    // Shows the shipped phrases, read-only, in the editor's place, or the editor again.
    void OnShowShipped();
    // Writes the editor's text to the user's glossary file and reloads the glossary, on a
    // worker thread with progress.
    void OnSaveGlossary();
    // Asks to save an edited glossary; false when the person cancels.
    bool MayClose() override;
    // Adds a pair at the end of the editor's text and saves the glossary: the review's
    // Add to glossary. False, the editor as it was, when the glossary is not editable here or
    // could not be saved.
    bool AddPair(const QString& simplified, const QString& traditional, bool toTraditional);
    bool IsModified() const { return m_bModified; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnGlossaryTextChange();
    void OnGlossaryLoaded();
    // The empty editor's note: loading, or a file too long to edit here.
    void ShowEditorNote();
    bool appendToFile(const QString& line);

    bool m_bUseGlossary = false;
    bool m_bModified = false;
    bool m_bLoading = false; // a load started by OnInitialUpdate is not in the editor yet
    QString m_tooLongFile;   // the glossary file, when it has too many lines for the editor
    qsizetype m_nTooLongLines = 0;
    QCheckBox* m_pCheck;
    QCheckBox* m_pShippedCheck;
    QPushButton* m_pSave;
    QPushButton* m_pShowShipped;
    CTextPane* m_pShipped; // the shipped phrases, filled when first shown
    QLabel* m_pCaption;
    CTextPane* m_pEditor;
    QFutureWatcher<std::shared_ptr<CGlossaryFile>> m_load;
};

} // namespace morvane
