// SPDX-License-Identifier: Apache-2.0
// Long work with the real progress dialog: keys typed as it appears never cancel the run, it
// says what runs, its Cancel is no focused default, and a cancelled run says so.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>

#include "lang/lang.h"
#include "lang/string_ids.h"
#include "views/progress_run.h"
#include "views/ui_text.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

namespace {

// Runs work that lasts until the progress dialog is on screen; then calls atShow with the
// dialog and lets the work end. Returns RunWithProgress's result.
bool RunUntilShown(QWidget* parent, const QString& what,
                   const std::function<void(QDialog*)>& atShow) {
    std::atomic<bool> release{false};
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || release.load())
            return;
        atShow(dialog);
        release.store(true);
    });
    watch.start();
    return RunWithProgress(parent, what, [&](const ProgressReport& report) {
        while (!release.load()) {
            if (!report(0.5))
                return false;
            QThread::msleep(1);
        }
        return true;
    });
}

// Where a key typed now goes: the focused widget in the dialog, else the dialog itself.
QWidget* KeyTarget(QDialog* dialog) {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->window() == dialog)
        return focus;
    return dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
}

} // namespace

class TestProgressRun : public QObject {
    Q_OBJECT
  private slots:
    void init() { g_nLanguage = kLangEnglish; }
    void cleanup() { g_nLanguage = kLangEnglish; }

    void keyAsTheDialogAppearsLetsTheRunFinish_data();
    void keyAsTheDialogAppearsLetsTheRunFinish();
    void dialogSaysWhatRunsAndCancelIsNoFocusedDefault();
    void cancelledRunSaysSoInTheStatusBar_data();
    void cancelledRunSaysSoInTheStatusBar();
};

void TestProgressRun::keyAsTheDialogAppearsLetsTheRunFinish_data() {
    QTest::addColumn<int>("key");
    QTest::addRow("space") << int(Qt::Key_Space);
    QTest::addRow("return") << int(Qt::Key_Return);
    QTest::addRow("enter") << int(Qt::Key_Enter);
    QTest::addRow("letter") << int(Qt::Key_A);
}

void TestProgressRun::keyAsTheDialogAppearsLetsTheRunFinish() {
    QFETCH(int, key);
    QMainWindow frame;
    frame.show();
    bool shown = false;
    const bool done =
        RunUntilShown(&frame, LangText(IDS_PROGRESS_CONVERTING), [&](QDialog* dialog) {
            shown = true;
            QTest::keyClick(KeyTarget(dialog), Qt::Key(key));
        });
    QVERIFY(shown);
    QVERIFY(done);
    QVERIFY(frame.statusBar()->currentMessage().isEmpty());
}

void TestProgressRun::dialogSaysWhatRunsAndCancelIsNoFocusedDefault() {
    QMainWindow frame;
    frame.show();
    QStringList labels;
    QList<QPushButton*> focusedOrDefault;
    int buttons = 0;
    const bool done = RunUntilShown(&frame, LangText(IDS_PROGRESS_SAVING), [&](QDialog* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            labels << label->text();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            ++buttons;
            if (button->isDefault() || button->hasFocus() || button == KeyTarget(dialog))
                focusedOrDefault << button;
        }
    });
    QVERIFY(done);
    QVERIFY2(labels.contains(QStringLiteral("Saving...")), qPrintable(labels.join(u'|')));
    QCOMPARE(buttons, 1);
    QVERIFY(focusedOrDefault.isEmpty());
}

void TestProgressRun::cancelledRunSaysSoInTheStatusBar_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("cancelled");
    QTest::addRow("English") << kLangEnglish << QStringLiteral("Cancelled");
    QTest::addRow("Simplified") << kLangSimplified << QStringLiteral("已取消");
    QTest::addRow("Traditional") << kLangTraditional << QStringLiteral("已取消");
}

void TestProgressRun::cancelledRunSaysSoInTheStatusBar() {
    QFETCH(int, language);
    QFETCH(QString, cancelled);
    g_nLanguage = language;
    QMainWindow frame;
    frame.show();
    // The real dialog, cancelled by Escape once it is up.
    const bool done = RunUntilShown(&frame, LangText(IDS_PROGRESS_LOADING), [](QDialog* dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(!done);
    QCOMPARE(frame.statusBar()->currentMessage(), cancelled);

    // A run that fails on its own is no cancel.
    frame.statusBar()->clearMessage();
    QVERIFY(!RunWithProgress(&frame, QString(), [](const ProgressReport&) { return false; }));
    QVERIFY(frame.statusBar()->currentMessage().isEmpty());

    // The seam's dialog, cancelled.
    CFakeDialogs dialogs;
    dialogs.cancelProgress = true;
    QVERIFY(!RunWithProgress(&frame, LangText(IDS_PROGRESS_CONVERTING),
                             [](const ProgressReport& report) { return report(0.5); }));
    QCOMPARE(frame.statusBar()->currentMessage(), cancelled);
    QCOMPARE(dialogs.progressTexts, QStringList{LangText(IDS_PROGRESS_CONVERTING)});
}

QTEST_MAIN(TestProgressRun)
#include "progress_run_test.moc"
