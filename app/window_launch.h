// SPDX-License-Identifier: Apache-2.0
// Starting window mode from the batch program: the window lives in a program of its own, so
// that a batch run never loads the window toolkit's libraries (tens of milliseconds a start).
#pragma once

namespace morvane {

// Replaces this process with the window program found beside this one (the build folder) or
// in the installed libexec folder, passing argv on. Returns only on failure, with the exit
// status after printing why on standard error; without a display it does not try.
int LaunchWindowProgram(char** argv);

// `morvane --open FILE` (or `--open` alone): the window, with FILE loaded. Every other command
// line keeps its meaning.
bool IsWindowOpenRequest(int argc, char** argv);

} // namespace morvane
