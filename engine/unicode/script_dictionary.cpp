// The dictionary as one open-addressed hash table over every key and every beginning of a key,
// so that a longest match walks character by character and stops at the first text no key
// starts with; one-character beginnings in the BMP are found by a direct table instead.
#include "engine/unicode/script_dictionary.h"

#include <algorithm>
#include <cstring>

#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ULL;

// FNV-1a, extended a character at a time as the walk goes.
inline std::uint64_t HashMore(std::uint64_t hash, const char* p, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(p[i])) * 0x100000001b3ULL;
    return hash;
}

inline std::size_t SlotOf(std::uint64_t hash, std::size_t mask)
{
    return static_cast<std::size_t>((hash ^ (hash >> 29)) & mask);
}

} // namespace

ScriptDictionary::ScriptDictionary(std::string_view text) : text_(text)
{
    Build();
}

std::unique_ptr<ScriptDictionary> ScriptDictionary::Owning(std::string text)
{
    std::unique_ptr<ScriptDictionary> dictionary(new ScriptDictionary());
    dictionary->owned_ = std::move(text);
    dictionary->text_ = dictionary->owned_;
    dictionary->Build();
    return dictionary;
}

std::uint32_t ScriptDictionary::Find(std::uint64_t hash, const char* p, std::size_t length) const
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = SlotOf(hash, mask);; slot = (slot + 1) & mask) {
        const std::uint32_t index = slots_[slot];
        if (index == 0)
            return 0;
        const Node& node = nodes_[index - 1];
        if (node.hash == hash && node.keyLength == length &&
            std::memcmp(text_.data() + node.keyOffset, p, length) == 0)
            return index;
    }
}

std::uint32_t ScriptDictionary::Insert(std::uint64_t hash, std::uint32_t keyOffset,
                                       std::size_t length)
{
    const std::uint32_t found = Find(hash, text_.data() + keyOffset, length);
    if (found != 0)
        return found;
    nodes_.push_back(Node{hash, keyOffset, 0, static_cast<std::uint16_t>(length), 0, false, false});
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = SlotOf(hash, mask);
    while (slots_[slot] != 0)
        slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(nodes_.size());
    return slots_[slot];
}

void ScriptDictionary::Build()
{
    // Lines first, to size the table: at most one node per byte of key.
    struct Line {
        std::size_t key, keyLength, value, valueLength;
    };
    std::vector<Line> lines;
    std::size_t keyBytes = 0;
    for (std::size_t start = 0; start < text_.size();) {
        std::size_t end = text_.find('\n', start);
        if (end == std::string_view::npos)
            end = text_.size();
        const std::size_t tab = text_.find('\t', start);
        // A key or value that is not whole UTF-8 could never match text that is, and would
        // break the character walk; keys beyond 64 KiB do not fit a node.
        if (tab != std::string_view::npos && tab < end && tab > start && tab - start < 0xFFFF &&
            end - tab - 1 < 0xFFFF) {
            lines.push_back(Line{start, tab - start, tab + 1, end - tab - 1});
            keyBytes += tab - start;
        }
        start = end + 1;
    }
    std::size_t capacity = 16;
    while (capacity < 2 * keyBytes + 16)
        capacity *= 2;
    slots_.assign(capacity, 0);
    nodes_.reserve(keyBytes + 1);
    bmpFirst_.assign(0x10000, 0);

    const auto* base = reinterpret_cast<const unsigned char*>(text_.data());
    for (const Line& line : lines) {
        const unsigned char* key = base + line.key;
        const unsigned char* keyEnd = key + line.keyLength;
        // Only whole UTF-8 keys and values.
        bool whole = true;
        for (const unsigned char* q = key; q < keyEnd && whole;) {
            char32_t cp = 0;
            const int n = utf8::Decode(q, keyEnd, cp);
            whole = n > 0;
            q += n > 0 ? n : 0;
        }
        const unsigned char* value = base + line.value;
        for (const unsigned char* q = value; q < value + line.valueLength && whole;) {
            char32_t cp = 0;
            const int n = utf8::Decode(q, value + line.valueLength, cp);
            whole = n > 0;
            q += n > 0 ? n : 0;
        }
        if (!whole)
            continue;
        // Every beginning of the key, one character longer each time.
        std::uint64_t hash = kHashStart;
        std::size_t length = 0;
        std::uint32_t index = 0;
        char32_t firstCp = 0;
        while (length < line.keyLength) {
            char32_t cp = 0;
            const int n = utf8::Decode(key + length, keyEnd, cp);
            if (length == 0)
                firstCp = cp;
            hash = HashMore(hash, text_.data() + line.key + length, static_cast<std::size_t>(n));
            if (index != 0)
                nodes_[index - 1].hasLonger = true;
            length += static_cast<std::size_t>(n);
            index = Insert(hash, static_cast<std::uint32_t>(line.key), length);
            if (length == static_cast<std::size_t>(n) && firstCp < 0x10000)
                bmpFirst_[firstCp] = index;
        }
        Node& node = nodes_[index - 1];
        if (node.isKey)
            continue; // an earlier equal key wins
        node.isKey = true;
        node.valueOffset = static_cast<std::uint32_t>(line.value);
        node.valueLength = static_cast<std::uint16_t>(line.valueLength);
        ++keys_;
        maxKeyBytes_ = std::max(maxKeyBytes_, line.keyLength);
        if (static_cast<std::size_t>(utf8::LengthFromLead(*key)) != line.keyLength)
            hasLongKeys_ = true;
        first_.push_back(firstCp);
    }
    std::sort(first_.begin(), first_.end());
    first_.erase(std::unique(first_.begin(), first_.end()), first_.end());
}

std::size_t ScriptDictionary::Match(const char* p, std::size_t firstLength, char32_t cp,
                                    const char* limit, std::string_view& value) const
{
    std::uint64_t hash = HashMore(kHashStart, p, firstLength);
    std::uint32_t index = cp < 0x10000 ? bmpFirst_[cp] : Find(hash, p, firstLength);
    std::size_t length = firstLength;
    std::size_t best = 0;
    while (index != 0) {
        const Node& node = nodes_[index - 1];
        if (node.isKey) {
            best = length;
            value = text_.substr(node.valueOffset, node.valueLength);
        }
        if (!node.hasLonger || p + length >= limit)
            break;
        const int next = utf8::LengthFromLead(static_cast<unsigned char>(p[length]));
        if (next == 0 || limit - (p + length) < next)
            break;
        hash = HashMore(hash, p + length, static_cast<std::size_t>(next));
        length += static_cast<std::size_t>(next);
        index = Find(hash, p, length);
    }
    return best;
}

} // namespace morvane
