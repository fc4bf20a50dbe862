// SPDX-License-Identifier: Apache-2.0
// The glossary's keys in an Aho-Corasick automaton over their bytes read backwards: one pass over
// a text from its end gives, at every place, the key of highest rank that starts there, in time
// linear in the text whatever the keys. The index uses it for glossaries its own tables would
// take long over (many keys sharing a prefix, long keys, prefixes that crowd one bucket).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/glossary/work_counter.h"

namespace morvane {

class GlossaryAutomaton {
  public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    // A key by number: the order of Add.
    struct Key {
        std::string_view bytes; // non-empty; the automaton keeps the view
        std::uint32_t rank;
    };
    // Builds the automaton for distinct keys (no two with the same bytes).
    void Build(const std::vector<Key>& keys);
    bool Empty() const { return keys_.empty(); }
    std::size_t LongestKey() const { return longest_; }

    // For each place p in [from, to): the number of the highest-ranked key that text starts with
    // at p, or kNone, into best[p - from]. Reads text up to the longest key past to.
    void Decide(std::string_view text, std::size_t from, std::size_t to, std::uint32_t* best) const;

    // The decisions of a walk that goes forward over one text: places are decided a stretch at a
    // time, each stretch at least as long as the longest key, so that each byte is read a
    // bounded number of times.
    class Cursor {
      public:
        explicit Cursor(const GlossaryAutomaton& automaton) : automaton_(automaton) {}
        // The key starting at place p of text, or kNone. The same text until Reset.
        std::uint32_t At(std::string_view text, std::size_t p);
        void Reset() { from_ = to_ = 0; }

      private:
        const GlossaryAutomaton& automaton_;
        std::size_t from_ = 0;
        std::size_t to_ = 0;
        std::vector<std::uint32_t> best_;
    };

    const Key& KeyAt(std::uint32_t number) const { return keys_[number]; }

  private:
    // A node's child for byte, or kNone: a binary search of its children, kept in byte order.
    std::uint32_t Child(std::uint32_t node, std::uint8_t byte) const;

    std::vector<Key> keys_;
    std::size_t longest_ = 0;
    // By node (0 is the root): its children's place in childBytes_/childNodes_, its failure link
    // (the node of the longest proper suffix of its bytes) and the best key among those its
    // bytes end with.
    std::vector<std::uint32_t> childStart_; // one more than the nodes
    std::vector<std::uint8_t> childBytes_;
    std::vector<std::uint32_t> childNodes_;
    std::vector<std::uint32_t> fail_;
    std::vector<std::uint32_t> best_;
};

} // namespace morvane
