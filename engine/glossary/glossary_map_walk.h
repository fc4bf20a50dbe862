// SPDX-License-Identifier: Apache-2.0
// One walk of the glossary chain over a text: the glossary, then the mapping over the text
// between its replacements, then (with a table) the code page step, in one pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytes.h"
#include "engine/chinese/chinese_map.h"
#include "engine/codepage/fused_table.h"
#include "engine/glossary/glossary_index.h"
#include "engine/glossary/glossary_probe.h"

namespace morvane {

class LossReport;
struct QuietKeys;

// A long key's replacement as the walk writes it while nothing waits in the decoder: with a
// table, the replacement put through it. It is not ready where that leaves a byte waiting, comes
// to more than three bytes for each byte of the key (the room the walk keeps for its output) or
// to more than kReadyLimit bytes, or loses a character there; the walk then takes the long way,
// which counts what is lost.
constexpr std::size_t kReadyLimit = 64;
struct ReadyReplacements {
    // By long key number: up to eight bytes in place, a longer replacement's place in pool.
    // Eight bytes a key in an array of their own, so that more of them stay in the cache.
    std::vector<std::uint64_t> bytes;
    // By long key number: kWhole where the key is whole characters as the walk steps (it ends
    // where a step does), and the replacement's length plus one, or 0 where it is not ready.
    static constexpr std::uint8_t kWhole = 0x80;
    std::vector<std::uint8_t> about;
    std::string pool; // the ready replacements longer than eight bytes
};
// One for each long key of index (see GlossaryProbe::MatchLong). Needs Prepare.
ReadyReplacements MakeReadyReplacements(const GlossaryIndex& index, const FusedTable* table);

class GlossaryMapWalk {
  public:
    // direct (with a table): for each pair of the mapping's input, the table's packed entry
    // for the mapped pair, or the flag where the decoder does not take it whole; ready and
    // quiet made for the same index and table. The walk keeps references to all six.
    GlossaryMapWalk(const GlossaryIndex& index, const GbkMapTable& map, const FusedTable* table,
                    const std::vector<std::uint32_t>& direct, const ReadyReplacements& ready,
                    const QuietKeys& quiet)
        : index_(index), probe_(index), map_(map), table_(table), direct_(direct),
          pairBytes_(table != nullptr ? MappedPairBytes(map, *table).data() : nullptr),
          ready_(ready), quiet_(quiet), walker_(index) {}

    // Converts a prefix of text into output and returns its length, holding back what the
    // next piece may still change; with last, all of it, leaving nothing held. offset: where
    // text starts in the source, for the losses counted.
    std::size_t Run(std::string_view text, bool last, Bytes& output, std::uint64_t offset = 0);
    // Counts what the table replaces from now on into report (nullptr: none): a replacement's
    // characters at its key's start.
    void CountLosses(LossReport* report);

  private:
    template <bool kTable> std::size_t Run(std::string_view text, bool last, Bytes& output);
    template <bool kTable>
    std::size_t RunInStep(std::string_view text, std::size_t i, std::size_t end, Bytes& output);
    // What the walk found looking ahead from start: the keys that start where it stands, in
    // order; end: where it stopped. Long enough for many lookups to be on their way from memory
    // at once.
    static constexpr std::size_t kWindow = 512;
    // Where most keys are quiet, far fewer places are decided: a longer window keeps as many
    // lookups on their way at once.
    static constexpr std::size_t kQuietWindow = 4096;
    // A key starting at offset from the window's start, length bytes long: a long key by
    // number, or kShortKey with its replacement (a key of one to three bytes may start there).
    static constexpr std::uint32_t kShortKey = 0xFFFFFFFE;
    struct WindowMatch {
        std::uint32_t offset;
        std::uint32_t key;
        std::uint32_t length;
        const char* replacement;
        std::size_t replacementSize;
    };
    struct Window {
        std::size_t start = 0;
        std::size_t end = 0; // at most kQuietWindow + 1 after start
        std::size_t matches = 0;
        WindowMatch match[kQuietWindow / 2 + 1];
    };
    // A window from i, before end: kQuietWindow long where most keys are quiet, else kWindow.
    Window Look(std::string_view text, std::size_t i, std::size_t end) const;
    template <bool kShortKeys>
    Window Look(std::string_view text, std::size_t i, std::size_t end) const;
    // The same for an index that takes its keys by the automaton (GlossaryIndex::Robust).
    Window LookThroughWalker(std::string_view text, std::size_t i, std::size_t end) const;
    // The same where most keys are quiet: only the stretches between anchors where a changing
    // key may start are decided, and the window ends at an anchor.
    Window LookAroundChanges(std::string_view text, std::size_t i, std::size_t end) const;
    // Decides the places at candidate (offsets from i, their prefixes' hashes in hash), all
    // where a long key may start, into window's matches; with kFetchReady, asks for the ready
    // replacements of the keys found.
    template <bool kShortKeys, bool kFetchReady>
    void Decide(std::string_view text, std::size_t i, const std::uint32_t* candidate,
                const std::uint32_t* hash, std::size_t candidates, Window& window) const;
    template <bool kTable>
    bool Replace(std::string_view text, std::size_t& i, const WindowMatch& match, bool& whole,
                 Bytes& output);
    template <bool kTable>
    std::size_t MapRun(std::string_view text, std::size_t i, std::size_t end);
    template <bool kTable> std::size_t Step(std::string_view text, std::size_t i, Bytes& output);
    // at: where the byte, pair or key starts in the text.
    template <bool kTable> void AfterPair(std::uint8_t byte, std::size_t at);
    template <bool kTable> void Mapped(unsigned code, std::size_t at);
    template <bool kTable> void Byte(std::uint8_t byte, std::size_t at);
    template <bool kTable> void Replacement(std::string_view bytes, std::size_t at, Bytes& output);
    // Counts the table's entry, read from bytes (used of them) at text offset at, if it loses.
    void Lost(std::uint32_t entry, const std::uint8_t* bytes, std::size_t used, std::size_t at);
    void Flush(Bytes& output);

    static constexpr std::size_t kSlice = 16 * 1024;
    // Each byte read or replaced gives at most one packed entry of three bytes. A slice reads
    // at most kSlice + 4 bytes (a pair past its end, a waiting lead byte); PutPacked's spare byte.
    static constexpr std::size_t kSliceRoom = 3 * (kSlice + 4) + 8;
    const GlossaryIndex& index_;
    const GlossaryProbe probe_; // the index's tables, unless it is Robust
    const GbkMapTable& map_;
    const FusedTable* table_;
    const std::vector<std::uint32_t>& direct_;
    const std::uint16_t* pairBytes_; // MappedPairBytes of map and table
    const ReadyReplacements& ready_;
    const QuietKeys& quiet_;
    mutable GlossaryIndex::Walker walker_; // the keys of a Robust index, for this walk's text
    // The longest window the next look takes (see RunInStep), from kShortestLook to kQuietWindow.
    static constexpr std::size_t kShortestLook = 64;
    std::size_t lookLimit_ = kQuietWindow;
    bool pending_ = false;
    std::uint8_t pendingLead_ = 0;
    TableQueue queue_; // bytes the decoder takes apart from the mapping's steps
    unsigned char* out_ = nullptr;
    LossReport* losses_ = nullptr;
    std::uint64_t offset_ = 0; // where the text of the running Run starts in the source
    // Room for a slice's own output beside a replacement slice's, or beside the ready
    // replacement of a key that runs past the slice's end.
    unsigned char scratch_[2 * kSliceRoom];
    static_assert(kReadyLimit + sizeof(std::uint64_t) <= kSliceRoom);
    static_assert(kReadyLimit + 1 < ReadyReplacements::kWhole);
};

} // namespace morvane
