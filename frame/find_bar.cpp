// SPDX-License-Identifier: Apache-2.0
// The find bar. QTextDocument's find runs in time linear in the document, fine for a 20 MB
// pane; it searches plain text, case-insensitive as most find bars do.
#include "frame/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "lang/string_ids.h"
#include "views/ui_text.h"

namespace morvane {

// The bar is built hidden and appears only through Open. Enter and Next search forward and
// Previous searches backward, all on m_target, which is the pane last passed to Open or Find.
CFindBar::CFindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("findBar"));
    m_pLabel = new QLabel(this);
    m_pField = new QLineEdit(this);
    m_pField->setObjectName(QStringLiteral("findText"));
    m_pField->setClearButtonEnabled(true);
    // The label's mnemonic moves focus to the field.
    m_pLabel->setBuddy(m_pField);
    m_pNext = new QToolButton(this);
    m_pNext->setObjectName(QStringLiteral("findNext"));
    m_pPrevious = new QToolButton(this);
    m_pPrevious->setObjectName(QStringLiteral("findPrevious"));
    m_pClose = new QToolButton(this);
    m_pClose->setObjectName(QStringLiteral("findClose"));
    m_pClose->setText(QStringLiteral("\u00D7"));
    m_pClose->setAutoRaise(true);
    m_pState = new QLabel(this);
    m_pState->setObjectName(QStringLiteral("findState"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(m_pLabel);
    row->addWidget(m_pField, 1);
    row->addWidget(m_pNext);
    row->addWidget(m_pPrevious);
    row->addWidget(m_pState);
    row->addWidget(m_pClose);

    connect(m_pField, &QLineEdit::returnPressed, this, [this] { Find(m_target, false); });
    // Editing the text clears a "not found" left over from the previous search.
    connect(m_pField, &QLineEdit::textEdited, this, [this] { m_pState->clear(); });
    connect(m_pNext, &QToolButton::clicked, this, [this] { Find(m_target, false); });
    connect(m_pPrevious, &QToolButton::clicked, this, [this] { Find(m_target, true); });
    connect(m_pClose, &QToolButton::clicked, this, [this] { close(); });
    hide();
    // Relabel sets every translated text and can be called again later. m_pState only ever holds
    // the not-found text or nothing, so it is rewritten only when it shows something.
    Relabel();
}

void CFindBar::Relabel() {
    m_pLabel->setText(LangText(IDS_FIND_LABEL));
    m_pNext->setText(LangText(IDS_FIND_NEXT));
    m_pPrevious->setText(LangText(IDS_FIND_PREVIOUS));
    m_pNext->setToolTip(QStringLiteral("F3"));
    m_pPrevious->setToolTip(QStringLiteral("Shift+F3"));
    if (!m_pState->text().isEmpty())
        m_pState->setText(LangText(IDS_FIND_NOT_FOUND));
}

void CFindBar::Open(QPlainTextEdit* target) {
    m_target = target;
    if (target != nullptr) {
        // selectedText marks line breaks as QChar::ParagraphSeparator. A selection over several
        // lines is not copied into the one-line field.
        const QString selected = target->textCursor().selectedText();
        if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
            m_pField->setText(selected);
    }
    m_pState->clear();
    show();
    m_pField->setFocus();
    // With the text selected, typing replaces the previous search.
    m_pField->selectAll();
}

bool CFindBar::Find(QPlainTextEdit* target, bool backward) {
    if (target == nullptr)
        return false;
    m_target = target;
    const QString text = m_pField->text();
    // A search with nothing to look for shows the bar and puts focus in the field instead.
    if (text.isEmpty()) {
        Open(target);
        return false;
    }
    // No FindCaseSensitively flag is passed, so QTextDocument::find matches regardless of case.
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextDocument* document = target->document();
    // Searching from the pane's cursor begins after its selection when going forward and before it
    // when going backward, so repeating the search steps on to the next match.
    QTextCursor found = document->find(text, target->textCursor(), flags);
    if (found.isNull()) {
        // Round the end: from the other end of the text.
        QTextCursor from(document);
        from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = document->find(text, from, flags);
    }
    if (found.isNull()) {
        m_pState->setText(LangText(IDS_FIND_NOT_FOUND));
        return false;
    }
    m_pState->clear();
    // The match becomes the selection, which is where the next search starts.
    target->setTextCursor(found);
    target->ensureCursorVisible();
    return true;
}

void CFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Shift+Enter finds backwards, as in most find bars.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() & Qt::ShiftModifier) {
        Find(m_target, true);
        return;
    }
    // Keys other than Escape and Shift+Enter get QWidget's default handling.
    QWidget::keyPressEvent(event);
}

// The bar is only hidden, so Open can show it again, and focus goes back to the pane so typing
// continues there.
void CFindBar::close() {
    hide();
    if (m_target != nullptr)
        m_target->setFocus();
}

} // namespace morvane
