// SPDX-License-Identifier: Apache-2.0
// The glossary index's tables: what GlossaryIndex builds from its keys and what it and the fast
// walk's GlossaryProbe read, with the lookups both share. Only those two include this file.
//
// Keys of one to three bytes are kept in small direct tables. Keys of four bytes or more are
// kept by their first four bytes (the prefix) in a hash table of buckets, a cache line each,
// and by the bytes after them (the tail) in a list per prefix, highest rank first. Bit filters
// on hashes of a place's first four and six bytes rule out most places before any bucket is read.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/glossary/glossary_automaton.h"
#include "engine/glossary/work_counter.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace morvane::glossary_tables {

// The odd multiplier of the prefix hash, drawn once a process so that nobody can choose keys
// whose prefixes crowd one bucket.
extern const std::uint64_t g_prefixHashMultiplier;

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// A key as added: its bytes and its replacement's, by offset into the index's byte strings.
struct Key {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t rank;
    std::uint32_t replacementOffset;
    std::uint32_t replacementLength;
};

// A tail in eight bytes, so that the tables stay in the processor's cache: up to four bytes in
// place, a longer one by number (in longTails, with its first four bytes in place).
struct Tail {
    static constexpr std::uint32_t kLengthMask = 7; // tail length, 0 to 4, or kLong
    static constexpr std::uint32_t kLong = 7;
    static constexpr std::uint32_t kLast = 1u << 3; // the last tail of its prefix
    std::uint32_t bytes = 0;
    std::uint32_t info = 0;
};

// A prefix's slot: where its tails start in tails, highest rank first (a tail outranked by a
// shorter key that the prefix holds is left out, and so is any after the empty tail, which
// always matches); kNone in an empty slot. The empty tail, when the prefix alone is a key, lies
// just before the others and is marked by kWhole in first. nextMask: a bit (NextBit) for the
// first two bytes of each other tail of two bytes or more; all bits where one has a single
// byte, none where there is no other. Free in tail numbers: keys of four bytes or more, their
// bytes counted in 32 bits, are fewer than 2^30.
constexpr std::uint32_t kWhole = 1u << 31;
struct PrefixSlot {
    std::uint32_t first = kNone;
    std::uint32_t nextMask = 0;
};

// The tail number of the prefix alone, from a slot's first; kNone when it is no key.
inline std::uint32_t Whole(std::uint32_t first) {
    return (first & kWhole) != 0 ? (first & ~kWhole) - 1 : kNone;
}

// Five slots, a cache line: a prefix lies in the bucket its hash picks (the high bits), or when
// that is full, in the first free slot after it (linear probing); overflowed is 1 then.
struct alignas(64) Bucket {
    static constexpr unsigned kSlots = 5;
    std::uint32_t prefix[kSlots] = {};
    std::uint32_t first[kSlots] = {kNone, kNone, kNone, kNone, kNone};
    std::uint32_t nextMask[kSlots] = {};
    std::uint32_t overflowed = 0;
};
static_assert(sizeof(Bucket) == 64);

// A bit for each slot of bucket whose prefix is four.
inline unsigned SlotHolding(const Bucket& bucket, std::uint32_t four) {
    static_assert(Bucket::kSlots == 5);
#ifdef __SSE2__
    // The first four slots in one comparison.
    const __m128i same =
        _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(bucket.prefix)),
                        _mm_set1_epi32(static_cast<int>(four)));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(same))) |
           static_cast<unsigned>(bucket.prefix[4] == four) << 4;
#else
    unsigned found = 0;
    for (unsigned s = 0; s < Bucket::kSlots; ++s)
        found |= static_cast<unsigned>(bucket.prefix[s] == four) << s;
    return found;
#endif
}

// The bit of nextMask for a tail's first two bytes (Fibonacci hashing to five bits).
inline unsigned NextBit(std::uint16_t next) {
    return (static_cast<std::uint32_t>(next) * 0x9E3779B1u) >> 27;
}

struct LongTail {
    std::uint32_t offset; // in the key bytes
    std::uint32_t length;
};

// The replacement of a key shorter than four bytes, by rank.
struct ShortReplacement {
    std::uint32_t rank;
    std::uint32_t offset;
    std::uint32_t length;
};

struct Tables {
    std::array<std::uint32_t, 256> rankOfOne{}; // one-byte keys
    std::vector<std::uint64_t> mayStart;        // bit: some key starts with these two bytes
    std::vector<std::uint64_t> shortTwo;        // bit: a key of 1 to 3 bytes starts so
    bool hasShort = false;                      // some key has 1 to 3 bytes
    std::vector<std::uint32_t> rankOfTwo;       // two-byte keys, by both bytes
    std::vector<std::uint64_t> threes;          // three-byte keys: bytes << 32 | rank
    // Keys of four bytes or more: a bit per hash of the first four bytes, set for theirs,
    // ruling out most places before the probe into prefixes.
    std::vector<std::uint64_t> longFilter;
    unsigned longFilterShift = 32;
    // A bit for each key of four or five bytes (by its prefix's hash) and for the first six
    // bytes of each longer key (GlossaryProbe::StartFilter).
    std::vector<std::uint64_t> startFilter;
    unsigned startFilterShift = 32;
    // The last bucket always holds a free slot, so that a search ends without wrapping.
    std::vector<Bucket> buckets;
    unsigned bucketShift = 32;
    std::vector<Tail> tails;
    std::vector<std::uint32_t> tailKeys; // the key of each tail, by number in the index's keys
    std::vector<LongTail> longTails;
    std::vector<std::uint32_t> longTailOf;           // by tail number, for those of kLong
    std::vector<ShortReplacement> shortReplacements; // by rank
    // A Robust index: the automaton, its keys by number in the index's keys.
    bool robust = false;
    GlossaryAutomaton automaton;
    std::vector<std::uint32_t> automatonKeys;
};

inline bool TestBit(const std::vector<std::uint64_t>& bits, std::uint32_t i) {
    return ((bits[i >> 6] >> (i & 63)) & 1) != 0;
}

// The high half of a product with an odd 64-bit number: every input bit reaches the high bits,
// which pick the filter's bit and the bucket, in one multiplication a place.
inline std::uint32_t Hash(std::uint32_t value) {
    return static_cast<std::uint32_t>((value * g_prefixHashMultiplier) >> 32);
}

// The same for six bytes, with another odd constant, so that a key's six bytes and a prefix
// rarely share a bit.
inline std::uint32_t SixHash(const std::uint8_t* bytes) {
    std::uint32_t four;
    std::uint16_t two;
    std::memcpy(&four, bytes, sizeof four);
    std::memcpy(&two, bytes + 4, sizeof two);
    const std::uint64_t six = four | static_cast<std::uint64_t>(two) << 32;
    return static_cast<std::uint32_t>((six * 0xD6E8FEB86659FD93ull) >> 32);
}

// The bucket a prefix's hash picks (its high bits).
inline std::size_t HomeBucket(std::uint32_t hash, const Tables& t) {
    return hash >> t.bucketShift;
}

// The slot of the four bytes prefix; false when no key of four bytes or more starts so.
inline bool FindPrefix(const Tables& t, std::uint32_t prefix, PrefixSlot& entry) {
    const std::uint32_t hash = Hash(prefix);
    const std::uint32_t bit = hash >> t.longFilterShift;
    if (((t.longFilter[bit >> 6] >> (bit & 63)) & 1) == 0) // most places end here
        return false;
    for (std::size_t home = HomeBucket(hash, t);; ++home) {
        CountWork(1);
        const Bucket& bucket = t.buckets[home];
        for (unsigned s = 0; s < Bucket::kSlots; ++s) {
            if (bucket.first[s] == kNone)
                return false;
            if (bucket.prefix[s] == prefix) {
                entry = {bucket.first[s], bucket.nextMask[s]};
                return true;
            }
        }
    }
}

// The key's length when a tail longer than four bytes follows the prefix in the text, else 0.
inline std::size_t LongTailMatches(const LongTail& tail, std::string_view keyBytes,
                                   const std::uint8_t* after, std::size_t rest) {
    CountWork(1 + tail.length / 16);
    return tail.length <= rest &&
                   std::memcmp(after, keyBytes.data() + tail.offset, tail.length) == 0
               ? 4 + tail.length
               : 0;
}

// The key's length when tails[number] follows the prefix in the text, else 0; next holds the
// text's first four bytes after the prefix (as many as there are).
inline std::size_t TailMatches(const Tables& t, std::string_view keyBytes, std::uint32_t number,
                               std::uint32_t next, const std::uint8_t* after, std::size_t rest) {
    const Tail& tail = t.tails[number];
    const std::uint32_t length = tail.info & Tail::kLengthMask;
    if (length != Tail::kLong) {
        const auto lowBytes = static_cast<std::uint32_t>((1ull << (8 * length)) - 1);
        return length <= rest && ((next ^ tail.bytes) & lowBytes) == 0 ? 4 + length : 0;
    }
    // A longer tail's first four bytes are in place too.
    if (rest < sizeof next || next != tail.bytes)
        return 0;
    return LongTailMatches(t.longTails[t.longTailOf[number]], keyBytes, after, rest);
}

// The first of the prefix's tails that the text after it starts with, by number in tails, and
// its key's length; kNone when none does.
inline std::uint32_t MatchTail(const Tables& t, std::string_view keyBytes, const PrefixSlot& entry,
                               const std::uint8_t* after, std::size_t rest, std::size_t& length) {
    // The text after the prefix, as far as an in-place tail reaches.
    std::uint32_t next = 0;
    if (rest >= sizeof next) [[likely]]
        std::memcpy(&next, after, sizeof next);
    else
        std::memcpy(&next, after, rest);
    if (entry.nextMask != 0) {
        for (std::uint32_t i = entry.first & ~kWhole;; ++i) {
            CountWork(1);
            length = TailMatches(t, keyBytes, i, next, after, rest);
            if (length != 0)
                return i;
            if ((t.tails[i].info & Tail::kLast) != 0)
                break;
        }
    }
    length = 4;
    return Whole(entry.first);
}

} // namespace morvane::glossary_tables
