// SPDX-License-Identifier: Apache-2.0
// The GB-BIG5 and GBK Simplified/Traditional views. The glossary switch is read at every
// click, so a change in the glossary view counts at once.
#include "views/chinese_view.h"

#include <QLabel>
#include <QStringList>
#include <QTextDocument>

#include "engine/codepage/codepage.h"
#include "engine/conversion.h"
#include "engine/glossary/glossary.h"
#include "lang/string_ids.h"
#include "settings/settings_store.h"
#include "views/control_ids.h"
#include "views/pane_font.h"
#include "views/review.h"
#include "views/text_pane.h"
#include "views/ui_text.h"

namespace morvane {

// Simplified text is GBK on the left and Traditional text is BIG5 on the right. ">>" runs GbToBig5
// and "<<" runs Big5ToGb.
const ChineseViewShape kGbBig5View = {
    kCodePageGbk,
    kCodePageBig5,
    kCaptionGb,
    kCaptionBig5,
    IDS_LABEL_GB,
    IDS_LABEL_BIG5,
    ConversionKind::GbToBig5,
    ConversionKind::Big5ToGb,
    IDS_TIP_GB_BIG5_RIGHT,
    IDS_TIP_GB_BIG5_LEFT,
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
    IDS_TIP_GBK_RIGHT,
    IDS_TIP_GBK_LEFT,
};

// The captions are built without a parent and handed to the base view. They are then fetched back
// through TopControl as labels, so Relabel can set their text.
CChineseView::CChineseView(const ChineseViewShape& shape, QWidget* parent)
    : CTwoPaneView(MakeCaption(shape.leftCaptionName, nullptr),
                   MakeCaption(shape.rightCaptionName, nullptr), shape.leftCodePage,
                   shape.rightCodePage, parent),
      m_shape(shape), m_pLabelLeft(static_cast<QLabel*>(TopControl(kLeft))),
      m_pLabelRight(static_cast<QLabel*>(TopControl(kRight))) {
    // Each pane gets a font for its own code page, so the two panes may use different fonts.
    SetPaneFontReportOnce(Pane(kLeft), shape.leftCodePage);
    SetPaneFontReportOnce(Pane(kRight), shape.rightCodePage);
    // Each pane gets its own review. Its countChanged is relayed as statusTextChanged, so the
    // status line is rebuilt through StatusText whenever marks change.
    for (Side side : {kLeft, kRight}) {
        m_pReview[side] = new CReview(Pane(side));
        connect(m_pReview[side], &CReview::countChanged, this, &CChineseView::statusTextChanged);
    }
    SetConvertTips(shape.toRightTip, shape.toLeftTip);
}

// The right pane is the Traditional one in both shapes, so a conversion into kRight goes towards
// Traditional. Replacing each paragraph separator with '\n' keeps the text the same length, so
// positions in both strings still line up.
void CChineseView::Converted(Side from, Side to) {
    const bool toTraditional = to == kRight;
    CTextPane* const source = Pane(from);
    CTextPane* const result = Pane(to);
    const QString sourceText =
        source->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QString resultText =
        result->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // The glossary works on GBK text: towards Traditional on the source before the mapping,
    // towards Simplified on the result after it; the Simplified side is GBK in both views.
    std::vector<bool> decided;
    // The switch is read at each conversion, not cached.
    if (ReadGlossarySwitch()) {
        if (toTraditional)
            decided = GlossaryDecided(source->bytes(), sourceText, GLOSSARY_TO_TRADITIONAL);
        else if (result->codePage() == kCodePageGbk)
            decided = GlossaryDecided(result->bytes(), resultText, GLOSSARY_TO_SIMPLIFIED);
    }
    // Towards Traditional, the glossary flags go into FindReviewMarks as flags on the source.
    // Towards Simplified, an empty vector is passed and the flags filter the marks afterwards.
    const std::vector<bool>& sourceDecided = toTraditional ? decided : std::vector<bool>();
    std::vector<int> marks = FindReviewMarks(sourceText, resultText, toTraditional, sourceDecided);
    // Each mark is used as an index into decided, which was built from the result text. For
    // example, a mark at 5 is dropped when decided[5] is true.
    if (!toTraditional && !decided.empty())
        std::erase_if(marks, [&](int at) { return decided[static_cast<std::size_t>(at)]; });
    // The review is given the source text, the new marks and the direction, then the characters
    // that the conversion just run reported as lost.
    m_pReview[to]->Mark(sourceText, marks, toTraditional);
    m_pReview[to]->MarkLost(LastLosses());
}

// The counts of both panes are summed. The lost count comes first and the review count second,
// joined by four spaces. When both are zero the text is empty. A count of 3 replaces the "%d" of
// the review text with "3".
QString CChineseView::StatusText() const {
    const int count = m_pReview[kLeft]->Count() + m_pReview[kRight]->Count();
    const std::uint64_t lost = m_pReview[kLeft]->LostCount() + m_pReview[kRight]->LostCount();
    QStringList parts;
    if (lost > 0)
        parts << LostCountText(lost);
    if (count > 0)
        parts << LangText(IDS_REVIEW_COUNT).replace(QLatin1String("%d"), QString::number(count));
    return parts.join(QLatin1String("    "));
}

// The base view relabels its own controls first. The captions then take their texts in the current
// language from the ids in the shape.
void CChineseView::Relabel() {
    CTwoPaneView::Relabel();
    m_pLabelLeft->setText(LangText(m_shape.leftCaptionText));
    m_pLabelRight->setText(LangText(m_shape.rightCaptionText));
}

// The conversion kind comes from the shape, so the same code serves both views.
void CChineseView::OnConvertRight() {
    ConvertChinese(kLeft, kRight, m_shape.toRight);
}

void CChineseView::OnConvertLeft() {
    ConvertChinese(kRight, kLeft, m_shape.toLeft);
}

} // namespace morvane
