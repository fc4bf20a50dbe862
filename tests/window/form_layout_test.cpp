// SPDX-License-Identifier: Apache-2.0
// The form layouts, computed and as the views apply them to their controls.
#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include "views/chinese_view.h"
#include "views/code_translate_view.h"
#include "views/control_ids.h"
#include "views/form_layout.h"
#include "views/glossary_view.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

namespace {

// The ten controls of a two-pane view by their ids, in layout order.
const char* const kTwoPaneIds[10] = {
    nullptr,    kLeftPane,       kToRightButton,  kToLeftButton,    nullptr,
    kRightPane, kOpenLeftButton, kSaveLeftButton, kOpenRightButton, kSaveRightButton};

// Orders the ten rects the way kTwoPaneIds orders their controls, so index i in both lists names
// the same control.
QList<QRect> Flatten(const TwoPaneRects& r) {
    return {r.topLeft,   r.leftPane, r.toRight,  r.toLeft,    r.topRight,
            r.rightPane, r.openLeft, r.saveLeft, r.openRight, r.saveRight};
}

// The expected two-pane layout for 600x400 with top rows 20 high. Margins are 4 pixels. The left
// column runs from x 4 to 280 and the right one from 320 to 596, with a 32-pixel arrow column at
// 284 between them. The panes run from y 25 to 372, and the bottom buttons are 24 high at y 376,
// so 376 + 24 reaches the full 400. In each column the two buttons, 137 + 2 + 137, fill its 276
// pixels.
QList<QRect> Example600x400() {
    return {QRect(4, 1, 276, 20),    QRect(4, 25, 276, 347),   QRect(284, 172, 32, 24),
            QRect(284, 204, 32, 24), QRect(320, 1, 276, 20),   QRect(320, 25, 276, 347),
            QRect(4, 376, 137, 24),  QRect(143, 376, 137, 24), QRect(320, 376, 137, 24),
            QRect(459, 376, 137, 24)};
}

} // namespace

class TestFormLayout : public QObject {
    Q_OBJECT
  private slots:
    // One config sandbox serves every test in the class: it is made before the first test and
    // removed after the last.
    void initTestCase() { m_sandbox = std::make_unique<CConfigSandbox>(); }
    void cleanupTestCase() { m_sandbox.reset(); }

    void twoPaneComputed_data();
    void twoPaneComputed();
    void twoPaneViewsPlaceTheirControls_data();
    void twoPaneViewsPlaceTheirControls();
    void onePaneComputedAndApplied();
    void resizingFollowsAndKeepsTopRowHeights();

  private:
    std::unique_ptr<CConfigSandbox> m_sandbox;
    CFakeDialogs m_dialogs;
};

// Each row holds a width, a height and the ten expected rects in Flatten order.
void TestFormLayout::twoPaneComputed_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<QRect>>("expected");
    QTest::addRow("600x400") << 600 << 400 << Example600x400();
    QList<QRect> odd = Example600x400();
    // One more pixel of width goes to the right column.
    odd[4] = QRect(320, 1, 277, 20);
    odd[5] = QRect(320, 25, 277, 347);
    odd[8] = QRect(320, 376, 137, 24);
    // At 601 the right column grows to 277 while the left one stays at 276. Of the right column's
    // buttons, only save takes the spare pixel, 138 against 137 for open.
    odd[9] = QRect(459, 376, 138, 24);
    QTest::addRow("601x400, odd width") << 601 << 400 << odd;
}

void TestFormLayout::twoPaneComputed() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<QRect>, expected);
    // The two 20s are the top-row heights, matching the 20-pixel height of both top rects in the
    // expected lists.
    QCOMPARE(Flatten(ComputeTwoPaneLayout(width, height, 20, 20)), expected);
}

// The numbers are the main frame's view numbers; only the two-pane views 2, 3 and 5 are listed.
void TestFormLayout::twoPaneViewsPlaceTheirControls_data() {
    QTest::addColumn<int>("view");
    QTest::addRow("code translate") << 2;
    QTest::addRow("GB-BIG5") << 3;
    QTest::addRow("GBK") << 5;
}

void TestFormLayout::twoPaneViewsPlaceTheirControls() {
    QFETCH(int, view);
    std::unique_ptr<CTwoPaneView> form;
    if (view == 2)
        form = std::make_unique<CCodeTranslateView>();
    else if (view == 3)
        form = std::make_unique<CChineseView>(kGbBig5View);
    else
        form = std::make_unique<CChineseView>(kGbkScriptsView);
    // Both top controls are made 20 high before the view lays out, so the view's result can be
    // checked against the computed 600x400 example, which uses 20-pixel top rows.
    form->TopControl(CTwoPaneView::kLeft)->resize(10, 20);
    form->TopControl(CTwoPaneView::kRight)->resize(10, 20);
    form->resize(600, 400);
    form->show();
    // Geometry is read only after the window is exposed, once the show and the resize have been
    // laid out.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    const QList<QRect> expected = Example600x400();
    for (int i = 0; i < 10; ++i) {
        // Slots 0 and 4 have no id: the left and right top controls stand there and are fetched
        // through TopControl instead of by name.
        const QWidget* control =
            kTwoPaneIds[i] == nullptr
                ? form->TopControl(i == 0 ? CTwoPaneView::kLeft : CTwoPaneView::kRight)
                : form->findChild<QWidget*>(QLatin1String(kTwoPaneIds[i]));
        // The failure message names the missing id; a null message means TopControl returned
        // nothing.
        QVERIFY2(control != nullptr, kTwoPaneIds[i]);
        QCOMPARE(control->geometry(), expected[i]);
    }
}

void TestFormLayout::onePaneComputedAndApplied() {
    // Traced for 600x400: the caption is 20 high at y 1 and the pane runs from 25 to 344. Two rows
    // 24 high follow at 348 and 376, with 4 pixels between them. The wide button spans 436 to 596
    // and the save button 516 to 596, and the check boxes fill the width to their left.
    const OnePaneRects r = ComputeOnePaneLayout(600, 400, 20);
    QCOMPARE(r.caption, QRect(4, 1, 592, 20));
    QCOMPARE(r.pane, QRect(4, 25, 592, 319));
    QCOMPARE(r.secondCheck, QRect(4, 348, 426, 24));
    QCOMPARE(r.wideButton, QRect(436, 348, 160, 24));
    QCOMPARE(r.check, QRect(4, 376, 510, 24));
    QCOMPARE(r.save, QRect(516, 376, 80, 24));

    CGlossaryView form;
    // The caption is set 20 high to match the 20 passed to ComputeOnePaneLayout.
    form.findChild<QLabel*>(QLatin1String(kGlossaryCaption))->resize(10, 20);
    form.resize(600, 400);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.findChild<QWidget*>(QLatin1String(kGlossaryCaption))->geometry(), r.caption);
    QCOMPARE(form.findChild<QWidget*>(QLatin1String(kLeftPane))->geometry(), r.pane);
    QCOMPARE(form.findChild<QWidget*>(QLatin1String(kUseGlossaryBox))->geometry(), r.check);
    QCOMPARE(form.findChild<QWidget*>(QLatin1String(kGlossarySaveButton))->geometry(), r.save);
    QCOMPARE(form.findChild<QWidget*>(QLatin1String(kUseShippedBox))->geometry(), r.secondCheck);
    QCOMPARE(form.findChild<QWidget*>(QLatin1String(kShowShippedButton))->geometry(), r.wideButton);
}

void TestFormLayout::resizingFollowsAndKeepsTopRowHeights() {
    CCodeTranslateView form;
    // The combo's height is taken before the first show. After a resize to 800x500 it must be
    // unchanged, and the layout must match one computed with that height for both top rows.
    const int listHeight = form.ComboLeft()->height();
    QVERIFY(listHeight > 0);
    form.resize(600, 400);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(800, 500);
    // QTRY_COMPARE waits, because the new size reaches the layout through events after resize
    // returns.
    QTRY_COMPARE(form.findChild<QWidget*>(QLatin1String(kSaveRightButton))->geometry(),
                 ComputeTwoPaneLayout(800, 500, listHeight, listHeight).saveRight);
    QCOMPARE(form.ComboLeft()->height(), listHeight);
    QCOMPARE(form.ComboRight()->geometry(),
             ComputeTwoPaneLayout(800, 500, listHeight, listHeight).topRight);
}

QTEST_MAIN(TestFormLayout)
#include "form_layout_test.moc"
