// SPDX-License-Identifier: Apache-2.0
// Long work of the window on a worker thread, with the window repainting and a progress
// dialog that can cancel it.
#pragma once

#include <functional>

class QString;
class QWidget;

namespace morvane {

// Told the share done (0 to 1); false once the person has cancelled.
using ProgressReport = std::function<bool(double)>;
// Runs on a worker thread; returns whether it finished (false when stopped by its report).
using ProgressWork = std::function<bool(const ProgressReport&)>;

// Runs work on a worker thread and waits for it, the GUI thread dispatching events
// meanwhile, with the seam's progress dialog saying what runs. Returns whether the work
// finished without a cancel; false at once, work not run, while another run is in progress.
// A cancelled run says so in the status bar of parent's main window.
bool RunWithProgress(QWidget* parent, const QString& what, const ProgressWork& work);

} // namespace morvane
