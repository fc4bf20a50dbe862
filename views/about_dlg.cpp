// SPDX-License-Identifier: Apache-2.0
// The About box, laid out in a grid so that every language's texts fit.
#include "views/about_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "lang/string_ids.h"
#include "views/control_ids.h"
#include "views/dialog_seam.h"
#include "views/ui_text.h"

namespace morvane {

namespace {

// The button is flat, left-aligned and in the palette's link colour, so it looks like a link. With
// autoDefault off, focusing it never takes Enter away from the default OK button.
QPushButton* MakeLinkButton(const char* id, std::uint32_t textId, QWidget* parent) {
    auto* button = new QPushButton(LangText(textId), parent);
    button->setObjectName(QLatin1String(id));
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("text-align: left; color: palette(link);"));
    return button;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(LangText(IDS_ABOUT_CAPTION));

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* version = new QLabel(LangText(IDS_ABOUT_VERSION), this);
    version->setObjectName(QLatin1String(kAboutVersion));
    version->setTextFormat(Qt::PlainText);
    auto* copyright = new QLabel(LangText(IDS_ABOUT_COPYRIGHT), this);
    copyright->setObjectName(QLatin1String(kAboutCopyright));
    copyright->setTextFormat(Qt::PlainText);
    m_pHomePage = MakeLinkButton(kAboutHomePage, IDS_ABOUT_HOMEPAGE, this);
    m_pMail = MakeLinkButton(kAboutMail, IDS_ABOUT_MAIL, this);
    auto* ok = new QPushButton(LangText(IDS_OK), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->addWidget(icon, 0, 0, 4, 1);
    grid->addWidget(version, 0, 1);
    grid->addWidget(ok, 0, 2, Qt::AlignTop);
    grid->addWidget(copyright, 1, 1, 1, 2);
    grid->addWidget(m_pHomePage, 2, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(m_pMail, 3, 1, 1, 2, Qt::AlignLeft);
    // With a fixed size constraint the dialog takes its layout's size hint. It grows to fit the
    // longest text of the current language and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pHomePage, &QPushButton::clicked, this, [this] { OnHomePage(); });
    connect(m_pMail, &QPushButton::clicked, this, [this] { OnMailTo(); });
    ok->setFocus();
}

void CAboutDlg::OnHomePage() {
    // The button's own text is used as the address, so the home page string must be a complete
    // URL. Opening it through Dialogs() lets tests record the URL instead of launching it.
    Dialogs().openUrl(QUrl(m_pHomePage->text()));
}

void CAboutDlg::OnMailTo() {
    // The mail button shows only the address, so the scheme is put in front of it here.
    Dialogs().openUrl(QUrl(QStringLiteral("mailto:") + m_pMail->text()));
}

// The dialog lives on the stack. exec blocks until OK or a close.
void ShowAboutBox(QWidget* parent) {
    CAboutDlg dialog(parent);
    dialog.exec();
}

} // namespace morvane
