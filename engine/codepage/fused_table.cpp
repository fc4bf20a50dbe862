// SPDX-License-Identifier: Apache-2.0
// Fusing a decode table, an encode table and optionally the Simplified mapping into one table.
#include "engine/codepage/fused_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/chinese/chinese_map.h"
#include "engine/codepage/codepage_table.h"
#include "engine/loss/loss_report.h"
#include "engine/platform/built_once.h"

namespace morvane {
namespace {

// Maps the GBK character of one packed output. The mapping walks the whole output in pairs, so
// mapping each output alone is the same only when every output is a whole unit of that walk.
std::optional<std::uint32_t> MapPacked(std::uint32_t entry, const GbkMapTable& map) {
    const unsigned count = packed::Count(entry);
    const std::uint8_t first = packed::Byte(entry, 0);
    if (count == 0 || (count == 1 && !IsMapLead(first)))
        return entry;
    if (count != 2 || !IsMapLead(first))
        return std::nullopt;
    const GbkCode mapped = map[first * 256 + packed::Byte(entry, 1)];
    return packed::Two(static_cast<std::uint8_t>(mapped >> 8),
                       static_cast<std::uint8_t>(mapped & 0xFF));
}

// The packed bytes of a character; decoding a table code page never leaves the Basic
// Multilingual Plane, and a table that would is refused.
std::optional<std::uint32_t> EncodeOne(const EncodeTable& encode, char32_t c) {
    if (c > 0xFFFF)
        return std::nullopt;
    return encode.bmp[c];
}

std::unique_ptr<FusedTable> Build(const DecodeTable& decode, const EncodeTable& encode,
                                  const GbkMapTable* mapAfter) {
    auto table = std::make_unique<FusedTable>();
    auto finish = [&](std::optional<std::uint32_t> entry) -> std::optional<std::uint32_t> {
        if (!entry || mapAfter == nullptr)
            return entry;
        return MapPacked(*entry, *mapAfter);
    };
    const auto question = finish(EncodeOne(encode, U'?'));
    if (!question)
        return nullptr;
    table->questionMark = *question;
    table->asciiUnchanged = true;
    table->decode = &decode;
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t c = decode.single[b];
        if (c == DecodeTable::kLead) {
            table->single[b] = packed::kFlag;
            continue;
        }
        const auto entry =
            c == DecodeTable::kInvalid ? *question | packed::kBroken : finish(EncodeOne(encode, c));
        if (!entry)
            return nullptr;
        table->single[b] = *entry;
        if (b < 0x80 && *entry != packed::One(static_cast<std::uint8_t>(b)))
            table->asciiUnchanged = false;
    }
    if (decode.pair.empty())
        return table;
    table->pair.resize(65536);
    for (std::size_t code = 0; code < 65536; ++code) {
        const char32_t c = decode.pair[code];
        if (c == DecodeTable::kInvalid) {
            table->pair[code] = *question | packed::kFlag;
            continue;
        }
        if (c == DecodeTable::kSwallow) {
            table->pair[code] = *question | packed::kSwallow;
            table->hasSwallow = true;
            continue;
        }
        const auto entry = finish(EncodeOne(encode, c));
        if (!entry)
            return nullptr;
        table->pair[code] = *entry;
    }
    return table;
}

// Streams through a fused table; the carry is at most one lead byte.
class FusedTableStage : public CarryingStage {
  public:
    explicit FusedTableStage(const FusedTable& table) : table_(table) {}

  protected:
    std::size_t Convert(std::string_view text, bool last, Bytes& output) override {
        const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
        const std::size_t size = text.size();
        std::size_t i = 0;
        while (i < size) {
            const std::size_t end = std::min(size, i + kSlice);
            unsigned char* out = scratch_;
            i = ConvertSlice(in, i, end, size, out);
            bool cut = i < end; // stopped at a lead byte that ends the text
            if (cut && last) {
                const std::uint32_t entry = table_.questionMark | packed::kBroken;
                out = PutPacked(out, entry);
                if (Losses() != nullptr)
                    CountFusedLoss(*Losses(), table_, entry, in + i, size - i, TextOffset() + i);
                i = size;
                cut = false;
            }
            output.append(reinterpret_cast<const char*>(scratch_),
                          static_cast<std::size_t>(out - scratch_));
            if (cut)
                break;
        }
        return i;
    }

  private:
    // Converts from i until end (a pair may reach two bytes past it, never past size), stopping
    // early at a lead byte that is the text's last byte.
    std::size_t ConvertSlice(const std::uint8_t* in, std::size_t i, std::size_t end,
                             std::size_t size, unsigned char*& out) const {
        const std::uint32_t* single = table_.single.data();
        const std::uint32_t* pair = table_.pair.data();
        const bool bulkAscii = table_.asciiUnchanged;
        // Once the report keeps no more characters the destination lacks, they go the quick way
        // with the rest and are only counted: a Simplified text to BIG5 loses a third of them.
        LossReport* const losses = Losses();
        const std::uint32_t stop = packed::kFlag | packed::kSwallow | QuickPathLossStop(losses);
        std::uint64_t unencodable = 0;
        while (i < end) {
            const std::uint8_t b = in[i];
            const std::uint32_t entry = single[b];
            if ((entry & packed::kFlag) != 0) { // a lead byte
                if (PutFourPairs(in, i, end, pair, stop, out, &unencodable))
                    continue;
                if (i + 1 == size)
                    break;
                const std::uint32_t both = pair[b * 256u + in[i + 1]];
                // The common case keeps the step a constant, so the loop never waits on a load.
                if ((both & stop) == 0) {
                    out = PutPacked(out, both);
                    unencodable += (both & packed::kUnencodable) != 0;
                    i += 2;
                    continue;
                }
                out = PutPacked(out, both);
                const std::size_t used = (both & packed::kFlag) ? 1 : 2;
                if (losses != nullptr)
                    CountFusedLoss(*losses, table_, both, in + i, used, TextOffset() + i);
                i += used;
                continue;
            }
            if (bulkAscii && b < 0x80 && CopyAsciiWord(in, i, end, out))
                continue;
            out = PutPacked(out, entry);
            if ((entry & packed::kLost) != 0 && losses != nullptr) [[unlikely]]
                CountFusedLoss(*losses, table_, entry, in + i, 1, TextOffset() + i);
            ++i;
        }
        if (losses != nullptr && unencodable != 0)
            losses->CountMore(LossKind::Unencodable, unencodable);
        return i;
    }

    static constexpr std::size_t kSlice = 16 * 1024;
    const FusedTable& table_;
    // Three bytes at most per byte read, a pair past the slice's end, and PutPacked's spare byte.
    unsigned char scratch_[3 * (kSlice + 2) + 8];
};

// Made on first use, not at start: other objects' constructors may already need it.
BuiltOnce<std::tuple<int, int, const GbkMapTable*>, FusedTable>& FusedTables() {
    static BuiltOnce<std::tuple<int, int, const GbkMapTable*>, FusedTable> tables;
    return tables;
}

} // namespace

const FusedTable* FusedTableFor(int fromCodePage, int toCodePage, const GbkMapTable* mapAfter) {
    const DecodeTable* decode = DecodeTableFor(fromCodePage);
    const EncodeTable* encode = EncodeTableFor(toCodePage);
    if (decode == nullptr || encode == nullptr)
        return nullptr;
    return &FusedTables().Get(std::make_tuple(fromCodePage, toCodePage, mapAfter),
                              [&] { return Build(*decode, *encode, mapAfter); });
}

unsigned char* TableQueue::Push(const FusedTable& table, std::uint8_t byte, unsigned char* out,
                                std::uint64_t offset) {
    offsets_[queued_] = offset;
    queue_[queued_++] = byte;
    while (queued_ != 0) {
        std::uint32_t entry = table.single[queue_[0]];
        std::size_t used = 1;
        if ((entry & packed::kFlag) == 0) {
            out = PutPacked(out, entry);
        } else if (queued_ < 2) {
            break; // the lead byte waits for the next one
        } else {
            entry = table.pair[queue_[0] * 256u + queue_[1]];
            out = PutPacked(out, entry);
            used = (entry & packed::kFlag) != 0 ? 1 : 2;
        }
        if ((entry & (packed::kFlag | packed::kLost)) != 0 && losses_ != nullptr) [[unlikely]]
            CountFusedLoss(*losses_, table, entry, queue_, used, offsets_[0]);
        std::copy(queue_ + used, queue_ + queued_, queue_);
        std::copy(offsets_ + used, offsets_ + queued_, offsets_);
        queued_ -= used;
    }
    return out;
}

unsigned char* TableQueue::PushAll(const FusedTable& table, std::string_view bytes,
                                   unsigned char* out, std::uint64_t offset) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t k = 0;
    // A lost character goes through Push, which counts it.
    while (k < bytes.size() && queued_ == 0) {
        const std::uint32_t entry = table.single[in[k]];
        if ((entry & (packed::kFlag | packed::kLost)) == 0) {
            out = PutPacked(out, entry);
            ++k;
            continue;
        }
        if ((entry & packed::kFlag) == 0 || k + 1 == bytes.size())
            break;
        const std::uint32_t both = table.pair[in[k] * 256u + in[k + 1]];
        if ((both & (packed::kFlag | packed::kLost)) != 0)
            break; // the queue puts '?' for the lead byte and looks at the next one again
        out = PutPacked(out, both);
        k += 2;
    }
    for (; k < bytes.size(); ++k)
        out = Push(table, in[k], out, offset);
    return out;
}

unsigned char* TableQueue::Finish(const FusedTable& table, unsigned char* out) {
    if (queued_ != 0) {
        out = PutPacked(out, table.questionMark);
        if (losses_ != nullptr)
            CountFusedLoss(*losses_, table, table.questionMark | packed::kBroken, queue_, queued_,
                           offsets_[0]);
    }
    queued_ = 0;
    return out;
}

namespace {

// A table of an entry for each pair (lead * 256 + next), made by entryOf once for each map and
// table and kept for the program's life: each kind of table has its own (one per entryOf).
template <class Entry, class EntryOf>
const std::vector<Entry>& MadeOnce(const GbkMapTable& map, const FusedTable& table,
                                   EntryOf entryOf) {
    static BuiltOnce<std::pair<const GbkMapTable*, const FusedTable*>, std::vector<Entry>> made;
    return made.Get({&map, &table}, [&] {
        auto entries = std::make_unique<std::vector<Entry>>(65536);
        for (std::size_t code = 0; code < 65536; ++code)
            (*entries)[code] = entryOf(code);
        return entries;
    });
}

} // namespace

const std::vector<std::uint32_t>& MappedPairEntries(const GbkMapTable& map,
                                                    const FusedTable& table) {
    return MadeOnce<std::uint32_t>(map, table, [&](std::size_t code) {
        const GbkCode mapped = map[code];
        const bool lead = (table.single[mapped >> 8] & packed::kFlag) != 0;
        return lead && IsMapLead(static_cast<std::uint8_t>(code >> 8)) ? table.pair[mapped]
                                                                       : packed::kFlag;
    });
}

const std::vector<std::uint16_t>& MappedPairBytes(const GbkMapTable& map, const FusedTable& table) {
    const std::vector<std::uint32_t>& entries = MappedPairEntries(map, table);
    return MadeOnce<std::uint16_t>(map, table, [&](std::size_t code) {
        constexpr std::uint32_t kAbout =
            packed::kFlag | packed::kSwallow | packed::kLost | 3u << 24;
        const std::uint32_t entry = entries[code];
        return (entry & kAbout) == 2u << 24 ? static_cast<std::uint16_t>(entry) : std::uint16_t{0};
    });
}

std::uint32_t QuickPathLossStop(const LossReport* report) {
    return report != nullptr && report->Keeps(LossKind::Unencodable) ? packed::kLost
                                                                     : packed::kBroken;
}

void CountFusedLoss(LossReport& report, const FusedTable& table, std::uint32_t entry,
                    const std::uint8_t* bytes, std::size_t used, std::uint64_t offset) {
    const bool broken = (entry & (packed::kFlag | packed::kSwallow | packed::kBroken)) != 0;
    if (broken) {
        report.Invalid(offset, {reinterpret_cast<const char*>(bytes), used});
        return;
    }
    if ((entry & packed::kUnencodable) == 0)
        return;
    const char32_t c = table.decode == nullptr ? 0
                       : used == 1             ? table.decode->single[bytes[0]]
                                               : table.decode->pair[bytes[0] * 256u + bytes[1]];
    report.Unencodable(offset, c);
}

std::unique_ptr<Stage> MakeFusedTableStage(const FusedTable& table) {
    return std::make_unique<FusedTableStage>(table);
}

} // namespace morvane
