// SPDX-License-Identifier: Apache-2.0
// Finds the glossary files to read: the shipped default, and the user's own pairs over it.
#include "engine/glossary/glossary_location.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/glossary/glossary.h"
#include "engine/platform/program_dir.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

constexpr const char* kGlossaryName = "GB-BIG5.txt";

bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

std::string ShippedGlossaryPath() {
    if (const char* dataDir = std::getenv("MORVANE_DATA_DIR"); dataDir != nullptr && *dataDir) {
        const fs::path path = fs::path(dataDir) / kGlossaryName;
        return IsFile(path) ? path.string() : std::string();
    }
    if (const fs::path data = InstalledDataDir(); !data.empty() && IsFile(data / kGlossaryName))
        return (data / kGlossaryName).string();
#ifdef MORVANE_SOURCE_DATA_DIR
    const fs::path source = fs::path(MORVANE_SOURCE_DATA_DIR) / kGlossaryName;
    if (IsFile(source))
        return source.string();
#endif
    return {};
}

std::vector<std::string> GlossaryReadPaths(bool withShipped) {
    std::vector<std::string> paths;
    if (withShipped) {
        if (std::string shipped = ShippedGlossaryPath(); !shipped.empty())
            paths.push_back(std::move(shipped));
    }
    std::string own = GlossaryPath();
    std::error_code error;
    // Any entry at the user's path counts: a file there that cannot be read should fail the
    // load, not quietly leave the user's pairs out.
    if (fs::exists(own, error))
        paths.push_back(std::move(own));
    return paths;
}

} // namespace morvane
