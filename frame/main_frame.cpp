// SPDX-License-Identifier: Apache-2.0
// The main frame reads like its creation: actions, menus, toolbar, status bar, views,
// settings; then one relabel for every text, and one update of the check marks.
#include "frame/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "engine/codepage/codepage.h"
#include "frame/find_bar.h"
#include "frame/key_indicators.h"
#include "frame/open_guess.h"
#include "frame/qt_translation.h"
#include "frame/relabel_menu.h"
#include "frame/toolbar_images.h"
#include "frame/window_placement.h"
#include "lang/lang.h"
#include "lang/string_ids.h"
#include "settings/settings_store.h"
#include "views/about_dlg.h"
#include "views/chinese_view.h"
#include "views/code_translate_view.h"
#include "views/dialog_seam.h"
#include "views/explain_view.h"
#include "views/file_io.h"
#include "views/glossary_view.h"
#include "views/text_pane.h"
#include "views/ui_text.h"

namespace morvane {

namespace {

// The command that shows each view, by view number.
constexpr std::uint32_t kViewCommands[5] = {ID_VIEW_EXPLAIN, ID_VIEW_CODE_TRANSLATE,
                                            ID_VIEW_GB_BIG5, ID_VIEW_GB_BIG5_SETTING,
                                            ID_VIEW_GBK_INTERNAL};
// The language commands, by language index.
constexpr std::uint32_t kLanguageCommands[3] = {ID_LANGUAGE_ENGLISH, ID_LANGUAGE_SIMPLIFIED,
                                                ID_LANGUAGE_TRADITIONAL};

CMorvaneViewBase* CreateView(int n) {
    switch (n) {
    case 1:
        return new CExplainView;
    case 2:
        return new CCodeTranslateView;
    case 3:
        return new CChineseView(kGbBig5View);
    case 4:
        return new CGlossaryView;
    default:
        return new CChineseView(kGbkScriptsView);
    }
}

} // namespace

CMainFrame::CMainFrame() {
    setMinimumSize(320, 240);
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    createViews();
    relabel();
    readSettings();
    updateCommandUI();
}

void CMainFrame::createActions() {
    for (int n = 1; n <= 5; ++n) {
        QAction* action = addCommand(kViewCommands[n - 1], true);
        connect(action, &QAction::triggered, this, [this, n] { onViewCommand(n); });
    }
    static const char* const kLanguageNames[3] = {"English", "Chinese (Simplified)",
                                                  "Chinese (Traditional)"};
    for (int language = 0; language < 3; ++language) {
        QAction* action = addCommand(kLanguageCommands[language], true);
        // These three read the same in every language, so a reader can always find theirs.
        action->setText(QString::fromLatin1(kLanguageNames[language]));
        connect(action, &QAction::triggered, this, [this, language] { SetLanguage(language); });
    }

    QAction* statusBarToggle = addCommand(ID_VIEW_STATUS_BAR, true);
    statusBarToggle->setChecked(true);
    connect(statusBarToggle, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });

    connect(addCommand(ID_APP_ABOUT), &QAction::triggered, this, [this] { ShowAboutBox(this); });
    addCommand(ID_APP_ABOUT)->setIcon(ToolbarIcon(6));
    connect(addCommand(ID_APP_EXIT), &QAction::triggered, this, &QWidget::close);

    QAction* selectAll = addCommand(ID_SELECT_ALL);
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(selectAll, &QAction::triggered, this, [this] { onSelectAll(); });
    addAction(selectAll); // an accelerator only, in no menu

    // Find: accelerators only, as Select All.
    const auto addKey = [this](const QKeySequence& key, auto&& run) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
    };
    addKey(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_pFindBar->Open(findTarget()); });
    addKey(QKeySequence(Qt::Key_F3), [this] { m_pFindBar->Find(findTarget(), false); });
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { m_pFindBar->Find(findTarget(), true); });

    static const int kImages[5] = {1, 2, 3, 5, 4};
    for (int n = 1; n <= 5; ++n)
        Action(kViewCommands[n - 1])->setIcon(ToolbarIcon(kImages[n - 1]));
}

void CMainFrame::createMenus() {
    // Labelled in English here; relabel() gives them the current language.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(Action(ID_APP_EXIT));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    for (std::uint32_t id : kViewCommands)
        view->addAction(Action(id));
    view->addSeparator();
    // The toolbar's own toggle is added in createToolBar(), ahead of the status bar's.
    view->addAction(Action(ID_VIEW_STATUS_BAR));
    view->addSeparator();
    QMenu* language = view->addMenu(QStringLiteral("Language"));
    language->addAction(Action(ID_LANGUAGE_ENGLISH));
    language->addAction(Action(ID_LANGUAGE_SIMPLIFIED));
    language->addAction(Action(ID_LANGUAGE_TRADITIONAL));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(Action(ID_APP_ABOUT));
}

void CMainFrame::createToolBar() {
    m_wndToolBar = addToolBar(QStringLiteral("Toolbar"));
    m_wndToolBar->setObjectName(QStringLiteral("toolbar"));
    m_wndToolBar->setIconSize(QSize(20, 20));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->addAction(Action(ID_VIEW_EXPLAIN));
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(Action(ID_VIEW_CODE_TRANSLATE));
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(Action(ID_VIEW_GB_BIG5));
    m_wndToolBar->addAction(Action(ID_VIEW_GBK_INTERNAL));
    m_wndToolBar->addAction(Action(ID_VIEW_GB_BIG5_SETTING));
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(Action(ID_APP_ABOUT));

    QAction* toggle = m_wndToolBar->toggleViewAction();
    SetCommandId(toggle, ID_VIEW_TOOLBAR);
    m_actions[ID_VIEW_TOOLBAR] = toggle;
    QMenu* view = menuBar()->actions().at(1)->menu();
    view->insertAction(Action(ID_VIEW_STATUS_BAR), toggle);
}

void CMainFrame::createStatusBar() {
    // The idle text is an ordinary widget: QStatusBar hides it while a prompt shows and
    // brings it back when the prompt is cleared.
    m_pIdleText = new QLabel(statusBar());
    m_pIdleText->setObjectName(QStringLiteral("idle"));
    statusBar()->addWidget(m_pIdleText, 1);
    m_pIndicators = new CKeyIndicators(statusBar());
}

void CMainFrame::createViews() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pStack = new QStackedWidget(central);
    m_pFindBar = new CFindBar(central);
    column->addWidget(m_pStack, 1);
    column->addWidget(m_pFindBar);
    setCentralWidget(central);
    // All five exist from here on; view 5 ends up shown, as on a first start.
    for (int n = 1; n <= 5; ++n)
        SwitchView(n);
    for (CMorvaneViewBase* view : m_pViews)
        view->OnInitialUpdate();
}

void CMainFrame::readSettings() {
    std::int32_t mode = 0;
    // A number that names no view is not followed: the first start's view stays.
    if (ReadSettingInt32("mode", mode) && mode >= 1 && mode <= 5)
        SwitchView(mode);
}

void CMainFrame::writeSettings() {
    // Said once for all the values.
    if (const SettingsRefusal why = SettingsWriteRefusal(); why != SettingsRefusal::kNone) {
        Dialogs().warning(this, SettingsRefusalText(why));
        return;
    }
    WriteSettingInt32("mode", m_nView);
    SavePlacement(*this);
    for (CMorvaneViewBase* view : m_pViews) {
        if (view != nullptr)
            view->SaveSettings();
    }
}

void CMainFrame::relabel() {
    // The toolbar's title renames its toggle action, so the menu is relabelled after it.
    m_wndToolBar->setWindowTitle(TipPart(ID_VIEW_TOOLBAR));
    RelabelMenu(menuBar());
    for (auto& [id, action] : m_actions) {
        action->setStatusTip(StatusPart(id));
        action->setToolTip(TipPart(id));
    }
    setWindowTitle(LangText(IDS_MAIN_TITLE));
    for (CMorvaneViewBase* view : m_pViews) {
        if (view != nullptr)
            view->Relabel();
    }
    m_pIdleText->setText(LangText(IDS_IDLE_MESSAGE));
    statusBar()->clearMessage();
    m_pIndicators->Relabel();
    if (m_pFindBar != nullptr)
        m_pFindBar->Relabel();
    showStatusText();
}

void CMainFrame::updateCommandUI() {
    for (int n = 1; n <= 5; ++n)
        Action(kViewCommands[n - 1])->setChecked(m_nView == n);
    for (int language = 0; language < 3; ++language)
        Action(kLanguageCommands[language])->setChecked(g_nLanguage == language);
}

void CMainFrame::SwitchView(int n) {
    m_nView = n;
    if (n < 1 || n > 5) {
        updateCommandUI();
        return;
    }
    if (m_pViews[n - 1] == nullptr) {
        m_pViews[n - 1] = CreateView(n);
        m_pStack->addWidget(m_pViews[n - 1]);
        CMorvaneViewBase* made = m_pViews[n - 1];
        connect(made, &CMorvaneViewBase::statusTextChanged, this, [this, made] {
            if (View(m_nView) == made)
                showStatusText();
        });
    }
    CMorvaneViewBase* view = m_pViews[n - 1];
    const bool hadFocus = m_pStack->isAncestorOf(focusWidget());
    m_pStack->setCurrentWidget(view);
    // The view's last focused control gets the focus back, as if it had never left.
    if (hadFocus || isActiveWindow()) {
        if (QWidget* last = view->focusWidget())
            last->setFocus();
        else
            view->setFocus();
    }
    showStatusText();
    updateCommandUI();
}

void CMainFrame::showStatusText() {
    const CMorvaneViewBase* view = View(m_nView);
    const QString text = view != nullptr ? view->StatusText() : QString();
    if (text.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(text);
}

QPlainTextEdit* CMainFrame::findTarget() const {
    CMorvaneViewBase* view = View(m_nView);
    if (view == nullptr)
        return nullptr;
    if (auto* focused = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
        focused != nullptr && view->isAncestorOf(focused))
        return focused;
    if (auto* last = qobject_cast<QPlainTextEdit*>(view->focusWidget()))
        return last;
    // The bar had the focus: the pane it last searched, if it is in this view.
    if (QPlainTextEdit* searched = m_pFindBar->Target(); searched && view->isAncestorOf(searched))
        return searched;
    return view->findChild<QPlainTextEdit*>();
}

bool CMainFrame::OpenAtStart(const QString& path) {
    // Which view fits: BIG5 text into Code translate with BIG5 on the left (the only left pane
    // that shows BIG5), GBK text into GB-BIG5 unless the GBK Simplified/Traditional view is
    // shown; the shown two-pane view for anything else.
    Bytes bytes;
    QString reason;
    const FileEncodingGuess guess = ReadFileBytes(path, bytes, reason) ? GuessChineseEncoding(bytes)
                                                                       : FileEncodingGuess::kOther;
    int view = m_nView;
    if (guess == FileEncodingGuess::kBig5) {
        view = 2;
    } else if (guess == FileEncodingGuess::kGbk && m_nView != 5) {
        view = 3;
    } else if (qobject_cast<CTwoPaneView*>(View(m_nView)) == nullptr) {
        view = 3;
    }
    SwitchView(view);
    if (view == 2)
        static_cast<CCodeTranslateView*>(View(2))->ChooseCodePage(CTwoPaneView::kLeft,
                                                                  kCodePageBig5);
    return static_cast<CTwoPaneView*>(View(view))->OpenFile(CTwoPaneView::kLeft, path);
}

void CMainFrame::SetLanguage(int n) {
    if (n == g_nLanguage || n < 0 || n > 2) {
        updateCommandUI();
        return;
    }
    g_nLanguage = n;
    InstallQtTranslation(n);
    relabel();
    updateCommandUI();
}

CMorvaneViewBase* CMainFrame::View(int n) const {
    return n >= 1 && n <= 5 ? m_pViews[n - 1] : nullptr;
}

CExplainView* CMainFrame::ExplainView() const {
    return static_cast<CExplainView*>(m_pViews[0]);
}

QAction* CMainFrame::Action(std::uint32_t id) const {
    const auto it = m_actions.find(id);
    return it != m_actions.end() ? it->second : nullptr;
}

QAction* CMainFrame::addCommand(std::uint32_t id, bool checkable) {
    if (QAction* existing = Action(id))
        return existing;
    auto* action = new QAction(this);
    SetCommandId(action, id);
    action->setCheckable(checkable);
    m_actions[id] = action;
    return action;
}

void CMainFrame::onViewCommand(int n) {
    if (m_nView != n)
        SwitchView(n);
    else
        updateCommandUI(); // a click on the checked item must not uncheck it
}

void CMainFrame::onSelectAll() {
    if (CMorvaneViewBase* view = View(m_nView))
        view->OnSelectAll();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Nothing edited is lost without a question: the shown view first, then the others.
    const int shown = m_nView;
    for (int n : {shown, 1, 2, 3, 4, 5}) {
        CMorvaneViewBase* view = View(n);
        if (view == nullptr)
            continue;
        if (n != m_nView && view->findChild<CTextPane*>() != nullptr)
            SwitchView(n);
        if (!view->MayClose()) {
            event->ignore();
            return;
        }
    }
    if (m_nView != shown)
        SwitchView(shown);
    writeSettings();
    event->accept();
}

} // namespace morvane
