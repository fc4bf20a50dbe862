// SPDX-License-Identifier: Apache-2.0
// The Code translate view: two code page lists, each pane shown in its list's code page.
#include "views/code_translate_view.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "engine/codepage/codepage.h"
#include "engine/conversion.h"
#include "lang/string_ids.h"
#include "settings/settings_store.h"
#include "views/code_page_table.h"
#include "views/control_ids.h"
#include "views/dialog_seam.h"
#include "views/pane_font.h"
#include "views/review.h"
#include "views/text_pane.h"
#include "views/ui_text.h"

namespace morvane {

namespace {

QComboBox* MakeCodePageList(const char* id) {
    auto* combo = new QComboBox;
    combo->setObjectName(QLatin1String(id));
    for (int row = 0; row < kCodePageRows; ++row)
        combo->addItem(QString::fromLatin1(g_codePageTable[row].pszLabel), row);
    combo->setCurrentIndex(-1);
    combo->setMaxVisibleItems(kCodePageRows);
    return combo;
}

} // namespace

CCodeTranslateView::CCodeTranslateView(QWidget* parent)
    : CTwoPaneView(MakeCodePageList(kCodePageListLeft), MakeCodePageList(kCodePageListRight), 0, 0,
                   parent),
      m_comboRight(static_cast<QComboBox*>(TopControl(kRight))),
      m_comboLeft(static_cast<QComboBox*>(TopControl(kLeft))) {
    connect(m_comboLeft, &QComboBox::currentIndexChanged, this, [this] { OnSelchange(kLeft); });
    connect(m_comboRight, &QComboBox::currentIndexChanged, this, [this] { OnSelchange(kRight); });
    SetConvertTips(IDS_TIP_CODE_RIGHT, IDS_TIP_CODE_LEFT);
    for (Side side : {kLeft, kRight}) {
        m_pReview[side] = new CReview(Pane(side));
        connect(m_pReview[side], &CReview::countChanged, this,
                &CCodeTranslateView::statusTextChanged);
    }
    updateReady();
}

void CCodeTranslateView::Converted(Side /*from*/, Side to) {
    m_pReview[to]->MarkLost(LastLosses());
}

QString CCodeTranslateView::StatusText() const {
    return LostCountText(m_pReview[kLeft]->LostCount() + m_pReview[kRight]->LostCount());
}

bool CCodeTranslateView::ChooseCodePage(Side side, int codePage) {
    for (int row = 0; row < kCodePageRows; ++row) {
        if (g_codePageTable[row].nCodePage == codePage) {
            (side == kLeft ? m_comboLeft : m_comboRight)->setCurrentIndex(row);
            return true;
        }
    }
    return false;
}

void CCodeTranslateView::Relabel() {
    CTwoPaneView::Relabel();
    updateReady();
}

void CCodeTranslateView::updateReady() {
    // Until a pane has its code page, it says what to choose first, and the buttons that
    // cannot work yet are off rather than silent.
    const bool chosen[2] = {OpenCodePage(kLeft) >= 0, OpenCodePage(kRight) >= 0};
    for (Side side : {kLeft, kRight})
        Pane(side)->setPlaceholderText(chosen[side] ? QString() : LangText(IDS_CHOOSE_CODE_PAGE));
    EnableConvert(chosen[kLeft] && chosen[kRight], chosen);
}

void CCodeTranslateView::OnInitialUpdate() {
    const char* const names[2] = {"view2_1", "view2_2"};
    QComboBox* const combos[2] = {m_comboLeft, m_comboRight};
    for (int i = 0; i < 2; ++i) {
        std::int32_t row = -1;
        if (ReadSettingInt32(names[i], row) && row >= 0 && row < kCodePageRows)
            combos[i]->setCurrentIndex(row);
    }
}

void CCodeTranslateView::SaveSettings() {
    const char* const names[2] = {"view2_1", "view2_2"};
    const QComboBox* const combos[2] = {m_comboLeft, m_comboRight};
    for (int i = 0; i < 2; ++i) {
        // With nothing chosen nothing is stored: whatever is there already reads as no choice,
        // and a -1 would read as a row to a reader that only checks the size.
        if (combos[i]->currentIndex() >= 0)
            WriteSettingInt32(names[i], combos[i]->currentIndex());
    }
}

int CCodeTranslateView::SelectedCodePage(const QComboBox* combo) {
    const int row = combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
    return row >= 0 && row < kCodePageRows ? g_codePageTable[row].nCodePage : -1;
}

int CCodeTranslateView::OpenCodePage(Side side) const {
    return SelectedCodePage(side == kLeft ? m_comboLeft : m_comboRight);
}

void CCodeTranslateView::OnSelchange(Side side) {
    onSelchange(side);
    updateReady();
}

void CCodeTranslateView::onSelchange(Side side) {
    QComboBox* const combo = side == kLeft ? m_comboLeft : m_comboRight;
    const int codePage = OpenCodePage(side);
    if (codePage < 0) {
        m_nShownRow[side] = combo->currentIndex();
        return;
    }
    // The pane keeps its bytes and shows them as text of the new code page, in the font of
    // its script, which the worker lays the text out in.
    QFont font;
    const bool hasFont = FontForWritingSystem(WritingSystemForCodePage(codePage), font);
    if (!Pane(side)->setCodePage(codePage, hasFont ? std::optional<QFont>(font) : std::nullopt)) {
        // Cancelled: the list shows again the code page the pane still shows.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(m_nShownRow[side]);
        return;
    }
    m_nShownRow[side] = combo->currentIndex();
    if (!hasFont)
        Dialogs().information(window(), LangText(IDS_NO_MATCHING_FONT));
}

void CCodeTranslateView::OnConvertRight() {
    Convert(kLeft, kRight);
}

void CCodeTranslateView::OnConvertLeft() {
    Convert(kRight, kLeft);
}

void CCodeTranslateView::Convert(Side from, Side to) {
    const int source = OpenCodePage(from);
    const int target = OpenCodePage(to);
    if (source < 0 || target < 0)
        return;
    Conversion conversion;
    conversion.fromCodePage = source;
    conversion.toCodePage = target;
    // The same code page on both sides copies the bytes exactly.
    ConvertPane(from, to, source != target ? &conversion : nullptr);
}

} // namespace morvane
