// One dictionary of a Unicode Simplified/Traditional conversion: UTF-8 keys, each with the one
// text that replaces it, found longest key first as OpenCC finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

    // The characters that start a key, each once.
    const std::vector<char32_t>& FirstCharacters() const { return first_; }
    // The length in bytes of the longest key.
    std::size_t MaxKeyBytes() const { return maxKeyBytes_; }
    // Whether some key is longer than one character.
    bool HasLongKeys() const { return hasLongKeys_; }
    std::size_t size() const { return keys_; }

  private:
    struct Node {
        std::uint64_t hash;
        std::uint32_t keyOffset; // of a key this node's text starts
        std::uint32_t valueOffset;
        std::uint16_t keyLength;
        std::uint16_t valueLength;
        bool isKey;
        bool hasLonger; // a longer key starts with this node's text
    };

    ScriptDictionary() = default;
    void Build();
    std::uint32_t Find(std::uint64_t hash, const char* p, std::size_t length) const;
    std::uint32_t Insert(std::uint64_t hash, std::uint32_t keyOffset, std::size_t length);

    std::string owned_;
    std::string_view text_;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> slots_;    // node index + 1; 0 empty
    std::vector<std::uint32_t> bmpFirst_; // node index + 1 of each one-character text in the BMP
    std::vector<char32_t> first_;
    std::size_t maxKeyBytes_ = 0;
    std::size_t keys_ = 0;
    bool hasLongKeys_ = false;
};

} // namespace morvane
