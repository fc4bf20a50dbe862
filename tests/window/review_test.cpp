// SPDX-License-Identifier: Apache-2.0
// The window for today's users: the review of ambiguous characters, the undo of a conversion,
// the save question, Save as's extension, the find bar, the arrows' tool tips, Code translate
// before its code pages are chosen, swap and copy, and `--open`.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <memory>

#include "engine/codepage/codepage.h"
#include "engine/glossary/glossary.h"
#include "engine/loss/loss_report.h"
#include "frame/find_bar.h"
#include "frame/main_frame.h"
#include "frame/open_guess.h"
#include "lang/lang.h"
#include "lang/string_ids.h"
#include "tests/test_text.h"
#include "views/chinese_view.h"
#include "views/code_translate_view.h"
#include "views/control_ids.h"
#include "views/glossary_view.h"
#include "views/review.h"
#include "views/text_pane.h"
#include "views/ui_text.h"
#include "window_fixture.h"

using namespace morvane;
using namespace morvane::test;

namespace {

constexpr auto kLeft = CTwoPaneView::kLeft;
constexpr auto kRight = CTwoPaneView::kRight;

// Looks a push button up by object name among all descendants of view, since findChild searches
// recursively by default; the ids come from control_ids.h, and a missing name gives nullptr.
QPushButton* Button(QWidget* view, const char* id) {
    return view->findChild<QPushButton*>(QLatin1String(id));
}

// Lists the position of every mark in index order from 0 to Marks() - 1. Marks() also counts
// settled marks, which Count() leaves out, so a settled character still shows here.
std::vector<int> Positions(const CReview* review) {
    std::vector<int> positions;
    for (int i = 0; i < review->Marks(); ++i)
        positions.push_back(review->Position(i));
    return positions;
}

// The cursor must be placed first because Alt+Down opens the forms list for the character at the
// cursor. The menu is found by its object name "forms", so this returns nullptr when no list
// opened.
QMenu* OpenForms(CTextPane* pane, int position) {
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(position);
    pane->setTextCursor(cursor);
    QTest::keyClick(pane, Qt::Key_Down, Qt::AltModifier);
    return pane->findChild<QMenu*>(QStringLiteral("forms"));
}

} // namespace

// Each slot gets a fresh config sandbox and fresh fake dialogs from init, so glossary files and
// queued answers never carry over from one test to the next.
class TestReview : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void marksTheCharactersWithSeveralForms();
    void marksTowardsSimplifiedToo();
    void formsListAndReplacement();
    void clickOnAMarkOpensTheList();
    void f8MovesBetweenMarks();
    void lostCharactersAreMarkedAndVisited();
    void codeTranslateMarksLostCharacters();
    void lostMarksFollowTheirLines_data();
    void lostMarksFollowTheirLines();
    void addedGlossaryPairAppliesFromTheNextConversion();
    void reviewTextsInEveryLanguage();

    void undoAndRedoAConversion();
    void undoOfASwap();
    void closeAsksToSave_data();
    void closeAsksToSave();
    void closeAsksForTheGlossary();
    void openIntoAnEditedPaneAsksFirst();

    void findForwardAndBackward();
    void findInTheGlossaryView();
    void arrowToolTipsInEveryLanguage();
    void codeTranslateWaitsForBothCodePages();
    void copyTakesTheResult();

    void guessTellsGbkFromBig5_data();
    void guessTellsGbkFromBig5();
    void openAtStartPicksTheView();

  private:
    // Holds the glossary files the views read, and gives paths for files that tests write and read
    // back.
    std::unique_ptr<CConfigSandbox> m_sandbox;
    // Queues the answers that the dialogs will give (save choices, save and open paths, extents)
    // and records what was asked, so tests check questions without any real dialog.
    std::unique_ptr<CFakeDialogs> m_dialogs;
};

// The sandbox is made before the dialogs and is dropped after them in cleanup.
void TestReview::init() {
    m_sandbox = std::make_unique<CConfigSandbox>();
    m_dialogs = std::make_unique<CFakeDialogs>();
    // 头发 decides its 发; 干 and 台 stay for the person.
    m_sandbox->WriteGlossary(SmallGlossary() << QStringLiteral("头发<>頭髮"));
    // Some tests switch language; resetting here keeps the LangText expectations of the next test
    // in English.
    g_nLanguage = kLangEnglish;
}

void TestReview::cleanup() {
    m_dialogs.reset();
    m_sandbox.reset();
    g_nLanguage = kLangEnglish;
}

void TestReview::marksTheCharactersWithSeveralForms() {
    // Both view shapes must mark the same characters for the same source.
    for (const ChineseViewShape* shape : {&kGbkScriptsView, &kGbBig5View}) {
        CChineseView view(*shape);
        QSignalSpy status(&view, &CMorvaneViewBase::statusTextChanged);
        // 头0 发1 干2 燥3 ，4 去5 台6 北7; 发 (in 头发) 干 台 have several forms.
        view.Pane(kLeft)->setBytes(Gbk("头发干燥，去台北\r\n发"));
        view.OnConvertRight();
        const CReview* review = view.Review(kRight);
        // The \r\n pair becomes a single paragraph break at 8, so the second 发 sits at 9. 干 (2), 台
        // (6) and that 发 (9) are marked, while 发 at 1 is decided by the glossary pair.
        QCOMPARE(Positions(review), (std::vector<int>{2, 6, 9}));
        QCOMPARE(review->Count(), 3);
        QCOMPARE(view.Pane(kRight)->extraSelections().size(), 3);
        QVERIFY(status.count() > 0);
        // The count text is the IDS_REVIEW_COUNT template with %d replaced by 3, as three marks
        // are unsettled.
        QCOMPARE(view.StatusText(),
                 LangText(IDS_REVIEW_COUNT).replace(QLatin1String("%d"), QLatin1String("3")));
        // Without the glossary, 头发's 发 is the person's to review too.
        m_sandbox->WriteGlossary(SmallGlossary());
        // The same view reconverts with the new glossary file, so the glossary is read again at
        // each conversion rather than kept from the first.
        view.OnConvertRight();
        QCOMPARE(Positions(review), (std::vector<int>{1, 2, 6, 9}));
        // Restores the pair so the next shape in the loop starts from the same glossary as init
        // wrote.
        m_sandbox->WriteGlossary(SmallGlossary() << QStringLiteral("头发<>頭髮"));
    }
}

void TestReview::marksTowardsSimplifiedToo() {
    CChineseView view(kGbkScriptsView);
    view.Pane(kRight)->setBytes(Gbk("他於是乾杯"));
    view.OnConvertLeft();
    // Converting towards simplified marks the left pane: 他0 於1 是2 乾3 杯4, with 於 and 乾 marked. The
    // right pane's review stays empty.
    QCOMPARE(Positions(view.Review(kLeft)), (std::vector<int>{1, 3}));
    QCOMPARE(view.Review(kRight)->Count(), 0);
}

void TestReview::formsListAndReplacement() {
    CChineseView view(kGbkScriptsView);
    view.Pane(kLeft)->setBytes(Gbk("干吗"));
    view.OnConvertRight();
    CTextPane* result = view.Pane(kRight);
    const QString before = result->toPlainText();
    QMenu* menu = OpenForms(result, 0);
    QVERIFY(menu != nullptr);
    QVERIFY(menu->isVisible());
    // OpenCC's forms of 干, each with its hint, the one shown checked, then Add to glossary.
    QStringList labels;
    QAction* dry = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        labels << action->text();
        if (action->text().startsWith(QStringLiteral("乾")))
            dry = action;
        // Exactly the form that the conversion chose is checked, compared on the first character
        // because labels carry a hint after it.
        if (action->isChecked())
            QCOMPARE(action->text().left(1), before.left(1));
    }
    QCOMPARE(labels.size(), 4);
    QVERIFY(labels[0].startsWith(QStringLiteral("幹")));
    QVERIFY(labels[1].startsWith(QStringLiteral("乾")));
    QVERIFY(labels[2].startsWith(QStringLiteral("干")));
    QVERIFY2(labels[1].size() > 1, "a hint beside the form");
    QCOMPARE(labels[3], LangText(IDS_REVIEW_ADD_TO_GLOSSARY));
    QVERIFY(dry != nullptr);
    // Choosing a form replaces the character in place and marks the pane modified.
    dry->trigger();
    QCOMPARE(result->toPlainText(), QStringLiteral("乾嗎"));
    QVERIFY(result->isModified());
    // Settled: no longer counted, still there for its list.
    QCOMPARE(view.Review(kRight)->Count(), 0);
    QCOMPARE(view.Review(kRight)->Marks(), 1);
    // The edit's own undo gives the conversion's character back.
    QTest::keyClick(result, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(result->toPlainText(), before);
}

void TestReview::clickOnAMarkOpensTheList() {
    CChineseView view(kGbkScriptsView);
    // The view is shown and exposed so that layout exists; cursorRect and the viewport's hit test
    // both need it.
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.Pane(kLeft)->setBytes(Gbk("他干"));
    view.OnConvertRight();
    CTextPane* result = view.Pane(kRight);
    QTextCursor at(result->document());
    // 他0 干1: the caret before 1 lies between the two characters. Moving half the line height right
    // from its centre lands on 干 itself rather than on 他.
    at.setPosition(1);
    const QRect rect = result->cursorRect(at);
    QTest::mouseClick(result->viewport(), Qt::LeftButton, {},
                      rect.center() + QPoint(rect.height() / 2, 0));
    QMenu* menu = result->findChild<QMenu*>(QStringLiteral("forms"));
    QVERIFY(menu != nullptr);
    QVERIFY(menu->isVisible());
    menu->close();
}

void TestReview::f8MovesBetweenMarks() {
    CChineseView view(kGbkScriptsView);
    view.Pane(kLeft)->setBytes(Gbk("干燥，去台北"));
    view.OnConvertRight();
    CTextPane* result = view.Pane(kRight);
    result->moveCursor(QTextCursor::Start);
    // The marks are 干 at 0 and 台 at 4. From 0, F8 goes to 4, so the mark under the cursor is
    // skipped and the next one after it is taken.
    QTest::keyClick(result, Qt::Key_F8);
    QCOMPARE(result->textCursor().position(), 4);
    QTest::keyClick(result, Qt::Key_F8); // round the end
    QCOMPARE(result->textCursor().position(), 0);
    QTest::keyClick(result, Qt::Key_F8, Qt::ShiftModifier); // and back
    QCOMPARE(result->textCursor().position(), 4);
    QTest::keyClick(result, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(result->textCursor().position(), 0);
}

void TestReview::lostCharactersAreMarkedAndVisited() {
    for (int language : {kLangEnglish, kLangSimplified, kLangTraditional}) {
        g_nLanguage = language;
        CChineseView view(kGbBig5View);
        // ā is in GBK, not in BIG5; 干 is to review. 干0 ā1 \n2 一3 ā4
        view.Pane(kLeft)->setBytes(Gbk("干ā\n一ā"));
        view.OnConvertRight();
        CTextPane* result = view.Pane(kRight);
        const CReview* review = view.Review(kRight);
        QCOMPARE(result->toPlainText(), QStringLiteral("幹?\n一?"));
        QCOMPARE(review->LostPositions(), (std::vector<int>{1, 4}));
        // LostCount is 64-bit, so it is compared as std::uint64_t.
        QCOMPARE(review->LostCount(), std::uint64_t{2});
        QCOMPARE(Positions(review), std::vector<int>{0});
        // The status puts the lost count first and carries the review count after it, in each
        // language.
        QVERIFY(view.StatusText().startsWith(
            LangText(IDS_LOST_COUNT).replace(QLatin1String("%d"), QLatin1String("2"))));
        QVERIFY(view.StatusText().contains(
            LangText(IDS_REVIEW_COUNT).replace(QLatin1String("%d"), QLatin1String("1"))));
        // One sequence of both kinds, in text order.
        result->moveCursor(QTextCursor::Start);
        std::vector<int> visited;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(result, Qt::Key_F8);
            visited.push_back(result->textCursor().position());
        }
        // Lost marks and review marks form one cycle in text order: from 0, F8 visits 1, then 4,
        // then wraps to the review mark at 0.
        QCOMPARE(visited, (std::vector<int>{1, 4, 0}));
        // From 0, Shift+F8 wraps back to the last mark at 4.
        QTest::keyClick(result, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(result->textCursor().position(), 4);
        // A conversion that loses nothing leaves no lost mark and says nothing of it.
        view.Pane(kLeft)->setBytes(Gbk("一"));
        view.OnConvertRight();
        // A new conversion replaces the lost marks. With no marks of either kind, the status text
        // goes back to empty.
        QVERIFY(review->LostPositions().empty());
        QCOMPARE(view.StatusText(), QString());
    }
}

void TestReview::codeTranslateMarksLostCharacters() {
    CCodeTranslateView view;
    QVERIFY(view.ChooseCodePage(kLeft, kCodePageGbk));
    QVERIFY(view.ChooseCodePage(kRight, kCodePageBig5));
    // BIG5 has neither 这 nor 个; a byte that is no GBK character becomes "?" too.
    view.Pane(kLeft)->setBytes(Gbk("一这\n个") + "\xFF");
    view.OnConvertRight();
    CTextPane* result = view.Pane(kRight);
    // 一0 ?1 \n2 ?3 ?4: the two missing characters and the stray 0xFF byte each give one "?" and
    // one lost mark.
    QCOMPARE(result->toPlainText(), QStringLiteral("一?\n??"));
    QCOMPARE(view.Review(kRight)->LostPositions(), (std::vector<int>{1, 3, 4}));
    QCOMPARE(view.StatusText(), LostCountText(3));
    result->moveCursor(QTextCursor::Start);
    QTest::keyClick(result, Qt::Key_F8);
    // The Shift+F8 below starts from 1, the first mark, so it wraps to the last mark at 4.
    QCOMPARE(result->textCursor().position(), 1);
    QTest::keyClick(result, Qt::Key_F8, Qt::ShiftModifier); // round the start
    QCOMPARE(result->textCursor().position(), 4);
}

// Where each kept loss (line, column of the source) is marked in the result.
void TestReview::lostMarksFollowTheirLines_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QList<QPoint>>("losses"); // (column, line)
    QTest::addColumn<QList<int>>("expected");
    QTest::addRow("in place") << QStringLiteral("a?b\n?\nc?")
                              << QList<QPoint>{{2, 1}, {1, 2}, {2, 3}} << QList<int>{1, 4, 7};
    // A glossary word one character longer before it: the nearest "?" on its line.
    QTest::addRow("moved") << QStringLiteral("ab?c?") << QList<QPoint>{{2, 1}, {4, 1}}
                           << QList<int>{2, 4};
    // U+FFFD is taken as a lost character just as "?" is: column 2 maps to offset 1.
    QTest::addRow("U+FFFD") << QStringLiteral("x\uFFFD") << QList<QPoint>{{2, 1}} << QList<int>{1};
    // A "?" of the source itself is no loss where one nearer is.
    QTest::addRow("nearest") << QStringLiteral("??") << QList<QPoint>{{2, 1}} << QList<int>{1};
    QTest::addRow("past the end") << QStringLiteral("a?") << QList<QPoint>{{1, 3}} << QList<int>{};
}

void TestReview::lostMarksFollowTheirLines() {
    QFETCH(QString, result);
    QFETCH(QList<QPoint>, losses);
    QFETCH(QList<int>, expected);
    LossReport report;
    for (const QPoint& place : losses) {
        Loss loss;
        loss.line = static_cast<std::uint64_t>(place.y());
        loss.column = static_cast<std::uint64_t>(place.x());
        // Each loss is both counted as unencodable and kept with its place. FindLostMarks then
        // maps the kept places onto the result text.
        report.Count(LossKind::Unencodable);
        report.Keep(loss);
    }
    const std::vector<int> marks = FindLostMarks(result, report);
    QCOMPARE(QList<int>(marks.begin(), marks.end()), expected);
}

void TestReview::addedGlossaryPairAppliesFromTheNextConversion() {
    CGlossaryView glossary;
    // The glossary view is set up and loaded before adding, so the added pair can appear in its
    // editor.
    glossary.OnInitialUpdate();
    glossary.FinishLoad();
    CChineseView view(kGbkScriptsView);
    view.Pane(kLeft)->setBytes(Gbk("他干活"));
    view.OnConvertRight();
    CTextPane* result = view.Pane(kRight);
    QCOMPARE(result->toPlainText(), QStringLiteral("他幹活"));
    // 乾 for this 干, then taught to the glossary without 他: one character less before.
    QMenu* menu = OpenForms(result, 1);
    QVERIFY(menu != nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("乾")))
            action->trigger();
    }
    // The fake gives back this queued extent when the add entry asks how far the pair should
    // reach.
    m_dialogs->extentAnswers.push_back({0, 1});
    menu = OpenForms(result, 1);
    QAction* add = menu->findChild<QAction*>(QStringLiteral("addToGlossary"));
    QVERIFY(add != nullptr && add->isEnabled());
    add->trigger();
    // The first proposal covers the whole text around 干. The one written is the shorter 干活 → 乾活
    // that the extent answer chose.
    QCOMPARE(m_dialogs->proposedPairs,
             (QStringList{QStringLiteral("他干活 → 他乾活"), QStringLiteral("干活 → 乾活")}));
    // The pair is appended to the editor and saved to the glossary file, so the editor is not left
    // modified.
    QVERIFY(glossary.Editor()->toPlainText().endsWith(QStringLiteral("\n干活>乾活")));
    QVERIFY(!glossary.IsModified());
    QVERIFY(ReadFile(m_sandbox->Path(QStringLiteral("Morvane/GB-BIG5.txt")))
                .ends_with(Gbk("干活>乾活")));
    // The next conversion takes the pair, and the glossary decided that 干: no mark.
    view.Pane(kLeft)->setBytes(Gbk("我干活"));
    view.OnConvertRight();
    // The new pair decides 干 in 我干活, so the conversion gives 乾 and leaves no mark to count.
    QCOMPARE(result->toPlainText(), QStringLiteral("我乾活"));
    QCOMPARE(view.Review(kRight)->Count(), 0);
    // Cancel adds nothing.
    view.Pane(kLeft)->setBytes(Gbk("台"));
    view.OnConvertRight();
    m_dialogs->extentAnswers.push_back({-1, -1});
    // With this queued answer AddToGlossary returns false and nothing for 台 reaches the glossary.
    QVERIFY(!view.Review(kRight)->AddToGlossary(0));
    QVERIFY(!glossary.Editor()->toPlainText().contains(QStringLiteral("台>")));
}

void TestReview::reviewTextsInEveryLanguage() {
    for (int language : {kLangEnglish, kLangSimplified, kLangTraditional}) {
        g_nLanguage = language;
        CChineseView view(kGbBig5View);
        view.Pane(kLeft)->setBytes(Gbk("干"));
        view.OnConvertRight();
        // Each translation of IDS_REVIEW_COUNT puts the number first, so the status starts with
        // "1" in all three languages.
        QVERIFY(view.StatusText().startsWith(QLatin1Char('1')));
        QCOMPARE(view.StatusText(),
                 LangText(IDS_REVIEW_COUNT).replace(QLatin1String("%d"), QLatin1String("1")));
        QMenu* menu = OpenForms(view.Pane(kRight), 0);
        QCOMPARE(menu->findChild<QAction*>(QStringLiteral("addToGlossary"))->text(),
                 LangText(IDS_REVIEW_ADD_TO_GLOSSARY));
        menu->close();
    }
    QVERIFY(QString::fromUtf8(GetLangString(IDS_REVIEW_COUNT)) != QString());
}

void TestReview::undoAndRedoAConversion() {
    CChineseView view(kGbkScriptsView);
    CTextPane* right = view.Pane(kRight);
    // The right pane is edited by hand before the conversion, so undoing the conversion must give
    // that edit back.
    right->setBytes(Gbk("旧文"));
    right->moveCursor(QTextCursor::End);
    QTest::keyClicks(right, QStringLiteral("x"));
    const QString edited = right->toPlainText();
    const std::string editedBytes = right->bytes();
    QVERIFY(right->isModified());
    view.Pane(kLeft)->setBytes(Gbk("干吗"));
    view.OnConvertRight();
    const QString converted = right->toPlainText();
    QVERIFY(converted != edited);
    QCOMPARE(view.Review(kRight)->Count(), 1);

    QTest::keyClick(right, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(right->toPlainText(), edited);
    // Undo restores the pane's bytes as well as its text, keeps it modified, and drops the review
    // count to 0 along with the converted text.
    QCOMPARE(Shown(right->bytes()), Shown(editedBytes));
    QVERIFY(right->isModified());
    QCOMPARE(view.Review(kRight)->Count(), 0);

    QTest::keyClick(right, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(right->toPlainText(), converted);
    // Redo gives the converted text back unmodified, as it was right after the conversion.
    QVERIFY(!right->isModified());
    QTest::keyClick(right, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(right->toPlainText(), edited);
    // An edit after the undo: the redo would lose it, so there is none.
    QTest::keyClicks(right, QStringLiteral("y"));
    // Typing after an undo drops the conversion's redo.
    QVERIFY(!right->canRedoConversion());
}

void TestReview::undoOfASwap() {
    CChineseView view(kGbkScriptsView);
    view.Pane(kLeft)->setBytes(Gbk("甲"));
    view.Pane(kRight)->setBytes(Gbk("乙"));
    Button(&view, kSwapButton)->click();
    QCOMPARE(view.Pane(kLeft)->toPlainText(), QStringLiteral("乙"));
    QCOMPARE(view.Pane(kRight)->toPlainText(), QStringLiteral("甲"));
    // Ctrl+Z on the left pane brings back its own text from before the swap.
    QTest::keyClick(view.Pane(kLeft), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view.Pane(kLeft)->toPlainText(), QStringLiteral("甲"));
}

void TestReview::closeAsksToSave_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");
    using Choice = CDialogSeam::SaveChoice;
    // Each row also runs in a different language, so the save question is checked in all three.
    QTest::newRow("save") << int(kLangEnglish) << int(Choice::kSave) << true << true;
    QTest::newRow("discard") << int(kLangSimplified) << int(Choice::kDiscard) << true << false;
    QTest::newRow("cancel") << int(kLangTraditional) << int(Choice::kCancel) << false << false;
}

void TestReview::closeAsksToSave() {
    QFETCH(int, language);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, written);
    CMainFrame frame;
    frame.SetLanguage(language);
    frame.show();
    // View 4 is the glossary view. It is loaded first so that only the right pane's edit can raise
    // a question.
    static_cast<CGlossaryView*>(frame.View(4))->FinishLoad();
    // View 3 is the GB-BIG5 view; its right pane holds BIG5 bytes.
    auto* gb = static_cast<CTwoPaneView*>(frame.View(3));
    gb->Pane(kRight)->setBytes(Big5("舊"));
    // setBytes leaves the cursor at the start, so the typed x goes before 舊, and a saved file
    // reads "x" followed by 舊 in BIG5.
    QTest::keyClicks(gb->Pane(kRight), QStringLiteral("x"));
    const QString path = m_sandbox->Path(QStringLiteral("saved.txt"));
    // Only the save choice answers the question; the path is used only when that choice is Save.
    m_dialogs->saveChoices.push_back(CDialogSeam::SaveChoice(answer));
    m_dialogs->saveAnswers.push_back(path);
    QCOMPARE(frame.close(), closes);
    QCOMPARE(m_dialogs->saveQuestions, QStringList{LangText(IDS_SAVE_RIGHT_PANE)});
    QCOMPARE(QFileInfo::exists(path), written);
    if (written)
        QCOMPARE(ReadFile(path), "x" + Big5("舊"));
    QCOMPARE(frame.isVisible(), !closes);
    // Nothing unsaved any more, or discarded: the next close asks nothing.
    if (!closes) {
        m_dialogs->saveChoices.push_back(CDialogSeam::SaveChoice::kDiscard);
        QVERIFY(frame.close());
    }
}

void TestReview::closeAsksForTheGlossary() {
    CMainFrame frame;
    frame.show();
    auto* glossary = static_cast<CGlossaryView*>(frame.View(4));
    glossary->FinishLoad();
    glossary->Editor()->moveCursor(QTextCursor::End);
    // Return ends the last glossary line, so the new pair is written on a line of its own.
    QTest::keyClick(glossary->Editor(), Qt::Key_Return);
    glossary->Editor()->insertPlainText(QStringLiteral("后来>後來"));
    m_dialogs->saveChoices.push_back(CDialogSeam::SaveChoice::kCancel);
    // Cancel keeps the window open. The second close asks again, and Save writes the pair to the
    // sandbox glossary file.
    QVERIFY(!frame.close());
    QCOMPARE(m_dialogs->saveQuestions, QStringList{LangText(IDS_SAVE_GLOSSARY_CHANGES)});
    m_dialogs->saveChoices.push_back(CDialogSeam::SaveChoice::kSave);
    QVERIFY(frame.close());
    QVERIFY(ReadFile(m_sandbox->Path(QStringLiteral("Morvane/GB-BIG5.txt")))
                .ends_with(Gbk("后来>後來")));
}

void TestReview::openIntoAnEditedPaneAsksFirst() {
    CChineseView view(kGbkScriptsView);
    const QString file = m_sandbox->Path(QStringLiteral("in.txt"));
    WriteFile(file, Gbk("新"));
    // Unedited: no question.
    m_dialogs->openAnswers.push_back(file);
    // The first open uses the queued path without any save question, since the pane is unedited.
    Button(&view, kOpenLeftButton)->click();
    QVERIFY(m_dialogs->saveQuestions.isEmpty());
    QTest::keyClicks(view.Pane(kLeft), QStringLiteral("x"));
    m_dialogs->saveChoices.push_back(CDialogSeam::SaveChoice::kCancel);
    // Now the left pane is edited. Cancel on the save question stops the open before any open
    // dialog, so the dialog count stays at 1 and the text stays "x新", with x typed before the
    // loaded 新.
    Button(&view, kOpenLeftButton)->click();
    QCOMPARE(m_dialogs->saveQuestions, QStringList{LangText(IDS_SAVE_LEFT_PANE)});
    QCOMPARE(m_dialogs->openDialogs, 1);
    QCOMPARE(view.Pane(kLeft)->toPlainText(), QStringLiteral("x新"));
}

void TestReview::findForwardAndBackward() {
    CMainFrame frame;
    frame.show();
    // The frame must be active for the focus checks on the find field and on the pane.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.SwitchView(5);
    auto* view = static_cast<CTwoPaneView*>(frame.View(5));
    CTextPane* pane = view->Pane(kLeft);
    // 甲0 乙1 甲2 乙3, a paragraph break at 4, then 甲5: the matches are (0,1), (2,3) and (5,6).
    pane->setBytes(Gbk("甲乙甲乙\r\n甲"));
    pane->setFocus();
    pane->moveCursor(QTextCursor::Start);
    QTest::keyClick(&frame, Qt::Key_F, Qt::ControlModifier);
    CFindBar* bar = frame.FindBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->Field()->hasFocus());
    bar->Field()->setText(QStringLiteral("甲"));
    QTest::keyClick(bar->Field(), Qt::Key_Return);
    const auto selection = [pane] {
        return std::make_pair(pane->textCursor().selectionStart(),
                              pane->textCursor().selectionEnd());
    };
    QCOMPARE(selection(), std::make_pair(0, 1));
    QTest::keyClick(&frame, Qt::Key_F3);
    QCOMPARE(selection(), std::make_pair(2, 3));
    QTest::keyClick(&frame, Qt::Key_F3);
    QCOMPARE(selection(), std::make_pair(5, 6));
    QTest::keyClick(&frame, Qt::Key_F3); // round the end
    QCOMPARE(selection(), std::make_pair(0, 1));
    QTest::keyClick(&frame, Qt::Key_F3, Qt::ShiftModifier); // round the start
    QCOMPARE(selection(), std::make_pair(5, 6));
    QTest::keyClick(&frame, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selection(), std::make_pair(2, 3));
    QVERIFY(bar->State()->text().isEmpty());
    bar->Field()->setText(QStringLiteral("丙"));
    QTest::keyClick(&frame, Qt::Key_F3);
    // A search that finds nothing shows IDS_FIND_NOT_FOUND and leaves the last match selected.
    QCOMPARE(bar->State()->text(), LangText(IDS_FIND_NOT_FOUND));
    QCOMPARE(selection(), std::make_pair(2, 3));
    // Escape closes the bar and gives the pane its focus back.
    QTest::keyClick(bar->Field(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(pane->hasFocus());
}

void TestReview::findInTheGlossaryView() {
    CMainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.SwitchView(4);
    auto* glossary = static_cast<CGlossaryView*>(frame.View(4));
    glossary->FinishLoad();
    glossary->Editor()->setFocus();
    QTest::keyClick(&frame, Qt::Key_F, Qt::ControlModifier);
    frame.FindBar()->Field()->setText(QStringLiteral("程序"));
    QTest::keyClick(&frame, Qt::Key_F3);
    // The find bar searches the glossary editor that had focus. 程序 must be in the glossary that
    // init writes.
    QCOMPARE(frame.FindBar()->Target(), glossary->Editor());
    QCOMPARE(glossary->Editor()->textCursor().selectedText(), QStringLiteral("程序"));
}

void TestReview::arrowToolTipsInEveryLanguage() {
    CMainFrame frame;
    QSet<QString> seen;
    for (int language : {kLangEnglish, kLangSimplified, kLangTraditional}) {
        frame.SetLanguage(language);
        // Views 2, 3 and 5 each have their own pair of arrow tips; the swap button's tip is the
        // same in every view.
        const struct {
            int view;
            std::uint32_t right, left;
        } kTips[] = {{2, IDS_TIP_CODE_RIGHT, IDS_TIP_CODE_LEFT},
                     {3, IDS_TIP_GB_BIG5_RIGHT, IDS_TIP_GB_BIG5_LEFT},
                     {5, IDS_TIP_GBK_RIGHT, IDS_TIP_GBK_LEFT}};
        for (const auto& tip : kTips) {
            QWidget* view = frame.View(tip.view);
            const QString right = Button(view, kToRightButton)->toolTip();
            QCOMPARE(right, LangText(tip.right));
            QCOMPARE(Button(view, kToLeftButton)->toolTip(), LangText(tip.left));
            QVERIFY(!right.isEmpty());
            seen.insert(right);
            QCOMPARE(Button(view, kSwapButton)->toolTip(), LangText(IDS_TIP_SWAP));
        }
    }
    // 3 views times 3 languages gives 9 right-arrow tips. The set holds all 9, so no two views or
    // languages share a text.
    QCOMPARE(seen.size(), 9);
}

void TestReview::codeTranslateWaitsForBothCodePages() {
    CCodeTranslateView view;
    // Both arrows are enabled or disabled together. Each open button is enabled exactly when its
    // pane has no placeholder, that is once its code page is chosen.
    const auto ready = [&view](bool toRight, bool openLeft, bool openRight) {
        QCOMPARE(Button(&view, kToRightButton)->isEnabled(), toRight);
        QCOMPARE(Button(&view, kToLeftButton)->isEnabled(), toRight);
        QCOMPARE(Button(&view, kOpenLeftButton)->isEnabled(), openLeft);
        QCOMPARE(Button(&view, kOpenRightButton)->isEnabled(), openRight);
        QCOMPARE(view.Pane(kLeft)->placeholderText().isEmpty(), openLeft);
        QCOMPARE(view.Pane(kRight)->placeholderText().isEmpty(), openRight);
    };
    ready(false, false, false);
    // Until a code page is chosen, the pane's placeholder asks for one.
    QCOMPARE(view.Pane(kLeft)->placeholderText(), LangText(IDS_CHOOSE_CODE_PAGE));
    view.ComboLeft()->setCurrentIndex(2);
    // Choosing only the left code page enables only the left open button. The arrows wait until
    // both code pages are chosen.
    ready(false, true, false);
    view.ComboRight()->setCurrentIndex(15);
    ready(true, true, true);
}

void TestReview::copyTakesTheResult() {
    CChineseView view(kGbkScriptsView);
    view.Pane(kRight)->setBytes(Gbk("書"));
    view.OnConvertLeft();
    // Copy takes the pane that the last conversion wrote: 书 after converting left, 書 after
    // converting right.
    Button(&view, kCopyButton)->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("书"));
    view.OnConvertRight();
    Button(&view, kCopyButton)->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("書"));
}

void TestReview::guessTellsGbkFromBig5_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("guess");
    // Converts the std::string bytes to QByteArray and the enum to int, so the rows fit the
    // table's columns.
    const auto add = [](const char* name, const std::string& bytes, FileEncodingGuess guess) {
        QTest::newRow(name) << QByteArray::fromStdString(bytes) << int(guess);
    };
    add("ascii", "plain text\n", FileEncodingGuess::kOther);
    add("gbk", Gbk("中文的简体字，我们说话。\r\n"), FileEncodingGuess::kGbk);
    add("big5", Big5("中文的繁體字，我們說話。\r\n"), FileEncodingGuess::kBig5);
    add("big5 short", Big5("中文"), FileEncodingGuess::kBig5);
    add("gbk short", Gbk("中文"), FileEncodingGuess::kGbk);
    // ā lies in a row that GBK gives to letters and BIG5 to its commonest characters.
    add("gbk with pinyin", Gbk("酰胺\n软件ā\n"), FileEncodingGuess::kGbk);
    // These are the literal's own bytes, not passed through Gbk or Big5, so they are neither
    // encoding.
    add("utf-8", "中文", FileEncodingGuess::kOther);
    // GBK gives each of these characters two bytes, so three bytes end halfway through 文. Cut text
    // is no guess of either kind.
    add("cut", Gbk("中文").substr(0, 3), FileEncodingGuess::kOther);
}

void TestReview::guessTellsGbkFromBig5() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, guess);
    QCOMPARE(int(GuessChineseEncoding(bytes.toStdString())), guess);
}

void TestReview::openAtStartPicksTheView() {
    const QString gbk = m_sandbox->Path(QStringLiteral("gbk.txt"));
    const QString big5 = m_sandbox->Path(QStringLiteral("big5.txt"));
    WriteFile(gbk, Gbk("中文的简体字"));
    WriteFile(big5, Big5("中文的繁體字"));
    {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // GBK text stays in the GBK Simplified/Traditional view, else goes to GB-BIG5.
        QCOMPARE(frame.CurrentView(), 5);
        QVERIFY(frame.OpenAtStart(gbk));
        // View 5 is the start view, and a GBK file opened there stays in it.
        QCOMPARE(frame.CurrentView(), 5);
        frame.SwitchView(1);
        QVERIFY(frame.OpenAtStart(gbk));
        // From view 1, the same GBK file goes to the GB-BIG5 view, view 3. It is loaded into the
        // left pane, which takes focus.
        QCOMPARE(frame.CurrentView(), 3);
        CTextPane* left = static_cast<CTwoPaneView*>(frame.View(3))->Pane(kLeft);
        QCOMPARE(left->toPlainText(), QStringLiteral("中文的简体字"));
        QVERIFY(left->hasFocus());
    }
    CMainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QVERIFY(frame.OpenAtStart(big5));
    // A BIG5 file goes to Code translate, view 2, with the left pane set to the BIG5 code page and
    // its bytes kept unchanged.
    QCOMPARE(frame.CurrentView(), 2);
    auto* translate = static_cast<CCodeTranslateView*>(frame.View(2));
    QCOMPARE(translate->Pane(kLeft)->codePage(), kCodePageBig5);
    QCOMPARE(translate->Pane(kLeft)->toPlainText(), QStringLiteral("中文的繁體字"));
    QCOMPARE(Shown(translate->Pane(kLeft)->bytes()), Shown(Big5("中文的繁體字")));
    QVERIFY(translate->Pane(kLeft)->hasFocus());
}

QTEST_MAIN(TestReview)
#include "review_test.moc"
