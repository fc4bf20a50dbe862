// SPDX-License-Identifier: Apache-2.0
// Open file and Save as on the panes: whole files, UTF-16 files, the overwrite question,
// atomic saves and the messages that name a file that cannot be used.
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QtTest>

#include "tests/test_text.h"
#include "views/chinese_view.h"
#include "views/code_translate_view.h"
#include "views/control_ids.h"
#include "views/pane_files.h"
#include "views/text_pane.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

namespace {

// FF FE and the text as UTF-16LE.
std::string Utf16File(const QString& text) {
    // The output starts with the FF FE byte order mark. Each UTF-16 code unit then follows with
    // its low byte first, so 中 (U+4E2D) becomes 2D 4E.
    std::string bytes = "\xFF\xFE";
    for (QChar c : text) {
        // Iterating a QString yields UTF-16 code units, so a character outside the BMP would be
        // written as its two surrogates in turn.
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

// Buttons are found by the object name the control id gives them. findChild returns null when no
// child has that name, and the click that follows relies on a match.
QPushButton* Button(QWidget* view, const char* id) {
    return view->findChild<QPushButton*>(QLatin1String(id));
}

} // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it. Each _data
// slot feeds rows to the slot of the same name.
class TestPaneFiles : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void openLoadsTheWholeFile();
    void openDecodesUtf16IntoThePaneCodePage_data();
    void openDecodesUtf16IntoThePaneCodePage();
    void openConvertsAFileInAnotherEncoding_data();
    void openConvertsAFileInAnotherEncoding();
    void openCancelledOrEmptyFile();
    void loadingCancelledKeepsThePane();
    void openNeedsAChosenCodePageInCodeTranslate();
    void unreadableFileIsReportedByName_data();
    void unreadableFileIsReportedByName();

    void saveWritesThePaneBytes();
    void saveOfEmptyPaneShowsNoDialog();
    void saveOfEditedPane_data();
    void saveOfEditedPane();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void nameWithoutExtensionGetsTheDefault();
    void failedSaveIsReportedAndDamagesNothing();

  private:
    // Every path used here lies inside the sandbox, which init creates anew for each test.
    QString file(const char* name) const { return m_sandbox->Path(QLatin1String(name)); }
    std::unique_ptr<CConfigSandbox> m_sandbox;
    std::unique_ptr<CFakeDialogs> m_dialogs;
};

// A fresh sandbox and fresh fake dialogs for each test and each data row, so queued answers and
// counters never carry over.
void TestPaneFiles::init() {
    m_sandbox = std::make_unique<CConfigSandbox>();
    m_dialogs = std::make_unique<CFakeDialogs>();
}

// The two objects are released in the reverse of the order init made them.
void TestPaneFiles::cleanup() {
    m_dialogs.reset();
    m_sandbox.reset();
}

void TestPaneFiles::openLoadsTheWholeFile() {
    // Far past the old 64 KiB: every byte arrives.
    std::string big;
    // Each line holds a GBK character, the running size and CR LF, so no two lines match. A short
    // or reordered load fails the byte comparison. The loop stops at the first size of 200000 or
    // more.
    while (big.size() < 200000)
        big += Gbk("第") + std::to_string(big.size()) + "\r\n";
    WriteFile(file("big.txt"), big);
    m_dialogs->openAnswers.push_back(file("big.txt"));

    CChineseView view(kGbBig5View);
    Button(&view, kOpenLeftButton)->click();
    QCOMPARE(m_dialogs->openDialogs, 1);
    QCOMPARE(m_dialogs->lastFilter, QString::fromLatin1(kPaneFileFilter));
    QCOMPARE(view.Pane(CTwoPaneView::kLeft)->bytes().size(), big.size());
    QVERIFY(view.Pane(CTwoPaneView::kLeft)->bytes() == big);
}

void TestPaneFiles::openDecodesUtf16IntoThePaneCodePage_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("codePage");
    // Columns: view 2 is the code translate view, 3 the GB-BIG5 view and any other value the GBK
    // scripts view. Side 0 is left and 1 is right. codePage is the encoding the pane must hold
    // after the open.
    QTest::addRow("GB-BIG5 left, GBK") << 3 << 0 << 936;
    QTest::addRow("GB-BIG5 right, BIG5") << 3 << 1 << 950;
    QTest::addRow("GBK right, GBK") << 5 << 1 << 936;
    QTest::addRow("code translate right, Shift-JIS row") << 2 << 1 << 932;
}

void TestPaneFiles::openDecodesUtf16IntoThePaneCodePage() {
    QFETCH(int, view);
    QFETCH(int, side);
    QFETCH(int, codePage);
    WriteFile(file("utf16.txt"), Utf16File(QStringLiteral("中文\r\n")));
    m_dialogs->openAnswers.push_back(file("utf16.txt"));

    std::unique_ptr<CTwoPaneView> form;
    // The code translate view opens nothing until a code page is chosen (see
    // openNeedsAChosenCodePageInCodeTranslate). Here index 1 picks the row the data calls
    // Shift-JIS.
    if (view == 2) {
        auto* translate = new CCodeTranslateView;
        translate->ComboRight()->setCurrentIndex(1); // 932
        form.reset(translate);
    } else if (view == 3) {
        form = std::make_unique<CChineseView>(kGbBig5View);
    } else {
        form = std::make_unique<CChineseView>(kGbkScriptsView);
    }
    Button(form.get(), side == 0 ? kOpenLeftButton : kOpenRightButton)->click();
    // The UTF-16 file's text must arrive re-encoded in the pane's code page, with CR LF kept.
    QCOMPARE(Shown(form->Pane(CTwoPaneView::Side(side))->bytes()),
             Shown(Encoded("中文\r\n", codePage)));
}

void TestPaneFiles::openConvertsAFileInAnotherEncoding_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("raw");         // the answer: load the bytes unconverted
    QTest::addColumn<QByteArray>("shown"); // the left (GBK) pane's bytes after
    QTest::addColumn<QString>("asked");    // what the question names, empty: no question
    const std::string utf8 = "中文测试文本，这是一个简单的例子。\r\n";
    auto bytes = [](const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); };
    QTest::addRow("UTF-8, converted")
        << bytes(utf8) << false << bytes(Gbk(utf8)) << QStringLiteral("UTF-8");
    QTest::addRow("UTF-8, raw bytes asked for")
        << bytes(utf8) << true << bytes(utf8) << QStringLiteral("UTF-8");
    const std::string big5 = Big5("中文測試文本，這是一個簡單的例子。");
    QTest::addRow("BIG5") << bytes(big5) << false
                          << bytes(Gbk("中文測試文本，這是一個簡單的例子。"))
                          << QStringLiteral("BIG5");
    std::string utf16;
    for (const char16_t c : std::u16string(u"中文测试文本，这是一个简单的例子。"))
        utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    QTest::addRow("UTF-16LE without a mark")
        << bytes(utf16) << false << bytes(Gbk("中文测试文本，这是一个简单的例子。"))
        << QStringLiteral("UTF-16LE");
    // U+20000 lies outside GBK. GB18030 can carry it, but the GBK pane gets a '?' in its place.
    const std::string beyond = "中文\U00020000测试，这是一个例子";
    QTest::addRow("GB18030 beyond GBK")
        << bytes(Encoded(beyond, 54936)) << false << bytes(Gbk("中文?测试，这是一个例子"))
        << QStringLiteral("GB18030");
    // A file already in GBK loads unchanged and asks nothing, so the question name is empty.
    QTest::addRow("GBK, as it is") << bytes(Gbk(utf8)) << false << bytes(Gbk(utf8)) << QString();
}

void TestPaneFiles::openConvertsAFileInAnotherEncoding() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, raw);
    QFETCH(QByteArray, shown);
    QFETCH(QString, asked);
    WriteFile(file("other.txt"), contents.toStdString());
    m_dialogs->openAnswers.push_back(file("other.txt"));
    // The answer to the encoding question, where true asks for the raw bytes. It is queued even
    // for rows that expect no question.
    m_dialogs->questionAnswers.push_back(raw);
    CChineseView view(kGbBig5View);
    Button(&view, kOpenLeftButton)->click();
    QCOMPARE(Shown(view.Pane(CTwoPaneView::kLeft)->bytes()), Shown(shown.toStdString()));
    // Exactly one question when the row names an encoding, none otherwise.
    QCOMPARE(m_dialogs->questions.size(), asked.isEmpty() ? 0 : 1);
    if (!asked.isEmpty()) {
        QVERIFY2(m_dialogs->questions[0].contains(asked), qPrintable(m_dialogs->questions[0]));
        // The question must state how many characters are lost: "; 1 " for the GB18030 row, whose
        // U+20000 becomes '?', and "; 0 " for every other row.
        const QString lost =
            asked == QLatin1String("GB18030") ? QStringLiteral("; 1 ") : QStringLiteral("; 0 ");
        QVERIFY2(m_dialogs->questions[0].contains(lost), qPrintable(m_dialogs->questions[0]));
    }
}

void TestPaneFiles::openCancelledOrEmptyFile() {
    CChineseView view(kGbkScriptsView);
    CTextPane* pane = view.Pane(CTwoPaneView::kLeft);
    pane->setBytes(Gbk("原文"));
    // No open answer is queued, so this click stands for a cancelled dialog, and the pane must
    // keep its bytes.
    Button(&view, kOpenLeftButton)->click(); // Cancel
    QCOMPARE(Shown(pane->bytes()), Shown(Gbk("原文")));

    WriteFile(file("empty.txt"), "");
    m_dialogs->openAnswers.push_back(file("empty.txt"));
    Button(&view, kOpenLeftButton)->click();
    // An empty file empties the pane instead of leaving the old text.
    QCOMPARE(pane->toPlainText(), QString());
}

void TestPaneFiles::loadingCancelledKeepsThePane() {
    WriteFile(file("new.txt"), Gbk("新文"));
    CChineseView view(kGbkScriptsView);
    CTextPane* pane = view.Pane(CTwoPaneView::kLeft);
    pane->setBytes(Gbk("原文"));
    // The fake progress dialog reports a cancel. LoadFileIntoPane must then return false after one
    // progress dialog, leaving the pane as it was and issuing no warning.
    m_dialogs->cancelProgress = true;
    QVERIFY(!LoadFileIntoPane(pane, 936, file("new.txt")));
    QCOMPARE(m_dialogs->progressDialogs, 1);
    QCOMPARE(Shown(pane->bytes()), Shown(Gbk("原文")));
    QVERIFY(m_dialogs->warnings.isEmpty());
}

void TestPaneFiles::openNeedsAChosenCodePageInCodeTranslate() {
    CCodeTranslateView view;
    // Neither combo has a chosen code page yet, so neither click may open a dialog. After index 2
    // is chosen, the left click opens one.
    Button(&view, kOpenLeftButton)->click();
    Button(&view, kOpenRightButton)->click();
    QCOMPARE(m_dialogs->openDialogs, 0);
    view.ComboLeft()->setCurrentIndex(2);
    Button(&view, kOpenLeftButton)->click();
    QCOMPARE(m_dialogs->openDialogs, 1);
}

void TestPaneFiles::unreadableFileIsReportedByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addRow("missing") << QStringLiteral("gone.txt");
    QTest::addRow("a folder") << QStringLiteral("folder.txt");
}

void TestPaneFiles::unreadableFileIsReportedByName() {
    QFETCH(QString, name);
    // The folder is made for every row. The "missing" row names gone.txt, which is never written.
    QDir().mkpath(m_sandbox->Path(QStringLiteral("folder.txt")));
    m_dialogs->openAnswers.push_back(m_sandbox->Path(name));
    CChineseView view(kGbBig5View);
    view.Pane(CTwoPaneView::kLeft)->setBytes("kept");
    Button(&view, kOpenLeftButton)->click();
    QCOMPARE(m_dialogs->warnings.size(), 1);
    QVERIFY(m_dialogs->warnings[0].contains(name));
    // The warning's first line names the file. section with index 1 takes everything after the
    // first newline, which must hold a reason.
    QVERIFY(m_dialogs->warnings[0].section(QLatin1Char('\n'), 1).size() > 0); // a reason
    QCOMPARE(view.Pane(CTwoPaneView::kLeft)->bytes(), std::string("kept"));
}

void TestPaneFiles::saveWritesThePaneBytes() {
    CChineseView view(kGbBig5View);
    // Bytes loaded from a UTF-16 file are saved in the pane's code page, CR LF kept.
    WriteFile(file("in.txt"), Utf16File(QStringLiteral("繁體\r\n中文")));
    m_dialogs->openAnswers.push_back(file("in.txt"));
    // Opens into the right pane, which encodes in BIG5 in the GB-BIG5 view, matching the Big5
    // bytes expected in out.txt.
    Button(&view, kOpenRightButton)->click();
    m_dialogs->saveAnswers.push_back(file("out.txt"));
    Button(&view, kSaveRightButton)->click();
    QCOMPARE(m_dialogs->saveDialogs, 1);
    // The save dialog offers txt as the default suffix. out.txt does not exist yet, so no
    // overwrite question is asked.
    QCOMPARE(m_dialogs->lastSuffix, QStringLiteral("txt"));
    QVERIFY(m_dialogs->questions.isEmpty());
    QCOMPARE(Shown(ReadFile(file("out.txt"))), Shown(Big5("繁體\r\n中文")));
}

void TestPaneFiles::saveOfEmptyPaneShowsNoDialog() {
    CChineseView view(kGbkScriptsView);
    // The pane holds nothing, so the click ends before any save dialog.
    Button(&view, kSaveLeftButton)->click();
    QCOMPARE(m_dialogs->saveDialogs, 0);
}

void TestPaneFiles::saveOfEditedPane_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addRow("encoded and saved") << false;
    QTest::addRow("cancelled while encoding") << true;
}

void TestPaneFiles::saveOfEditedPane() {
    QFETCH(bool, cancel);
    CChineseView view(kGbkScriptsView);
    CTextPane* pane = view.Pane(CTwoPaneView::kLeft);
    // An invalid byte and a lone LF that the edit must not touch.
    const std::string loaded = "\xff" + Gbk("旧\n中\r\n文");
    pane->setBytes(loaded);
    pane->moveCursor(QTextCursor::End);
    pane->insertPlainText(QStringLiteral("字"));
    // Encoding the edited pane runs under a progress dialog before the save dialog. A cancel there
    // means no save dialog and no file.
    m_dialogs->cancelProgress = cancel;
    m_dialogs->saveAnswers.push_back(file("out.txt"));
    Button(&view, kSaveLeftButton)->click();
    // One progress dialog in both rows, since the encoding happens before the save dialog either
    // way.
    QCOMPARE(m_dialogs->progressDialogs, 1);
    if (cancel) {
        QCOMPARE(m_dialogs->saveDialogs, 0);
        QVERIFY(!QFileInfo::exists(file("out.txt")));
        return;
    }
    QCOMPARE(m_dialogs->saveDialogs, 1);
    QCOMPARE(Shown(ReadFile(file("out.txt"))), Shown(loaded + Gbk("字")));
}

void TestPaneFiles::overwriteQuestion_data() {
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("written");
    QTest::addRow("non-empty file, No") << QByteArray("old") << true << false << false;
    QTest::addRow("non-empty file, Yes") << QByteArray("old") << true << true << true;
    // An existing but empty file is overwritten without a question. The queued answer is then
    // never used.
    QTest::addRow("empty file") << QByteArray("") << false << false << true;
}

void TestPaneFiles::overwriteQuestion() {
    QFETCH(QByteArray, existing);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    QFETCH(bool, written);
    WriteFile(file("target.txt"), existing.toStdString());
    m_dialogs->saveAnswers.push_back(file("target.txt"));
    m_dialogs->questionAnswers.push_back(answer);

    CChineseView view(kGbkScriptsView);
    view.Pane(CTwoPaneView::kRight)->setBytes(Gbk("新"));
    Button(&view, kSaveRightButton)->click();
    QCOMPARE(m_dialogs->questions.size(), asked ? 1 : 0);
    if (asked) {
        // The exact wording, with the path in native separators.
        QCOMPARE(m_dialogs->questions[0], QStringLiteral("File \"%1\" already exist, overwrite?")
                                              .arg(QDir::toNativeSeparators(file("target.txt"))));
    }
    // Answering No leaves the old content untouched. Yes, or an empty file, gives the GBK of 新.
    QCOMPARE(ReadFile(file("target.txt")), written ? Gbk("新") : existing.toStdString());
}

void TestPaneFiles::nameWithoutExtensionGetsTheDefault() {
    // The chosen name has no extension. The file must appear with the default lowercase txt
    // extension added.
    m_dialogs->saveAnswers.push_back(file("noext"));
    CChineseView view(kGbkScriptsView);
    view.Pane(CTwoPaneView::kLeft)->setBytes("abc");
    Button(&view, kSaveLeftButton)->click();
    QCOMPARE(ReadFile(file("noext.txt")), std::string("abc"));
    QVERIFY(!QFileInfo::exists(file("noext.TXT")));
}

void TestPaneFiles::failedSaveIsReportedAndDamagesNothing() {
    // A folder where the file should go: the save cannot replace it.
    QDir().mkpath(file("taken.txt"));
    WriteFile(file("taken.txt/inside"), "keep");
    m_dialogs->saveAnswers.push_back(file("taken.txt"));
    m_dialogs->questionAnswers.push_back(true);
    CChineseView view(kGbkScriptsView);
    view.Pane(CTwoPaneView::kLeft)->setBytes("abc");
    Button(&view, kSaveLeftButton)->click();
    QCOMPARE(m_dialogs->warnings.size(), 1);
    QVERIFY(m_dialogs->warnings[0].contains(QStringLiteral("taken.txt")));
    QCOMPARE(ReadFile(file("taken.txt/inside")), std::string("keep"));

    // A folder that does not exist: no file and no stray temporary file appears.
    m_dialogs->saveAnswers.push_back(file("nowhere/out.txt"));
    Button(&view, kSaveLeftButton)->click();
    // The count is cumulative, so this second save adds exactly one warning.
    QCOMPARE(m_dialogs->warnings.size(), 2);
    QVERIFY(!QFileInfo::exists(file("nowhere")));
}

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPaneFiles)
#include "pane_files_test.moc"
