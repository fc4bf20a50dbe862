// SPDX-License-Identifier: Apache-2.0
// The running program's folder, read from the link the kernel keeps for it.
#include "engine/platform/program_dir.h"

namespace morvane {

namespace fs = std::filesystem;

fs::path ProgramDir(std::error_code& error) {
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable.parent_path();
}

fs::path InstalledDataDir() {
    std::error_code error;
    const fs::path program = ProgramDir(error);
    return error ? fs::path() : InstalledDataDir(program);
}

fs::path InstalledDataDir(const fs::path& programDir) {
    return (programDir / ".." / "share" / "morvane").lexically_normal();
}

} // namespace morvane
