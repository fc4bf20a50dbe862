// SPDX-License-Identifier: Apache-2.0
// The settings store: exact-size round trips, hand-typed values, and files that are not
// what they should be.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "settings/settings_store.h"
#include "settings/shipped_glossary_setting.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

// Tests the settings store's read and write functions, each test against a fresh config sandbox
// made in init and dropped in cleanup, so every test starts with no settings file. Values are
// written and read by name, either with an exact byte size or as 32-bit integers. The tests check
// size-exact round trips, lines typed into the file by hand, the two glossary switches, damaged
// files, and writes refused through a link or where another user owns the file or its folder.
// writeRaw goes around the store to put arbitrary bytes at the settings path, creating its folder
// first.
class TestSettingsStore : public QObject {
    Q_OBJECT
  private slots:
    void init() { m_sandbox = std::make_unique<CConfigSandbox>(); }
    void cleanup() { m_sandbox.reset(); }

    void roundTripKeepsBytesAndSize_data();
    void roundTripKeepsBytesAndSize();
    void readSucceedsOnlyAtTheStoredSize();
    void absentValueAndNoFileFail();
    void firstWriteCreatesTheFolderAndFile();
    void writeLeavesNoTemporaryFiles();
    void handTypedValues_data();
    void handTypedValues();
    void glossarySwitch_data();
    void glossarySwitch();
    void shippedGlossarySwitchReadsWhatTheStoreWrites_data();
    void shippedGlossarySwitchReadsWhatTheStoreWrites();
    void badFileMeansDefaults_data();
    void badFileMeansDefaults();
    void folderInPlaceOfTheFileMeansDefaultsAndFailedWrites();
    void writeNeverGoesThroughALink_data();
    void writeNeverGoesThroughALink();
    void writeRefusedWhereAnotherUserOwns_data();
    void writeRefusedWhereAnotherUserOwns();

  private:
    QString file() const { return QString::fromStdString(SettingsFilePath()); }
    void writeRaw(const QByteArray& content) {
        QDir().mkpath(QFileInfo(file()).absolutePath());
        WriteFile(file(), content.toStdString());
    }
    std::unique_ptr<CConfigSandbox> m_sandbox;
};

// Covers sizes 0, 4 and 44 and a row of zero and high bytes, so both the length and every byte
// value must survive the trip.
void TestSettingsStore::roundTripKeepsBytesAndSize_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addRow("four bytes") << QByteArray::fromHex("02000000");
    QTest::addRow("minus one") << QByteArray::fromHex("ffffffff");
    QTest::addRow("placement, 44 bytes") << QByteArray(44, '\x7f');
    QTest::addRow("zeros and high bytes") << QByteArray::fromHex("00ff0080007f0a0d3d5b");
    QTest::addRow("empty") << QByteArray();
}

void TestSettingsStore::roundTripKeepsBytesAndSize() {
    QFETCH(QByteArray, value);
    QVERIFY(WriteSetting("pl", value.constData(), static_cast<std::size_t>(value.size())));
    // The buffer is prefilled with 0x55 rather than zeros, so a read that wrote nothing cannot
    // pass by matching an all-zero value; the empty row checks that a zero-size read still
    // succeeds.
    QByteArray back(value.size(), '\x55');
    QVERIFY(ReadSetting("pl", back.data(), static_cast<std::size_t>(back.size())));
    QCOMPARE(back, value);
}

void TestSettingsStore::readSucceedsOnlyAtTheStoredSize() {
    const char four[4] = {5, 0, 0, 0};
    WriteSetting("mode", four, 4);
    char buffer[5] = {9, 9, 9, 9, 9};
    // A buffer smaller or larger than the 4 stored bytes must both fail: the stored value is
    // neither cut down nor padded to fit the size asked for.
    QVERIFY(!ReadSetting("mode", buffer, 3));
    QVERIFY(!ReadSetting("mode", buffer, 5));
    QCOMPARE(buffer[0], char(9)); // a failed read leaves the buffer alone
    QVERIFY(ReadSetting("mode", buffer, 4));
    QCOMPARE(buffer[0], char(5));
}

void TestSettingsStore::absentValueAndNoFileFail() {
    std::int32_t value = 7;
    // This fails first with no file at all, and then again after a write to another key has
    // created the file; in both cases the 7 is left untouched.
    QVERIFY(!ReadSettingInt32("mode", value));
    WriteSettingInt32("GBTAB", 0);
    QVERIFY(!ReadSettingInt32("mode", value));
    QCOMPARE(value, 7);
}

void TestSettingsStore::firstWriteCreatesTheFolderAndFile() {
    QVERIFY(!QFile::exists(file()));
    QVERIFY(WriteSettingInt32("view2_1", 4));
    QVERIFY(QFile::exists(file()));
    std::int32_t value = 0;
    QVERIFY(ReadSettingInt32("view2_1", value));
    QCOMPARE(value, 4);
}

// Five writes in a row replace the file each time; afterwards the folder must hold only the
// settings file, so a write leaves no other file behind.
void TestSettingsStore::writeLeavesNoTemporaryFiles() {
    for (std::int32_t i = 0; i < 5; ++i)
        WriteSettingInt32("mode", i);
    const QStringList entries = QDir(QFileInfo(file()).absolutePath()).entryList(QDir::Files);
    QCOMPARE(entries, QStringList{QStringLiteral("Morvane.conf")});
}

// Worked limits: 4294967295 fits in 32 unsigned bits and is kept as its bit pattern, -1, while
// 4294967296 needs 33 bits and is rejected; hex with 0x is accepted, words and an empty value are
// not.
void TestSettingsStore::handTypedValues_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<std::int32_t>("value");
    QTest::addRow("zero") << QByteArray("GBTAB=0") << true << 0;
    QTest::addRow("decimal") << QByteArray("GBTAB=3") << true << 3;
    QTest::addRow("negative") << QByteArray("GBTAB=-1") << true << -1;
    QTest::addRow("hex") << QByteArray("GBTAB=0x10") << true << 16;
    QTest::addRow("largest unsigned") << QByteArray("GBTAB=4294967295") << true << -1;
    QTest::addRow("too large") << QByteArray("GBTAB=4294967296") << false << 0;
    QTest::addRow("words") << QByteArray("GBTAB=yes") << false << 0;
    QTest::addRow("empty") << QByteArray("GBTAB=") << false << 0;
}

void TestSettingsStore::handTypedValues() {
    QFETCH(QByteArray, line);
    QFETCH(bool, readable);
    QFETCH(std::int32_t, value);
    writeRaw("[General]\n" + line + "\n");
    // 12345 is a sentinel that is only compared when the row is readable; what a failed read does
    // to it is not checked here.
    std::int32_t read = 12345;
    QCOMPARE(ReadSettingInt32("GBTAB", read), readable);
    if (readable)
        QCOMPARE(read, value);
}

// The switch reads GBTAB. An absent value means on, only 0 turns it off, and a value stored with
// the wrong size, here 2 bytes, counts as absent, so it is on.
void TestSettingsStore::glossarySwitch_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("on");
    QTest::addRow("absent") << QByteArray() << true;
    QTest::addRow("zero") << QByteArray("[General]\nGBTAB=0\n") << false;
    QTest::addRow("one") << QByteArray("[General]\nGBTAB=1\n") << true;
    QTest::addRow("any other") << QByteArray("[General]\nGBTAB=7\n") << true;
    QTest::addRow("wrong size counts as absent")
        << QByteArray("[General]\nGBTAB=@ByteArray(\\0\\0)\n") << true;
}

void TestSettingsStore::glossarySwitch() {
    QFETCH(QByteArray, content);
    QFETCH(bool, on);
    // Empty content means no file is written, which gives the absent row.
    if (!content.isEmpty())
        writeRaw(content);
    QCOMPARE(ReadGlossarySwitch(), on);
}

// Batch mode reads this one setting without Qt: it must read what the store writes, beside
// the other settings, in every byte pattern.
void TestSettingsStore::shippedGlossarySwitchReadsWhatTheStoreWrites_data() {
    // Any nonzero value, -1 included, must read as on; the rows are chosen for their byte patterns
    // in the written file.
    QTest::addColumn<std::int32_t>("value");
    QTest::addColumn<bool>("on");
    QTest::addRow("off") << 0 << false;
    QTest::addRow("on") << 1 << true;
    QTest::addRow("bytes to escape") << std::int32_t(0x0A3B5C22) << true;
    QTest::addRow("high bytes") << std::int32_t(-1) << true;
    QTest::addRow("hex digits after an escape") << std::int32_t(0x61300100) << true;
}

void TestSettingsStore::shippedGlossarySwitchReadsWhatTheStoreWrites() {
    QFETCH(std::int32_t, value);
    QFETCH(bool, on);
    // GBTAB and mode are written around the shipped switch, each with a value of its own, so the
    // reader without Qt must pick the right key out of a file holding several values, not just
    // return the only one there.
    QVERIFY(WriteSettingInt32("GBTAB", 0x3D2C5B00));
    QVERIFY(WriteSettingInt32(kShippedGlossarySetting, value));
    QVERIFY(WriteSettingInt32("mode", 2));
    std::int32_t read = 0;
    QVERIFY(ReadSettingInt32WithoutQt(kShippedGlossarySetting, read));
    QCOMPARE(read, value);
    QVERIFY(ReadSettingInt32WithoutQt("GBTAB", read));
    QCOMPARE(read, std::int32_t(0x3D2C5B00));
    QCOMPARE(ReadShippedGlossarySwitch(), on);
}

void TestSettingsStore::badFileMeansDefaults_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addRow("truncated value") << QByteArray("[General]\nmode=@ByteArray(\\x2\\0");
    QTest::addRow("cut inside the section") << QByteArray("[Gene");
    QTest::addRow("binary garbage") << QByteArray::fromHex("00ff13a7e9c3004142ff00fe");
    QTest::addRow("text garbage") << QByteArray("mode mode mode\n===\n[[[\n");
}

// Each damaged file must make the read fail and leave the -7 sentinel alone, so callers fall back
// to their defaults instead of using a partly parsed value.
void TestSettingsStore::badFileMeansDefaults() {
    QFETCH(QByteArray, content);
    writeRaw(content);
    std::int32_t mode = -7;
    QVERIFY(!ReadSettingInt32("mode", mode));
    QCOMPARE(mode, -7);
    // A later write replaces the damaged file with a sound one.
    QVERIFY(WriteSettingInt32("mode", 3));
    QVERIFY(ReadSettingInt32("mode", mode));
    QCOMPARE(mode, 3);
}

void TestSettingsStore::folderInPlaceOfTheFileMeansDefaultsAndFailedWrites() {
    // A folder sits where the settings file belongs. Reads fail, the write fails too, and the
    // folder is left in place rather than removed or replaced.
    QVERIFY(QDir().mkpath(file()));
    std::int32_t value = 0;
    QVERIFY(!ReadSettingInt32("mode", value));
    QVERIFY(!WriteSettingInt32("mode", 2));
    QVERIFY(QFileInfo(file()).isDir());
    QVERIFY(!ReadSettingInt32("mode", value));
}

void TestSettingsStore::writeNeverGoesThroughALink_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("content"); // null: the target does not exist
    QTest::addRow("to a notes file")
        << QStringLiteral("notes.txt") << QByteArray("first line\nmode=7\n[section]\nlast\n");
    QTest::addRow("to a settings file") << QStringLiteral("real.conf") << QByteArray("mode=2\n");
    QTest::addRow("dangling") << QStringLiteral("absent.txt") << QByteArray();
}

// A symlink sits at the settings path and points to an existing file or to nothing.
// SettingsWriteRefusal must report kLink before any write, and both writes must fail. The link
// must still point where it did, and the target keeps its bytes or still does not exist.
void TestSettingsStore::writeNeverGoesThroughALink() {
    QFETCH(QString, target);
    QFETCH(QByteArray, content);
    const QString targetPath = m_sandbox->Path(target);
    // Null content skips creating the target, which leaves the link dangling.
    if (!content.isNull())
        WriteFile(targetPath, content.toStdString());
    QDir().mkpath(QFileInfo(file()).absolutePath());
    QVERIFY(QFile::link(targetPath, file()));

    QCOMPARE(SettingsWriteRefusal(), SettingsRefusal::kLink);
    QVERIFY(!WriteSettingInt32("mode", 3));
    QVERIFY(!WriteSettingInt32("GBTAB", 0));
    QCOMPARE(QFileInfo(file()).symLinkTarget(), targetPath);
    if (content.isNull())
        QVERIFY(!QFileInfo::exists(targetPath));
    else
        QCOMPARE(Shown(ReadFile(targetPath)), Shown(content.toStdString()));
}

void TestSettingsStore::writeRefusedWhereAnotherUserOwns_data() {
    QTest::addColumn<bool>("folder");
    QTest::addRow("the file") << false;
    QTest::addRow("the folder") << true;
}

void TestSettingsStore::writeRefusedWhereAnotherUserOwns() {
    QFETCH(bool, folder);
    // Handing the file to another user needs root, so without it the test is skipped rather than
    // failed.
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    const std::string content = "[General]\nmode=2\n";
    writeRaw(QByteArray::fromStdString(content));
    // The row decides whether the settings file itself or the folder holding it is given to the
    // other user.
    const QString owned = folder ? QFileInfo(file()).absolutePath() : file();
    constexpr uid_t kNobody = 65534;
    QCOMPARE(::chown(QFile::encodeName(owned).constData(), kNobody, kNobody), 0);

    QCOMPARE(SettingsWriteRefusal(), SettingsRefusal::kNotOwned);
    QVERIFY(!WriteSettingInt32("mode", 3));
    QCOMPARE(Shown(ReadFile(file())), Shown(content));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(file()).constData(), &info), 0);
    // In the folder row only the folder changed owner, so the file is still owned by the test's
    // user; in the file row it still belongs to kNobody, which shows the refused write did not
    // replace it.
    QCOMPARE(info.st_uid, folder ? ::geteuid() : kNobody);
    // Reading another's file is harmless: its values are checked like any.
    std::int32_t mode = 0;
    QVERIFY(ReadSettingInt32("mode", mode));
    QCOMPARE(mode, 2);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "settings_store_test.moc"
