// SPDX-License-Identifier: Apache-2.0
// Where the glossary walk may map text without deciding its keys. Most keys of a large glossary
// are quiet: their replacement is what the mapping writes for them anyway, so whether the walk
// takes one or steps over its characters one by one, the same bytes come out. Only where a key
// that changes the text may start must the walk know where it stands; it knows that at an
// anchor, a place between two characters that no key holds side by side, since no key can run
// across it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/chinese/chinese_map.h"
#include "engine/codepage/fused_table.h"
#include "engine/glossary/glossary_index.h"
#include "engine/glossary/glossary_map_walk.h"
#include "engine/glossary/glossary_probe.h"

namespace morvane {

struct QuietKeys {
    // False where the walk must decide every place: some key has one to three bytes. (A key
    // that ends inside a step of the walk is never quiet, and the walk looks again from its
    // end, so the anchors it steps out of line with are not used.)
    bool usable = false;
    // Both of a place's tests in one word, picked by GlossaryProbe::PrefixHash of its four bytes:
    // bit (hash & 31) is set when those bytes are two two-byte characters side by side in some
    // key, and bit 32 + (hash & 31) when a key that is not quiet starts with them.
    struct Tests {
        const std::uint64_t* words;
        unsigned shift;
        std::uint64_t Word(std::uint32_t hash) const { return words[hash >> shift]; }
        static unsigned Inside(std::uint64_t word, std::uint32_t hash) {
            return static_cast<unsigned>(word >> (hash & 31)) & 1;
        }
        static unsigned Changing(std::uint64_t word, std::uint32_t hash) {
            return static_cast<unsigned>((word >> 32) >> (hash & 31)) & 1;
        }
    };
    Tests TestsOf() const { return {words.data(), shift}; }
    // The second test of a place where a changing key may start, on its first six bytes (see
    // GlossaryProbe::StartFilter), set for the changing keys only.
    GlossaryProbe::StartFilter ChangingStart() const {
        return {{changingStart.data(), changingStartShift}};
    }

    std::vector<std::uint64_t> words;
    unsigned shift = 32;
    std::vector<std::uint64_t> changingStart;
    unsigned changingStartShift = 32;
};

// For the walk over index with map, table (nullptr for none), its entries direct (see
// GlossaryMapWalk) and ready made for the same.
QuietKeys MakeQuietKeys(const GlossaryIndex& index, const GbkMapTable& map, const FusedTable* table,
                        const std::vector<std::uint32_t>& direct, const ReadyReplacements& ready);

} // namespace morvane
