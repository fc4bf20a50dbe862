// SPDX-License-Identifier: Apache-2.0
// The base of the three two-pane views: panes, arrow buttons, Open file and Save as.
#pragma once

#include <cstdint>

#include "engine/loss/loss_report.h"
#include "views/view_base.h"

class QLabel;
class QPushButton;

namespace morvane {

class CTextPane;
struct Conversion;
enum class ConversionKind;

class CTwoPaneView : public CMorvaneViewBase {
    Q_OBJECT
  public:
    enum Side { kLeft = 0, kRight = 1 };

    CTextPane* Pane(Side side) const { return m_pPane[side]; }
    QWidget* TopControl(Side side) const { return m_pTop[side]; }

    void Relabel() override;
    void OnSelectAll() override;
    bool MayClose() override;

    // ">>": the left pane into the right one; "<<": the right pane into the left one.
    virtual void OnConvertRight() = 0;
    virtual void OnConvertLeft() = 0;
    void OnOpen(Side side);
    // Saves the pane's text; true once it is written.
    bool OnSave(Side side);
    // Loads path into the pane after the save question, the pane then focused; false when
    // the person cancelled or the file could not be read.
    bool OpenFile(Side side, const QString& path);
    // Swaps the two panes' texts, each shown in the other's code page.
    void OnSwap();
    // Copies the pane last converted into (the right one before any conversion).
    void OnCopyResult();
    // Asks to save the pane when it was edited; false when the person cancels.
    bool MayReplace(Side side);

  protected:
    // The top-row controls take the ids given; the panes start with the code pages given.
    CTwoPaneView(QWidget* topLeft, QWidget* topRight, int leftCodePage, int rightCodePage,
                 QWidget* parent);

    // The code page a file opened into the pane is decoded into; -1: the pane cannot
    // open a file now.
    virtual int OpenCodePage(Side side) const;
    // The ids of the tool tips of ">>" and "<<", which say what each runs.
    void SetConvertTips(std::uint32_t toRight, std::uint32_t toLeft);
    // After a conversion from one pane into the other.
    virtual void Converted(Side /*from*/, Side /*to*/) {}
    // What the last conversion lost, with lines and columns in the pane converted from.
    const LossReport& LastLosses() const { return m_lastLosses; }
    // Enables the buttons that can work now; the base: all of them.
    void EnableConvert(bool convert, const bool open[2]);

    // Puts the from pane's bytes, converted (null: as they are), into the to pane. The work
    // runs off the GUI thread with a progress dialog; a cancel leaves the to pane as it was.
    void ConvertPane(Side from, Side to, const Conversion* conversion);
    // The same for a Simplified/Traditional chain, with the glossary when its switch, read
    // at every click, is on.
    void ConvertChinese(Side from, Side to, ConversionKind kind);

    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutControls();
    void onFileDropped(Side side, const QString& path);

    QWidget* m_pTop[2];
    CTextPane* m_pPane[2];
    QPushButton* m_pToRight;
    QPushButton* m_pToLeft;
    QPushButton* m_pOpen[2];
    QPushButton* m_pSave[2];
    QPushButton* m_pSwap;
    QPushButton* m_pCopy;
    Side m_lastResult = kRight;
    LossReport m_lastLosses;
    std::uint32_t m_tip[2] = {0, 0}; // by the side converted into
};

// A caption for the top row of a two-pane or one-pane view, with its thin sunken edge.
QLabel* MakeCaption(const char* id, QWidget* parent);

} // namespace morvane
