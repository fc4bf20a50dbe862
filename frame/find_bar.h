// SPDX-License-Identifier: Apache-2.0
// The find bar under the views: Ctrl+F opens it for the focused pane, F3 and Shift+F3 find
// the next and previous match, Escape closes it. A bar, not a dialog, so the text stays in view.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace morvane {

class CFindBar : public QWidget {
    Q_OBJECT
  public:
    explicit CFindBar(QWidget* parent = nullptr);

    void Relabel();
    // Shows the bar for target, the selection (one line of it) as the text to find.
    void Open(QPlainTextEdit* target);
    // Finds the bar's text after (before) target's caret, round the end; selects it. False,
    // and the bar says so, when the text is nowhere.
    bool Find(QPlainTextEdit* target, bool backward);
    QPlainTextEdit* Target() const { return m_target; }
    QLineEdit* Field() const { return m_pField; }
    QLabel* State() const { return m_pState; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void close();

    QPointer<QPlainTextEdit> m_target;
    QLabel* m_pLabel;
    QLineEdit* m_pField;
    QToolButton* m_pNext;
    QToolButton* m_pPrevious;
    QToolButton* m_pClose;
    QLabel* m_pState;
};

} // namespace morvane
