// SPDX-License-Identifier: Apache-2.0
// One lookup per character from one table code page straight into another, optionally mapped
// to Simplified on the way out, and the step that streams text through such a table.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/chinese/chinese_map.h"
#include "engine/codepage/codepage_table.h"
#include "engine/streaming/stage.h"

namespace morvane {

class LossReport;

// Packed output bytes (see codepage_table.h) for each byte and for each lead byte + next byte.
struct FusedTable {
    // packed::kFlag in single: a lead byte, look up the pair.
    std::array<std::uint32_t, 256> single{};
    // packed::kFlag in pair: not a character; the entry is '?' and only the lead byte is used.
    // Every pair whose first byte is no lead byte is flagged so.
    // packed::kSwallow: the entry is '?' for a pair iconv rejects only once past it.
    std::vector<std::uint32_t> pair;
    bool hasSwallow = false;
    // The target's '?', for a lead byte cut off by the end of the text.
    std::uint32_t questionMark = 0;
    // Every byte below 0x80 comes out as it is, which allows copying such runs in bulk.
    bool asciiUnchanged = false;
    // Entries that replace something carry packed::kUnencodable or packed::kBroken (a byte that
    // is no character; in pair, packed::kFlag and packed::kSwallow say so too). The source's
    // characters, to name what was lost.
    const DecodeTable* decode = nullptr;
};

// The loss bits of a packed entry that stop a quick path: all of them while report keeps the
// characters the destination lacks, for the slow path to keep with their places; only
// packed::kBroken once it keeps no more (the quick path then counts those characters itself
// and gives the count to LossReport::CountMore).
std::uint32_t QuickPathLossStop(const LossReport* report);

// Counts the loss of a fused table's entry read from bytes (those the entry used) at offset.
void CountFusedLoss(LossReport& report, const FusedTable& table, std::uint32_t entry,
                    const std::uint8_t* bytes, std::size_t used, std::uint64_t offset);

// The table from one code page to another, with every GBK character of the result put through
// mapAfter when given; nullptr when either code page has no table, or when mapping the result
// character by character would not be the same as mapping the whole result.
const FusedTable* FusedTableFor(int fromCodePage, int toCodePage,
                                const GbkMapTable* mapAfter = nullptr);

// For each pair of the mapping's input (lead * 256 + next): the table's entry for the mapped
// pair where the decoder takes it whole, else packed::kFlag, as for every value whose first
// byte the mapping does not pair (IsMapLead). Made once for each map and table.
const std::vector<std::uint32_t>& MappedPairEntries(const GbkMapTable& map,
                                                    const FusedTable& table);

// The same for the pairs whose entry is two bytes and nothing more: those two bytes, the first
// in the low half; 0 for every other pair. Half the size, and four characters go out in one
// store.
const std::vector<std::uint16_t>& MappedPairBytes(const GbkMapTable& map, const FusedTable& table);

// The streaming step over a fused table.
std::unique_ptr<Stage> MakeFusedTableStage(const FusedTable& table);

// Stores one packed entry's bytes at out and returns the position after them. Four bytes are
// written whatever the count, so out needs one byte of room beyond the result.
inline unsigned char* PutPacked(unsigned char* out, std::uint32_t entry) {
    static_assert(std::endian::native == std::endian::little, "packed bytes run from the low end");
    std::memcpy(out, &entry, sizeof entry);
    return out + ((entry >> 24) & 3);
}

// True when the eight bytes at bytes are all below 0x80: text that is mostly ASCII then goes
// through eight bytes at a time.
inline bool IsAsciiWord(const std::uint8_t* bytes, std::uint64_t& word) {
    std::memcpy(&word, bytes, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// Where the eight bytes from i, all before end, are below 0x80 and come out as they are: copies
// them to out and moves i and out past them. False, nothing moved, otherwise.
inline bool CopyAsciiWord(const std::uint8_t* in, std::size_t& i, std::size_t end,
                          unsigned char*& out) {
    std::uint64_t word;
    if (i + 8 > end || !IsAsciiWord(in + i, word))
        return false;
    std::memcpy(out, &word, sizeof word);
    out += 8;
    i += 8;
    return true;
}

// Puts four characters in one step where the eight bytes at i, before end, are four pairs whose
// entries (by lead * 256 + next) hold none of the stop bits: text that is mostly two-byte
// characters then goes four at a time. False, with nothing written, where they are not. Where
// unencodable is given, the entries marked packed::kUnencodable among the four are added to it.
inline bool PutFourPairs(const std::uint8_t* in, std::size_t& i, std::size_t end,
                         const std::uint32_t* entries, std::uint32_t stop, unsigned char*& out,
                         std::uint64_t* unencodable = nullptr) {
    if (i + 8 > end)
        return false;
    const std::uint32_t e0 = entries[in[i] * 256u + in[i + 1]];
    const std::uint32_t e1 = entries[in[i + 2] * 256u + in[i + 3]];
    const std::uint32_t e2 = entries[in[i + 4] * 256u + in[i + 5]];
    const std::uint32_t e3 = entries[in[i + 6] * 256u + in[i + 7]];
    if (((e0 | e1 | e2 | e3) & stop) != 0)
        return false;
    out = PutPacked(PutPacked(PutPacked(PutPacked(out, e0), e1), e2), e3);
    if (unencodable != nullptr)
        *unencodable += std::size_t{(e0 & packed::kUnencodable) != 0} +
                        ((e1 & packed::kUnencodable) != 0) + ((e2 & packed::kUnencodable) != 0) +
                        ((e3 & packed::kUnencodable) != 0);
    i += 8;
    return true;
}

// The same with MappedPairBytes, four characters of two bytes each: where the eight bytes at i,
// before end, are four pairs that pairBytes has (none 0).
inline bool PutFourPairBytes(const std::uint8_t* in, std::size_t& i, std::size_t end,
                             const std::uint16_t* pairBytes, unsigned char*& out) {
    if (i + 8 > end)
        return false;
    const std::uint64_t b0 = pairBytes[in[i] * 256u + in[i + 1]];
    const std::uint64_t b1 = pairBytes[in[i + 2] * 256u + in[i + 3]];
    const std::uint64_t b2 = pairBytes[in[i + 4] * 256u + in[i + 5]];
    const std::uint64_t b3 = pairBytes[in[i + 6] * 256u + in[i + 7]];
    if (b0 == 0 || b1 == 0 || b2 == 0 || b3 == 0)
        return false;
    const std::uint64_t eight = b0 | b1 << 16 | b2 << 32 | b3 << 48;
    std::memcpy(out, &eight, sizeof eight);
    out += 8;
    i += 8;
    return true;
}

// Bytes handed one at a time to a fused table's decoder by a step that does not know where the
// decoder's characters start: each call writes what can be decoded so far, and a lead byte
// waits for the byte after it.
class TableQueue {
  public:
    bool Empty() const { return queued_ == 0; }
    // Counts what the queue replaces into report, each byte at the offset it was pushed with.
    void CountLosses(LossReport* report) { losses_ = report; }
    unsigned char* Push(const FusedTable& table, std::uint8_t byte, unsigned char* out,
                        std::uint64_t offset = 0);
    // The same for each byte of bytes, all at offset; while nothing waits, whole pairs go
    // straight through.
    unsigned char* PushAll(const FusedTable& table, std::string_view bytes, unsigned char* out,
                           std::uint64_t offset = 0);
    // The text ends: a lead byte still waiting becomes the target's '?'.
    unsigned char* Finish(const FusedTable& table, unsigned char* out);

  private:
    std::uint8_t queue_[4]{};
    std::uint64_t offsets_[4]{};
    std::size_t queued_ = 0;
    LossReport* losses_ = nullptr;
};

} // namespace morvane
