// SPDX-License-Identifier: Apache-2.0
// The command line that works like iconv and opencc: `morvane [OPTION...] [FILE...]`.
#pragma once

#include <string>
#include <vector>

namespace morvane {

// The --help text: this grammar's options, then a pointer to the `/` grammar.
std::string CliUsageText();

// Runs the words after the program's name; returns the exit status (0, 1 for a file or
// conversion failure, 2 for a command line that cannot be used). Messages go to standard error.
int RunCli(const std::vector<std::string>& words);

} // namespace morvane
