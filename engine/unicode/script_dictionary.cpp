// SPDX-License-Identifier: Apache-2.0
// The dictionary as a trie over code points whose edges live in one hash table: a longest match
// walks character by character and stops at the first text that no key starts with.
#include "engine/unicode/script_dictionary.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/prefault.h"
#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

// Packs nothing itself: spreads a packed parent-and-character key over the table by multiplying
// and keeping the bits above the twentieth. mask must be one less than a power of two, which the
// capacity doubling in BuildTrie gives.
inline std::size_t SlotOf(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
}

// Whether bytes are whole UTF-8, calling each with every character.
template <typename Each> bool EachCharacter(std::string_view bytes, Each each) {
    // Stops at the first broken sequence and returns false, so each may already have seen the
    // characters before it.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        char32_t cp = 0;
        const int n = utf8::Decode(p, end, cp);
        if (n < 0)
            return false;
        each(cp);
        p += n;
    }
    return true;
}

// True when skipping whole characters reaches end; an empty view counts as whole.
bool IsWhole(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    return utf8::SkipWhole(p, end, end) == end;
}

} // namespace

// The call_once marks the lines as read, so a later EnsureLines does not build them again.
ScriptDictionary::ScriptDictionary(std::string_view text, bool wholeUtf8) : text_(text) {
    std::call_once(linesRead_, [this, wholeUtf8] { Build(wholeUtf8, false); });
}

// Keeps the given summary and leaves the lines unread until EnsureLines, whose Build then leaves
// summary_ as it is.
ScriptDictionary::ScriptDictionary(std::string_view text, const Summary& summary)
    : text_(text), summary_(summary) {}

std::unique_ptr<ScriptDictionary> ScriptDictionary::Owning(std::string text) {
    std::unique_ptr<ScriptDictionary> dictionary(new ScriptDictionary());
    dictionary->owned_ = std::move(text);
    // text_ is set after the move so that it views the dictionary's own string; its lines are
    // still checked for whole UTF-8.
    dictionary->text_ = dictionary->owned_;
    std::call_once(dictionary->linesRead_, [&dictionary] { dictionary->Build(false, false); });
    return dictionary;
}

void ScriptDictionary::EnsureLines() const {
    // Only a summarized dictionary gets here unread: its text is whole UTF-8.
    std::call_once(linesRead_, [this] { const_cast<ScriptDictionary*>(this)->Build(true, true); });
}

std::uint32_t ScriptDictionary::Child(std::uint32_t parent, char32_t cp) const {
    const std::uint64_t key = (std::uint64_t{parent} << kParentShift) | (cp + 1);
    const std::size_t mask = edges_.size() - 1;
    // Linear probing from the hashed slot. A zero slot ends the search, which is why the key adds
    // 1 to cp: no real edge key can then be zero. A result of 0 means no child, since node 0 is
    // the root and never a child.
    for (std::size_t slot = SlotOf(key, mask);; slot = (slot + 1) & mask) {
        const std::uint64_t edge = edges_[slot];
        if ((edge & kEdgeKeyMask) == key)
            return static_cast<std::uint32_t>(edge >> kChildShift & kMaxNodes) |
                   ((edge & kEdgeIsKey) ? kIsKey : 0) | ((edge & kEdgeHasLonger) ? kHasLonger : 0);
        if (edge == 0)
            return 0;
    }
}

std::uint64_t& ScriptDictionary::AddChild(std::uint32_t parent, char32_t cp) {
    const std::uint64_t key = (std::uint64_t{parent} << kParentShift) | (cp + 1);
    const std::size_t mask = edges_.size() - 1;
    std::size_t slot = SlotOf(key, mask);
    // Same probe as Child. A new edge takes the next index of values_ as its child node and
    // appends an empty value for it.
    while (edges_[slot] != 0 && (edges_[slot] & kEdgeKeyMask) != key)
        slot = (slot + 1) & mask;
    std::uint64_t& edge = edges_[slot];
    if (edge == 0) {
        edge = key | std::uint64_t{values_.size()} << kChildShift;
        values_.emplace_back();
    }
    return edge;
}

void ScriptDictionary::Build(bool wholeUtf8, bool summarized) {
    Summary summary;
    // Room for every line at once: pages first touched one by one cost a fault each.
    std::size_t lines = 1;
    // Counts the newlines; lines starts at one to cover a last line without LF.
    for (const char *at = text_.data(), *end = at + text_.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr; ++at)
        ++lines;
    ReserveAtOnce(entries_, lines);
    ReserveAtOnce(first_, lines);
    for (std::size_t start = 0; start < text_.size();) {
        std::size_t end = text_.find('\n', start);
        if (end == std::string_view::npos)
            end = text_.size();
        const std::size_t tab = text_.find('\t', start);
        // A line needs a tab after at least one key byte, so lines without one, or with an empty
        // key, are skipped. The value runs to the end of the line and may be empty.
        if (tab != std::string_view::npos && tab < end && tab > start) {
            const std::string_view key = text_.substr(start, tab - start);
            const std::string_view value = text_.substr(tab + 1, end - tab - 1);
            // A key or value that is not whole UTF-8 could never match text that is.
            if (wholeUtf8 || (IsWhole(key) && IsWhole(value))) {
                const auto* k = reinterpret_cast<const unsigned char*>(key.data());
                char32_t first = 0;
                // The first character's length lets hasLongKeys tell keys of more than one
                // character.
                const int firstLength = utf8::Decode(k, k + key.size(), first);
                entries_.emplace_back(key, value);
                first_.push_back(first);
                summary.maxKeyBytes = std::max(summary.maxKeyBytes, key.size());
                summary.hasLongKeys =
                    summary.hasLongKeys || key.size() > static_cast<std::size_t>(firstLength);
                summary.asciiFirst = summary.asciiFirst || first < 0x80;
            }
        }
        // After the last line this passes the text's size and ends the loop.
        start = end + 1;
    }
    if (!std::is_sorted(first_.begin(), first_.end())) // the shipped ones come in order
        std::sort(first_.begin(), first_.end());
    // first_ ends up sorted and unique: the distinct first characters of the kept keys.
    first_.erase(std::unique(first_.begin(), first_.end()), first_.end());
    if (!summarized)
        summary_ = summary;
}

void ScriptDictionary::EnsureTrie() const {
    std::call_once(trieBuilt_, [this] { const_cast<ScriptDictionary*>(this)->BuildTrie(); });
}

void ScriptDictionary::BuildTrie() {
    EnsureLines();
    std::size_t characters = 0;
    for (const auto& entry : entries_)
        characters += entry.first.size();
    std::size_t capacity = 16;
    // Example: keys of 100 bytes in all need 166 slots, and capacity doubles from 16 to 256. Each
    // character takes at least one byte, so the edges never fill the table.
    while (capacity < characters + characters / 2 + 16)
        capacity *= 2;
    edges_.assign(capacity, 0);
    values_.assign(1, Value{});

    // Each key's path, its edges marked as leading to longer keys and its last one as a key;
    // the first of equal keys keeps its value. Keys beyond the node limit are left out.
    for (const auto& [key, value] : entries_) {
        // key.size() bounds the nodes this key can add. Once the limit is near, this key and every
        // later one are dropped.
        if (values_.size() + key.size() > kMaxNodes)
            break;
        std::uint64_t* edge = nullptr;
        // The edge pointer stays valid because edges_ is never resized after assign.
        EachCharacter(key, [&](char32_t cp) {
            if (edge != nullptr)
                *edge |= kEdgeHasLonger;
            const auto parent =
                edge == nullptr ? 0u : static_cast<std::uint32_t>(*edge >> kChildShift & kMaxNodes);
            edge = &AddChild(parent, cp);
        });
        // An equal key came first; its value stands.
        if ((*edge & kEdgeIsKey) != 0)
            continue;
        *edge |= kEdgeIsKey;
        Value& place = values_[*edge >> kChildShift & kMaxNodes];
        // Values are kept as offset and length into text_, so the matched value views the
        // dictionary's text.
        place.offset = static_cast<std::uint32_t>(value.data() - text_.data());
        place.length = static_cast<std::uint32_t>(value.size());
        ++keys_;
    }
    // A direct table of the root's child for each character below 0x10000, letting Match skip the
    // hash for the first step; 0 where no key starts with it.
    bmpFirst_.assign(0x10000, 0);
    for (char32_t cp : first_)
        if (cp < 0x10000)
            bmpFirst_[cp] = Child(0, cp);
}

// Returns the byte length of the longest key at p, or 0, setting value only on a match. Example:
// with keys "AB" and "ABCD" and text "ABC" up to limit, AB is recorded as best at 2 bytes. The
// walk goes on to the ABC node, which is not a key, then stops at limit, so the result stays 2.
std::size_t ScriptDictionary::Match(const char* p, std::size_t firstLength, char32_t cp,
                                    const char* limit, std::string_view& value) const {
    EnsureTrie();
    std::uint32_t child = cp < 0x10000 ? bmpFirst_[cp] : Child(0, cp);
    std::size_t length = firstLength;
    std::size_t best = 0;
    std::uint32_t bestNode = 0;
    while (child != 0) {
        if (child & kIsKey) {
            best = length;
            bestNode = child & kIndexMask;
        }
        // Stops at a node that no longer key goes through, or where the text ends at limit.
        if ((child & kHasLonger) == 0 || p + length >= limit)
            break;
        char32_t next = 0;
        const int n = utf8::Decode(reinterpret_cast<const unsigned char*>(p + length),
                                   reinterpret_cast<const unsigned char*>(limit), next);
        // A broken sequence ends the walk, and the longest key found so far stands.
        if (n < 0)
            break;
        length += static_cast<std::size_t>(n);
        child = Child(child & kIndexMask, next);
    }
    if (best != 0)
        value = text_.substr(values_[bestNode].offset, values_[bestNode].length);
    return best;
}

} // namespace morvane
