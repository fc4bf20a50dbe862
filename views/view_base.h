// SPDX-License-Identifier: Apache-2.0
// What the main frame asks of every view.
#pragma once

#include <QWidget>

namespace morvane {

class CMorvaneViewBase : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

    // Once, after the frame has created every view: restores the view's own settings.
    virtual void OnInitialUpdate() {}
    // Sets every text of the view in the current language.
    virtual void Relabel() = 0;
    // Ctrl+A: selects the whole text of the focused pane, if a pane has the focus.
    virtual void OnSelectAll() {}
    // At the frame's close: stores the view's own settings.
    virtual void SaveSettings() {}
    // Before the frame closes: asks to save each edited text; false when the person cancels.
    virtual bool MayClose() { return true; }
    // What the status bar says for the view now (the count of characters to review, say).
    virtual QString StatusText() const { return QString(); }

  signals:
    void statusTextChanged();
};

} // namespace morvane
