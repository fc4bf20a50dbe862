// SPDX-License-Identifier: Apache-2.0
// Bit sets picked by the high bits of a 32-bit hash: the filters that rule out most places of a
// text before any table of keys is read.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/platform/prefault.h"

namespace morvane {

inline void SetBit(std::vector<std::uint64_t>& bits, std::uint32_t i) {
    bits[i >> 6] |= 1ull << (i & 63);
}

// Makes words an empty bit filter of at least bits bits (a power of two, 1024 or more) and
// returns the shift that takes a 32-bit hash to a bit of it.
inline unsigned EmptyFilter(std::vector<std::uint64_t>& words, std::size_t bits) {
    bits = std::bit_ceil(std::max<std::size_t>(bits, 1024));
    ZerosAtOnce(words, bits / 64);
    return 32 - static_cast<unsigned>(std::countr_zero(bits));
}

// A filter's words and shift, taken out once for a loop over many places: read through the
// object that owns them, the compiler would load them again at each place after the loop's
// stores.
struct BitFilterView {
    const std::uint64_t* words;
    unsigned shift;
    bool MayHold(std::uint32_t hash) const {
        const std::uint32_t bit = hash >> shift;
        return ((words[bit >> 6] >> (bit & 63)) & 1) != 0;
    }
};

} // namespace morvane
