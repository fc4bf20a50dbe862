// SPDX-License-Identifier: Apache-2.0
// The 44-byte placement: its bytes, the minimised-on-close rule, and restoring it.
#include <QtTest>

#include "frame/window_placement.h"
#include "settings/settings_store.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

class TestWindowPlacement : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls init before each test function, and again for each data row, so every case
    // starts with a new sandbox and no "pl" setting left by an earlier case.
    void init() { m_sandbox = std::make_unique<CConfigSandbox>(); }
    void cleanup() { m_sandbox.reset(); }

    void bytesAreElevenLittleEndianFields();
    void minimisedOnCloseRule_data();
    void minimisedOnCloseRule();
    void storedPlacementIsRestored_data();
    void storedPlacementIsRestored();
    void wrongSizeIsIgnored();
    void rectangleOffEveryScreenKeepsOnlyItsSize();

  private:
    std::unique_ptr<CConfigSandbox> m_sandbox;
};

// The encoding has eleven 4-byte fields, so 44 bytes in all. Field n starts at offset 4n: length
// at 0, flags at 4, showCmd at 8, the minimised x at 12, top at 32, right at 36 and bottom at 40.
void TestWindowPlacement::bytesAreElevenLittleEndianFields() {
    WindowPlacement p;
    p.flags = 2;
    p.showCmd = 3;
    p.left = 10;
    p.top = -20;
    // The four bytes of right all differ, so byte order can be seen: 0x01020304 puts its low byte
    // 0x04 at offset 36 and its high byte 0x01 at offset 39.
    p.right = 0x01020304;
    p.bottom = 400;
    const PlacementBytes bytes = EncodePlacement(p);
    QCOMPARE(bytes[0], 44);
    QCOMPARE(bytes[4], 2);
    QCOMPARE(bytes[8], 3);
    QCOMPARE(bytes[12], 0xFF); // minimised x of -1
    // -20 in two's complement is 0xFFFFFFEC. Its low byte 0xEC comes first, and byte 35 being 0xFF
    // shows that the sign is carried to the top byte.
    QCOMPARE(bytes[32], 0xEC); // top of -20
    QCOMPARE(bytes[35], 0xFF);
    QCOMPARE(bytes[36], 0x04);
    QCOMPARE(bytes[39], 0x01);

    PlacementBytes stored = bytes;
    stored[0] = 7; // the length read back is always 44
    const WindowPlacement back = DecodePlacement(stored);
    QCOMPARE(back.length, 44);
    QCOMPARE(back.showCmd, 3);
    QCOMPARE(back.top, -20);
    QCOMPARE(back.right, 0x01020304);
    QCOMPARE(back.bottom, 400);
}

// Each row gives a Qt window state and the showCmd and flags that PlacementForClose must produce
// for it. In these rows no minimised state is stored as minimised. From normal it becomes
// SW_RESTORE with no flags, and from maximised it becomes SW_SHOWMAXIMIZED with
// WPF_RESTORETOMAXIMIZED.
void TestWindowPlacement::minimisedOnCloseRule_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("showCmd");
    QTest::addColumn<int>("flags");
    QTest::addRow("normal") << int(Qt::WindowNoState) << SW_SHOWNORMAL << 0;
    QTest::addRow("maximised") << int(Qt::WindowMaximized) << SW_SHOWMAXIMIZED
                               << WPF_RESTORETOMAXIMIZED;
    QTest::addRow("minimised from normal") << int(Qt::WindowMinimized) << SW_RESTORE << 0;
    QTest::addRow("minimised from maximised") << int(Qt::WindowMinimized | Qt::WindowMaximized)
                                              << SW_SHOWMAXIMIZED << WPF_RESTORETOMAXIMIZED;
}

void TestWindowPlacement::minimisedOnCloseRule() {
    QFETCH(int, state);
    QFETCH(int, showCmd);
    QFETCH(int, flags);
    QWidget window;
    window.setGeometry(50, 60, 400, 300);
    window.setWindowState(Qt::WindowStates(state));
    const WindowPlacement p = PlacementForClose(window);
    QCOMPARE(p.showCmd, showCmd);
    QCOMPARE(p.flags, flags);

    // A second check: the bytes that SavePlacement writes under "pl" decode to the same showCmd
    // that PlacementForClose returned.
    SavePlacement(window);
    PlacementBytes stored{};
    QVERIFY(ReadSetting("pl", stored.data(), stored.size()));
    QCOMPARE(DecodePlacement(stored).showCmd, showCmd);
}

void TestWindowPlacement::storedPlacementIsRestored_data() {
    QTest::addColumn<int>("showCmd");
    QTest::addColumn<bool>("maximised");
    QTest::addRow("normal") << SW_SHOWNORMAL << false;
    QTest::addRow("restore") << SW_RESTORE << false;
    QTest::addRow("maximised") << SW_SHOWMAXIMIZED << true;
    // A showCmd of 0 still leaves the window visible after restoring.
    QTest::addRow("hidden still shows") << 0 << false;
}

void TestWindowPlacement::storedPlacementIsRestored() {
    QFETCH(int, showCmd);
    QFETCH(bool, maximised);
    WindowPlacement p;
    p.showCmd = showCmd;
    p.left = 30;
    p.top = 40;
    // right and bottom are coordinates, not sizes: 30 to 450 across and 40 to 350 down give a 420
    // by 310 window.
    p.right = 30 + 420;
    p.bottom = 40 + 310;
    const PlacementBytes bytes = EncodePlacement(p);
    WriteSetting("pl", bytes.data(), bytes.size());

    QWidget window;
    RestorePlacementAndShow(window);
    QVERIFY(window.isVisible());
    QCOMPARE(window.isMaximized(), maximised);
    // normalGeometry keeps the unmaximised rectangle, so the maximised row is checked for the same
    // stored size.
    QCOMPARE(window.normalGeometry().size(), QSize(420, 310));
}

// Only 40 of the 44 bytes are stored. The whole setting is ignored, and its maximised showCmd with
// it, so the window opens unmaximised at the first-start size.
void TestWindowPlacement::wrongSizeIsIgnored() {
    WindowPlacement p;
    p.showCmd = SW_SHOWMAXIMIZED;
    const PlacementBytes bytes = EncodePlacement(p);
    WriteSetting("pl", bytes.data(), 40);
    QWidget window;
    RestorePlacementAndShow(window);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMaximized());
    QCOMPARE(window.size(), QSize(760, 480)); // the first-start size, as with no "pl" at all
}

// The rectangle is far beyond any screen. The window keeps its size of 500 by 300 (90500 minus
// 90000, 90300 minus 90000) but is moved back, which is checked only by x falling below 90000.
void TestWindowPlacement::rectangleOffEveryScreenKeepsOnlyItsSize() {
    WindowPlacement p;
    p.showCmd = SW_SHOWNORMAL;
    p.left = 90000;
    p.top = 90000;
    p.right = 90500;
    p.bottom = 90300;
    QWidget window;
    ApplyPlacementAndShow(window, p);
    QCOMPARE(window.size(), QSize(500, 300));
    QVERIFY(window.x() < 90000);
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWindowPlacement)
#include "window_placement_test.moc"
