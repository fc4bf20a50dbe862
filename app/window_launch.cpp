// Finds the window program from this program's own place and runs it in this process.
#include "app/window_launch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/batch.h"

namespace morvane {

int LaunchWindowProgram(char** argv) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "morvane: cannot find the window program: /proc/self/exe: %s\n",
                     error.message().c_str());
        return kExitFailure;
    }
    const fs::path places[] = {
        self.parent_path() / MORVANE_WINDOW_PROGRAM,
        (self.parent_path() / MORVANE_BIN_TO_LIBEXEC / MORVANE_WINDOW_PROGRAM).lexically_normal(),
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
