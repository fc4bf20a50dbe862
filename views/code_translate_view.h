// SPDX-License-Identifier: Apache-2.0
// View 2, Code translate: text between any two code pages of the code page table.
#pragma once

#include "views/two_pane_view.h"

class QComboBox;

namespace morvane {

class CReview;

class CCodeTranslateView : public CTwoPaneView {
    Q_OBJECT
  public:
    explicit CCodeTranslateView(QWidget* parent = nullptr);

    QComboBox* ComboLeft() const { return m_comboLeft; }
    QComboBox* ComboRight() const { return m_comboRight; }

    // Restores the two lists' rows from "view2_1" and "view2_2".
    void OnInitialUpdate() override;
    // Stores the two lists' rows (-1 for none).
    void SaveSettings() override;

    // Chooses the list's row of codePage, as a click would; false when no row has it.
    bool ChooseCodePage(Side side, int codePage);
    void Relabel() override;
    void OnConvertRight() override;
    void OnConvertLeft() override;
    // How many characters the last conversions lost.
    QString StatusText() const override;
    // The characters each pane's last conversion lost, marked.
    CReview* Review(Side side) const { return m_pReview[side]; }

  protected:
    void Converted(Side from, Side to) override;
    // A file opens only into a pane whose list has a row chosen.
    int OpenCodePage(Side side) const override;

  private:
    // The code page of the list's chosen row, or -1.
    static int SelectedCodePage(const QComboBox* combo);
    void OnSelchange(Side side);
    void onSelchange(Side side);
    void updateReady();
    void Convert(Side from, Side to);

    QComboBox* m_comboRight;
    QComboBox* m_comboLeft;
    int m_nShownRow[2] = {-1, -1}; // each list's row the pane was last shown in
    CReview* m_pReview[2];
};

} // namespace morvane
