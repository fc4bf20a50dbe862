// SPDX-License-Identifier: Apache-2.0
// An index of glossary keys: at any place in a text, the key of highest rank that starts there,
// in a few lookups into compact tables whatever the number of keys. Its tables
// (glossary_index_tables.h) are its own; the fast glossary walk reads them through a
// GlossaryProbe (glossary_probe.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/glossary/glossary_automaton.h"
#include "engine/glossary/glossary_index_tables.h"

namespace morvane {

class GlossaryIndex {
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
    // Builds the tables for the keys added so far; every lookup needs it. Any thread may call it.
    void Prepare() const;

    // The highest-ranked key that text starts with: its rank and length. False when none.
    bool Find(std::string_view text, std::uint32_t& rank, std::size_t& length) const;
    // The same key's length and the replacement added with it.
    bool FindReplacement(std::string_view text, std::size_t& length,
                         std::string_view& replacement) const;
    // For a walk forward over one text: the key at each place, as FindReplacement gives it,
    // in steps linear in the text whatever the keys (those of a Robust index are decided a
    // stretch at a time). Reset before another text.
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
    // Where the glossary walk from position from first meets a key: it steps over a byte below
    // 0x80 alone and over any other byte with the next one, and looks for keys only at the
    // latter, only before position decidable. Without a match, position is where it stopped:
    // the end of text or a place at or after decidable. Its lookups go through walker (for the
    // same text) where given.
    struct Match {
        std::size_t position = 0;
        bool found = false;
        std::uint32_t rank = 0;
        std::size_t length = 0;
    };
    Match Scan(std::string_view text, std::size_t from, std::size_t decidable) const;
    Match Scan(std::string_view text, std::size_t from, std::size_t decidable,
               Walker* walker) const;

    // The length of the longest key; 0 when there is none.
    std::size_t LongestKey() const { return longest_; }
    // True when some key holds two bytes below 0x80 in a row. Otherwise no key can match
    // across such two bytes, and the glossary walk always stands right after them.
    bool HoldsAsciiPair() const { return asciiPair_; }
    // True when the keys are taken by an automaton (GlossaryAutomaton) instead of the tables:
    // where the tables could take more than a few steps a place (many keys sharing a prefix,
    // long tails, prefixes that crowd a run of buckets). Then a GlossaryProbe must not be used:
    // walks go through Walker. Needs Prepare.
    bool Robust() const { return tables_.robust; }

  private:
    friend class GlossaryProbe;
    using Tables = glossary_tables::Tables;
    using Key = glossary_tables::Key;

    // The best key found so far: its rank (kNone for none), length, and its number in tails
    // when it has four bytes or more (else kNone).
    struct Best {
        std::uint32_t rank;
        std::size_t length;
        std::uint32_t tail;
    };
    Best FindBest(const std::uint8_t* bytes, std::size_t size) const;
    static Best FindBestShort(const Tables& t, const std::uint8_t* bytes, std::size_t size);
    // The numbers in keys_ of the keys that count: of equal keys, the one of highest rank.
    std::vector<std::uint32_t> DistinctKeys() const;
    // The automaton's answer for its key number key (kNone for none): rank, length, replacement.
    bool RobustAnswer(std::uint32_t key, std::uint32_t& rank, std::size_t& length,
                      std::string_view& replacement) const;
    std::string_view ReplacementOf(const Key& key) const {
        return std::string_view(replacementBytes_)
            .substr(key.replacementOffset, key.replacementLength);
    }
    void Build(Tables& tables) const;

    // The keys added, their bytes one after another in keyBytes_, their replacements' in
    // replacementBytes_.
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
