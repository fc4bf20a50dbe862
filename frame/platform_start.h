// SPDX-License-Identifier: Apache-2.0
// Starting Qt's platform: a display that is missing or cannot be reached ends the window
// program with one line and exit status 1, where Qt would print several lines and abort.
#pragma once

namespace morvane {

// Alive around the construction of the application object. Meanwhile Qt's messages are held
// back; should Qt give up on its platform, one line in the interface language says there is no
// display (or which one could not be reached) and points to batch mode, and the process ends.
class PlatformStartGuard {
  public:
    PlatformStartGuard();
    // As Started(), when that was not called.
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

    // The platform is up: Qt's handler is back, and the messages held are passed on to it.
    void Started();

  private:
    bool started_ = false;
};

} // namespace morvane
