// SPDX-License-Identifier: Apache-2.0
// What a command-line conversion tells about its losses: their positions found in the source
// once it is converted, a summary for standard error, and the lines of a report file.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

class LossReport;
class SourceFile;

// Gives the kept losses of report their lines and columns by reading source again from where
// it started; a source that cannot be read again (a pipe) leaves them at 0, and the summary
// gives byte offsets only. False, with error set, when reading fails.
bool FindLossPositions(LossReport& report, SourceFile& source, const char* encoding,
                       std::string& error);

// One line for each kind of loss, with how many there were and the first few with their
// places ("3 characters BIG5 cannot hold became '?': line 12 column 5 着 U+7740, ...");
// empty when nothing was lost. dropped: they were left out instead of replaced.
std::string LossSummary(const LossReport& report, std::string_view from, std::string_view to,
                        bool dropped = false);

// Every kept loss, one a line, tab-separated (see LossReportLine).
std::string LossReportText(const LossReport& report);

} // namespace morvane
