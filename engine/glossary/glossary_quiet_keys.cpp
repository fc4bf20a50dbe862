// SPDX-License-Identifier: Apache-2.0
// Sorts the glossary's keys into quiet and changing ones, and sets the bits that tell the walk
// where characters sit side by side inside keys and where changing keys start.
#include "engine/glossary/glossary_quiet_keys.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/glossary/bit_filter.h"
#include "engine/platform/prefault.h"

namespace morvane {
namespace {

// True when the walk's mapping writes expected for key, one step at a time, in one go (no
// byte it leaves to the decoder or takes alone).
bool MapsTo(std::string_view key, std::string_view expected, const GbkMapTable& map,
            const FusedTable* table, const std::vector<std::uint32_t>& direct) {
    std::size_t at = 0; // in expected
    const auto put = [&](std::uint32_t entry) {
        const std::size_t count = (entry >> 24) & 3;
        if ((entry & packed::kFlag) != 0 || expected.size() - at < count)
            return false;
        unsigned char bytes[sizeof entry];
        std::memcpy(bytes, &entry, sizeof entry);
        if (std::memcmp(bytes, expected.data() + at, count) != 0)
            return false;
        at += count;
        return true;
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    for (std::size_t i = 0; i < key.size();) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            if (!put(table != nullptr ? table->single[b] : (1u << 24) | b))
                return false;
            ++i;
            continue;
        }
        if (i + 1 == key.size())
            return false;
        const unsigned code = b * 256u + bytes[i + 1];
        if (table != nullptr) {
            if (!put(direct[code]))
                return false;
        } else {
            const GbkCode mapped = map[code];
            const std::uint32_t entry = (2u << 24) | (mapped & 0xFFu) << 8 | mapped >> 8;
            if (!IsMapLead(b) || !put(entry))
                return false;
        }
        i += 2;
    }
    return at == expected.size();
}

// The bytes the walk writes for a long key taken whole; false where it does not keep them ready.
bool ReadyBytes(const ReadyReplacements& ready, std::uint32_t key, std::string_view& bytes) {
    const unsigned about = ready.about[key] & ~ReadyReplacements::kWhole;
    if (about == 0)
        return false;
    const std::size_t length = about - 1u;
    if (length <= sizeof(std::uint64_t))
        bytes = {reinterpret_cast<const char*>(&ready.bytes[key]), length};
    else
        bytes = std::string_view(ready.pool).substr(ready.bytes[key], length);
    return true;
}

// Calls visit with the offset of each two-byte character of key that another follows.
template <class Visit> void ForEachPairOfPairs(std::string_view key, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    for (std::size_t i = 0; i < key.size(); i += bytes[i] < 0x80 ? 1 : 2) {
        if (bytes[i] >= 0x80 && i + 4 <= key.size() && bytes[i + 2] >= 0x80)
            visit(i);
    }
}

} // namespace

QuietKeys MakeQuietKeys(const GlossaryIndex& index, const GbkMapTable& map, const FusedTable* table,
                        const std::vector<std::uint32_t>& direct, const ReadyReplacements& ready) {
    QuietKeys quiet;
    if (index.Robust())
        return quiet;
    const GlossaryProbe probe(index);
    if (probe.HasShortKeys())
        return quiet;
    const auto keys = static_cast<std::uint32_t>(probe.LongKeyCount());
    // About one bit in ten of each half set, for keys of two or three characters: few anchors
    // are lost to a pair of characters that shares its bit with one inside a key, and the words
    // stay in the processor's cache (larger ones were no faster). The word's index takes the
    // hash's high bits, the bit in each half the low five.
    const std::size_t words =
        std::bit_ceil(std::clamp<std::size_t>(keys / 4, 1024, std::size_t{1} << 22));
    ZerosAtOnce(quiet.words, words);
    quiet.shift = 32 - static_cast<unsigned>(std::countr_zero(words));
    const auto set = [&](std::uint32_t hash, unsigned bit) {
        quiet.words[hash >> quiet.shift] |= 1ull << bit;
    };

    std::vector<std::uint32_t> changing;
    ReserveAtOnce(changing, keys);
    for (std::uint32_t key = 0; key < keys; ++key) {
        const std::string_view bytes = probe.LongKey(key);
        const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data());
        ForEachPairOfPairs(bytes, [&](std::size_t at) {
            const std::uint32_t hash = GlossaryProbe::PrefixHash(start + at);
            set(hash, hash & 31);
        });
        std::string_view replacement;
        if (!ReadyBytes(ready, key, replacement) ||
            !MapsTo(bytes, replacement, map, table, direct)) {
            const std::uint32_t hash = GlossaryProbe::PrefixHash(start);
            set(hash, 32 + (hash & 31));
            changing.push_back(key);
        }
    }
    quiet.changingStartShift = EmptyFilter(quiet.changingStart, changing.size() * 16);
    for (const std::uint32_t key : changing) {
        const std::string_view bytes = probe.LongKey(key);
        const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::uint32_t hash =
            bytes.size() < 6 ? GlossaryProbe::PrefixHash(start) : GlossaryProbe::SixHash(start);
        SetBit(quiet.changingStart, hash >> quiet.changingStartShift);
    }
    quiet.usable = true;
    return quiet;
}

} // namespace morvane
