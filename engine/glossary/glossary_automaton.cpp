// SPDX-License-Identifier: Apache-2.0
// Building the glossary's backward automaton and running it over a text.
#include "engine/glossary/glossary_automaton.h"

#include <algorithm>
#include <bit>
#include <random>

#include "engine/platform/prefault.h"

namespace morvane {

void GlossaryAutomaton::Build(const std::vector<Key>& keys) {
    keys_ = keys;
    longest_ = 0;
    for (const Key& key : keys_)
        longest_ = std::max(longest_, key.bytes.size());
    // The trie of the keys read backwards, one node a byte at most.
    std::vector<std::uint32_t> parent{kNone};
    std::vector<std::uint8_t> byteOf{0};
    std::vector<std::uint32_t> own{kNone};
    {
        // The edges in open addressing, each slot the number of the child it leads to (its
        // parent and byte are the edge), at most half of them taken; found by a product with a
        // random odd number that nobody can choose keys against. Grown as nodes come, since keys
        // sharing their ends share nodes.
        std::random_device random;
        const std::uint64_t multiplier =
            (static_cast<std::uint64_t>(random()) << 32 | random()) | 1;
        std::vector<std::uint32_t> slots;
        unsigned shift = 0;
        const auto home = [&](std::uint32_t node, std::uint8_t byte) {
            return static_cast<std::size_t>(
                ((static_cast<std::uint64_t>(node) << 8 | byte) * multiplier) >> shift);
        };
        const auto grow = [&](std::size_t size) {
            slots.assign(size, kNone);
            shift = 64 - static_cast<unsigned>(std::countr_zero(size));
            for (std::uint32_t v = 1; v < parent.size(); ++v) {
                std::size_t slot = home(parent[v], byteOf[v]);
                while (slots[slot] != kNone)
                    slot = (slot + 1) & (size - 1);
                slots[slot] = v;
            }
        };
        grow(1024);
        for (std::uint32_t k = 0; k < keys_.size(); ++k) {
            const std::string_view key = keys_[k].bytes;
            std::uint32_t node = 0;
            for (std::size_t j = key.size(); j-- > 0;) {
                const auto byte = static_cast<std::uint8_t>(key[j]);
                std::size_t slot = home(node, byte);
                while (slots[slot] != kNone &&
                       (parent[slots[slot]] != node || byteOf[slots[slot]] != byte))
                    slot = (slot + 1) & (slots.size() - 1);
                if (slots[slot] != kNone) {
                    node = slots[slot];
                    continue;
                }
                const auto child = static_cast<std::uint32_t>(parent.size());
                parent.push_back(node);
                byteOf.push_back(byte);
                own.push_back(kNone);
                if (2 * parent.size() > slots.size())
                    grow(2 * slots.size());
                else
                    slots[slot] = child;
                node = child;
            }
            own[node] = k;
        }
    }
    const std::size_t nodes = parent.size();

    // Each node's children side by side in byte order: the nodes by byte, then by parent, each
    // pass keeping the order of the one before.
    std::vector<std::uint32_t> byByte(nodes - 1);
    {
        std::vector<std::size_t> start(257, 0);
        for (std::size_t v = 1; v < nodes; ++v)
            ++start[byteOf[v] + 1u];
        for (std::size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        for (std::size_t v = 1; v < nodes; ++v)
            byByte[start[byteOf[v]]++] = static_cast<std::uint32_t>(v);
    }
    childStart_.assign(nodes + 1, 0);
    for (std::size_t v = 1; v < nodes; ++v)
        ++childStart_[parent[v] + 1];
    for (std::size_t u = 1; u <= nodes; ++u)
        childStart_[u] += childStart_[u - 1];
    childBytes_.assign(nodes - 1, 0);
    childNodes_.assign(nodes - 1, 0);
    {
        std::vector<std::uint32_t> next(childStart_.begin(), childStart_.end() - 1);
        for (const std::uint32_t v : byByte) {
            const std::uint32_t at = next[parent[v]]++;
            childBytes_[at] = byteOf[v];
            childNodes_[at] = v;
        }
    }

    // What only the building of the trie needed, given back before the links take their room.
    std::vector<std::uint32_t>().swap(byByte);
    std::vector<std::uint32_t>().swap(parent);
    std::vector<std::uint8_t>().swap(byteOf);

    // Failure links and best keys, nodes taken by depth: a node's link is shallower than it.
    fail_.assign(nodes, 0);
    best_.assign(nodes, kNone);
    const auto better = [this](std::uint32_t a, std::uint32_t b) {
        if (a == kNone)
            return b;
        if (b == kNone)
            return a;
        return keys_[a].rank > keys_[b].rank ? a : b;
    };
    std::vector<std::uint32_t> queue{0};
    queue.reserve(nodes);
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::uint32_t u = queue[q];
        for (std::uint32_t e = childStart_[u]; e < childStart_[u + 1]; ++e) {
            const std::uint32_t v = childNodes_[e];
            const std::uint8_t byte = childBytes_[e];
            std::uint32_t link = 0;
            if (u != 0) {
                for (std::uint32_t f = fail_[u];; f = fail_[f]) {
                    const std::uint32_t g = Child(f, byte);
                    if (g != kNone) {
                        link = g;
                        break;
                    }
                    if (f == 0)
                        break;
                }
            }
            fail_[v] = link;
            best_[v] = better(own[v], best_[link]);
            queue.push_back(v);
        }
    }
}

std::uint32_t GlossaryAutomaton::Child(std::uint32_t node, std::uint8_t byte) const {
    const auto first = childBytes_.begin() + childStart_[node];
    const auto last = childBytes_.begin() + childStart_[node + 1];
    const auto it = std::lower_bound(first, last, byte);
    return it != last && *it == byte
               ? childNodes_[static_cast<std::size_t>(it - childBytes_.begin())]
               : kNone;
}

void GlossaryAutomaton::Decide(std::string_view text, std::size_t from, std::size_t to,
                               std::uint32_t* best) const {
    if (from >= to)
        return;
    if (keys_.empty()) {
        std::fill(best, best + (to - from), kNone);
        return;
    }
    // From far enough past to that every key starting before it has been read whole.
    const std::size_t end = std::min(text.size(), to - 1 + longest_);
    std::uint32_t state = 0;
    std::uint64_t steps = 0;
    for (std::size_t q = end; q-- > from;) {
        const auto byte = static_cast<std::uint8_t>(text[q]);
        for (;; ++steps) {
            const std::uint32_t g = Child(state, byte);
            if (g != kNone) {
                state = g;
                break;
            }
            if (state == 0)
                break;
            state = fail_[state];
        }
        if (q < to)
            best[q - from] = best_[state];
    }
    CountWork(steps + (end - from));
}

std::uint32_t GlossaryAutomaton::Cursor::At(std::string_view text, std::size_t p) {
    if (p >= text.size())
        return kNone;
    if (p < from_ || p >= to_) {
        // A stretch at least as long as the bytes read past it.
        constexpr std::size_t kStretch = 4096;
        from_ = p;
        to_ = std::min(text.size(), p + std::max(kStretch, automaton_.LongestKey()));
        best_.resize(to_ - from_);
        automaton_.Decide(text, from_, to_, best_.data());
    }
    return best_[p - from_];
}

} // namespace morvane
