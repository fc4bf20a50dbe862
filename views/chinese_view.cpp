// SPDX-License-Identifier: Apache-2.0
// The GB-BIG5 and GBK Simplified/Traditional views. The glossary switch is read at every
// click, so a change in the glossary view counts at once.
#include "views/chinese_view.h"

#include <QLabel>

#include "engine/codepage.h"
#include "engine/conversion.h"
#include "lang/string_ids.h"
#include "views/control_ids.h"
#include "views/pane_font.h"
#include "views/text_pane.h"
#include "views/ui_text.h"

namespace morvane {

const ChineseViewShape kGbBig5View = {
    kCodePageGbk,
    kCodePageBig5,
    kCaptionGb,
    kCaptionBig5,
    IDS_LABEL_GB,
    IDS_LABEL_BIG5,
    ConversionKind::GbToBig5,
    ConversionKind::Big5ToGb,
};

// The chain without the code page step.
const ChineseViewShape kGbkScriptsView = {
    kCodePageGbk,
    kCodePageGbk,
    kCaptionGbkSimplified,
    kCaptionGbkTraditional,
    IDS_LABEL_GBK_SIMPLIFIED,
    IDS_LABEL_GBK_TRADITIONAL,
    ConversionKind::SimplifiedToTraditional,
    ConversionKind::TraditionalToSimplified,
};

CChineseView::CChineseView(const ChineseViewShape& shape, QWidget* parent)
    : CTwoPaneView(MakeCaption(shape.leftCaptionName, nullptr),
                   MakeCaption(shape.rightCaptionName, nullptr), shape.leftCodePage,
                   shape.rightCodePage, parent),
      m_shape(shape), m_pLabelLeft(static_cast<QLabel*>(TopControl(kLeft))),
      m_pLabelRight(static_cast<QLabel*>(TopControl(kRight))) {
    SetPaneFontReportOnce(Pane(kLeft), shape.leftCodePage);
    SetPaneFontReportOnce(Pane(kRight), shape.rightCodePage);
    Relabel();
}

void CChineseView::Relabel() {
    CTwoPaneView::Relabel();
    m_pLabelLeft->setText(LangText(m_shape.leftCaptionText));
    m_pLabelRight->setText(LangText(m_shape.rightCaptionText));
}

void CChineseView::OnConvertRight() {
    ConvertChinese(kLeft, kRight, m_shape.toRight);
}

void CChineseView::OnConvertLeft() {
    ConvertChinese(kRight, kLeft, m_shape.toLeft);
}

} // namespace morvane
