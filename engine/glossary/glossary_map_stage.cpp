// SPDX-License-Identifier: Apache-2.0
// The glossary chain as a streaming step, on two threads where no key can run across a cut.
#include <memory>
#include <utility>
#include <vector>

#include "engine/chinese/fused_chain.h"
#include "engine/codepage/codepage.h"
#include "engine/codepage/codepage_stream.h"
#include "engine/codepage/fused_table.h"
#include "engine/glossary/glossary.h"
#include "engine/glossary/glossary_index.h"
#include "engine/glossary/glossary_map_walk.h"
#include "engine/glossary/glossary_quiet_keys.h"
#include "engine/streaming/two_thread_stage.h"

namespace morvane {
namespace {

class GlossaryMapStage : public CarryingStage {
  public:
    // ready_ and quiet_ are declared before walk_, so they are built first and the references
    // walk_ takes from *ready_ and *quiet_ point at live objects; reordering the members would
    // break this.
    GlossaryMapStage(const GlossaryIndex& index, const GbkMapTable& map, const FusedTable* table,
                     const std::vector<std::uint32_t>& direct,
                     std::shared_ptr<const ReadyReplacements> ready,
                     std::shared_ptr<const QuietKeys> quiet)
        : ready_(std::move(ready)), quiet_(std::move(quiet)),
          walk_(index, map, table, direct, *ready_, *quiet_) {}

    // The report goes to the base stage first, then to the walk, which also hands it on to its
    // decoder queue.
    void CountLosses(LossReport* report, std::uint64_t startOffset) override {
        CarryingStage::CountLosses(report, startOffset);
        walk_.CountLosses(report);
    }

  protected:
    // Returns how much of text the walk used; with last set that is all of it.
    std::size_t Convert(std::string_view text, bool last, Bytes& output) override {
        return walk_.Run(text, last, output, TextOffset());
    }

  private:
    std::shared_ptr<const ReadyReplacements> ready_; // shared by both threads' steps
    std::shared_ptr<const QuietKeys> quiet_;         // likewise
    GlossaryMapWalk walk_;
};

} // namespace

std::unique_ptr<Stage> MakeGlossaryMapStage(const CGlossary& glossary, std::uint32_t direction,
                                            const GbkMapTable& map, bool toBig5) {
    // Only the GBK to BIG5 direction asks for a fused table; a table with hasSwallow is not used
    // by the walk.
    const FusedTable* table = toBig5 ? FusedTableFor(kCodePageGbk, kCodePageBig5) : nullptr;
    const bool fused = table != nullptr && !table->hasSwallow;
    const GlossaryIndex& index = glossary.PreparedIndex(direction);
    const FusedTable* walkTable = fused ? table : nullptr;
    // Static, so the reference in direct stays valid in the stages built below.
    static const std::vector<std::uint32_t> kNoEntries; // no table, nothing to look up
    const std::vector<std::uint32_t>& direct =
        walkTable != nullptr ? MappedPairEntries(map, *walkTable) : kNoEntries;
    // Held by shared pointers so that the stages made by walk, one per thread in the two-thread
    // case, share one copy.
    const auto ready =
        std::make_shared<const ReadyReplacements>(MakeReadyReplacements(index, walkTable));
    const auto quiet =
        std::make_shared<const QuietKeys>(MakeQuietKeys(index, map, walkTable, direct, *ready));
    const auto walk = [&]() -> std::unique_ptr<Stage> {
        return std::make_unique<GlossaryMapStage>(index, map, walkTable, direct, ready, quiet);
    };
    // A key with two bytes below 0x80 in a row could run across a cut.
    const auto step = [&] { return index.HoldsAsciiPair() ? walk() : MakeTwoThreadStage(walk); };
    // Without BIG5, or with the fused table, the walk already writes the final bytes; otherwise
    // its GBK output goes through a separate code page stage.
    if (!toBig5 || fused)
        return step();
    std::vector<std::unique_ptr<Stage>> steps;
    steps.push_back(step());
    steps.push_back(MakeCodePageStage(kCodePageGbk, kCodePageBig5));
    return std::make_unique<StageChain>(std::move(steps));
}

} // namespace morvane
