// SPDX-License-Identifier: Apache-2.0
// Interrupted batch runs: SIGINT, SIGTERM and SIGHUP end the process with status 128 + signal,
// after removing the one named temporary file a destination may have, and never in the middle
// of a step that must finish once started (putting a result in place).
#pragma once

namespace morvane {

// Catches the three signals for its lifetime (those the process ignores stay ignored) and puts
// the previous handling back when it ends.
class InterruptExit {
  public:
    InterruptExit();
    ~InterruptExit();
    InterruptExit(const InterruptExit&) = delete;
    InterruptExit& operator=(const InterruptExit&) = delete;
};

// Holds the three signals back while it lives; one that came meanwhile ends the process when it
// ends. Not nested.
class DeferInterrupts {
  public:
    DeferInterrupts();
    ~DeferInterrupts();
    DeferInterrupts(const DeferInterrupts&) = delete;
    DeferInterrupts& operator=(const DeferInterrupts&) = delete;
};

// Names the file an interruption removes (empty: none). Call it under DeferInterrupts.
void SetTemporaryToRemove(const char* path);

} // namespace morvane
