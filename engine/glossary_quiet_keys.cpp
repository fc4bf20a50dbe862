// Sorts the glossary's keys into quiet and changing ones, and sets the bits that tell the walk
// where characters sit side by side inside keys and where changing keys start.
#include "engine/glossary_quiet_keys.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/bit_filter.h"
#include "engine/prefault.h"

namespace morvane {
namespace {

// What the walk's mapping writes for key, one step at a time, into out; false where it would
// not map key in one go (a byte it leaves to the decoder or takes alone).
bool MapLikeTheWalk(std::string_view key, const GbkMapTable& map, const FusedTable* table,
                    const std::vector<std::uint32_t>& direct, std::string& out) {
    out.clear();
    unsigned char packed[sizeof(std::uint32_t)];
    const auto put = [&](std::uint32_t entry) {
        if ((entry & packed::kFlag) != 0)
            return false;
        std::memcpy(packed, &entry, sizeof entry);
        out.append(reinterpret_cast<const char*>(packed), (entry >> 24) & 3);
        return true;
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    for (std::size_t i = 0; i < key.size();) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            if (table != nullptr && !put(table->single[b]))
                return false;
            if (table == nullptr)
                out += static_cast<char>(b);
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
            if (!IsMapLead(b))
                return false;
            out += static_cast<char>(map[code] >> 8);
            out += static_cast<char>(map[code] & 0xFF);
        }
        i += 2;
    }
    return true;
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
    if (index.HasShortKeys())
        return quiet;
    const auto keys = static_cast<std::uint32_t>(index.LongKeyCount());
    std::size_t pairs = 0;
    for (std::uint32_t key = 0; key < keys; ++key)
        ForEachPairOfPairs(index.LongKey(key), [&](std::size_t) { ++pairs; });
    // About one bit in ten of each half set: few anchors are lost to a pair of characters that
    // shares its bit with one inside a key, and the words stay in the processor's cache (larger
    // ones were no faster). The word's index takes the hash's high bits, the bit in each half
    // the low five.
    const std::size_t words =
        std::bit_ceil(std::clamp<std::size_t>(pairs / 8, 1024, std::size_t{1} << 22));
    ReserveAtOnce(quiet.words, words);
    quiet.words.assign(words, 0);
    quiet.shift = 32 - static_cast<unsigned>(std::countr_zero(words));
    const auto set = [&](std::uint32_t hash, unsigned bit) {
        quiet.words[hash >> quiet.shift] |= 1ull << bit;
    };

    std::vector<std::uint32_t> changing;
    std::string mapped;
    for (std::uint32_t key = 0; key < keys; ++key) {
        const std::string_view bytes = index.LongKey(key);
        const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data());
        ForEachPairOfPairs(bytes, [&](std::size_t at) {
            const std::uint32_t hash = GlossaryIndex::PrefixHash(start + at);
            set(hash, hash & 31);
        });
        std::string_view replacement;
        if (!ReadyBytes(ready, key, replacement) ||
            !MapLikeTheWalk(bytes, map, table, direct, mapped) || mapped != replacement) {
            const std::uint32_t hash = GlossaryIndex::PrefixHash(start);
            set(hash, 32 + (hash & 31));
            changing.push_back(key);
        }
    }
    quiet.changingStartShift = EmptyFilter(quiet.changingStart, changing.size() * 16);
    for (const std::uint32_t key : changing) {
        const std::string_view bytes = index.LongKey(key);
        const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::uint32_t hash =
            bytes.size() < 6 ? GlossaryIndex::PrefixHash(start) : GlossaryIndex::SixHash(start);
        SetBit(quiet.changingStart, hash >> quiet.changingStartShift);
    }
    quiet.usable = true;
    return quiet;
}

} // namespace morvane
