// SPDX-License-Identifier: Apache-2.0
// The conversion views: each direction with and without the glossary, the Code translate
// lists and their memory, and the glossary view's editor, switch and Save.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "engine/glossary/glossary.h"
#include "settings/settings_store.h"
#include "settings/shipped_glossary_setting.h"
#include "tests/test_text.h"
#include "views/chinese_view.h"
#include "views/code_page_table.h"
#include "views/code_translate_view.h"
#include "views/control_ids.h"
#include "views/glossary_load.h"
#include "views/glossary_view.h"
#include "views/pane_font.h"
#include "views/text_pane.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

namespace {

// A line of words, in lines long enough that filling the pane stays quick.
std::string Line(const QString& words, int codePage) {
    // Ten copies of the words, encoded in codePage and closed by CRLF. For 软件程序 in 936 that is 4
    // characters × 2 bytes × 10 + 2 = 82 bytes. Every call gives the same bytes, so a text of such
    // lines can be counted by dividing its size by one line's size.
    return Encoded(words.repeated(10).toStdString(), codePage) + "\r\n";
}

// A text of several worker chunks: the line again and again, past size bytes.
std::string Repeated(const std::string& line, std::size_t size) {
    // Whole lines are appended until size is reached, so the result overshoots by less than one
    // line. With 82-byte lines and size 2500000 that is 30488 lines, 2500016 bytes.
    std::string text;
    while (text.size() < size)
        text += line;
    return text;
}

// Turns the data tables' view numbers into views: 2 is code translate, 3 the GB-BIG5 view, and any
// other number (5 in the data) the GBK scripts view.
std::unique_ptr<CTwoPaneView> MakeView(int view) {
    if (view == 2) {
        auto translate = std::make_unique<CCodeTranslateView>();
        // Both lists are chosen here because code translate converts nothing while either list is
        // unchosen. Choosing them may report progress, which the caller clears before its click.
        translate->ComboLeft()->setCurrentIndex(2);   // GBK
        translate->ComboRight()->setCurrentIndex(15); // UTF-8
        return translate;
    }
    if (view == 3)
        return std::make_unique<CChineseView>(kGbBig5View);
    return std::make_unique<CChineseView>(kGbkScriptsView);
}

} // namespace

// Each slot gets a fresh config sandbox and fake dialogs from init, so settings, glossary files
// and dialog counters never carry over from one slot to the next.
class TestConversionViews : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void chineseViews_data();
    void chineseViews();
    void glossarySwitchCountsAtTheNextClick();
    void emptyPaneEmptiesTheTarget();
    void longConversionWithProgress_data();
    void longConversionWithProgress();
    void eventsAreDispatchedWhileTheWorkerConverts();
    void bigPaneFillsBesideTheWindow_data();
    void bigPaneFillsBesideTheWindow();

    void codeTranslateConverts_data();
    void codeTranslateConverts();
    void codeTranslateNeedsBothLists();
    void codeTranslateConvertsAnEditedPane();
    void codeTranslateListsOfferSeventeenRows();
    void codeTranslateRemembersItsRows_data();
    void codeTranslateRemembersItsRows();
    void codeTranslateOtherRowKeepsThePaneBytes();
    void codeTranslateBigPaneSwitchesBesideTheWindow_data();
    void codeTranslateBigPaneSwitchesBesideTheWindow();
    void everyCodePageHasAFont_data();
    void everyCodePageHasAFont();

    void glossaryViewLoadsTheWholeFile();
    void glossaryViewSaveRewritesAndReloads();
    void glossaryViewCheckBoxStoresTheSwitch();
    void glossaryViewSaveIntoMissingFolderCreatesIt();
    void glossaryViewEditsTheUsersPairsOverTheShippedOnes();
    void glossaryViewEditsAUtf8FileAsUtf8();
    void glossaryViewFailedSaveKeepsSaveEnabled();

  private:
    int TimerFiringsWhileFilling(double fillFrom, bool cancel,
                                 const std::function<bool()>& asBefore,
                                 const std::function<void()>& work);

    // Replaced in init and dropped in cleanup. It supplies the files the glossary views load and
    // save, such as the one at GlossaryPath.
    std::unique_ptr<CConfigSandbox> m_sandbox;
    // The dialogs the views open. Slots read its counters (progressDialogs, progressOpen,
    // progressShares, warnings, informations) and set cancelProgress to answer a progress dialog
    // with a cancel.
    std::unique_ptr<CFakeDialogs> m_dialogs;
};

// Runs work with a timer that fires whenever the window's events are dispatched, and counts
// the firings that came while the progress bar stood between fillFrom and its end (the pane's
// document being built on the worker) and asBefore held; with cancel, such a firing cancels.
int TestConversionViews::TimerFiringsWhileFilling(double fillFrom, bool cancel,
                                                  const std::function<bool()>& asBefore,
                                                  const std::function<void()>& work) {
    int fired = 0;
    QTimer timer;
    // A zero interval fires whenever the event loop runs, so any firing during work shows the
    // window's events were dispatched while the worker ran.
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, [&] {
        const QList<double>& shares = m_dialogs->progressShares;
        // Firings are ignored unless a progress dialog is open and its latest share lies strictly
        // between fillFrom and 1.0. That window is the stretch in which the target document is
        // being built.
        if (m_dialogs->progressOpen == 0 || shares.isEmpty() || shares.last() <= fillFrom ||
            shares.last() >= 1.0)
            return;
        // asBefore checks that the pane still shows its old document and text, so a counted firing
        // proves the new document is built beside the visible one, not in it.
        if (asBefore())
            ++fired;
        // Cancelling from within the window makes the cancel land while the document is being
        // built, not before or after.
        if (cancel)
            m_dialogs->cancelProgress = true;
    });
    timer.start();
    // work runs synchronously, so the timer can only fire if work itself lets the event loop run.
    work();
    timer.stop();
    return fired;
}

// The small glossary gives the glossary slots the pairs 软件<>軟體 and 程序<>程式 under a [words] line.
void TestConversionViews::init() {
    m_sandbox = std::make_unique<CConfigSandbox>();
    m_dialogs = std::make_unique<CFakeDialogs>();
    m_sandbox->WriteGlossary(SmallGlossary());
}

void TestConversionViews::cleanup() {
    // Dropped in the reverse of the order init made them.
    m_dialogs.reset();
    m_sandbox.reset();
}

// View 3 converts between 936 and 950. View 5 keeps both panes in 936, changing only the script.
void TestConversionViews::chineseViews_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("toRight");
    QTest::addColumn<bool>("glossary");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("inputCodePage");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("outputCodePage");
    // The glossary works on Simplified text: before the mapping one way, after it the other.
    QTest::addRow("GB-BIG5 >> with glossary")
        << 3 << true << true << "软件" << 936 << "軟體" << 950;
    // Without the glossary, characters are mapped one by one, so 软件 becomes 軟件 rather than 軟體.
    QTest::addRow("GB-BIG5 >> without") << 3 << true << false << "软件" << 936 << "軟件" << 950;
    // Going left, the characters are mapped first, so 軟體 becomes 软体. That no longer matches the
    // glossary's 软件 side and stays 软体.
    QTest::addRow("GB-BIG5 << maps first") << 3 << false << true << "軟體" << 950 << "软体" << 936;
    // 程式 maps to the same characters, so after the mapping the glossary still sees 程式 and turns it
    // into 程序.
    QTest::addRow("GB-BIG5 << with glossary")
        << 3 << false << true << "程式" << 950 << "程序" << 936;
    QTest::addRow("GB-BIG5 << without") << 3 << false << false << "程式" << 950 << "程式" << 936;
    QTest::addRow("GBK >> with glossary") << 5 << true << true << "软件" << 936 << "軟體" << 936;
    QTest::addRow("GBK >> without") << 5 << true << false << "软件" << 936 << "軟件" << 936;
    QTest::addRow("GBK << with glossary") << 5 << false << true << "程式" << 936 << "程序" << 936;
    QTest::addRow("GBK << without") << 5 << false << false << "程式" << 936 << "程式" << 936;
}

void TestConversionViews::chineseViews() {
    QFETCH(int, view);
    QFETCH(bool, toRight);
    QFETCH(bool, glossary);
    QFETCH(QString, input);
    QFETCH(int, inputCodePage);
    QFETCH(QString, output);
    QFETCH(int, outputCodePage);
    // GBTAB is the stored glossary switch the glossary view's box writes: 0 after unchecking, no
    // value meaning on. It is written before the view is built.
    WriteSettingInt32("GBTAB", glossary ? 1 : 0);

    std::unique_ptr<CTwoPaneView> form;
    if (view == 3)
        form = std::make_unique<CChineseView>(kGbBig5View);
    else
        form = std::make_unique<CChineseView>(kGbkScriptsView);
    const auto from = toRight ? CTwoPaneView::kLeft : CTwoPaneView::kRight;
    const auto to = toRight ? CTwoPaneView::kRight : CTwoPaneView::kLeft;
    form->Pane(from)->setBytes(Encoded(input.toStdString(), inputCodePage));
    form->findChild<QPushButton*>(toRight ? QLatin1String(kToRightButton)
                                          : QLatin1String(kToLeftButton))
        ->click();
    // Comparing bytes checks the encoding in the target code page. Comparing plain text checks
    // that the pane decodes those bytes back to the expected words.
    QCOMPARE(Shown(form->Pane(to)->bytes()), Shown(Encoded(output.toStdString(), outputCodePage)));
    QCOMPARE(form->Pane(to)->toPlainText(), output);
    // The source pane keeps its text.
    QCOMPARE(form->Pane(from)->toPlainText(), input);
}

void TestConversionViews::glossarySwitchCountsAtTheNextClick() {
    CChineseView gbBig5(kGbBig5View);
    CGlossaryView settings;
    // Each glossary view here is started with OnInitialUpdate and then FinishLoad before it is
    // used.
    settings.OnInitialUpdate();
    settings.FinishLoad();
    gbBig5.Pane(CTwoPaneView::kLeft)->setBytes(Gbk("软件"));
    gbBig5.OnConvertRight();
    QCOMPARE(gbBig5.Pane(CTwoPaneView::kRight)->toPlainText(), QStringLiteral("軟體"));
    // The view already built reads the switch again at its next conversion, so the second click
    // gives 軟件 without a new view.
    settings.UseGlossaryBox()->click();
    gbBig5.OnConvertRight();
    QCOMPARE(gbBig5.Pane(CTwoPaneView::kRight)->toPlainText(), QStringLiteral("軟件"));
}

// An empty source pane clears the target rather than leaving its old text 旧.
void TestConversionViews::emptyPaneEmptiesTheTarget() {
    CChineseView view(kGbkScriptsView);
    view.Pane(CTwoPaneView::kRight)->setBytes(Gbk("旧"));
    view.OnConvertRight();
    QCOMPARE(view.Pane(CTwoPaneView::kRight)->toPlainText(), QString());
}

// Each direction runs once to the end and once cancelled. The code translate row keeps the text
// and changes only its encoding, 936 to 65001.
void TestConversionViews::longConversionWithProgress_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("toRight");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("inputCodePage");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("outputCodePage");
    for (bool cancel : {false, true}) {
        const char* how = cancel ? "cancelled" : "finished";
        QTest::addRow("GB-BIG5 >>, %s", how)
            << 3 << true << cancel << "软件程序" << 936 << "軟體程式" << 950;
        QTest::addRow("GBK <<, %s", how)
            << 5 << false << cancel << "軟體程式" << 936 << "软体程序" << 936;
        QTest::addRow("code translate >>, %s", how)
            << 2 << true << cancel << "中文字" << 936 << "中文字" << 65001;
    }
}

void TestConversionViews::longConversionWithProgress() {
    QFETCH(int, view);
    QFETCH(bool, toRight);
    QFETCH(bool, cancel);
    QFETCH(QString, input);
    QFETCH(int, inputCodePage);
    QFETCH(QString, output);
    QFETCH(int, outputCodePage);
    // The glossary is on, so glossary words are converted across the worker's chunks.
    WriteSettingInt32("GBTAB", 1);
    const std::unique_ptr<CTwoPaneView> form = MakeView(view);
    // Panes of a real width: wrapping at the width of a hidden pane is what takes time.
    form->resize(800, 600);
    form->show();
    const auto from = toRight ? CTwoPaneView::kLeft : CTwoPaneView::kRight;
    const auto to = toRight ? CTwoPaneView::kRight : CTwoPaneView::kLeft;
    // Lines run across the worker's chunks, glossary words too.
    const std::string source = Repeated(Line(input, inputCodePage), 2500000);
    // Exact, since Repeated appends only whole lines.
    const std::size_t lines = source.size() / Line(input, inputCodePage).size();
    // The old target text is encoded in the output page so a cancelled run can be compared byte
    // for byte.
    const std::string old = Encoded("舊", outputCodePage);
    form->Pane(from)->setBytes(source);
    form->Pane(to)->setBytes(old);
    // With cancel set before the click, the fake dialog answers the progress with a cancel.
    m_dialogs->cancelProgress = cancel;
    // Only the click's progress counts, not that of choosing the lists' code pages.
    m_dialogs->progressDialogs = 0;
    m_dialogs->progressShares.clear();

    form->findChild<QPushButton*>(toRight ? QLatin1String(kToRightButton)
                                          : QLatin1String(kToLeftButton))
        ->click();
    // A click opens exactly one progress dialog and leaves none open, whether it finished or was
    // cancelled.
    QCOMPARE(m_dialogs->progressDialogs, 1);
    QCOMPARE(m_dialogs->progressOpen, 0);
    if (cancel) {
        QCOMPARE(Shown(form->Pane(to)->bytes()), Shown(old));
        QCOMPARE(form->Pane(to)->toPlainText(), QStringLiteral("舊"));
        return;
    }
    std::string expected;
    for (std::size_t i = 0; i < lines; ++i)
        expected += Line(output, outputCodePage);
    QVERIFY(form->Pane(to)->bytes() == expected);
    // Each line ends with a break, so the document holds one more block than there are lines: the
    // empty one after the last CRLF.
    QCOMPARE(form->Pane(to)->document()->blockCount(), int(lines) + 1);
    // The reported shares never go back, and the last one is the full bar.
    QVERIFY(std::is_sorted(m_dialogs->progressShares.begin(), m_dialogs->progressShares.end()));
    QCOMPARE(m_dialogs->progressShares.last(), 1.0);
    // An unchanged pane still gives back exactly the bytes it was given.
    QVERIFY(form->Pane(from)->bytes() == source);
}

// The worker converts 4 MiB (4u << 20 bytes). A firing counts only while progress is open and the
// target is still empty, that is, before any result has reached the pane.
void TestConversionViews::eventsAreDispatchedWhileTheWorkerConverts() {
    CChineseView view(kGbkScriptsView);
    view.resize(800, 600);
    view.show();
    view.Pane(CTwoPaneView::kLeft)
        ->setBytes(Repeated(Line(QStringLiteral("软件程序"), 936), 4u << 20));
    int firedWhileConverting = 0;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, [&] {
        if (m_dialogs->progressOpen > 0 && view.Pane(CTwoPaneView::kRight)->bytes().empty())
            ++firedWhileConverting;
    });
    timer.start();
    view.OnConvertRight();
    timer.stop();
    QVERIFY(firedWhileConverting > 0);
    // The target ends longer than 4 MiB, so it holds the whole converted text.
    QVERIFY(view.Pane(CTwoPaneView::kRight)->bytes().size() > (4u << 20));
}

void TestConversionViews::bigPaneFillsBesideTheWindow_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addRow("finished") << false;
    QTest::addRow("cancelled while the document is built") << true;
}

// Converts 4 MiB into an edited target, counting the firings that come while the new document is
// built. A cancelled fill must leave the target untouched.
void TestConversionViews::bigPaneFillsBesideTheWindow() {
    QFETCH(bool, cancel);
    WriteSettingInt32("GBTAB", 1);
    CChineseView view(kGbkScriptsView);
    view.resize(800, 600);
    view.show();
    const std::string source = Repeated(Line(QStringLiteral("软件程序"), 936), 4u << 20);
    view.Pane(CTwoPaneView::kLeft)->setBytes(source);
    // The target as a person left it: loaded, then edited, with a step to undo.
    CTextPane* target = view.Pane(CTwoPaneView::kRight);
    target->setBytes(Gbk("旧"));
    target->moveCursor(QTextCursor::End);
    // Typing after loading leaves an undo step, which a cancelled fill must keep and a finished
    // one must not.
    target->insertPlainText(QStringLiteral("文"));
    // Kept only to be compared, showing the fill does not replace or change the shown document
    // until it ends.
    const QTextDocument* document = target->document();

    // The last quarter of the bar is the pane's document being built on the worker.
    const int firedDuringFill = TimerFiringsWhileFilling(
        0.75, cancel,
        [&] {
            return target->document() == document &&
                   target->toPlainText() == QStringLiteral("旧文");
        },
        [&] { view.OnConvertRight(); });
    // At least one firing came during the fill while the old document and text were still shown.
    QVERIFY(firedDuringFill > 0);

    // A cancel during the build leaves the same document, text, bytes and undo step.
    if (cancel) {
        QCOMPARE(target->document(), document);
        QCOMPARE(target->toPlainText(), QStringLiteral("旧文"));
        QCOMPARE(Shown(target->bytes()), Shown(Gbk("旧文")));
        QVERIFY(target->document()->isUndoAvailable());
        return;
    }
    const std::string expected = Repeated(Line(QStringLiteral("軟體程式"), 936), 4u << 20);
    QVERIFY(target->bytes() == expected);
    // The pane shows each CRLF as a single line break, so the expected text is decoded from 936
    // with CRLF turned into LF.
    QCOMPARE(target->toPlainText(), QString::fromStdString(Utf8(expected, 936))
                                        .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // After a finished fill the pane offers no undo back to 旧文.
    QVERIFY(!target->document()->isUndoAvailable());
}

// Rows index g_codePageTable. Row 1 is 932, row 2 GBK, row 4 BIG5, row 14 Johab 1361, row 15 UTF-8
// 65001 and row 16 GB18030 54936.
void TestConversionViews::codeTranslateConverts_data() {
    QTest::addColumn<int>("leftRow");
    QTest::addColumn<int>("rightRow");
    QTest::addColumn<QString>("text");
    QTest::addRow("GBK to Shift-JIS") << 2 << 1 << QStringLiteral("中文の字");
    QTest::addRow("BIG5 to UTF-8") << 4 << 15 << QStringLiteral("繁體中文");
    QTest::addRow("GB18030 to GBK") << 16 << 2 << QStringLiteral("简体");
    QTest::addRow("Cyrillic to Cyrillic") << 6 << 6 << QStringLiteral("Привет");
    QTest::addRow("Korean to Johab") << 3 << 14 << QStringLiteral("한국어");
}

void TestConversionViews::codeTranslateConverts() {
    QFETCH(int, leftRow);
    QFETCH(int, rightRow);
    QFETCH(QString, text);
    // Code pages come from the table, so the expected bytes follow whatever code page each row
    // holds.
    const int from = g_codePageTable[leftRow].nCodePage;
    const int to = g_codePageTable[rightRow].nCodePage;
    CCodeTranslateView view;
    view.ComboLeft()->setCurrentIndex(leftRow);
    view.ComboRight()->setCurrentIndex(rightRow);
    view.Pane(CTwoPaneView::kLeft)->setBytes(Encoded(text.toStdString(), from));
    view.OnConvertRight();
    QCOMPARE(Shown(view.Pane(CTwoPaneView::kRight)->bytes()),
             Shown(Encoded(text.toStdString(), to)));
    // The left pane is emptied and the right one converted back, so the slot also checks the
    // reverse direction decodes to the same text.
    view.Pane(CTwoPaneView::kLeft)->setBytes("");
    view.OnConvertLeft();
    QCOMPARE(view.Pane(CTwoPaneView::kLeft)->toPlainText(), text);
    QVERIFY(m_dialogs->informations.isEmpty()); // every script has a font
}

// A new view has no row chosen (-1). With only the left list set nothing is converted; once the
// right is set too, abc passes through.
void TestConversionViews::codeTranslateNeedsBothLists() {
    CCodeTranslateView view;
    QCOMPARE(view.ComboLeft()->currentIndex(), -1);
    view.Pane(CTwoPaneView::kLeft)->setPlainText(QStringLiteral("abc"));
    view.ComboLeft()->setCurrentIndex(7);
    view.OnConvertRight();
    QCOMPARE(view.Pane(CTwoPaneView::kRight)->toPlainText(), QString());
    view.ComboRight()->setCurrentIndex(7);
    view.OnConvertRight();
    QCOMPARE(view.Pane(CTwoPaneView::kRight)->toPlainText(), QStringLiteral("abc"));
}

// The loaded bytes mix LF and CRLF and get 字 typed after them. The BIG5 result keeps each ending
// as it was and adds 字 at the end, so an edited pane is converted from its text without losing its
// original line ends.
void TestConversionViews::codeTranslateConvertsAnEditedPane() {
    CCodeTranslateView view;
    view.ComboLeft()->setCurrentIndex(2);  // GBK
    view.ComboRight()->setCurrentIndex(4); // BIG5
    CTextPane* left = view.Pane(CTwoPaneView::kLeft);
    left->setBytes(Gbk("中文\n繁體\r\n"));
    left->moveCursor(QTextCursor::End);
    left->insertPlainText(QStringLiteral("字"));
    m_dialogs->progressShares.clear();
    view.OnConvertRight();
    QCOMPARE(Shown(view.Pane(CTwoPaneView::kRight)->bytes()), Shown(Big5("中文\n繁體\r\n字")));
    QVERIFY(std::is_sorted(m_dialogs->progressShares.begin(), m_dialogs->progressShares.end()));
    QCOMPARE(m_dialogs->progressShares.last(), 1.0);
}

// Labels read as code page, language and charset. The last two rows are UTF-8 and GB18030.
void TestConversionViews::codeTranslateListsOfferSeventeenRows() {
    CCodeTranslateView view;
    QCOMPARE(view.ComboLeft()->count(), 17);
    QCOMPARE(view.ComboRight()->itemText(1), QStringLiteral("932, Japanese, SHIFTJIS_CHARSET"));
    QCOMPARE(view.ComboRight()->itemText(14), QStringLiteral("1361, Korean, JOHAB_CHARSET"));
    QCOMPARE(view.ComboRight()->itemText(15), QStringLiteral("65001, Unicode, UTF-8"));
    QCOMPARE(view.ComboRight()->itemText(16), QStringLiteral("54936, Chinese, GB18030"));
}

// Saved rows come back as they were. An unchosen left list (-1) stays unchosen beside a right row
// of 0.
void TestConversionViews::codeTranslateRemembersItsRows_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("restoredLeft");
    QTest::addColumn<int>("restoredRight");
    QTest::addRow("rows 4 and 7") << 4 << 7 << 4 << 7;
    QTest::addRow("the added rows") << 15 << 16 << 15 << 16;
    QTest::addRow("none chosen") << -1 << 0 << -1 << 0;
}

void TestConversionViews::codeTranslateRemembersItsRows() {
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, restoredLeft);
    QFETCH(int, restoredRight);
    {
        CCodeTranslateView view;
        view.ComboLeft()->setCurrentIndex(left);
        view.ComboRight()->setCurrentIndex(right);
        // The scope ends here, so the view is destroyed before the next one reads the settings.
        view.SaveSettings();
    }
    CCodeTranslateView next;
    next.OnInitialUpdate();
    QCOMPARE(next.ComboLeft()->currentIndex(), restoredLeft);
    QCOMPARE(next.ComboRight()->currentIndex(), restoredRight);
    // A restored left row also sets the left pane's code page.
    if (restoredLeft >= 0) {
        QCOMPARE(next.Pane(CTwoPaneView::kLeft)->codePage(),
                 g_codePageTable[restoredLeft].nCodePage);
    }

    // Values past the table, as a first start stores none, leave the list empty.
    WriteSettingInt32("view2_1", 28);
    WriteSettingInt32("view2_2", 17);
    CCodeTranslateView stale;
    stale.OnInitialUpdate();
    QCOMPARE(stale.ComboLeft()->currentIndex(), -1);
    QCOMPARE(stale.ComboRight()->currentIndex(), -1);
}

// Switching the left list from GBK to BIG5 keeps the pane's bytes and decodes them again as 950,
// with a 16-pixel font.
void TestConversionViews::codeTranslateOtherRowKeepsThePaneBytes() {
    CCodeTranslateView view;
    view.ComboLeft()->setCurrentIndex(2);
    const std::string bytes = Gbk("中文");
    view.Pane(CTwoPaneView::kLeft)->setBytes(bytes);
    view.ComboLeft()->setCurrentIndex(4);
    QCOMPARE(Shown(view.Pane(CTwoPaneView::kLeft)->bytes()), Shown(bytes));
    QCOMPARE(view.Pane(CTwoPaneView::kLeft)->toPlainText(),
             QString::fromStdString(Utf8(bytes, 950)));
    QCOMPARE(view.Pane(CTwoPaneView::kLeft)->font().pixelSize(), 16);
}

// Four cases: the pane as loaded or edited, each run to the end or cancelled while its document is
// built.
void TestConversionViews::codeTranslateBigPaneSwitchesBesideTheWindow_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("cancel");
    for (bool edited : {false, true}) {
        for (bool cancel : {false, true}) {
            QTest::addRow("%s, %s", edited ? "edited" : "as loaded",
                          cancel ? "cancelled while the document is built" : "finished")
                << edited << cancel;
        }
    }
}

void TestConversionViews::codeTranslateBigPaneSwitchesBesideTheWindow() {
    QFETCH(bool, edited);
    QFETCH(bool, cancel);
    CCodeTranslateView view;
    view.resize(800, 600);
    view.show();
    view.ComboLeft()->setCurrentIndex(2); // GBK
    CTextPane* pane = view.Pane(CTwoPaneView::kLeft);
    std::string bytes = Repeated(Line(QStringLiteral("软件程序"), 936), 4u << 20);
    pane->setBytes(bytes);
    if (edited) {
        pane->moveCursor(QTextCursor::End);
        pane->insertPlainText(QStringLiteral("完"));
        // The typed 完 is part of the pane's bytes from now on, so the expected bytes gain it in
        // GBK.
        bytes += Gbk("完");
    }
    const QTextDocument* document = pane->document();
    const QString text = pane->toPlainText();
    const QFont font = pane->font();
    // Cleared so that only this switch's shares decide when firings count.
    m_dialogs->progressShares.clear();

    // The second half of the bar is the pane's document being built on the worker.
    const int firedDuringFill = TimerFiringsWhileFilling(
        0.6, cancel, [&] { return pane->document() == document && pane->codePage() == 936; },
        [&] { view.ComboLeft()->setCurrentIndex(4); }); // BIG5
    // At least one firing came while the old document in 936 was still shown.
    QVERIFY(firedDuringFill > 0);
    // Switching the list never changes the bytes, whether finished or cancelled.
    QVERIFY(pane->bytes() == bytes);

    if (cancel) {
        // A cancel puts the list back on row 2 and leaves code page, document, text and font as
        // they were. An undo step exists only if the pane was edited.
        QCOMPARE(view.ComboLeft()->currentIndex(), 2);
        QCOMPARE(pane->codePage(), 936);
        QCOMPARE(pane->document(), document);
        QVERIFY(pane->toPlainText() == text);
        QCOMPARE(pane->font(), font);
        QCOMPARE(pane->document()->isUndoAvailable(), edited);
        // The list still works after the cancel, from where it was put back.
        m_dialogs->cancelProgress = false;
        // A second switch with no cancel shows the list still works after being put back.
        view.ComboLeft()->setCurrentIndex(4);
    }
    QCOMPARE(view.ComboLeft()->currentIndex(), 4);
    QCOMPARE(pane->codePage(), 950);
    QVERIFY(pane->bytes() == bytes);
    // After the switch the pane shows the same bytes decoded as 950, CRLF shown as single breaks,
    // in a Traditional Chinese font that is also the document's default.
    QVERIFY(pane->toPlainText() == QString::fromStdString(Utf8(bytes, 950))
                                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QFont big5Font;
    QVERIFY(FontForWritingSystem(QFontDatabase::TraditionalChinese, big5Font));
    QCOMPARE(pane->font(), big5Font);
    QCOMPARE(pane->document()->defaultFont(), big5Font);
}

// One case per table row, named by the row's label.
void TestConversionViews::everyCodePageHasAFont_data() {
    QTest::addColumn<int>("row");
    for (int row = 0; row < kCodePageRows; ++row)
        QTest::addRow("%s", g_codePageTable[row].pszLabel) << row;
}

void TestConversionViews::everyCodePageHasAFont() {
    // The fonts the project installs cover every script the lists offer.
    QFETCH(int, row);
    CCodeTranslateView view;
    view.ComboRight()->setCurrentIndex(row);
    // Choosing the row raised no information dialog.
    QVERIFY(m_dialogs->informations.isEmpty());
    const QFont font = view.Pane(CTwoPaneView::kRight)->font();
    QCOMPARE(font.pixelSize(), 16);
    const QFontDatabase::WritingSystem system =
        WritingSystemForCodePage(g_codePageTable[row].nCodePage);
    // The pane's 16-pixel font must cover the writing system the row's code page needs, except
    // where that system is Any.
    QVERIFY2(QFontDatabase::writingSystems(font.family()).contains(system) ||
                 system == QFontDatabase::Any,
             qPrintable(font.family()));
}

// Glossary lines are added until the joined text reaches 70000 characters, and the file must pass
// 65536 bytes. An editor holding every byte shows the load is not cut at 64 KiB.
void TestConversionViews::glossaryViewLoadsTheWholeFile() {
    QStringList lines = SmallGlossary();
    for (int i = 0; lines.join(QStringLiteral("\r\n")).size() < 70000; ++i)
        lines << QStringLiteral("词%1<>詞%1").arg(i);
    m_sandbox->WriteGlossary(lines);
    const std::string file = ReadFile(QString::fromStdString(GlossaryPath()));
    QVERIFY(file.size() > 65536);

    CGlossaryView view;
    view.OnInitialUpdate();
    view.FinishLoad();
    QCOMPARE(view.Editor()->bytes().size(), file.size());
    // Save stays disabled until the editor is changed.
    QVERIFY(!view.SaveButton()->isEnabled());

    // An edit and a Save keep every line that was in the file.
    view.Editor()->moveCursor(QTextCursor::End);
    view.Editor()->insertPlainText(QStringLiteral("新词<>新詞\n"));
    QVERIFY(view.SaveButton()->isEnabled());
    view.SaveButton()->click();
    // The file comes back whole, with the new line appended and ended by CRLF.
    QCOMPARE(Shown(ReadFile(QString::fromStdString(GlossaryPath()))),
             Shown(file + Gbk("新词<>新詞\r\n")));
}

// The editor first shows the small glossary. After saving one one-way pair, the reloaded glossary
// holds only that pair.
void TestConversionViews::glossaryViewSaveRewritesAndReloads() {
    CGlossaryView view;
    view.OnInitialUpdate();
    view.FinishLoad();
    QCOMPARE(view.Editor()->toPlainText(), QStringLiteral("[words]\n软件<>軟體\n程序<>程式\n"));
    view.Editor()->setPlainText(QStringLiteral("软件>軟體\r\n"));
    QVERIFY(view.SaveButton()->isEnabled());
    view.SaveButton()->click();
    QVERIFY(!view.SaveButton()->isEnabled());
    QCOMPARE(g_glossary.Size(), std::size_t(1));

    CChineseView gbk(kGbkScriptsView);
    gbk.Pane(CTwoPaneView::kRight)->setBytes(Gbk("程式"));
    gbk.OnConvertLeft();
    // 程序<>程式 is gone after the reload, so 程式 going left stays 程式.
    QCOMPARE(gbk.Pane(CTwoPaneView::kLeft)->toPlainText(), QStringLiteral("程式"));

    // An empty editor saves an empty file and an empty glossary.
    view.Editor()->setPlainText(QString());
    view.SaveButton()->click();
    QCOMPARE(ReadFile(QString::fromStdString(GlossaryPath())), std::string());
    QCOMPARE(g_glossary.Size(), std::size_t(0));
}

// Clicking the box stores GBTAB = 0 at once, without Save, and leaves Save disabled. The next view
// opens unchecked.
void TestConversionViews::glossaryViewCheckBoxStoresTheSwitch() {
    CGlossaryView view;
    view.OnInitialUpdate();
    view.FinishLoad();
    QVERIFY(view.UseGlossaryBox()->isChecked()); // no value stored: on
    view.UseGlossaryBox()->click();
    std::int32_t stored = -1;
    QVERIFY(ReadSettingInt32("GBTAB", stored));
    QCOMPARE(stored, 0);
    QVERIFY(!view.SaveButton()->isEnabled());

    CGlossaryView next;
    next.OnInitialUpdate();
    next.FinishLoad();
    QVERIFY(!next.UseGlossaryBox()->isChecked());
}

// The glossary's folder is removed. Loading gives an empty editor and no warning, and saving
// creates the folder and writes the pair in GBK.
void TestConversionViews::glossaryViewSaveIntoMissingFolderCreatesIt() {
    const QString path = QString::fromStdString(GlossaryPath());
    QVERIFY(QDir(QFileInfo(path).absolutePath()).removeRecursively());
    CGlossaryView view;
    view.OnInitialUpdate();
    view.FinishLoad();
    QCOMPARE(view.Editor()->toPlainText(), QString());
    QVERIFY(m_dialogs->warnings.isEmpty()); // no file yet is no error
    view.Editor()->setPlainText(QStringLiteral("软件<>軟體"));
    view.OnSaveGlossary();
    QCOMPARE(ReadFile(path), Gbk("软件<>軟體"));
    QCOMPARE(g_glossary.Size(), std::size_t(1));
}

// The user file is removed and the shipped GB-BIG5.txt holds two pairs, so the editor starts empty
// while the glossary already has the 2 shipped pairs.
void TestConversionViews::glossaryViewEditsTheUsersPairsOverTheShippedOnes() {
    const QString user = QString::fromStdString(GlossaryPath());
    QVERIFY(QFile::remove(user));
    const QString shipped = m_sandbox->DataDir() + QStringLiteral("/GB-BIG5.txt");
    WriteFile(shipped, Gbk("程序<>程式\r\n头发>頭髮\r\n"));
    CGlossaryView view;
    view.OnInitialUpdate();
    view.FinishLoad();
    // The editor holds the user's own pairs: none yet. The conversions have the shipped ones.
    QCOMPARE(view.Editor()->toPlainText(), QString());
    QCOMPARE(g_glossary.Size(), std::size_t(2));
    QVERIFY(view.UseShippedBox()->isChecked());

    // The shipped ones can be looked at, not edited.
    view.ShowShippedButton()->click();
    QVERIFY(view.ShippedPane()->isVisibleTo(&view));
    QVERIFY(!view.Editor()->isVisibleTo(&view));
    QVERIFY(view.ShippedPane()->isReadOnly());
    QCOMPARE(view.ShippedPane()->toPlainText(), QStringLiteral("程序<>程式\n头发>頭髮\n"));
    view.ShowShippedButton()->click();
    QVERIFY(view.Editor()->isVisibleTo(&view));

    // Save writes the user's pairs alone; they come first, the shipped ones follow.
    view.Editor()->setPlainText(QStringLiteral("软件<>軟體\n头发>頭发\n"));
    view.SaveButton()->click();
    QCOMPARE(ReadFile(user), Gbk("软件<>軟體\n头发>頭发\n"));
    QCOMPARE(ReadFile(shipped), Gbk("程序<>程式\r\n头发>頭髮\r\n"));
    // 2 user pairs plus 2 shipped pairs make 4.
    QCOMPARE(g_glossary.Size(), std::size_t(4));
    Bytes out;
    // 头发 becomes the user's 頭发, not the shipped 頭髮, since the user's pairs come first. 程序 still
    // comes from the shipped pairs.
    g_glossary.ApplyToTraditional(Gbk("程序头发软件"), out);
    QCOMPARE(Shown(out), Shown(Gbk("程式頭发軟體")));

    // Without the shipped ones, the user's pairs alone; the setting outlives the view.
    view.UseShippedBox()->click();
    // The reload started by the box is finished here before the glossary is counted.
    FinishGlossaryLoad();
    QCOMPARE(g_glossary.Size(), std::size_t(2));
    QVERIFY(!ReadShippedGlossarySwitch());
    CGlossaryView next;
    next.OnInitialUpdate();
    next.FinishLoad();
    QVERIFY(!next.UseShippedBox()->isChecked());
    QCOMPARE(g_glossary.Size(), std::size_t(2));
}

// The file starts with a UTF-8 byte-order mark and holds 𠮷, which GBK cannot encode. Save must
// write the old bytes back unchanged, with the new line added in UTF-8.
void TestConversionViews::glossaryViewEditsAUtf8FileAsUtf8() {
    const QString user = QString::fromStdString(GlossaryPath());
    // 𠮷 is no GBK character: the file must come back from Save as it was.
    const std::string utf8 = "\xEF\xBB\xBF头发>頭髮\n𠮷<>吉\n";
    WriteFile(user, utf8);
    CGlossaryView view;
    view.OnInitialUpdate();
    view.FinishLoad();
    QVERIFY(view.Editor()->toPlainText().endsWith(QStringLiteral("头发>頭髮\n𠮷<>吉\n")));
    view.Editor()->moveCursor(QTextCursor::End);
    view.Editor()->insertPlainText(QStringLiteral("软件<>軟體\n"));
    view.SaveButton()->click();
    QCOMPARE(ReadFile(user), utf8 + "软件<>軟體\n");
}

// A folder sits where the glossary file belongs. Loading warns once and Save warns again, naming
// GB-BIG5.txt. Save stays enabled for another try, and the folder is left in place.
void TestConversionViews::glossaryViewFailedSaveKeepsSaveEnabled() {
    const QString path = QString::fromStdString(GlossaryPath());
    QFile::remove(path);
    QDir().mkpath(path); // a folder in the file's place
    CGlossaryView view;
    view.OnInitialUpdate();
    view.FinishLoad();
    QCOMPARE(m_dialogs->warnings.size(), 1); // it cannot be read either
    view.Editor()->setPlainText(QStringLiteral("软件<>軟體"));
    view.SaveButton()->click();
    QCOMPARE(m_dialogs->warnings.size(), 2);
    QVERIFY(m_dialogs->warnings[1].contains(QStringLiteral("GB-BIG5.txt")));
    QVERIFY(view.SaveButton()->isEnabled());
    QVERIFY(QFileInfo(path).isDir());
}

// The generated main runs the slots. The moc output included below is needed because the Q_OBJECT
// class is declared in this file.
QTEST_MAIN(TestConversionViews)
#include "conversion_views_test.moc"
