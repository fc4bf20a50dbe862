// SPDX-License-Identifier: Apache-2.0
// Finds the window program from this program's own place and runs it in this process.
#include "app/window_launch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/batch.h"
#include "engine/platform/program_dir.h"
#include "lang/lang.h"
#include "lang/string_ids.h"

namespace morvane {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// False when no window can open. A platform chosen by name (offscreen, say) decides for
// itself whether it needs a display.
bool MayHaveDisplay() {
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

} // namespace

bool IsWindowOpenRequest(int argc, char** argv) {
    // Without a file too: a menu entry's %f stands for nothing when no file was chosen.
    return (argc == 2 || argc == 3) && std::strcmp(argv[1], "--open") == 0;
}

int LaunchWindowProgram(char** argv) {
    namespace fs = std::filesystem;
    // Without a display the window toolkit can only abort; say so, and where batch mode is.
    if (!MayHaveDisplay()) {
        std::fprintf(stderr, "morvane: %s\n", FormatLangString(IDS_NO_DISPLAY).c_str());
        return kExitFailure;
    }
    std::error_code error;
    const fs::path programDir = ProgramDir(error);
    if (error) {
        std::fprintf(stderr, "morvane: cannot find the window program: /proc/self/exe: %s\n",
                     error.message().c_str());
        return kExitFailure;
    }
    const fs::path places[] = {
        programDir / MORVANE_WINDOW_PROGRAM,
        (programDir / MORVANE_BIN_TO_LIBEXEC / MORVANE_WINDOW_PROGRAM).lexically_normal(),
    };
    // Where none is there, the installed place is the one to name; else the one that failed.
    const fs::path* failed = &places[1];
    int failure = ENOENT;
    for (const fs::path& place : places) {
        ::execv(place.c_str(), argv); // returns only on failure
        if (errno != ENOENT) {
            failed = &place;
            failure = errno;
        }
    }
    std::fprintf(stderr, "morvane: cannot start the window program %s: %s\n", failed->c_str(),
                 std::strerror(failure));
    return kExitFailure;
}

} // namespace morvane
