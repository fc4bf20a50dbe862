// SPDX-License-Identifier: Apache-2.0
// The main frame: the five views and switching between them, "mode", closing, Ctrl+A, the
// About box, and a language switch that reaches every text, shown or hidden.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include "frame/key_indicators.h"
#include "frame/main_frame.h"
#include "frame/qt_translation.h"
#include "frame/relabel_menu.h"
#include "lang/lang.h"
#include "lang/string_ids.h"
#include "settings/settings_store.h"
#include "tests/test_text.h"
#include "views/about_dlg.h"
#include "views/control_ids.h"
#include "views/explain_view.h"
#include "views/text_pane.h"
#include "views/two_pane_view.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

namespace {

// The view commands in view-number order, so the command of view n is at index n - 1, as
// storedModeIsRestored reads it.
constexpr std::uint32_t kViewCommands[5] = {ID_VIEW_EXPLAIN, ID_VIEW_CODE_TRANSLATE,
                                            ID_VIEW_GB_BIG5, ID_VIEW_GB_BIG5_SETTING,
                                            ID_VIEW_GBK_INTERNAL};

// Looks a string up by id and decodes it from UTF-8, so comparisons follow the language in
// g_nLanguage.
QString Text(std::uint32_t id) {
    return QString::fromUtf8(GetLangString(id));
}
// The menu-text counterpart of Text, used wherever a menu or command label is compared.
QString MenuText(std::uint32_t id) {
    return QString::fromUtf8(GetLangMenuString(id));
}

// Returns the number of the one visible view, 0 if none is visible, or -1 if more than one is. For
// example, if views 3 and 5 are visible, shown becomes 3 at n = 3 and then -1 at n = 5.
int ShownView(const CMainFrame& frame) {
    int shown = 0;
    for (int n = 1; n <= 5; ++n) {
        if (frame.View(n)->isVisible())
            shown = shown == 0 ? n : -1;
    }
    return shown;
}

// Returns the ids of the checked view commands as strings, so a failed comparison prints readable
// numbers; exactly one entry is expected whenever a valid view is shown.
QStringList CheckedViewItems(const CMainFrame& frame) {
    QStringList checked;
    for (std::uint32_t id : kViewCommands) {
        if (frame.Action(id)->isChecked())
            checked << QString::number(id);
    }
    return checked;
}

} // namespace

// Each test gets a fresh sandbox and fake dialogs from init, and cleanup puts the language back to
// 0 and reinstalls the Qt texts for language 0.
class TestMainFrame : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void firstStartShowsViewFiveWithAllViewsMade();
    void storedModeIsRestored_data();
    void storedModeIsRestored();
    void switchingKeepsEveryViewsTextAndSelection();
    void choosingTheShownViewChangesNothing();
    void switchViewOutOfRangeOnlyRecordsTheNumber();
    void closeWritesModePlacementAndRows();
    void closeStoresNoRowForAListWithNothingChosen_data();
    void closeStoresNoRowForAListWithNothingChosen();
    void menuAndToolbarHoldEveryCommand();
    void selectAllGoesToTheFocusedPane();
    void explainViewPutsTheCaretBackAtTheStart();
    void aboutBoxTextsAndLinks();

    void languageSwitchReachesEveryText_data();
    void languageSwitchReachesEveryText();
    void sameLanguageDoesNothing();
    void languageSwitchSwapsQtsOwnTexts();

  private:
    void checkEveryText(const CMainFrame& frame);
    // Unlike the layout test, these pointers are recreated per test, so settings written by one
    // close never reach the next test's frame.
    std::unique_ptr<CConfigSandbox> m_sandbox;
    std::unique_ptr<CFakeDialogs> m_dialogs;
};

// Language 0 is set before the sandbox exists, so a frame built in the test starts from that
// language and an empty configuration.
void TestMainFrame::init() {
    g_nLanguage = 0;
    m_sandbox = std::make_unique<CConfigSandbox>();
    m_dialogs = std::make_unique<CFakeDialogs>();
}

// Tears down in the reverse order of init. InstallQtTranslation(0) undoes any Qt translation a
// language switch installed, since the frame that switched is already gone.
void TestMainFrame::cleanup() {
    m_dialogs.reset();
    m_sandbox.reset();
    g_nLanguage = 0;
    InstallQtTranslation(0);
}

// With an empty sandbox the frame makes all five views but shows only view 5, with just its
// command checked.
void TestMainFrame::firstStartShowsViewFiveWithAllViewsMade() {
    CMainFrame frame;
    frame.show();
    for (int n = 1; n <= 5; ++n)
        QVERIFY(frame.View(n) != nullptr);
    QCOMPARE(frame.CurrentView(), 5);
    QCOMPARE(ShownView(frame), 5);
    QCOMPARE(CheckedViewItems(frame), QStringList{QStringLiteral("32779")});
    QCOMPARE(frame.windowTitle(), QStringLiteral("Morvane v2.2"));
    QCOMPARE(frame.minimumSize(), QSize(320, 240));
    // Offscreen there is no keyboard state to read: the indicators stay greyed.
    QCOMPARE(frame.Indicators()->Pane(0)->text(), QStringLiteral("CAPS"));
    QVERIFY(!frame.Indicators()->Pane(1)->isEnabled());
}

void TestMainFrame::storedModeIsRestored_data() {
    // The mode is stored as four little-endian bytes. Only 1 to 5 are restored; zero, 6, -1 and a
    // record of the wrong length all fall back to view 5.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("shown");
    QTest::addRow("2") << QByteArray::fromHex("02000000") << 2;
    QTest::addRow("1") << QByteArray::fromHex("01000000") << 1;
    QTest::addRow("4") << QByteArray::fromHex("04000000") << 4;
    QTest::addRow("0, out of range") << QByteArray::fromHex("00000000") << 5;
    QTest::addRow("6, out of range") << QByteArray::fromHex("06000000") << 5;
    QTest::addRow("negative") << QByteArray::fromHex("ffffffff") << 5;
    QTest::addRow("3 bytes") << QByteArray::fromHex("020000") << 5;
    QTest::addRow("5 bytes") << QByteArray::fromHex("0200000000") << 5;
}

void TestMainFrame::storedModeIsRestored() {
    QFETCH(QByteArray, stored);
    QFETCH(int, shown);
    // The setting is written before the frame is built, so the constructor is what reads it.
    WriteSetting("mode", stored.constData(), static_cast<std::size_t>(stored.size()));
    CMainFrame frame;
    frame.show();
    QCOMPARE(frame.CurrentView(), shown);
    QCOMPARE(ShownView(frame), shown);
    // The single checked command must be the one for the shown view, found through kViewCommands.
    QCOMPARE(CheckedViewItems(frame), QStringList{QString::number(kViewCommands[shown - 1])});
}

void TestMainFrame::switchingKeepsEveryViewsTextAndSelection() {
    CMainFrame frame;
    frame.show();
    auto* gb = static_cast<CTwoPaneView*>(frame.View(3));
    frame.Action(ID_VIEW_GB_BIG5)->trigger();
    gb->Pane(CTwoPaneView::kLeft)->setPlainText(QStringLiteral("软件工程"));
    QTextCursor cursor = gb->Pane(CTwoPaneView::kLeft)->textCursor();
    // The selection is from position 1 to 3 in the four-character text, so it should read as the
    // middle two characters.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    gb->Pane(CTwoPaneView::kLeft)->setTextCursor(cursor);
    auto* translate = static_cast<CTwoPaneView*>(frame.View(2));
    translate->findChild<QComboBox*>(QLatin1String(kCodePageListLeft))->setCurrentIndex(6);

    // Passing through every view, including 3 itself, checks that switching neither rebuilds a
    // view nor resets its text, selection or list row.
    for (std::uint32_t id : kViewCommands)
        frame.Action(id)->trigger();
    frame.Action(ID_VIEW_GB_BIG5)->trigger();

    QCOMPARE(ShownView(frame), 3);
    QCOMPARE(gb->Pane(CTwoPaneView::kLeft)->toPlainText(), QStringLiteral("软件工程"));
    QCOMPARE(gb->Pane(CTwoPaneView::kLeft)->textCursor().selectedText(), QStringLiteral("件工"));
    QCOMPARE(translate->findChild<QComboBox*>(QLatin1String(kCodePageListLeft))->currentIndex(), 6);
}

void TestMainFrame::choosingTheShownViewChangesNothing() {
    CMainFrame frame;
    frame.show();
    frame.Action(ID_VIEW_GBK_INTERNAL)->trigger(); // already shown: a click must not uncheck
    QCOMPARE(frame.CurrentView(), 5);
    QCOMPARE(CheckedViewItems(frame), QStringList{QStringLiteral("32779")});
}

// A view number outside 1 to 5 is only stored: view 5 stays visible, and no view command is left
// checked.
void TestMainFrame::switchViewOutOfRangeOnlyRecordsTheNumber() {
    CMainFrame frame;
    frame.show();
    frame.SwitchView(9);
    QCOMPARE(frame.CurrentView(), 9);
    QCOMPARE(ShownView(frame), 5);
    QVERIFY(CheckedViewItems(frame).isEmpty());
    frame.Action(ID_VIEW_EXPLAIN)->trigger(); // the next view command sets things right
    QCOMPARE(ShownView(frame), 1);
    QCOMPARE(CheckedViewItems(frame), QStringList{QStringLiteral("32771")});
}

void TestMainFrame::closeWritesModePlacementAndRows() {
    {
        CMainFrame frame;
        frame.setGeometry(40, 50, 500, 400);
        frame.show();
        frame.Action(ID_VIEW_CODE_TRANSLATE)->trigger();
        auto* translate = frame.View(2);
        translate->findChild<QComboBox*>(QLatin1String(kCodePageListLeft))->setCurrentIndex(4);
        translate->findChild<QComboBox*>(QLatin1String(kCodePageListRight))->setCurrentIndex(7);
        // Closing while minimised from a normal window still has to store a placement that
        // restores next time.
        frame.showMinimized();
        QVERIFY(frame.close());
    }
    std::int32_t value = 0;
    QVERIFY(ReadSettingInt32("mode", value));
    QCOMPARE(value, 2);
    QVERIFY(ReadSettingInt32("view2_1", value));
    QCOMPARE(value, 4);
    QVERIFY(ReadSettingInt32("view2_2", value));
    QCOMPARE(value, 7);
    // The placement record is 44 bytes, and its first byte holds that same length.
    unsigned char pl[44];
    QVERIFY(ReadSetting("pl", pl, sizeof pl));
    QCOMPARE(int(pl[0]), 44);
    QCOMPARE(int(pl[8]), 9); // closed minimised from normal: restore next time

    // A new frame must come back to view 2 with the right list's row 7.
    CMainFrame next;
    next.show();
    QCOMPARE(ShownView(next), 2);
    QCOMPARE(next.View(2)->findChild<QComboBox*>(QLatin1String(kCodePageListRight))->currentIndex(),
             7);
}

void TestMainFrame::closeStoresNoRowForAListWithNothingChosen_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // -1 clears a combo's current item, which must leave no view2_1 or view2_2 setting behind.
    QTest::addRow("neither") << -1 << -1;
    QTest::addRow("left only") << 4 << -1;
    QTest::addRow("right only") << -1 << 7;
}

void TestMainFrame::closeStoresNoRowForAListWithNothingChosen() {
    QFETCH(int, left);
    QFETCH(int, right);
    {
        CMainFrame frame;
        frame.show();
        auto* translate = frame.View(2);
        translate->findChild<QComboBox*>(QLatin1String(kCodePageListLeft))->setCurrentIndex(left);
        translate->findChild<QComboBox*>(QLatin1String(kCodePageListRight))->setCurrentIndex(right);
        QVERIFY(frame.close());
    }
    const std::pair<const char*, int> lists[] = {{"view2_1", left}, {"view2_2", right}};
    for (const auto& [name, row] : lists) {
        std::int32_t value = 0;
        const bool stored = ReadSettingInt32(name, value);
        // A setting exists exactly when a row was chosen, and then it holds that row.
        QCOMPARE(stored, row >= 0);
        if (stored)
            QCOMPARE(value, row);
    }
}

void TestMainFrame::menuAndToolbarHoldEveryCommand() {
    CMainFrame frame;
    frame.show();
    const QList<QAction*> top = frame.menuBar()->actions();
    QCOMPARE(top.size(), 3);
    QCOMPARE(top[0]->text(), QStringLiteral("&File"));
    QCOMPARE(top[1]->text(), QStringLiteral("&View"));
    QCOMPARE(top[2]->text(), QStringLiteral("&Help"));

    // Separators as 0, the Language pop-up as 1.
    QList<std::uint32_t> viewMenu;
    // Separators are coded as 0 and the Language submenu as 1; every other item as its command id,
    // so the whole View menu compares as one list.
    for (QAction* item : top[1]->menu()->actions())
        viewMenu << (item->isSeparator() ? 0 : item->menu() ? 1 : CommandId(item));
    QCOMPARE(viewMenu,
             (QList<std::uint32_t>{32771, 32772, 32773, 32778, 32779, 0, 59392, 59393, 0, 1}));

    // nullptr marks where a toolbar separator is expected; every other entry must be the very
    // action the menu uses, not a copy.
    QList<QAction*> expected = {frame.Action(32771), nullptr,
                                frame.Action(32772), nullptr,
                                frame.Action(32773), frame.Action(32779),
                                frame.Action(32778), nullptr,
                                frame.Action(57664)};
    const QList<QAction*> buttons = frame.ToolBar()->actions();
    QCOMPARE(buttons.size(), expected.size());
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (expected[i] == nullptr)
            QVERIFY(buttons[i]->isSeparator());
        else
            QCOMPARE(buttons[i], expected[i]);
    }
    QCOMPARE(frame.ToolBar()->iconSize(), QSize(20, 20));
    QVERIFY(!frame.Action(32773)->icon().isNull());

    // The toolbar and status-bar commands toggle: one trigger hides the bar and unchecks the
    // command.
    frame.Action(ID_VIEW_TOOLBAR)->trigger();
    QVERIFY(!frame.Action(ID_VIEW_TOOLBAR)->isChecked());
    QVERIFY(frame.ToolBar()->isHidden());
    frame.Action(ID_VIEW_STATUS_BAR)->trigger();
    QVERIFY(frame.statusBar()->isHidden());
}

void TestMainFrame::selectAllGoesToTheFocusedPane() {
    CMainFrame frame;
    frame.show();
    // The window must be active before focus can move, or the focus waits below would never
    // succeed.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.Action(ID_VIEW_GB_BIG5)->trigger();
    auto* gb = static_cast<CTwoPaneView*>(frame.View(3));
    CTextPane* right = gb->Pane(CTwoPaneView::kRight);
    right->setPlainText(QStringLiteral("全部选中"));
    right->setFocus();
    // Focus changes arrive through events, so the test waits for them instead of checking at once.
    QTRY_VERIFY(right->hasFocus());
    frame.Action(ID_SELECT_ALL)->trigger();
    QCOMPARE(right->textCursor().selectedText(), QStringLiteral("全部选中"));

    // A button with the focus: nothing is selected.
    right->moveCursor(QTextCursor::End);
    auto* button = gb->findChild<QAbstractButton*>(QLatin1String(kToRightButton));
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    frame.Action(ID_SELECT_ALL)->trigger();
    QVERIFY(right->textCursor().selectedText().isEmpty());

    // The Explain view does not answer Ctrl+A.
    frame.Action(ID_VIEW_EXPLAIN)->trigger();
    auto* explain = frame.ExplainView();
    explain->HelpText()->setFocus();
    // A real key press is sent here rather than the action, since the check is that the Explain
    // view's own editor ignores the shortcut.
    QTest::keyClick(explain->HelpText(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(explain->HelpText()->textCursor().selectedText().isEmpty());
}

// A caret moved to 40 in the read-only help text must be back at 0, with no selection, after
// leaving the view and coming back.
void TestMainFrame::explainViewPutsTheCaretBackAtTheStart() {
    CMainFrame frame;
    frame.show();
    frame.Action(ID_VIEW_EXPLAIN)->trigger();
    QPlainTextEdit* help = frame.ExplainView()->HelpText();
    QVERIFY(help->isReadOnly());
    QTextCursor cursor = help->textCursor();
    cursor.setPosition(40);
    help->setTextCursor(cursor);
    frame.Action(ID_VIEW_GB_BIG5)->trigger();
    frame.Action(ID_VIEW_EXPLAIN)->trigger();
    QCOMPARE(help->textCursor().position(), 0);
    QVERIFY(!help->textCursor().hasSelection());
}

void TestMainFrame::aboutBoxTextsAndLinks() {
    // The dialog is built under each of the three languages, and its caption, OK button and the
    // two labels must follow g_nLanguage; the OK button is found by the object name "1".
    for (int language = 0; language < 3; ++language) {
        g_nLanguage = language;
        CAboutDlg about;
        QCOMPARE(about.windowTitle(), Text(IDS_ABOUT_CAPTION));
        QCOMPARE(about.findChild<QAbstractButton*>(QStringLiteral("1"))->text(), Text(IDS_OK));
        for (std::uint32_t id : {1016u, 1017u}) {
            QCOMPARE(about.findChild<QLabel*>(QString::number(id))->text(), Text(id));
        }
    }
    CAboutDlg about;
    // Both link clicks go to the fake dialogs, which record the URLs instead of opening them; the
    // mail address gets a mailto: prefix.
    about.findChild<QAbstractButton*>(QLatin1String(kAboutHomePage))->click();
    about.findChild<QAbstractButton*>(QLatin1String(kAboutMail))->click();
    QCOMPARE(m_dialogs->urls.size(), 2);
    QCOMPARE(m_dialogs->urls[0].toString(), Text(IDS_ABOUT_HOMEPAGE));
    QCOMPARE(m_dialogs->urls[1].toString(), QStringLiteral("mailto:") + Text(IDS_ABOUT_MAIL));
}

void TestMainFrame::languageSwitchReachesEveryText_data() {
    QTest::addColumn<QList<int>>("switches");
    // Some rows switch more than once, so texts must also be right after a switch that leaves a
    // non-English language.
    QTest::addRow("to Traditional") << QList<int>{2};
    QTest::addRow("to Simplified") << QList<int>{1};
    QTest::addRow("Traditional, Simplified, English") << QList<int>{2, 1, 0};
    QTest::addRow("Simplified, Traditional") << QList<int>{1, 2};
}

void TestMainFrame::languageSwitchReachesEveryText() {
    QFETCH(QList<int>, switches);
    CMainFrame frame;
    frame.show();
    frame.Action(ID_VIEW_GB_BIG5)->trigger(); // views 1, 2, 4 and 5 are hidden
    for (int language : switches)
        frame
            .Action(language == 0   ? ID_LANGUAGE_ENGLISH
                    : language == 1 ? ID_LANGUAGE_SIMPLIFIED
                                    : ID_LANGUAGE_TRADITIONAL)
            ->trigger();
    // The global language follows the last switch and is what checkEveryText compares against.
    QCOMPARE(g_nLanguage, switches.last());
    checkEveryText(frame);
}

// Compares every translatable text in the frame against the string table for the current
// g_nLanguage, including controls in views that are hidden.
void TestMainFrame::checkEveryText(const CMainFrame& frame) {
    // Menu: the three pop-ups, every command with a row, Language left as it is.
    const QList<QAction*> top = frame.menuBar()->actions();
    QCOMPARE(top[0]->text(), MenuText(IDS_MENU_FILE));
    QCOMPARE(top[1]->text(), MenuText(IDS_MENU_VIEW));
    QCOMPARE(top[2]->text(), MenuText(IDS_MENU_HELP));
    for (std::uint32_t id :
         {32771u, 32772u, 32773u, 32778u, 32779u, 59392u, 59393u, 57664u, 57665u})
        QCOMPARE(frame.Action(id)->text(), MenuText(id));
    // The Language submenu and its items keep their English names in every language.
    QCOMPARE(top[1]->menu()->actions().last()->text(), QStringLiteral("Language"));
    QCOMPARE(frame.Action(ID_LANGUAGE_TRADITIONAL)->text(),
             QStringLiteral("Chinese (Traditional)"));
    // Exactly one language command is checked, the one for g_nLanguage.
    for (std::uint32_t id : {32775u, 32776u, 32777u}) {
        const bool current = (id == 32777u && g_nLanguage == 0) ||
                             (id == 32775u && g_nLanguage == 1) ||
                             (id == 32776u && g_nLanguage == 2);
        QCOMPARE(frame.Action(id)->isChecked(), current);
    }

    // Status prompts and tool tips, title, idle text, indicators.
    for (std::uint32_t id : {32771u, 32772u, 32773u, 32778u, 32779u, 57664u}) {
        // A command's prompt text holds the status tip and the tool tip on two lines; the first
        // goes to the status bar and the second to the tool tip.
        const QStringList prompt = Text(id).split(QLatin1Char('\n'));
        QCOMPARE(frame.Action(id)->statusTip(), prompt[0]);
        QCOMPARE(frame.Action(id)->toolTip(), prompt[1]);
    }
    QCOMPARE(frame.windowTitle(), Text(IDS_MAIN_TITLE));
    QCOMPARE(frame.IdleText()->text(), Text(IDS_IDLE_MESSAGE));
    QCOMPARE(frame.Indicators()->Pane(0)->text(), Text(ID_INDICATOR_CAPS));
    QCOMPARE(frame.Indicators()->Pane(2)->text(), Text(ID_INDICATOR_SCRL));

    // Every view's labels and buttons, hidden or shown, and the help text.
    struct Control {
        int view;
        const char* name;
        std::uint32_t id;
    };
    // Each entry gives a view number, a control's object name and its string id. The two-pane
    // views share the open and save ids, so a text missed in one view shows up apart from the
    // others.
    static const Control kControls[] = {
        {2, kOpenLeftButton, 1010},
        {2, kSaveLeftButton, 1011},
        {2, kOpenRightButton, 1010},
        {2, kSaveRightButton, 1011},
        {3, kCaptionGb, 1007},
        {3, kCaptionBig5, 1008},
        {3, kOpenLeftButton, 1010},
        {3, kSaveLeftButton, 1011},
        {3, kOpenRightButton, 1010},
        {3, kSaveRightButton, 1011},
        {4, kGlossaryCaption, 1021},
        {4, kUseGlossaryBox, 1023},
        {4, kGlossarySaveButton, 1022},
        {5, kCaptionGbkSimplified, 1025},
        {5, kCaptionGbkTraditional, 1026},
        {5, kOpenLeftButton, 1010},
        {5, kSaveLeftButton, 1011},
        {5, kOpenRightButton, 1010},
        {5, kSaveRightButton, 1011},
    };
    for (const Control& control : kControls) {
        QObject* widget =
            frame.View(control.view)->findChild<QObject*>(QLatin1String(control.name));
        QVERIFY2(widget != nullptr, control.name);
        QCOMPARE(widget->property("text").toString(), Text(control.id));
    }
    // The help text is stored with CRLF line ends, while the editor's plain text uses LF, so the
    // expected text is converted first.
    QString help = QString::fromUtf8(g_helpTexts[g_nLanguage]);
    help.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QCOMPARE(frame.ExplainView()->HelpText()->toPlainText(), help);
    // The arrow button keeps ">>" in every language.
    QCOMPARE(frame.View(3)->findChild<QAbstractButton*>(QLatin1String(kToRightButton))->text(),
             QStringLiteral(">>"));
}

// Choosing the current language leaves a status message alone. A real switch clears it and puts
// the idle text in Traditional Chinese.
void TestMainFrame::sameLanguageDoesNothing() {
    CMainFrame frame;
    frame.show();
    frame.statusBar()->showMessage(QStringLiteral("a prompt"));
    frame.SetLanguage(0);
    QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("a prompt"));
    frame.SetLanguage(2);
    QCOMPARE(frame.statusBar()->currentMessage(), QString());
    QCOMPARE(frame.IdleText()->text(), QStringLiteral("就緒"));
}

// SetLanguage also swaps Qt's own translations, shown through a standard button text, and does so
// without the frame being shown.
void TestMainFrame::languageSwitchSwapsQtsOwnTexts() {
    CMainFrame frame;
    const QString english = QCoreApplication::translate("QPlatformTheme", "Cancel");
    QCOMPARE(english, QStringLiteral("Cancel"));
    frame.SetLanguage(1);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    frame.SetLanguage(0);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

QTEST_MAIN(TestMainFrame)
#include "main_frame_test.moc"
