// SPDX-License-Identifier: Apache-2.0
// The window's Open file, Save as, glossary Save and settings under injected faults: a full
// device behind a link, read errors, a FIFO that stops early, broken multi-byte text, a target
// past 4 GiB and damaged settings files. Whatever happens, nothing on disk is lost or replaced.
#include <QCheckBox>
#include <QDir>
#include <QTimer>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <thread>

#include "engine/glossary/glossary.h"
#include "frame/main_frame.h"
#include "lang/string_ids.h"
#include "settings/settings_store.h"
#include "tests/test_text.h"
#include "views/morvane_view3.h"
#include "views/glossary_load.h"
#include "views/morvane_view4.h"
#include "views/text_pane.h"
#include "views/two_pane_view.h"
#include "views/ui_text.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

namespace {

// Looks up a push button by its object name. findChild gives null when no child has that name, so
// an id that no longer matches makes the click crash the test instead of failing it.
QPushButton* Button(QWidget* view, const char* id) {
    return view->findChild<QPushButton*>(QLatin1String(id));
}

// stat follows links, so given the link's path this reports on the node the link points at.
bool IsCharacterDevice(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

// lstat does not follow links, so this is true only while the path itself is still a link. The
// device test checks both, which catches a save that swapped the link for a regular file.
bool IsSymbolicLink(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The names in a folder, hidden ones (a stray temporary file) included.
QStringList Entries(const QString& folder) {
    // Sorted, so two listings of an unchanged folder compare equal whatever order the directory
    // returns them in.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A writer that opens the FIFO, writes, and closes: the reader sees the end of the file there.
std::thread FifoWriter(const QString& path, std::string bytes) {
    // The name is captured by value because the thread runs after the caller's arguments are gone.
    // open with O_WRONLY blocks until a reader opens the FIFO, so the writer waits for the view's
    // Open. It makes one write and closes, and the close is the reader's end of file.
    return std::thread([name = QFile::encodeName(path), bytes] {
        const int fd = ::open(name.constData(), O_WRONLY);
        if (fd < 0)
            return;
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        (void)written;
        ::close(fd);
    });
}

} // namespace

// init and cleanup give each test function, and each data row, a fresh sandbox and fresh fake
// dialogs.
class TestWindowFaults : public QObject {
    Q_OBJECT
  private slots:
    // Makes the sandbox before the dialogs; cleanup drops them in the reverse order.
    void init();
    void cleanup();

    void saveToAFullDevice_data();
    void saveToAFullDevice();
    void openReadErrorIsReported();
    void glossaryReadErrorIsReported();
    void pathThroughAFile_data();
    void pathThroughAFile();
    void openFifoWhoseWriterStopsEarly();
    void brokenTextOpensAndSavesByteForByte_data();
    void brokenTextOpensAndSavesByteForByte();
    void brokenUtf16OpensWithQuestionMarks_data();
    void brokenUtf16OpensWithQuestionMarks();
    void saveOverAFileOfFourGibibytesAsksFirst();
    void glossaryEditKeepsTheBytesItCannotShow_data();
    void glossaryEditKeepsTheBytesItCannotShow();
    void settingsFileCutAnywhereGivesWholeValuesOrNone();
    void settingsThroughALinkAreRefusedWithAMessage();
    void bigGlossaryLoadsWhileTheWindowRuns();
    void glossaryOfTooManyLinesIsUsedButNotEdited();

  private:
    // Paths for the test's own files, all inside the sandbox folder.
    QString file(const char* name) const { return m_sandbox->Path(QLatin1String(name)); }
    std::unique_ptr<CConfigSandbox> m_sandbox;
    // The tests queue answers here before a click (paths for Open and Save as, yes or no for
    // questions) and read back the warnings and questions shown.
    std::unique_ptr<CFakeDialogs> m_dialogs;
};

void TestWindowFaults::init() {
    m_sandbox = std::make_unique<CConfigSandbox>();
    m_dialogs = std::make_unique<CFakeDialogs>();
}

void TestWindowFaults::cleanup() {
    m_dialogs.reset();
    m_sandbox.reset();
}

// Row order matters: each "our full device" row runs before its /dev/full row, which reads the
// result the earlier row left in a static set.
void TestWindowFaults::saveToAFullDevice_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("realDevice");
    // Each save first meets a device of our own with the numbers of /dev/full, in our folder:
    // a save that renamed over it harms nothing. Only one that left it alone meets /dev/full.
    QTest::addRow("pane Save as, our full device") << QStringLiteral("pane") << false;
    QTest::addRow("pane Save as, /dev/full") << QStringLiteral("pane") << true;
    QTest::addRow("settings write, our full device") << QStringLiteral("settings") << false;
    QTest::addRow("settings write, /dev/full") << QStringLiteral("settings") << true;
}

// KNOWN BUG (reported), all four rows: a save through a link to a device replaces the device
// with a regular file holding the text, and reports success.
void TestWindowFaults::saveToAFullDevice() {
    // The static set lives across rows within one run, keyed by "pane" or "settings".
    QFETCH(QString, what);
    QFETCH(bool, realDevice);
    static QSet<QString> standInSurvived;
    QString device = QStringLiteral("/dev/full");
    if (realDevice) {
        if (!standInSurvived.contains(what))
            QFAIL("not tried: this save replaced our own full device, so it would replace /dev/full");
    } else {
        device = file("full-device");
        // Making a character device usually needs privilege; without it the row is skipped rather
        // than failed.
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            QSKIP("no device node can be made here");
    }

    // The link sits where the save will write: the Save as target, or the settings file itself.
    const QString link = what == QLatin1String("pane")
                             ? file("full.txt")
                             : QString::fromStdString(SettingsFilePath());
    // The settings folder may not exist yet in a fresh sandbox.
    QDir().mkpath(QFileInfo(link).absolutePath());
    QVERIFY(QFile::link(device, link));
    // Taken before the save, so a temporary file left next to the link shows up as a changed
    // listing.
    const QStringList before = Entries(QFileInfo(link).absolutePath());

    if (what == QLatin1String("pane")) {
        m_dialogs->saveAnswers.push_back(link);
        CMorvaneView3 view;
        view.Pane(CTwoPaneView::kLeft)->setBytes(Gbk("中文"));
        // Button 1011 is Save as. The test expects one warning naming the target, and the pane's
        // text left as it was.
        Button(&view, "1011")->click();
        QCOMPARE(m_dialogs->warnings.size(), 1);
        QVERIFY2(m_dialogs->warnings[0].contains(QStringLiteral("full.txt")),
                 qPrintable(m_dialogs->warnings[0]));
        QCOMPARE(Shown(view.Pane(CTwoPaneView::kLeft)->bytes()), Shown(Gbk("中文")));
    } else {
        // Both the write and a later read must report failure, so no value read back from the
        // device reaches the caller.
        QVERIFY(!WriteSettingInt32("mode", 2));
        std::int32_t mode = -1;
        QVERIFY(!ReadSettingInt32("mode", mode));
    }
    // Both checks are needed: the device must still exist, and the path must still be a link to
    // it.
    const bool survived = IsCharacterDevice(device) && IsSymbolicLink(link);
    QVERIFY2(survived, "the save replaced the device behind the link");
    QCOMPARE(Entries(QFileInfo(link).absolutePath()), before);
    // Recorded only at the end, because a failed QVERIFY returns early and leaves the set
    // unchanged.
    if (!realDevice)
        standInSurvived.insert(what);
}

void TestWindowFaults::openReadErrorIsReported() {
    // Reading a process's memory at address 0 fails with EIO, as root too.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), file("unreadable.txt")));
    m_dialogs->openAnswers.push_back(file("unreadable.txt"));
    CMorvaneView3 view;
    view.Pane(CTwoPaneView::kLeft)->setBytes("kept");
    // Button 1010 is Open. The test expects one warning naming the file, and the pane's earlier
    // text kept.
    Button(&view, "1010")->click();
    QCOMPARE(m_dialogs->warnings.size(), 1);
    QVERIFY(m_dialogs->warnings[0].contains(QStringLiteral("unreadable.txt")));
    QCOMPARE(view.Pane(CTwoPaneView::kLeft)->bytes(), std::string("kept"));
}

// The glossary file is made a link to a file whose reads fail. The load starts with
// OnInitialUpdate and ends with FinishLoad, the order every glossary test here uses.
void TestWindowFaults::glossaryReadErrorIsReported() {
    const QString path = QString::fromStdString(GlossaryPath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    CMorvaneView4 view;
    view.OnInitialUpdate();
    view.FinishLoad();
    // A failed load gives one warning naming the glossary file, an empty editor, a disabled Save
    // button and no pairs in g_glossary.
    QCOMPARE(m_dialogs->warnings.size(), 1);
    QVERIFY(m_dialogs->warnings[0].contains(QStringLiteral("GB-BIG5.txt")));
    QCOMPARE(view.Editor()->toPlainText(), QString());
    QVERIFY(!view.SaveButton()->isEnabled());
    QCOMPARE(g_glossary.Size(), std::size_t(0));
}

// Each row puts a regular file where a folder is needed: in the chosen path, or as the config
// folder itself.
void TestWindowFaults::pathThroughAFile_data() {
    QTest::addColumn<QString>("what");
    QTest::addRow("Open file") << QStringLiteral("open");
    QTest::addRow("Save as") << QStringLiteral("save");
    QTest::addRow("glossary Save, config folder is a file") << QStringLiteral("glossary");
}

// For Open and Save as, plain.txt is used as if it were a folder, so any open or create below it
// fails without touching plain.txt.
void TestWindowFaults::pathThroughAFile() {
    QFETCH(QString, what);
    WriteFile(file("plain.txt"), "plain");
    const QString configFolder = QFileInfo(QString::fromStdString(GlossaryPath())).absolutePath();
    if (what == QLatin1String("glossary")) {
        // The config folder is replaced by a regular file, so the glossary Save cannot create its
        // file there.
        QDir(configFolder).removeRecursively();
        WriteFile(configFolder, "a file where the folder should be");
    }
    const QStringList before = Entries(m_sandbox->Path(QString()));
    if (what == QLatin1String("glossary")) {
        CMorvaneView4 view;
        view.OnInitialUpdate();
        view.FinishLoad();
        view.Editor()->setPlainText(QStringLiteral("软件<>軟體"));
        // After the Save fails, the button stays enabled so the user can try again; the file at
        // the folder's path keeps its text.
        view.SaveButton()->click();
        QVERIFY(view.SaveButton()->isEnabled());
        QCOMPARE(ReadFile(configFolder), std::string("a file where the folder should be"));
    } else {
        CMorvaneView3 view;
        view.Pane(CTwoPaneView::kLeft)->setBytes("kept");
        // Both answers are queued, but the click uses only the one its dialog asks for.
        m_dialogs->openAnswers.push_back(file("plain.txt/in.txt"));
        m_dialogs->saveAnswers.push_back(file("plain.txt/out.txt"));
        Button(&view, what == QLatin1String("open") ? "1010" : "1011")->click();
        QCOMPARE(view.Pane(CTwoPaneView::kLeft)->bytes(), std::string("kept"));
    }
    // Every row expects exactly one warning, naming the glossary file or plain.txt.
    QCOMPARE(m_dialogs->warnings.size(), 1);
    QVERIFY2(m_dialogs->warnings[0].contains(what == QLatin1String("glossary")
                                                 ? QStringLiteral("GB-BIG5.txt")
                                                 : QStringLiteral("plain.txt")),
             qPrintable(m_dialogs->warnings[0]));
    // Neither plain.txt nor the sandbox listing may change: no folder, partial file or temporary
    // file is left behind.
    QCOMPARE(ReadFile(file("plain.txt")), std::string("plain"));
    QCOMPARE(Entries(m_sandbox->Path(QString())), before);
}

void TestWindowFaults::openFifoWhoseWriterStopsEarly() {
    // A named pipe: the Open click blocks reading it until the writer thread closes its end.
    QCOMPARE(::mkfifo(QFile::encodeName(file("pipe.txt")).constData(), 0600), 0);
    // The sent bytes end in a lead byte with no trail byte, as in the "GBK lead byte at the end"
    // row below.
    const std::string sent = Gbk("中文") + "\xd6";
    std::thread writer = FifoWriter(file("pipe.txt"), sent);
    m_dialogs->openAnswers.push_back(file("pipe.txt"));
    CMorvaneView3 view;
    Button(&view, "1010")->click();
    // Joined before the checks; a std::thread destroyed while still joinable ends the program.
    writer.join();
    QVERIFY(m_dialogs->warnings.isEmpty());
    QCOMPARE(Shown(view.Pane(CTwoPaneView::kLeft)->bytes()), Shown(sent));
}

// Side 0 is the left, GBK pane; side 1 is the right, BIG5 pane. Each row's bytes are broken in
// some way for that encoding.
void TestWindowFaults::brokenTextOpensAndSavesByteForByte_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<QByteArray>("bytes");
    const auto gbk = [](const char* utf8) { return QByteArray::fromStdString(Gbk(utf8)); };
    const auto big5 = [](const char* utf8) { return QByteArray::fromStdString(Big5(utf8)); };
    QTest::addRow("GBK lone lead byte") << 0 << gbk("中") + "\x81 " + gbk("文");
    QTest::addRow("GBK lead byte at the end") << 0 << gbk("中文") + "\xd6";
    QTest::addRow("GBK invalid trail byte") << 0 << QByteArray("\xd6\x7f") + gbk("文");
    QTest::addRow("GBK NUL bytes") << 0 << gbk("中") + QByteArray(2, '\0') + gbk("文");
    QTest::addRow("BIG5 lead byte at the end") << 1 << big5("中國") + "\xa4";
    QTest::addRow("BIG5 invalid trail byte") << 1 << QByteArray("\xa4\x20") + big5("國");
    QTest::addRow("UTF-16 without its mark, odd length") << 0 << QByteArray("\x2d\x4e\x87", 3);
}

// Each row opens in.txt into one pane and saves that pane to out.txt. The test needs no warning
// and out.txt equal to in.txt byte for byte.
void TestWindowFaults::brokenTextOpensAndSavesByteForByte() {
    QFETCH(int, side);
    QFETCH(QByteArray, bytes);
    WriteFile(file("in.txt"), bytes.toStdString());
    m_dialogs->openAnswers.push_back(file("in.txt"));
    m_dialogs->saveAnswers.push_back(file("out.txt"));
    CMorvaneView3 view;
    // Side 1 uses 1014 and 1015 in place of the left pane's 1010 and 1011.
    Button(&view, side == 0 ? "1010" : "1014")->click();
    Button(&view, side == 0 ? "1011" : "1015")->click();
    QVERIFY(m_dialogs->warnings.isEmpty());
    QCOMPARE(Shown(ReadFile(file("out.txt"))), Shown(bytes.toStdString()));
}

// Each file starts with the UTF-16 mark. The text column is what the panes must show, with '?' for
// what cannot be read; the mark alone gives empty text.
void TestWindowFaults::brokenUtf16OpensWithQuestionMarks_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addRow("odd length") << QByteArray("\xff\xfe\x2d\x4e\x87", 5) << QStringLiteral("中?");
    QTest::addRow("unpaired high surrogate")
        << QByteArray("\xff\xfe\x00\xd8\x87\x65", 6) << QStringLiteral("?文");
    QTest::addRow("unpaired low surrogate")
        << QByteArray("\xff\xfe\x00\xdc\x87\x65", 6) << QStringLiteral("?文");
    QTest::addRow("high surrogate at the end")
        << QByteArray("\xff\xfe\x87\x65\x3d\xd8", 6) << QStringLiteral("文?");
    QTest::addRow("the mark alone") << QByteArray("\xff\xfe", 2) << QString();
}

// The column named file hides the member function file(), hence this->file below.
void TestWindowFaults::brokenUtf16OpensWithQuestionMarks() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    WriteFile(this->file("u16.txt"), file.toStdString());
    m_dialogs->openAnswers.push_back(this->file("u16.txt"));
    // Queued twice because the same file is opened into both panes.
    m_dialogs->openAnswers.push_back(this->file("u16.txt"));
    CMorvaneView3 view;
    Button(&view, "1010")->click();
    Button(&view, "1014")->click();
    QVERIFY(m_dialogs->warnings.isEmpty());
    // The left pane must hold the expected text as GBK bytes, the right pane the same text as BIG5
    // bytes.
    QCOMPARE(Shown(view.Pane(CTwoPaneView::kLeft)->bytes()), Shown(Gbk(text.toStdString())));
    QCOMPARE(Shown(view.Pane(CTwoPaneView::kRight)->bytes()), Shown(Big5(text.toStdString())));
}

void TestWindowFaults::saveOverAFileOfFourGibibytesAsksFirst() {
    // Exactly 2^32 bytes, sparse: a size kept in 32 bits reads 0, "empty, overwrite freely".
    constexpr qint64 kSize = qint64(1) << 32;
    {
        // Resizing a new, empty file makes it sparse, so it takes 4 GiB of size but almost no
        // disk.
        QFile big(file("big.txt"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(kSize));
    }
    m_dialogs->saveAnswers.push_back(file("big.txt"));
    // The user answers no to the overwrite question.
    m_dialogs->questionAnswers.push_back(false);
    CMorvaneView3 view;
    view.Pane(CTwoPaneView::kLeft)->setBytes("abc");
    Button(&view, "1011")->click();
    QCOMPARE(m_dialogs->questions.size(), 1);
    // Exactly one question was asked, and after the refusal the file keeps its full 2^32-byte
    // size.
    QCOMPARE(QFileInfo(file("big.txt")).size(), kSize);
}

// Each row is a glossary file with something the editor cannot show as it is: broken bytes, NULs,
// mixed line ends, a missing last line end or a very long line.
void TestWindowFaults::glossaryEditKeepsTheBytesItCannotShow_data() {
    QTest::addColumn<QByteArray>("glossary");
    const QByteArray pair = QByteArray::fromStdString(Gbk("软件<>軟體\r\n"));
    QTest::addRow("no line end at the end") << pair + QByteArray::fromStdString(Gbk("程序<>程式"));
    QTest::addRow("NUL bytes") << pair + QByteArray("\0\0<>\0\r\n", 7) + pair;
    QTest::addRow("lone lead byte") << pair + QByteArray("\x81 <> \xd6\r\n") + pair;
    QTest::addRow("invalid trail byte") << pair + QByteArray("\xd6\x7f<>x\r\n");
    QTest::addRow("separators only") << QByteArray("<>\r\n<\r\n>>\r\n<<>>");
    QTest::addRow("lines ending in LF and CR LF") << pair + QByteArray("a<>b\n") + pair;
    // GBK writes a Chinese character in two bytes, so doubling from 2 bytes gives exactly 2^20
    // bytes after 19 rounds.
    QByteArray longLine = QByteArray::fromStdString(Gbk("长"));
    while (longLine.size() < (1 << 20))
        longLine += longLine;
    // The megabyte of text is followed by a separator and a short right side.
    QTest::addRow("a line of a megabyte") << pair + longLine + "<>x\r\n";
}

// KNOWN BUG (reported), rows "lone lead byte", "invalid trail byte" and "lines ending in LF and
// CR LF": after an edit the editor's text is encoded again, so broken GBK bytes the user never
// touched come back as '?' and every LF becomes CR LF.
void TestWindowFaults::glossaryEditKeepsTheBytesItCannotShow() {
    QFETCH(QByteArray, glossary);
    const QString path = QString::fromStdString(GlossaryPath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFile(path, glossary.toStdString());
    CMorvaneView4 view;
    view.OnInitialUpdate();
    view.FinishLoad();
    // Loading the file must raise no warning, whatever its bytes.
    QVERIFY(m_dialogs->warnings.isEmpty());
    // The user adds one pair at the end, on a line of its own, and saves.
    view.Editor()->moveCursor(QTextCursor::End);
    // The leading newline puts the pair on a line of its own; in the "no line end at the end" row
    // it also ends the last original line.
    view.Editor()->insertPlainText(QStringLiteral("\n新词<>新詞"));
    QVERIFY(view.SaveButton()->isEnabled());
    view.SaveButton()->click();
    QVERIFY(m_dialogs->warnings.isEmpty());
    const std::string saved = ReadFile(path);
    const std::string kept = glossary.toStdString();
    // compare with a length checks that the saved file starts with every original byte, whatever
    // the added pair became.
    QVERIFY2(saved.compare(0, kept.size(), kept) == 0,
             "the lines the user did not touch changed on Save");
    // Only the glossary file may remain: no temporary or backup file is left in the folder.
    QCOMPARE(Entries(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("GB-BIG5.txt")});
}

void TestWindowFaults::settingsFileCutAnywhereGivesWholeValuesOrNone() {
    // A file as the program writes it, then every prefix of it, as a crash or a full disk in
    // another program's copy might leave it.
    QVERIFY(WriteSettingInt32("mode", 0x01020304));
    // 44 bytes: the first 12 include characters with meaning in an INI file, and the remaining 32
    // are zero.
    const unsigned char placement[44] = {1, 0, 0, 0, 0xff, 0xfe, '=', '\n', '[', ']', '\\', '"'};
    QVERIFY(WriteSetting("WindowPlacement", placement, sizeof placement));
    QVERIFY(WriteSettingInt32("GBTAB", 0));
    const QString path = QString::fromStdString(SettingsFilePath());
    const std::string whole = ReadFile(path);
    // More than 40 bytes, so cut points fall inside keys and values, not only between them.
    QVERIFY(whole.size() > 40);
    // Runs from 0 to the full size inclusive, so an empty file and the complete file are both
    // tried.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        WriteFile(path, whole.substr(0, cut));
        // QSettings keeps a parsed copy until the file's time or size changes: make it change.
        QFile(path).setFileTime(QDateTime::fromSecsSinceEpoch(1000000 + qint64(cut)),
                                QFileDevice::FileModificationTime);
        // The 7 is a sentinel: a failed read must leave it untouched, and a successful one must
        // give the exact value, never part of one.
        std::int32_t mode = 7;
        if (ReadSettingInt32("mode", mode))
            QCOMPARE(mode, 0x01020304);
        else
            QCOMPARE(mode, 7);
        unsigned char read[44] = {};
        if (ReadSetting("WindowPlacement", read, sizeof read))
            QVERIFY2(std::memcmp(read, placement, sizeof read) == 0, qPrintable(QString::number(cut)));
        std::int32_t glossarySwitch = 7;
        if (ReadSettingInt32("GBTAB", glossarySwitch))
            QCOMPARE(glossarySwitch, 0);
    }
}

void TestWindowFaults::settingsThroughALinkAreRefusedWithAMessage() {
    // A notes file where the settings should be: the window's saves once wrote INI over it.
    const std::string notes = "shopping\nmode=5\n[ideas]\nGBTAB=1\n";
    WriteFile(file("notes.txt"), notes);
    const QString path = QString::fromStdString(SettingsFilePath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The settings path becomes a link to the notes file.
    QVERIFY(QFile::link(file("notes.txt"), path));
    const QString refusal = SettingsRefusalText(SettingsRefusal::kLink);
    // The refusal text must name the settings path, so the user can find the link.
    QVERIFY(refusal.contains(path));
    {
        CMainFrame frame;
        frame.show();
        frame.SwitchView(4);
        auto* glossary = static_cast<CMorvaneView4*>(frame.View(4));
        // Ticking the box tries to store a setting and gets the refusal as its only warning.
        glossary->UseGlossaryBox()->click();
        QCOMPARE(m_dialogs->warnings, QStringList{refusal});
        // Closing the frame tries a settings write again and shows the same refusal a second time.
        QVERIFY(frame.close());
    }
    QCOMPARE(m_dialogs->warnings, QStringList({refusal, refusal}));
    // After both attempts, the notes are unchanged, the link still points at them, and the folder
    // holds only the link.
    QCOMPARE(Shown(ReadFile(file("notes.txt"))), Shown(notes));
    QCOMPARE(QFileInfo(path).symLinkTarget(), file("notes.txt"));
    QCOMPARE(Entries(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("Morvane.conf")});
}

// The 200001st pair, the last in the file, is the only one the conversion below uses.
void TestWindowFaults::bigGlossaryLoadsWhileTheWindowRuns() {
    // Many pairs, the one the conversion needs last: a glossary used half built misses it.
    constexpr int kPairs = 200000;
    std::string text;
    for (int i = 0; i < kPairs; ++i)
        text += Gbk("词" + std::to_string(i) + "<>詞" + std::to_string(i) + "\r\n");
    text += Gbk("软件<>軟體\r\n");
    const QString path = QString::fromStdString(GlossaryPath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFile(path, text);
    // Written before the frame exists, so the frame reads it when it starts.
    QVERIFY(WriteSettingInt32("GBTAB", 1));

    CMainFrame frame;
    frame.show();
    auto* glossary = static_cast<CMorvaneView4*>(frame.View(4));
    // The frame is up before the glossary: the editor waits for it, read-only, saying so.
    QVERIFY(glossary->Editor()->isReadOnly());
    QVERIFY(glossary->Editor()->document()->isEmpty());
    QCOMPARE(glossary->Editor()->placeholderText(), LangText(IDS_PROGRESS_LOADING));
    QVERIFY(!glossary->SaveButton()->isEnabled());

    // A timer with interval 0 fires on each pass of the event loop; counting passes while the load
    // runs proves the window kept handling events.
    int ticksWhileLoading = 0;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, [&] {
        if (!CurrentGlossaryLoad().isFinished())
            ++ticksWhileLoading;
    });
    tick.start();
    // A conversion asked for at once waits for the whole glossary, the window turning meanwhile.
    auto* gbBig5 = static_cast<CTwoPaneView*>(frame.View(3));
    gbBig5->Pane(CTwoPaneView::kLeft)->setBytes(Gbk("软件"));
    // The conversion waits for the load to finish and then converts through the glossary; the
    // right pane must show the last pair's converted text.
    gbBig5->OnConvertRight();
    QCOMPARE(gbBig5->Pane(CTwoPaneView::kRight)->toPlainText(), QStringLiteral("軟體"));
    QVERIFY(ticksWhileLoading > 0);

    // Once the load is finished, the editor is writable and holds the file's bytes exactly, and
    // g_glossary has all 200001 pairs.
    glossary->FinishLoad();
    QVERIFY(!glossary->Editor()->isReadOnly());
    QCOMPARE(Shown(glossary->Editor()->bytes()), Shown(text));
    QCOMPARE(g_glossary.Size(), std::size_t(kPairs + 1));
}

void TestWindowFaults::glossaryOfTooManyLinesIsUsedButNotEdited() {
    // Blank lines cost the editor half a kilobyte each: ten million took gigabytes.
    const std::string text = Gbk("软件<>軟體") + std::string(kGlossaryEditorLines, '\n');
    const QString path = QString::fromStdString(GlossaryPath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFile(path, text);

    CMorvaneView4 view;
    view.OnInitialUpdate();
    view.FinishLoad();
    // Blank lines add no pairs, so the single pair is loaded and used even though the editor
    // refuses the text.
    QCOMPARE(g_glossary.Size(), std::size_t(1));
    QVERIFY(view.Editor()->document()->isEmpty());
    QVERIFY(view.Editor()->isReadOnly());
    QVERIFY(!view.SaveButton()->isEnabled());
    // The placeholder is the only message: it must give the line count and the file name, and no
    // warning dialog appears.
    const QString note = view.Editor()->placeholderText();
    QVERIFY2(note.contains(QString::number(kGlossaryEditorLines + 1)) &&
                 note.contains(QStringLiteral("GB-BIG5.txt")),
             qPrintable(note));
    QVERIFY(m_dialogs->warnings.isEmpty());
    // Nothing rewrites the file: its size stays that of the text written.
    QCOMPARE(ReadFile(path).size(), text.size());
}

// QTEST_MAIN supplies main, which runs each private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWindowFaults)
#include "window_faults_test.moc"
