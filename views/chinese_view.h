// SPDX-License-Identifier: Apache-2.0
// The two Simplified/Traditional views, one class with the shape of each as parameters:
// GB-BIG5 (GBK Simplified text on the left, BIG5 Traditional text on the right) and GBK
// Simplified/Traditional (both panes GBK, Simplified left, Traditional right).
#pragma once

#include <cstdint>

#include "views/two_pane_view.h"

namespace morvane {

class CReview;
enum class ConversionKind;

// What sets one Simplified/Traditional view apart from the other.
struct ChineseViewShape {
    int leftCodePage;
    int rightCodePage;
    const char* leftCaptionName; // object names of the captions
    const char* rightCaptionName;
    std::uint32_t leftCaptionText; // their texts' ids
    std::uint32_t rightCaptionText;
    ConversionKind toRight;   // ">>"
    ConversionKind toLeft;    // "<<"
    std::uint32_t toRightTip; // what each runs
    std::uint32_t toLeftTip;
};

extern const ChineseViewShape kGbBig5View;
extern const ChineseViewShape kGbkScriptsView;

class CChineseView : public CTwoPaneView {
    Q_OBJECT
  public:
    explicit CChineseView(const ChineseViewShape& shape, QWidget* parent = nullptr);
    void Relabel() override;
    void OnConvertRight() override; // Simplified to Traditional
    void OnConvertLeft() override;  // Traditional to Simplified

    const ChineseViewShape& Shape() const { return m_shape; }
    // The review of each pane's characters after a conversion into it.
    CReview* Review(Side side) const { return m_pReview[side]; }
    QString StatusText() const override;

  protected:
    void Converted(Side from, Side to) override;

  private:
    CReview* m_pReview[2];
    const ChineseViewShape& m_shape;
    QLabel* m_pLabelLeft;
    QLabel* m_pLabelRight;
};

} // namespace morvane
