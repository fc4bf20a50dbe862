// SPDX-License-Identifier: Apache-2.0
// The fast glossary walk's view of a prepared index: the tests and lookups it makes at a place,
// each in a few instructions and split into steps so that the walk can rule out places, ask for
// the lookups of a whole window at once and decide them after. GlossaryIndex::Find and
// FindReplacement give the same answers in one call; the differential tests hold the two alike.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/glossary/bit_filter.h"
#include "engine/glossary/glossary_index_tables.h"

namespace morvane {

class GlossaryIndex;

class GlossaryProbe {
  public:
    // A view of index, which must be prepared and not Robust, and outlive the probe.
    explicit GlossaryProbe(const GlossaryIndex& index);

    // False when no key can start at a two-byte character (lead * 256 + next).
    bool MayStart(unsigned character) const {
        return ((tables_->mayStart[character >> 6] >> (character & 63)) & 1) != 0;
    }
    // True when some key has one to three bytes.
    bool HasShortKeys() const { return tables_->hasShort; }
    // At a two-byte character with at least two more bytes readable after it: true when a key
    // of one to three bytes may start there, and GlossaryIndex::FindReplacement decides.
    bool ShortMayStart(const std::uint8_t* bytes) const {
        return glossary_tables::TestBit(tables_->shortTwo, bytes[0] * 256u + bytes[1]);
    }

    // Else the key there, if any, is the first of four bytes or more that the size bytes at
    // bytes start with: its number runs below LongKeyCount(); kNoKey for none.
    static constexpr std::uint32_t kNoKey = glossary_tables::kNone;
    struct LongMatch {
        std::uint32_t key = kNoKey;
        std::size_t length = 0;
    };
    LongMatch MatchLong(const std::uint8_t* bytes, std::size_t size) const {
        return MatchLong(bytes, size, PrefixHash(bytes), BucketsOf());
    }

    // The same in steps, so that a walk can look ahead: the hash of the four bytes at bytes;
    // the filters, which rule out most places; the lookup, brought into the cache early;
    // MatchLong with the hash and the buckets.
    static std::uint32_t PrefixHash(const std::uint8_t* bytes) {
        std::uint32_t four;
        std::memcpy(&four, bytes, sizeof four);
        return glossary_tables::Hash(four);
    }
    // The hash of six bytes at bytes that StartFilter tests beside PrefixHash.
    static std::uint32_t SixHash(const std::uint8_t* bytes) {
        return glossary_tables::SixHash(bytes);
    }
    // False when no key of four bytes or more starts with the four bytes of this hash (most
    // places).
    BitFilterView Filter() const { return {tables_->longFilter.data(), tables_->longFilterShift}; }
    // A second test for the places Filter lets through, on six bytes: a bit for each key of
    // four or five bytes (by its prefix's hash) and for the first six bytes of each longer key.
    // Many prefixes only start longer keys, and at most places they start no key; a place this
    // lets through nearly always holds one, so few probes into prefixes are wasted.
    struct StartFilter {
        BitFilterView bits;
        // False when no key of four bytes or more starts at bytes, six of them readable;
        // hash: PrefixHash(bytes).
        bool MayStart(const std::uint8_t* bytes, std::uint32_t hash) const {
            // Both tested, without a branch.
            return (static_cast<unsigned>(bits.MayHold(hash)) |
                    static_cast<unsigned>(bits.MayHold(glossary_tables::SixHash(bytes)))) != 0;
        }
    };
    StartFilter StartFilterOf() const {
        return {{tables_->startFilter.data(), tables_->startFilterShift}};
    }
    void Prefetch(std::uint32_t hash) const {
        __builtin_prefetch(&tables_->buckets[glossary_tables::HomeBucket(hash, *tables_)]);
    }
    // The buckets, taken out once for a loop over many places.
    struct Buckets {
        const glossary_tables::Bucket* data;
        unsigned shift;
    };
    Buckets BucketsOf() const { return {tables_->buckets.data(), tables_->bucketShift}; }
    // Decides most places with one cache line and no branch but the answer's: a mispredicted
    // branch costs more here than the load.
    [[gnu::always_inline]] LongMatch MatchLong(const std::uint8_t* bytes, std::size_t size,
                                               std::uint32_t hash, Buckets buckets) const {
        using glossary_tables::Bucket;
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
        const unsigned found = glossary_tables::SlotHolding(bucket, four); // the prefix's slot
        const unsigned s = static_cast<unsigned>(std::countr_zero(found | 16u));
        const unsigned present = static_cast<unsigned>(found != 0);
        // No tail of two bytes or more starts with next: only the prefix itself can match.
        const unsigned decided =
            present & ~(bucket.nextMask[s] >> glossary_tables::NextBit(next)) & 1;
        // Else another tail may match, or the prefix may lie in a later bucket.
        const unsigned further = (present & ~decided) | (~present & bucket.overflowed);
        if ((further & 1) != 0) [[unlikely]]
            return MatchLongFurther(present != 0 ? &bucket : nullptr, s, four, bytes, size);
        // The prefix alone where it is a key and decides; else all ones, kNoKey. A branch on
        // that answer would often be mispredicted.
        const std::uint32_t first = bucket.first[s];
        const std::uint32_t none = (decided & (first >> 31)) - 1;
        return {((first & ~glossary_tables::kWhole) - 1) | none, 4};
    }

    // The keys of four bytes or more, by the numbers MatchLong gives, and their replacements.
    std::size_t LongKeyCount() const { return tables_->tails.size(); }
    std::string_view LongKey(std::uint32_t key) const;
    std::string_view LongKeyReplacement(std::uint32_t key) const;

  private:
    // MatchLong's rarer cases: slot s of bucket, when that holds the prefix.
    LongMatch MatchLongFurther(const glossary_tables::Bucket* bucket, unsigned s,
                               std::uint32_t four, const std::uint8_t* bytes,
                               std::size_t size) const;

    const glossary_tables::Tables* tables_;
    // Of the index's keys, by tail number: read once for each key found, in one step each.
    const std::uint32_t* tailKeys_;
    const glossary_tables::Key* keys_;
    std::string_view keyBytes_;
    const char* replacementBytes_;
};

} // namespace morvane
