// SPDX-License-Identifier: Apache-2.0
// Two-pane views: controls in the order of their tab chain, placed by the two-pane layout.
#include "views/two_pane_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <optional>

#include "engine/conversion.h"
#include "engine/glossary/glossary.h"
#include "lang/string_ids.h"
#include "settings/settings_store.h"
#include "views/control_ids.h"
#include "views/dialog_seam.h"
#include "views/form_layout.h"
#include "views/glossary_load.h"
#include "views/pane_files.h"
#include "views/progress_run.h"
#include "views/text_pane.h"
#include "views/ui_text.h"

namespace morvane {

namespace {

// Names the button by id so it can be found by that name. Auto-default is off, so focusing the
// button does not make it the default button that Enter presses.
QPushButton* MakeButton(const char* id, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(id));
    button->setAutoDefault(false);
    return button;
}

// Two overlapping sheets, drawn here: no icon theme can be counted on.
QIcon CopyIcon() {
    // The sheets are two 9 by 10 rectangles, the second shifted 4 right and 3 down. Half-pixel
    // corners with a 1.2 pen keep the edges sharp. The second sheet is filled with the Base
    // colour, so it covers the first where they overlap. The colours come from the palette at the
    // time of the call, so a later palette change leaves the icon as drawn.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QApplication::palette().color(QPalette::ButtonText), 1.2));
    painter.setBrush(QApplication::palette().color(QPalette::Base));
    painter.drawRect(QRectF(1.5, 1.5, 9, 10));
    painter.drawRect(QRectF(5.5, 4.5, 9, 10));
    return QIcon(pixmap);
}

} // namespace

// Only the height is set and the width is kept. With a font 16 pixels high and a frame 1 wide, the
// caption is 16 + 2 + 2 = 20 high.
QLabel* MakeCaption(const char* id, QWidget* parent) {
    auto* caption = new QLabel(parent);
    caption->setObjectName(QLatin1String(id));
    caption->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // One line of text inside the edge; the layout keeps this height.
    caption->resize(caption->width(),
                    caption->fontMetrics().height() + 2 * caption->frameWidth() + 2);
    return caption;
}

// Takes the top-row controls as children. A label keeps its height only when that height is above
// zero; any other control, or a label of no height, gets its size hint's height.
CTwoPaneView::CTwoPaneView(QWidget* topLeft, QWidget* topRight, int leftCodePage, int rightCodePage,
                           QWidget* parent)
    : CMorvaneViewBase(parent), m_pTop{topLeft, topRight} {
    for (QWidget* top : m_pTop) {
        top->setParent(this);
        // The layout keeps a top-row control's height: a list starts at its natural
        // height, a caption at the one it was made with.
        if (top->height() <= 0 || !top->inherits("QLabel"))
            top->resize(top->width(), top->sizeHint().height());
    }
    // Creation order here is also the tab chain: left pane, its Open and Save, right pane, its
    // Open and Save, then ">>", "<<", swap and copy. Moving these lines changes where Tab goes.
    // Button texts stay empty until Relabel.
    m_pPane[kLeft] = new CTextPane(leftCodePage, this);
    m_pPane[kLeft]->setObjectName(QLatin1String(kLeftPane));
    m_pOpen[kLeft] = MakeButton(kOpenLeftButton, QString(), this);
    m_pSave[kLeft] = MakeButton(kSaveLeftButton, QString(), this);
    m_pPane[kRight] = new CTextPane(rightCodePage, this);
    m_pPane[kRight]->setObjectName(QLatin1String(kRightPane));
    m_pOpen[kRight] = MakeButton(kOpenRightButton, QString(), this);
    m_pSave[kRight] = MakeButton(kSaveRightButton, QString(), this);
    m_pToRight = MakeButton(kToRightButton, QStringLiteral(">>"), this);
    m_pToLeft = MakeButton(kToLeftButton, QStringLiteral("<<"), this);
    m_pSwap = MakeButton(kSwapButton, QStringLiteral("\u21C4"), this);
    m_pCopy = MakeButton(kCopyButton, QString(), this);
    m_pCopy->setIcon(CopyIcon());

    // The lambdas call the virtual handlers when the button is clicked, so the subclass's
    // OnConvertRight and OnConvertLeft run.
    connect(m_pToRight, &QPushButton::clicked, this, [this] { OnConvertRight(); });
    connect(m_pToLeft, &QPushButton::clicked, this, [this] { OnConvertLeft(); });
    connect(m_pSwap, &QPushButton::clicked, this, [this] { OnSwap(); });
    connect(m_pCopy, &QPushButton::clicked, this, [this] { OnCopyResult(); });
    // Side is captured by value, so each pane's buttons and drops keep their own side.
    for (Side side : {kLeft, kRight}) {
        connect(m_pOpen[side], &QPushButton::clicked, this, [this, side] { OnOpen(side); });
        connect(m_pSave[side], &QPushButton::clicked, this, [this, side] { OnSave(side); });
        connect(m_pPane[side], &CTextPane::fileDropped, this,
                [this, side](const QString& path) { onFileDropped(side, path); });
    }
    // Focus given to the view goes to its first pane.
    setFocusProxy(m_pPane[kLeft]);
    // Called from the constructor, so this runs CTwoPaneView::Relabel and not a subclass's
    // override.
    Relabel();
}

void CTwoPaneView::Relabel() {
    for (Side side : {kLeft, kRight}) {
        m_pOpen[side]->setText(LangText(IDS_OPEN_FILE));
        m_pSave[side]->setText(LangText(IDS_SAVE_AS));
    }
    // A tip id of 0 means SetConvertTips has not been called, and the tool tip stays empty.
    m_pToRight->setToolTip(m_tip[kRight] != 0 ? LangText(m_tip[kRight]) : QString());
    m_pToLeft->setToolTip(m_tip[kLeft] != 0 ? LangText(m_tip[kLeft]) : QString());
    m_pSwap->setToolTip(LangText(IDS_TIP_SWAP));
    m_pCopy->setToolTip(LangText(IDS_TIP_COPY));
}

// The left pane is asked first. If that question is cancelled, the right pane is never asked.
bool CTwoPaneView::MayClose() {
    return MayReplace(kLeft) && MayReplace(kRight);
}

// The pane is focused so the person can see which text the question is about. A save that fails
// returns false, the same as a cancel.
bool CTwoPaneView::MayReplace(Side side) {
    if (!m_pPane[side]->isModified())
        return true;
    m_pPane[side]->setFocus();
    switch (Dialogs().saveChanges(
        window(), LangText(side == kLeft ? IDS_SAVE_LEFT_PANE : IDS_SAVE_RIGHT_PANE))) {
    case CDialogSeam::SaveChoice::kSave:
        return OnSave(side);
    case CDialogSeam::SaveChoice::kDiscard:
        return true;
    default:
        return false;
    }
}

void CTwoPaneView::SetConvertTips(std::uint32_t toRight, std::uint32_t toLeft) {
    m_tip[kRight] = toRight;
    m_tip[kLeft] = toLeft;
    Relabel();
}

// open is indexed by Side and must hold two entries. Save and copy stay enabled whatever is
// passed.
void CTwoPaneView::EnableConvert(bool convert, const bool open[2]) {
    m_pToRight->setEnabled(convert);
    m_pToLeft->setEnabled(convert);
    m_pSwap->setEnabled(convert);
    for (Side side : {kLeft, kRight})
        m_pOpen[side]->setEnabled(open[side]);
}

void CTwoPaneView::OnSwap() {
    // Each pane takes the other's bytes as they are now, shown in its own code page: a
    // conversion's undo gives either back.
    const CPaneSource sources[2] = {m_pPane[kLeft]->source(), m_pPane[kRight]->source()};
    // sources[1 - side] is the other pane's copy. Both copies are taken before the loop, so the
    // right pane gets the left pane's bytes as they were, not as just replaced.
    for (Side side : {kLeft, kRight}) {
        Bytes bytes;
        MakePaneBytes(sources[1 - side], bytes);
        CPaneText text;
        MakePaneText(bytes, m_pPane[side]->codePage(), text);
        m_pPane[side]->setConvertedBytes(bytes, std::move(text));
    }
}

// Copies the edit's text, with line breaks as single LFs, not the pane's bytes.
void CTwoPaneView::OnCopyResult() {
    QApplication::clipboard()->setText(m_pPane[m_lastResult]->toPlainText());
}

// Acts only when the focused widget is exactly one of the two panes. Focus on a button or a top
// control does nothing.
void CTwoPaneView::OnSelectAll() {
    QWidget* focus = QApplication::focusWidget();
    for (CTextPane* pane : m_pPane) {
        if (focus == pane)
            pane->selectAll();
    }
}

// The code page is checked before the save question, so a pane that cannot open a file now asks
// nothing.
void CTwoPaneView::OnOpen(Side side) {
    const int codePage = OpenCodePage(side);
    if (codePage >= 0 && MayReplace(side))
        LoadPaneFile(m_pPane[side], codePage);
}

bool CTwoPaneView::OnSave(Side side) {
    return SavePaneFile(m_pPane[side]);
}

// Steps run in order: code page, save question, load. Focus moves only after a successful load.
bool CTwoPaneView::OpenFile(Side side, const QString& path) {
    const int codePage = OpenCodePage(side);
    if (codePage < 0 || !MayReplace(side) || !LoadFileIntoPane(m_pPane[side], codePage, path))
        return false;
    m_pPane[side]->setFocus();
    return true;
}

// Here this is always the pane's own code page, never -1.
int CTwoPaneView::OpenCodePage(Side side) const {
    return m_pPane[side]->codePage();
}

void CTwoPaneView::ConvertPane(Side from, Side to, const Conversion* conversion) {
    // Everything the worker touches is its own copy; the panes stay on the GUI thread.
    const CPaneSource source = m_pPane[from]->source();
    const int codePage = m_pPane[to]->codePage();
    const CPaneLayout layout = PaneLayoutOf(m_pPane[to]);
    // The conversion is copied for the worker; null leaves the optional empty, and the bytes then
    // only pass through unchanged.
    const std::optional<Conversion> steps =
        conversion != nullptr ? std::optional<Conversion>(*conversion) : std::nullopt;
    // A glossary still loading is waited for on the worker, never used half built.
    const GlossaryLoad glossaryLoad = CurrentGlossaryLoad();
    Bytes text;
    CPaneText shown;
    LossReport losses;
    const bool done = RunWithProgress(
        window(), LangText(IDS_PROGRESS_CONVERTING), [&](const ProgressReport& report) {
            // An edited source is encoded first, quickly beside the rest; then the conversion
            // fills half of what is left of the bar, the text and document for the pane the rest.
            const double encoded = source.edited ? 0.1 : 0.0;
            const auto part = [&](double start, double size) {
                return
                    [&report, start, size](double share) { return report(start + share * size); };
            };
            // The wait reports to the whole bar, before the parts below start again from their own
            // starts.
            if (steps && steps->glossary != nullptr && !AwaitGlossaryLoad(glossaryLoad, report))
                return false;
            if (!MakePaneBytes(source, text, part(0.0, encoded)))
                return false;
            // An edited source with a conversion has encoded 0.1, and converted is 0.1 + 0.9 / 2 =
            // 0.55. So the conversion reports within 0.1 to 0.55 and the pane content within 0.55
            // to 1. With no conversion, converted equals encoded.
            const double converted = steps ? encoded + (1.0 - encoded) / 2 : encoded;
            if (steps &&
                !ConvertWithProgress(text, *steps, part(encoded, converted - encoded), &losses))
                return false;
            return MakePaneContent(text, codePage, layout, shown, part(converted, 1.0 - converted));
        });
    // On a cancel, the target pane, m_lastResult and the last losses all stay as they were.
    if (!done)
        return;
    // Converted runs last, so a subclass already sees the new LastLosses and the new result side.
    m_pPane[to]->setConvertedBytes(text, std::move(shown));
    m_lastResult = to;
    m_lastLosses = std::move(losses);
    Converted(from, to);
}

void CTwoPaneView::ConvertChinese(Side from, Side to, ConversionKind kind) {
    Conversion conversion;
    conversion.kind = kind;
    // The glossary switch is read at every call. When it is on, the global g_glossary is passed by
    // pointer.
    conversion.glossary = ReadGlossarySwitch() ? &g_glossary : nullptr;
    // Towards Simplified the views apply the glossary after the mapping.
    conversion.glossaryFirst = false;
    ConvertPane(from, to, &conversion);
}

// A drop that is refused or fails leaves the pane as it was; the result is not used.
void CTwoPaneView::onFileDropped(Side side, const QString& path) {
    OpenFile(side, path);
}

void CTwoPaneView::resizeEvent(QResizeEvent* event) {
    CMorvaneViewBase::resizeEvent(event);
    layoutControls();
}

// The top controls' heights, fixed in the constructor, go into the layout. Every control is placed
// again on each resize.
void CTwoPaneView::layoutControls() {
    const TwoPaneRects r =
        ComputeTwoPaneLayout(width(), height(), m_pTop[kLeft]->height(), m_pTop[kRight]->height());
    m_pTop[kLeft]->setGeometry(r.topLeft);
    m_pPane[kLeft]->setGeometry(r.leftPane);
    m_pToRight->setGeometry(r.toRight);
    m_pToLeft->setGeometry(r.toLeft);
    m_pTop[kRight]->setGeometry(r.topRight);
    m_pPane[kRight]->setGeometry(r.rightPane);
    m_pOpen[kLeft]->setGeometry(r.openLeft);
    m_pSave[kLeft]->setGeometry(r.saveLeft);
    m_pOpen[kRight]->setGeometry(r.openRight);
    m_pSave[kRight]->setGeometry(r.saveRight);
    m_pSwap->setGeometry(r.swap);
    m_pCopy->setGeometry(r.copy);
}

} // namespace morvane
