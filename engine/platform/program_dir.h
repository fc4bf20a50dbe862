// SPDX-License-Identifier: Apache-2.0
// Where the running program lies, and the data folder installed beside it: the command line, the
// window launcher and the library find their shipped files from there wherever they are installed.
#pragma once

#include <filesystem>
#include <system_error>

namespace morvane {

// The folder of the running executable (from /proc/self/exe); empty with error set when the
// system cannot tell.
std::filesystem::path ProgramDir(std::error_code& error);

// <program's folder>/../share/morvane, where the package installs Morvane's data; empty when the
// program's folder cannot be told.
std::filesystem::path InstalledDataDir();
// The same for a program's folder already found.
std::filesystem::path InstalledDataDir(const std::filesystem::path& programDir);

} // namespace morvane
