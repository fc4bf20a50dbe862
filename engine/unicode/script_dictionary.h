// One dictionary of a Unicode Simplified/Traditional conversion: UTF-8 keys, each with the one
// text that replaces it, found longest key first as OpenCC finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

class ScriptDictionary {
  public:
    // Reads "key<TAB>value<LF>" lines (the first of equal keys wins; lines without a tab or
    // with an empty key are left out). It keeps pointing into text, which must outlive it.
    explicit ScriptDictionary(std::string_view text);
    // The same over text that the dictionary keeps.
    static std::unique_ptr<ScriptDictionary> Owning(std::string text);
    ScriptDictionary(const ScriptDictionary&) = delete;
    ScriptDictionary& operator=(const ScriptDictionary&) = delete;

    // The length in bytes of the longest key that starts text at p and ends by limit, its
    // replacement in value; 0 when none. cp is the character at p, firstLength its byte length.
    std::size_t Match(const char* p, std::size_t firstLength, char32_t cp, const char* limit,
                      std::string_view& value) const;

    // Every key with its replacement, in no particular order.
    std::vector<std::pair<std::string_view, std::string_view>> Entries() const;
    // The characters that start a key, each once.
    const std::vector<char32_t>& FirstCharacters() const { return first_; }
    // The length in bytes of the longest key.
    std::size_t MaxKeyBytes() const { return maxKeyBytes_; }
    // Whether some key is longer than one character.
    bool HasLongKeys() const { return hasLongKeys_; }
    std::size_t size() const { return keys_; }

  private:
    // A trie over code points. Each edge (parent node, next character) sits in one open-addressed
    // table with its key inline, so a step of the walk costs one probe; the node's flags ride in
    // the edge, and a key's replacement is read only for the longest key found.
    struct Edge {
        std::uint64_t key = 0;   // parent << 21 | character; 0 empty
        std::uint32_t child = 0; // node index | kIsKey | kHasLonger
        std::uint32_t value = 0; // a key's replacement: offset << 8 | length, or kFarValue
    };
    struct Value {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    static constexpr std::uint32_t kIsKey = 1u << 31;
    static constexpr std::uint32_t kHasLonger = 1u << 30;
    static constexpr std::uint32_t kIndexMask = (1u << 30) - 1;
    static constexpr std::uint32_t kFarValue = 0xFFFFFFFF; // in values_ instead

    ScriptDictionary() = default;
    void Build();
    // The child of parent by cp with its flags, 0 when none; creates it when asked.
    const Edge* Child(std::uint32_t parent, char32_t cp) const;
    Edge& AddChild(std::uint32_t parent, char32_t cp);

    std::string owned_;
    std::string_view text_;
    std::vector<Edge> edges_;
    std::size_t edgeCount_ = 0;
    std::vector<Value> values_; // by node index; node 0 is the root
    std::vector<const Edge*> bmpFirst_; // the root's edges for BMP characters
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyNodes_; // each key's place in text_
    std::vector<Value> keyValues_;                                  // and its value's
    std::vector<char32_t> first_;
    std::size_t maxKeyBytes_ = 0;
    std::size_t keys_ = 0;
    bool hasLongKeys_ = false;
};

} // namespace morvane
