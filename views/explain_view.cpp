// SPDX-License-Identifier: Apache-2.0
// The Explain view: one read-only text that fills the view.
#include "views/explain_view.h"
#include "views/control_ids.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include "lang/lang.h"

namespace morvane {

// The read-only text is filled by Relabel at construction, so the help shows before the first
// language change.
CExplainView::CExplainView(QWidget* parent) : CMorvaneViewBase(parent) {
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QLatin1String(kViewText));
    m_pText->setReadOnly(true);
    // Selectable and copyable; a visible caret shows where reading starts.
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusProxy(m_pText);
    Relabel();
}

void CExplainView::Relabel() {
    // Any g_nLanguage outside 0..2 falls back to 0, so only those three entries of g_helpTexts are
    // read; for example -1 or 3 both give 0.
    const int language = g_nLanguage >= 0 && g_nLanguage < 3 ? g_nLanguage : 0;
    QString help = QString::fromUtf8(g_helpTexts[language]);
    help.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_pText->setPlainText(help);
    // After replacing the text, the caret and scroll go back to the start.
    CaretToStart();
}

void CExplainView::CaretToStart() {
    QTextCursor cursor = m_pText->textCursor();
    cursor.movePosition(QTextCursor::Start);
    m_pText->setTextCursor(cursor);
    m_pText->ensureCursorVisible();
}

void CExplainView::resizeEvent(QResizeEvent* event) {
    CMorvaneViewBase::resizeEvent(event);
    // No layout manages the text, so each resize sets it to cover the whole view.
    m_pText->setGeometry(rect());
}

void CExplainView::showEvent(QShowEvent* event) {
    CMorvaneViewBase::showEvent(event);
    // Each time the view appears, reading starts again from the top.
    CaretToStart();
}

} // namespace morvane
