// SPDX-License-Identifier: Apache-2.0
// The real dialogs: Qt's file dialogs and message boxes, captioned with the program's name.
#include "views/dialog_seam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "lang/lang.h"
#include "lang/string_ids.h"
#include "views/ui_text.h"

namespace morvane {

namespace {

QString Caption() {
    const char* title = GetLangString(IDS_APP_TITLE);
    return QString::fromUtf8(title ? title : "Morvane");
}

// Not QProgressDialog: it focuses its Cancel as the default button and appears by itself, so
// a space typed while a run starts, delivered once it is up, pressed Cancel and the run was
// dropped without a word.
class CQtProgress final : public CProgress {
  public:
    CQtProgress(QWidget* parent, const QString& what) : m_dialog(parent) {
        m_dialog.setWindowTitle(Caption());
        // Application-wide: no other view (the glossary's Save among them) may act meanwhile.
        m_dialog.setWindowModality(Qt::ApplicationModal);
        auto* label = new QLabel(what, &m_dialog);
        label->setObjectName(QStringLiteral("what"));
        m_bar = new QProgressBar(&m_dialog);
        m_bar->setRange(0, kSteps);
        m_bar->setValue(0);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &m_dialog);
        // Cancel takes a click or Escape, never a key meant for something else.
        QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
        cancel->setAutoDefault(false);
        cancel->setDefault(false);
        cancel->setFocusPolicy(Qt::NoFocus);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &m_dialog, &QDialog::reject);
        QObject::connect(&m_dialog, &QDialog::rejected, [this] { m_canceled = true; });
        auto* layout = new QVBoxLayout(&m_dialog);
        layout->addWidget(label);
        layout->addWidget(m_bar);
        layout->addWidget(buttons);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { show(); });
        m_timer.start(kDelayMs);
    }

    void setShare(double share) override {
        m_bar->setValue(static_cast<int>(share * kSteps + 0.5));
    }
    bool canceled() const override { return m_canceled; }
    bool shown() const override { return m_dialog.isVisible(); }

  private:
    // Keys and clicks made before the dialog was there were meant for the window: they are
    // taken out of the queue before it appears, so none of them reaches the dialog.
    void show() {
        CInputSink sink;
        qApp->installEventFilter(&sink);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        qApp->removeEventFilter(&sink);
        m_dialog.show();
    }

    class CInputSink final : public QObject {
      protected:
        bool eventFilter(QObject*, QEvent* event) override {
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                return true;
            default:
                return false;
            }
        }
    };

    static constexpr int kSteps = 1000;
    static constexpr int kDelayMs = 500;
    bool m_canceled = false; // before the dialog: still there while the dialog goes
    QDialog m_dialog;
    QProgressBar* m_bar;
    QTimer m_timer;
};

class CQtDialogs final : public CDialogSeam {
  public:
    QString openFile(QWidget* parent, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    }

    QString saveFile(QWidget* parent, const QString& filter,
                     const QString& defaultSuffix) override {
        QFileDialog dialog(parent, QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(defaultSuffix);
        // Our own question, in the interface language, replaces the dialog's.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    bool question(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, Caption(), text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }

    void warning(QWidget* parent, const QString& text) override {
        QMessageBox::warning(parent, Caption(), text);
    }

    void information(QWidget* parent, const QString& text) override {
        QMessageBox::information(parent, Caption(), text);
    }

    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

std::unique_ptr<CProgress> CDialogSeam::progress(QWidget* parent, const QString& what) {
    return std::make_unique<CQtProgress>(parent, what);
}

CDialogSeam::SaveChoice CDialogSeam::saveChanges(QWidget* parent, const QString& text) {
    // Qt's own translation labels the buttons in the interface language.
    switch (QMessageBox::question(parent, Caption(), text,
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                  QMessageBox::Save)) {
    case QMessageBox::Save:
        return SaveChoice::kSave;
    case QMessageBox::Discard:
        return SaveChoice::kDiscard;
    default:
        return SaveChoice::kCancel;
    }
}

bool CDialogSeam::glossaryExtent(QWidget* parent, const std::function<QString(int, int)>& pairText,
                                 int maxBefore, int maxAfter, int& before, int& after) {
    QDialog dialog(parent);
    dialog.setWindowTitle(LangText(IDS_REVIEW_ADD_TITLE));
    auto* pair = new QLabel(&dialog);
    QFont big = pair->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    pair->setFont(big);
    auto* beforeBox = new QSpinBox(&dialog);
    beforeBox->setRange(0, maxBefore);
    beforeBox->setValue(before);
    auto* afterBox = new QSpinBox(&dialog);
    afterBox->setRange(0, maxAfter);
    afterBox->setValue(after);
    const auto update = [&] { pair->setText(pairText(beforeBox->value(), afterBox->value())); };
    QObject::connect(beforeBox, &QSpinBox::valueChanged, &dialog, update);
    QObject::connect(afterBox, &QSpinBox::valueChanged, &dialog, update);
    update();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(pair);
    form->addRow(LangText(IDS_REVIEW_ADD_BEFORE), beforeBox);
    form->addRow(LangText(IDS_REVIEW_ADD_AFTER), afterBox);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    before = beforeBox->value();
    after = afterBox->value();
    return true;
}

namespace {

CDialogSeam*& Current() {
    static CDialogSeam* seam = nullptr;
    return seam;
}

} // namespace

CDialogSeam& Dialogs() {
    static CQtDialogs real;
    return Current() ? *Current() : real;
}

void SetDialogs(CDialogSeam* seam) {
    Current() = seam;
}

} // namespace morvane
