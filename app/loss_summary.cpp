// SPDX-License-Identifier: Apache-2.0
// Loss summaries for batch mode and the command line.
#include "app/loss_summary.h"

#include "app/batch_files.h"
#include "engine/codepage/codepage_iconv.h"
#include "engine/loss/loss_report.h"

namespace morvane {
namespace {

// How many losses of each kind the summary names.
constexpr std::size_t kNamed = 5;

// Empty when there is no loss of this kind, so LossSummary's concatenation leaves the line out.
// The count comes from CountOf, but names come only from Kept, at most kNamed of them; ", ..." is
// added only when Kept holds a sixth loss of this kind.
std::string KindLine(const LossReport& report, LossKind kind, std::string_view what) {
    const std::uint64_t count = report.CountOf(kind);
    if (count == 0)
        return {};
    std::string line = "morvane: " + std::to_string(count) + ' ' + std::string(what) + ':';
    std::size_t named = 0;
    for (const Loss& loss : report.Kept()) {
        if (loss.kind != kind)
            continue;
        if (named == kNamed) {
            line += ", ...";
            break;
        }
        line += (named++ == 0 ? " " : ", ") + DescribeLoss(loss);
    }
    return line + '\n';
}

} // namespace

// Does nothing and succeeds when no loss is kept or the source cannot be reread. Otherwise it
// feeds 1 MiB blocks from offset 0 until positions reports done or a block comes back empty at the
// end.
bool FindLossPositions(LossReport& report, SourceFile& source, const char* encoding,
                       std::string& error) {
    if (report.Kept().empty() || !source.CanReadAgain())
        return true;
    LossPositions positions(report, encoding);
    std::string block;
    for (std::uint64_t at = 0; !positions.Done(); at += block.size()) {
        if (!source.ReadAgain(at, block, 1 << 20, error))
            return false;
        if (block.empty())
            break;
        positions.Feed(block);
    }
    return true;
}

namespace {

// A Unicode encoding writes a broken sequence as U+FFFD, any other as '?'.
bool HoldsReplacementCharacter(std::string_view encoding) {
    // Compared upper-cased, so "utf-16le" counts; "65001" and "54936" cover targets given as code
    // page numbers.
    const std::string upper = UpperName(encoding);
    return upper.starts_with("UTF") || upper == "GB18030" || upper == "65001" || upper == "54936";
}

} // namespace

std::string LossSummary(const LossReport& report, std::string_view from, std::string_view to,
                        bool dropped) {
    // Characters the target cannot hold always become '?' or are left out; only invalid sequences
    // may become U+FFFD.
    const std::string became = dropped ? " left out" : " became '?'";
    const std::string brokenBecame =
        !dropped && HoldsReplacementCharacter(to) ? " became U+FFFD" : became;
    const std::uint64_t unencodable = report.CountOf(LossKind::Unencodable);
    const std::uint64_t invalid = report.CountOf(LossKind::Invalid);
    // Singular or plural is chosen from each kind's own count, so "1 sequence" reads correctly.
    return KindLine(report, LossKind::Unencodable,
                    (unencodable == 1 ? "character " : "characters ") + std::string(to) +
                        " cannot hold" + became) +
           KindLine(report, LossKind::Invalid,
                    (invalid == 1 ? "sequence" : "sequences") + std::string(" not valid ") +
                        std::string(from) + brokenBecame);
}

std::string LossReportText(const LossReport& report) {
    std::string text;
    for (const Loss& loss : report.Kept())
        text += LossReportLine(loss) + '\n';
    return text;
}

} // namespace morvane
