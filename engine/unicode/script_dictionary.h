// SPDX-License-Identifier: Apache-2.0
// One dictionary of a Unicode Simplified/Traditional conversion: UTF-8 keys, each with the one
// text that replaces it, found longest key first as OpenCC finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

class ScriptDictionary {
  public:
    // Reads "key<TAB>value<LF>" lines (the first of equal keys wins; lines without a tab or
    // with an empty key are left out). It keeps pointing into text, which must outlive it.
    // wholeUtf8: the text is known to be whole UTF-8 (the shipped dictionaries), so its lines
    // need no check.
    explicit ScriptDictionary(std::string_view text, bool wholeUtf8 = false);
    // What a dictionary's users must know before its lines are read.
    struct Summary {
        std::size_t maxKeyBytes = 0;
        bool hasLongKeys = false;
        bool asciiFirst = false; // a key starts with an ASCII character
    };
    // Over whole UTF-8 text whose summary is known (a shipped dictionary): its lines are read
    // only when first asked for, which a conversion with its tables' image may never do.
    ScriptDictionary(std::string_view text, const Summary& summary);
    // The same over text that the dictionary keeps.
    static std::unique_ptr<ScriptDictionary> Owning(std::string text);
    ScriptDictionary(const ScriptDictionary&) = delete;
    ScriptDictionary& operator=(const ScriptDictionary&) = delete;

    // The length in bytes of the longest key that starts text at p and ends by limit, its
    // replacement in value; 0 when none. cp is the character at p, firstLength its byte length.
    std::size_t Match(const char* p, std::size_t firstLength, char32_t cp, const char* limit,
                      std::string_view& value) const;

    // Every line's key with its replacement, in the order of the text (a key may come again:
    // its first line is the one that counts).
    const std::vector<std::pair<std::string_view, std::string_view>>& Entries() const {
        EnsureLines();
        return entries_;
    }
    // The characters that start a key, each once.
    const std::vector<char32_t>& FirstCharacters() const {
        EnsureLines();
        return first_;
    }
    // The length in bytes of the longest key.
    std::size_t MaxKeyBytes() const { return summary_.maxKeyBytes; }
    // Whether some key is longer than one character.
    bool HasLongKeys() const { return summary_.hasLongKeys; }
    // Whether some key starts with an ASCII character.
    bool HasAsciiFirst() const { return summary_.asciiFirst; }
    // The number of distinct keys.
    std::size_t size() const {
        EnsureTrie();
        return keys_;
    }

  private:
    // A trie over code points. Each edge (parent node, next character) is one 64-bit word in an
    // open-addressed table, its key, child and flags together, so a step of the walk costs one
    // probe into a table half the size of one with separate fields; a key's replacement is read
    // only for the longest key found.
    //   bits 0-20 character + 1, 21-40 parent, 41-60 child, 61 a key, 62 longer keys follow
    static constexpr int kParentShift = 21;
    static constexpr int kChildShift = 41;
    static constexpr std::uint64_t kEdgeIsKey = std::uint64_t{1} << 61;
    static constexpr std::uint64_t kEdgeHasLonger = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kEdgeKeyMask = (std::uint64_t{1} << kChildShift) - 1;
    static constexpr std::uint32_t kMaxNodes = (1u << 20) - 1;
    // A node as the walk sees it: its index with the flags of the edge that leads to it.
    static constexpr std::uint32_t kIsKey = 1u << 31;
    static constexpr std::uint32_t kHasLonger = 1u << 30;
    static constexpr std::uint32_t kIndexMask = (1u << 30) - 1;
    struct Value {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    ScriptDictionary() = default;
    // Reads the lines (and, unless summarized, the summary); the trie, which converters need
    // only for rare characters, waits for its first use so that starting up costs a pass over
    // the text and no more.
    void Build(bool wholeUtf8, bool summarized);
    void EnsureLines() const;
    void EnsureTrie() const;
    void BuildTrie();
    // The child of parent by cp with its flags, 0 when none.
    std::uint32_t Child(std::uint32_t parent, char32_t cp) const;
    // The edge from parent by cp, made when missing.
    std::uint64_t& AddChild(std::uint32_t parent, char32_t cp);

    std::string owned_;
    std::string_view text_;
    std::vector<std::uint64_t> edges_;
    std::vector<Value> values_;           // by node index; node 0 is the root
    std::vector<std::uint32_t> bmpFirst_; // the root's children for BMP characters
    std::vector<std::pair<std::string_view, std::string_view>> entries_;
    mutable std::once_flag linesRead_;
    mutable std::once_flag trieBuilt_;
    std::vector<char32_t> first_;
    Summary summary_;
    std::size_t keys_ = 0;
};

} // namespace morvane
