// SPDX-License-Identifier: Apache-2.0
// What lets a Unicode conversion step map most of a text character by character. Most keys of a
// phrase list are quiet: their replacement is what mapping each of their characters gives, so
// taking such a key or stepping over its characters writes the same bytes. Only where a key
// that changes more could start must the step's dictionaries be asked, from the last place the
// walk is sure to stand on: an anchor, between two characters that no key holds side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unicode/utf8.h"

namespace morvane {

class QuietMap {
  public:
    // An entry without flags holds the UTF-8 bytes of the three-byte character that the
    // character becomes, lowest byte first, so that it can be stored as it is.
    static constexpr std::uint32_t kMayChange = 1u << 24; // starts a key that is not quiet
    static constexpr std::uint32_t kCopy = 1u << 25;      // stays as it is, not three bytes
    static constexpr std::uint32_t kOther = 1u << 26;     // becomes text of another length
    static constexpr std::uint32_t kAsk = 1u << 27;       // the dictionaries decide every time
    static constexpr std::uint32_t kFlags = 0xFF000000u;

    QuietMap();

    // What cp (a BMP character) becomes when no longer key is taken; each stays itself until
    // set. Ask makes the dictionaries decide it every time.
    void SetCharacter(char32_t cp, std::string_view becomes);
    void Ask(char32_t cp) { map_[cp] = kAsk; }
    // A key of two characters or more with its replacement, after every SetCharacter: it marks
    // the places inside it as no anchors, and its first character when it is not quiet.
    void AddKey(std::string_view key, std::string_view value);

    std::uint32_t Entry(char32_t cp) const { return map_[cp]; }
    // The text of a kOther entry.
    std::string_view Other(std::uint32_t entry) const {
        return {others_.data() + (entry & kOffsetMask), (entry >> kLengthShift) & 63};
    }
    // Whether a key that is not quiet may start with these two characters.
    bool MayChange(char32_t first, char32_t second) const {
        return Test(changing_, Slot(first, second, kChangingBits));
    }
    // Whether some key may hold a right before b (never, when false).
    bool Joined(char32_t a, char32_t b) const { return Test(joined_, Slot(a, b, kJoinedBits)); }

    // Maps the characters from p on into out while no key that is not quiet may start there,
    // as long as out keeps 64 bytes of room before outLimit. Stops at the first character that
    // starts at or after stop, or before one the dictionaries must decide: where such a key
    // may start, a broken sequence, a character beyond the BMP, one marked kAsk. end is the end
    // of the text that may be read (a following character decides whether a key may start).
    const unsigned char* Map(const unsigned char* p, const unsigned char* stop,
                             const unsigned char* end, char*& out, const char* outLimit) const;
    // The last anchor at or before at, or standing (where the walk is known to stand) when none
    // lies after it; the characters from standing to at were mapped.
    const unsigned char* AnchorBefore(const unsigned char* standing, const unsigned char* at,
                                      const unsigned char* end) const;
    // The bytes that Map wrote for the characters from from to to.
    std::size_t MappedSize(const unsigned char* from, const unsigned char* to) const;

  private:
    static constexpr int kLengthShift = 18;
    static constexpr std::uint32_t kOffsetMask = (1u << kLengthShift) - 1;
    static constexpr int kChangingBits = 18;
    static constexpr int kJoinedBits = 21;
    static std::size_t Slot(char32_t a, char32_t b, int bits) {
        const std::uint64_t key = (std::uint64_t{a} << 21) | b;
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    }
    static bool Test(const std::vector<std::uint64_t>& bits, std::size_t slot) {
        return (bits[slot >> 6] >> (slot & 63)) & 1;
    }
    static void Set(std::vector<std::uint64_t>& bits, std::size_t slot) {
        bits[slot >> 6] |= std::uint64_t{1} << (slot & 63);
    }
    // What the character at p (of entry's flags kCopy or kOther, length bytes long) becomes.
    std::string_view Becomes(const unsigned char* p, int length, std::uint32_t entry) const {
        if ((entry & kOther) != 0)
            return Other(entry);
        return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(length)};
    }
    // Whether value is what mapping each character of key gives.
    bool IsQuiet(std::string_view key, std::string_view value) const;

    std::vector<std::uint32_t> map_; // by BMP code point
    std::string others_;
    std::vector<std::uint64_t> changing_;
    std::vector<std::uint64_t> joined_;
};

inline const unsigned char* QuietMap::Map(const unsigned char* p, const unsigned char* stop,
                                          const unsigned char* end, char*& out,
                                          const char* outLimit) const {
    char* o = out;
    // The character before, when a key that is not quiet may start with it: whether one does
    // is told by the character after it, decoded anyway.
    const unsigned char* mayAt = nullptr;
    char* mayOut = nullptr;
    char32_t may = 0;
    while (p < stop && outLimit - o >= 64) {
        const unsigned c = *p;
        if (c < 0x80) { // no key starts with ASCII where this map is used
            if (mayAt != nullptr && MayChange(may, c))
                break;
            mayAt = nullptr;
            std::uint64_t word;
            if (stop - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0)) {
                std::memcpy(o, &word, 8);
                o += 8;
                p += 8;
            } else {
                *o++ = static_cast<char>(c);
                ++p;
            }
            continue;
        }
        char32_t cp;
        int length = 3;
        if (!utf8::DecodeThree(p, end, cp)) {
            length = utf8::Decode(p, end, cp);
            if (length < 0 || cp >= 0x10000)
                break;
        }
        if (mayAt != nullptr && MayChange(may, cp))
            break;
        std::uint32_t entry = map_[cp];
        mayAt = nullptr;
        if ((entry & kFlags) != 0) {
            if ((entry & kAsk) != 0)
                break;
            if ((entry & kMayChange) != 0) {
                mayAt = p;
                mayOut = o;
                may = cp;
                entry &= ~kMayChange;
            }
            if ((entry & kFlags) != 0) {
                const std::string_view becomes = Becomes(p, length, entry);
                std::memcpy(o, becomes.data(), becomes.size());
                o += becomes.size();
                p += length;
                continue;
            }
        }
        std::memcpy(o, &entry, 4);
        o += 3;
        p += length;
    }
    // The dictionaries decide from the character that may start such a key (as also where the
    // room ran out after it, so that the next call sees the pair again).
    if (mayAt != nullptr && p < end) {
        out = mayOut;
        return mayAt;
    }
    out = o;
    return p;
}

} // namespace morvane
