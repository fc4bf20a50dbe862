// SPDX-License-Identifier: Apache-2.0
// An index of glossary keys: at any place in a text, the key of highest rank that starts there,
// in a few lookups into compact tables whatever the number of keys.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/glossary/glossary_automaton.h"
#include "engine/glossary/work_counter.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace morvane {

// The odd multiplier of the prefix hash, drawn once a process so that nobody can choose keys
// whose prefixes crowd one bucket.
extern const std::uint64_t g_prefixHashMultiplier;

class GlossaryIndex {
    struct Bucket;

  public:
    GlossaryIndex() = default;
    GlossaryIndex(const GlossaryIndex& other);
    GlossaryIndex& operator=(const GlossaryIndex& other);

    // Forgets every key.
    void Clear();
    // Makes room for this many more keys, with keys and replacements of bytes in all.
    void Reserve(std::size_t keys, std::size_t bytes);
    // Adds a non-empty key with its rank and replacement; of equal keys the higher rank counts.
    void Add(std::string_view key, std::uint32_t rank, std::string_view replacement = {});
    // Builds the tables for the keys added so far; Find needs it. Any thread may call it.
    void Prepare() const;
    // The highest-ranked key that text starts with: its rank and length. False when none.
    bool Find(std::string_view text, std::uint32_t& rank, std::size_t& length) const;
    // The same key's length and the replacement added with it. Needs Prepare.
    bool FindReplacement(std::string_view text, std::size_t& length,
                         std::string_view& replacement) const;
    // Where the glossary walk from position from first meets a key: it steps over a byte below
    // 0x80 alone and over any other byte with the next one, and looks for keys only at the
    // latter, only before position decidable. Without a match, position is where it stopped:
    // the end of text or a place at or after decidable. Needs Prepare.
    struct Match {
        std::size_t position = 0;
        bool found = false;
        std::uint32_t rank = 0;
        std::size_t length = 0;
    };
    Match Scan(std::string_view text, std::size_t from, std::size_t decidable) const;
    // True when the keys are taken by the automaton (GlossaryAutomaton) instead of the tables
    // below: where the tables could take more than a few steps a place (many keys sharing a
    // prefix, long tails, prefixes that crowd a run of buckets). Then only Find,
    // FindReplacement, Scan and Walker answer. Needs Prepare.
    bool Robust() const { return tables_.robust; }
    // For a walk forward over one text: the key at each place, as FindReplacement gives it,
    // in steps linear in the text whatever the keys (those of a Robust index are decided a
    // stretch at a time). Needs Prepare; Reset before another text.
    class Walker {
      public:
        explicit Walker(const GlossaryIndex& index)
            : index_(index), cursor_(index.tables_.automaton) {}
        bool Find(std::string_view text, std::size_t position, std::uint32_t& rank,
                  std::size_t& length, std::string_view& replacement);
        void Reset() { cursor_.Reset(); }

      private:
        const GlossaryIndex& index_;
        GlossaryAutomaton::Cursor cursor_;
    };
    // Scan, its lookups through walker (for the same text) where given.
    Match Scan(std::string_view text, std::size_t from, std::size_t decidable,
               Walker* walker) const;
    // The length of the longest key; 0 when there is none.
    std::size_t LongestKey() const { return longest_; }
    // True when some key holds two bytes below 0x80 in a row. Otherwise no key can match
    // across such two bytes, and the glossary walk always stands right after them.
    bool HoldsAsciiPair() const { return asciiPair_; }
    // False when no key can start at a two-byte character (lead * 256 + next), so a walk can
    // skip Find there. Needs Prepare.
    bool MayStart(unsigned character) const {
        return ((tables_.mayStart[character >> 6] >> (character & 63)) & 1) != 0;
    }

    // True when some key has one to three bytes. Needs Prepare.
    bool HasShortKeys() const { return tables_.hasShort; }
    // The walk's quick path, at a two-byte character with at least two more bytes readable
    // after it. Needs Prepare. True when a key of one to three bytes may start there, and
    // FindReplacement decides:
    bool ShortMayStart(const std::uint8_t* bytes) const {
        return TestBit(tables_.shortTwo, bytes[0] * 256u + bytes[1]);
    }
    // Else the key there, if any, is the first of four bytes or more that the size bytes at
    // bytes start with. Its number runs below LongKeyCount(); kNoKey for none.
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFF;
    struct LongMatch {
        std::uint32_t key = kNoKey;
        std::size_t length = 0;
    };
    LongMatch MatchLong(const std::uint8_t* bytes, std::size_t size) const {
        return MatchLong(bytes, size, PrefixHash(bytes), BucketsOf());
    }
    // The same in steps, so that a walk can look ahead: the hash of the four bytes at bytes;
    // false when no key of four bytes or more starts with them (most places); the lookup,
    // brought into the cache early; MatchLong with the hash and the buckets.
    static std::uint32_t PrefixHash(const std::uint8_t* bytes) {
        std::uint32_t four;
        std::memcpy(&four, bytes, sizeof four);
        return Hash(four);
    }
    bool MayHoldPrefix(std::uint32_t hash) const { return Filter().MayHold(hash); }
    // The same test, taken out of the index once for a loop over many places: through the
    // index, the compiler reads the filter's place again at each place after the loop's stores.
    struct PrefixFilter {
        const std::uint64_t* words;
        unsigned shift;
        bool MayHold(std::uint32_t hash) const {
            const std::uint32_t bit = hash >> shift;
            return ((words[bit >> 6] >> (bit & 63)) & 1) != 0;
        }
    };
    PrefixFilter Filter() const { return {tables_.longFilter.data(), tables_.longFilterShift}; }
    // A second test for the places the filter lets through, on six bytes: a bit for each key of
    // four or five bytes (by its prefix's hash) and for the first six bytes of each longer key.
    // Many prefixes only start longer keys, and at most places they start no key; a place
    // this lets through nearly always holds one, so few probes into prefixes are wasted.
    struct StartFilter {
        PrefixFilter bits; // the same kind of bit set, set for other hashes
        // False when no key of four bytes or more starts at bytes, six of them readable;
        // hash: PrefixHash(bytes).
        bool MayStart(const std::uint8_t* bytes, std::uint32_t hash) const {
            // Both tested, without a branch.
            return (static_cast<unsigned>(bits.MayHold(hash)) |
                    static_cast<unsigned>(bits.MayHold(SixHash(bytes)))) != 0;
        }
    };
    StartFilter StartFilterOf() const {
        return {{tables_.startFilter.data(), tables_.startFilterShift}};
    }
    // Another odd constant than Hash's, so that a key's six bytes and a prefix rarely share a bit.
    static std::uint32_t SixHash(const std::uint8_t* bytes) {
        std::uint32_t four;
        std::uint16_t two;
        std::memcpy(&four, bytes, sizeof four);
        std::memcpy(&two, bytes + 4, sizeof two);
        const std::uint64_t six = four | static_cast<std::uint64_t>(two) << 32;
        return static_cast<std::uint32_t>((six * 0xD6E8FEB86659FD93ull) >> 32);
    }
    void Prefetch(std::uint32_t hash) const {
        __builtin_prefetch(&tables_.buckets[HomeBucket(hash, tables_)]);
    }
    // The buckets, likewise taken out once for a loop over many places.
    struct Buckets {
        const Bucket* data;
        unsigned shift;
    };
    Buckets BucketsOf() const { return {tables_.buckets.data(), tables_.bucketShift}; }
    // Decides most places with one cache line and no branch but the answer's: a mispredicted
    // branch costs more here than the load.
    [[gnu::always_inline]] LongMatch MatchLong(const std::uint8_t* bytes, std::size_t size,
                                               std::uint32_t hash, Buckets buckets) const {
        std::uint32_t four;
        std::memcpy(&four, bytes, sizeof four);
        std::uint16_t next = 0; // the two bytes after the prefix, or as many as there are
        if (size >= 6) [[likely]]
            std::memcpy(&next, bytes + 4, sizeof next);
        else if (size == 5)
            next = bytes[4];
        const Bucket& bucket = buckets.data[hash >> buckets.shift];
        // Bitwise throughout, so that the compiler makes no branch of it. An empty slot's
        // prefix is 0, which no place at a two-byte character holds (its first byte is 0x80
        // or more).
        const unsigned found = SlotHolding(bucket, four); // a bit for the slot holding the prefix
        const unsigned s = static_cast<unsigned>(std::countr_zero(found | 16u));
        const unsigned present = static_cast<unsigned>(found != 0);
        // No tail of two bytes or more starts with next: only the prefix itself can match.
        const unsigned decided = present & ~(bucket.nextMask[s] >> NextBit(next)) & 1;
        // Else another tail may match, or the prefix may lie in a later bucket.
        const unsigned further = (present & ~decided) | (~present & bucket.overflowed);
        if ((further & 1) != 0) [[unlikely]]
            return MatchLongFurther(present != 0 ? &bucket : nullptr, s, four, bytes, size);
        // The prefix alone where it is a key and decides; else all ones, kNoKey. A branch on
        // that answer would often be mispredicted.
        const std::uint32_t first = bucket.first[s];
        const std::uint32_t none = (decided & (first >> 31)) - 1;
        return {((first & ~kWhole) - 1) | none, 4};
    }
    std::size_t LongKeyCount() const { return tables_.tails.size(); }
    std::string_view LongKey(std::uint32_t key) const;
    std::string_view LongKeyReplacement(std::uint32_t key) const;

  private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // Keys of four bytes or more are kept by their first four bytes (the prefix) and the bytes
    // after them (the tail), in eight bytes each so that the index stays in the processor's
    // cache: a tail of up to four bytes in place, a longer one by number (in longTails, with its
    // first four bytes in place). Replacements stay in keys_: the glossary walk keeps its own
    // copies of those it writes most.
    struct Tail {
        static constexpr std::uint32_t kLengthMask = 7; // tail length, 0 to 4, or kLong
        static constexpr std::uint32_t kLong = 7;
        static constexpr std::uint32_t kLast = 1u << 3; // the last tail of its prefix
        std::uint32_t bytes = 0;
        std::uint32_t info = 0;
    };
    // A prefix's slot: where its tails start in tails, highest rank first (a tail outranked by
    // a shorter key that the prefix holds is left out, and so is any after the empty tail, which
    // always matches); kNone in an empty slot. The empty tail, when the prefix alone is a key,
    // lies just before the others and is marked by kWhole in first. nextMask: a bit (NextBit)
    // for the first two bytes of each other tail of two bytes or more; all bits where one has
    // a single byte, none where there is no other.
    // Free in tail numbers: keys of four bytes or more, their bytes counted in 32 bits, are
    // fewer than 2^30.
    static constexpr std::uint32_t kWhole = 1u << 31;
    struct PrefixSlot {
        std::uint32_t first = kNone;
        std::uint32_t nextMask = 0;
    };
    // The tail number of the prefix alone, from a slot's first; kNoKey when it is no key.
    static std::uint32_t Whole(std::uint32_t first) {
        return (first & kWhole) != 0 ? (first & ~kWhole) - 1 : kNoKey;
    }
    // Five slots, a cache line: a prefix lies in the bucket its hash picks (the high bits), or
    // when that is full, in the first free slot after it; overflowed is 1 then.
    struct alignas(64) Bucket {
        static constexpr unsigned kSlots = 5;
        std::uint32_t prefix[kSlots] = {};
        std::uint32_t first[kSlots] = {kNone, kNone, kNone, kNone, kNone};
        std::uint32_t nextMask[kSlots] = {};
        std::uint32_t overflowed = 0;
    };
    static_assert(sizeof(Bucket) == 64);
    // A bit for each slot of bucket whose prefix is four.
    static unsigned SlotHolding(const Bucket& bucket, std::uint32_t four) {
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
    static unsigned NextBit(std::uint16_t next) {
        return (static_cast<std::uint32_t>(next) * 0x9E3779B1u) >> 27;
    }
    struct LongTail {
        std::uint32_t offset; // in keyBytes_
        std::uint32_t length;
    };
    // The replacement of a key shorter than four bytes, by rank.
    struct ShortReplacement {
        std::uint32_t rank;
        std::uint32_t offset;
        std::uint32_t length;
    };
    // The best key found so far: its rank (kNone for none), length, and its number in tails
    // when it has four bytes or more (else kNone).
    struct Best {
        std::uint32_t rank;
        std::size_t length;
        std::uint32_t tail;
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
        std::vector<std::uint64_t> startFilter; // see StartFilter
        unsigned startFilterShift = 32;
        // The last bucket always holds a free slot, so that a search ends without wrapping.
        std::vector<Bucket> buckets;
        unsigned bucketShift = 32;
        std::vector<Tail> tails;
        std::vector<std::uint32_t> tailKeys; // the key of each tail, by number in keys_
        std::vector<LongTail> longTails;
        std::vector<std::uint32_t> longTailOf;           // by tail number, for those of kLong
        std::vector<ShortReplacement> shortReplacements; // by rank
        // A Robust index: the automaton, its keys by number in keys_.
        bool robust = false;
        GlossaryAutomaton automaton;
        std::vector<std::uint32_t> automatonKeys;
    };
    // The numbers in keys_ of the keys that count: of equal keys, the one of highest rank.
    std::vector<std::uint32_t> DistinctKeys() const;
    // The automaton's answer at position of text (kNone for none): its rank, length, replacement.
    bool RobustAnswer(std::uint32_t key, std::uint32_t& rank, std::size_t& length,
                      std::string_view& replacement) const;

    void Build(Tables& tables) const;
    // The slot of the four bytes prefix; false when no key of four bytes or more starts so.
    bool FindPrefix(std::uint32_t prefix, PrefixSlot& entry) const {
        const std::uint32_t hash = Hash(prefix);
        if (!MayHoldPrefix(hash)) // most places end here
            return false;
        for (std::size_t home = HomeBucket(hash, tables_);; ++home) {
            CountWork(1);
            const Bucket& bucket = tables_.buckets[home];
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
    // MatchLong's rarer cases: slot s of bucket, when that holds the prefix.
    LongMatch MatchLongFurther(const Bucket* bucket, unsigned s, std::uint32_t four,
                               const std::uint8_t* bytes, std::size_t size) const;
    // The key's length when tails[number] follows the prefix in the text, else 0.
    std::size_t TailMatches(std::uint32_t number, std::uint32_t next, const std::uint8_t* after,
                            std::size_t rest) const {
        const Tail& tail = tables_.tails[number];
        const std::uint32_t length = tail.info & Tail::kLengthMask;
        if (length != Tail::kLong) {
            const auto lowBytes = static_cast<std::uint32_t>((1ull << (8 * length)) - 1);
            return length <= rest && ((next ^ tail.bytes) & lowBytes) == 0 ? 4 + length : 0;
        }
        // A longer tail's first four bytes are in place too.
        if (rest < sizeof next || next != tail.bytes)
            return 0;
        return LongTailMatches(tables_.longTails[tables_.longTailOf[number]], after, rest);
    }
    std::size_t LongTailMatches(const LongTail& tail, const std::uint8_t* after,
                                std::size_t rest) const;
    // The first of the prefix's tails that the text after it starts with, by number in tails,
    // and its key's length; kNone when none does.
    std::uint32_t MatchTail(const PrefixSlot& entry, const std::uint8_t* after, std::size_t rest,
                            std::size_t& length) const {
        // The text after the prefix, as far as an in-place tail reaches.
        std::uint32_t next = 0;
        if (rest >= sizeof next) [[likely]]
            std::memcpy(&next, after, sizeof next);
        else
            std::memcpy(&next, after, rest);
        if (entry.nextMask != 0) {
            for (std::uint32_t i = entry.first & ~kWhole;; ++i) {
                CountWork(1);
                length = TailMatches(i, next, after, rest);
                if (length != 0)
                    return i;
                if ((tables_.tails[i].info & Tail::kLast) != 0)
                    break;
            }
        }
        length = 4;
        return Whole(entry.first);
    }
    Best FindBest(const std::uint8_t* bytes, std::size_t size) const;
    static Best FindBestShort(const Tables& t, const std::uint8_t* bytes, std::size_t size);
    // The bucket a prefix's hash picks (its high bits).
    static std::size_t HomeBucket(std::uint32_t hash, const Tables& t) {
        return hash >> t.bucketShift;
    }
    // The high half of a product with an odd 64-bit number: every input bit reaches the high
    // bits, which pick the filter's bit and the bucket, in one multiplication a place.
    static std::uint32_t Hash(std::uint32_t value) {
        return static_cast<std::uint32_t>((value * g_prefixHashMultiplier) >> 32);
    }
    static bool TestBit(const std::vector<std::uint64_t>& bits, std::uint32_t i) {
        return ((bits[i >> 6] >> (i & 63)) & 1) != 0;
    }

    // The keys added, their bytes one after another in keyBytes_.
    struct Key {
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t rank;
        std::uint32_t replacementOffset;
        std::uint32_t replacementLength;
    };
    std::vector<Key> keys_;
    std::string keyBytes_;
    std::string replacementBytes_;
    std::size_t longest_ = 0;
    bool asciiPair_ = false;

    mutable std::mutex mutex_;
    mutable std::atomic<bool> prepared_{false};
    mutable Tables tables_;
};

} // namespace morvane
