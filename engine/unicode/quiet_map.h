// SPDX-License-Identifier: Apache-2.0
// What lets a Unicode conversion step map most of a text character by character. Most keys of a
// phrase list are quiet: their replacement is what mapping each of their characters gives, so
// taking such a key or stepping over its characters writes the same bytes. Only where a key
// that changes more could start must the step's dictionaries be asked, from the last place the
// walk is sure to stand on: an anchor, between two characters that no key holds side by side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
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
    QuietMap(const QuietMap&) = delete; // its views point into its own storage
    QuietMap& operator=(const QuietMap&) = delete;

    // The tables into writer's image (after every AddKey).
    void Save(class TableImageWriter& writer) const;
    // The map that image holds, read where it lies; nullptr when image does not hold one whole.
    static std::shared_ptr<const QuietMap> FromImage(std::shared_ptr<const class TableImage> image);

    // What cp (a BMP character) becomes when no longer key is taken; each stays itself until
    // set. Ask makes the dictionaries decide it every time.
    void SetCharacter(char32_t cp, std::string_view becomes);
    void Ask(char32_t cp) { mapStore_[cp] = kAsk; }
    // A key of two characters or more with its replacement, after every SetCharacter: it marks
    // the places inside it as no anchors, and its first character when it is not quiet.
    void AddKey(std::string_view key, std::string_view value);

    std::uint32_t Entry(char32_t cp) const { return map_[cp]; }
    // The text of a kOther entry.
    std::string_view Other(std::uint32_t entry) const {
        return {others_.data() + (entry & kOffsetMask), (entry >> kLengthShift) & 63};
    }
    // Whether some key may hold a right before b (never, when false).
    bool Joined(char32_t a, char32_t b) const { return Test(joined_, Slot(a, b, kJoinedBits)); }
    // Asks for the word that Joined(a, b) will read.
    void PrefetchJoined(char32_t a, char32_t b) const {
        __builtin_prefetch(&joined_[Slot(a, b, kJoinedBits) >> 6]);
    }

    // Maps the characters from p on into out while no key that is not quiet may start there,
    // as long as out keeps 64 bytes of room before outLimit. Stops at the first character that
    // starts at or after stop, or before one the dictionaries must decide: where such a key
    // may start, a broken sequence, a character beyond the BMP, one marked kAsk. end is the end
    // of the text that may be read (a following character decides whether a key may start).
    const unsigned char* Map(const unsigned char* p, const unsigned char* stop,
                             const unsigned char* end, char*& out, const char* outLimit) const {
        return starters_ >= kManyStarters ? MapWith<true>(p, stop, end, out, outLimit)
                                          : MapWith<false>(p, stop, end, out, outLimit);
    }
    // The last anchor at or before at, or standing (where the walk is known to stand) when none
    // lies after it; the characters from standing to at were mapped.
    const unsigned char* AnchorBefore(const unsigned char* standing, const unsigned char* at,
                                      const unsigned char* end) const;
    // The bytes that Map wrote for the characters from from to to.
    std::size_t MappedSize(const unsigned char* from, const unsigned char* to) const;

  private:
    struct Empty {};
    explicit QuietMap(Empty) {}

    // Where this many characters or more start a changing key (s2t: about 1,900, covering
    // most of a Chinese text), the pairs' filter is read after every character, its answer
    // masked where none may start: a branch on it would mispredict at every third character.
    // Where few do (t2s, the variant steps), the branch is nearly always right and cheaper.
    static constexpr int kManyStarters = 256;
    template <bool kMasked>
    const unsigned char* MapWith(const unsigned char* p, const unsigned char* stop,
                                 const unsigned char* end, char*& out, const char* outLimit) const;

    static constexpr int kLengthShift = 18;
    static constexpr std::uint32_t kOffsetMask = (1u << kLengthShift) - 1;
    static constexpr int kStartBits = 20;
    // starts_ folded eight slots into one, small enough for the nearest cache: where few
    // characters start a changing key, only where it has a mark does starts_ itself tell.
    static constexpr int kNearFold = 3;
    static constexpr int kTripleBits = 19;
    static constexpr int kJoinedBits = 21;
    // The tables' sizes in elements, as made and as an image must hold them.
    static constexpr std::size_t kMapEntries = 0x10000;
    static constexpr std::size_t kStartsWords = (std::size_t{1} << kStartBits) / 32;
    static constexpr std::size_t kNearStartsWords =
        (std::size_t{1} << (kStartBits - kNearFold)) / 32;
    static constexpr std::size_t kTriplesWords = (std::size_t{1} << kTripleBits) / 64;
    static constexpr std::size_t kJoinedWords = (std::size_t{1} << kJoinedBits) / 64;
    // What a pair of characters may start: a key of two characters that is not quiet, or the
    // first two of a longer one (whose third then decides), two bits a slot.
    static constexpr unsigned kTwo = 1, kLonger = 2;
    static std::size_t Slot(char32_t a, char32_t b, int bits) {
        const std::uint64_t key = (std::uint64_t{a} << 21) | b;
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    }
    static std::size_t Slot(char32_t a, char32_t b, char32_t c, int bits) {
        const std::uint64_t key = (std::uint64_t{a} << 42) | (std::uint64_t{b} << 21) | c;
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    }
    static bool Test(std::span<const std::uint64_t> bits, std::size_t slot) {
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
    // Whether a key that is not quiet and longer than two characters may start with first,
    // second and the character at third (none at end, or a broken one: no key holds it).
    bool ThirdMayChange(char32_t first, char32_t second, const unsigned char* third,
                        const unsigned char* end) const;
    // Whether the value at value goes on with what cp (at at, length bytes) becomes; if so,
    // value moves past it.
    bool MapsTo(char32_t cp, const unsigned char* at, int length, const unsigned char*& value,
                const unsigned char* valueEnd) const;

    // What the walk reads: views into the storage below as the map is made, or into an image.
    std::span<const std::uint32_t> map_; // by BMP code point
    std::string_view others_;
    std::span<const std::uint64_t> starts_;     // kTwo and kLonger by Slot of a pair
    std::span<const std::uint64_t> nearStarts_; // the same by Slot >> kNearFold
    std::span<const std::uint64_t> triples_;    // the first three characters of the longer keys
    std::span<const std::uint64_t> joined_;
    int starters_ = 0; // characters marked kMayChange

    std::vector<std::uint32_t> mapStore_;
    std::string othersStore_;
    std::vector<std::uint64_t> startsStore_, nearStartsStore_, triplesStore_, joinedStore_;
    std::shared_ptr<const class TableImage> image_;
};

template <bool kMasked>
inline const unsigned char* QuietMap::MapWith(const unsigned char* p, const unsigned char* stop,
                                              const unsigned char* end, char*& out,
                                              const char* outLimit) const {
    char* o = out;
    // The character before, when a key that is not quiet may start with it (0: none): whether
    // one does is told by the character after it (and for a longer key the one after that),
    // decoded anyway. Where it stands is kept for every character, to need no branch.
    char32_t may = 0;
    const unsigned char* mayAt = p;
    char* mayOut = o;
    // A byte of input becomes at most one and a half of output but where a character becomes
    // text of another length (kOther, which looks again): the room holds up to here.
    const auto roomUpTo = [&] {
        const std::ptrdiff_t room = outLimit - o - 64;
        return room <= 0 ? p : std::min(stop, p + room * 2 / 3);
    };
    const unsigned char* upTo = roomUpTo();
    // Read through locals: stores through o could otherwise be taken to change the tables.
    const std::uint32_t* const map = map_.data();
    const std::uint64_t* const starts = starts_.data();
    const std::uint64_t* const nearStarts = nearStarts_.data();
    // Whether a key that is not quiet starts at mayAt, as far as cp (at at, length bytes) and
    // for a longer key the character after it tell.
    const auto decides = [&](char32_t cp, const unsigned char* at, int length)
        __attribute__((always_inline)) {
        const std::size_t slot = Slot(may, cp, kStartBits);
        if constexpr (!kMasked) {
            // Read at every character, the fold's first look would only add a load.
            const std::size_t nearSlot = slot >> kNearFold;
            if (((nearStarts[nearSlot >> 5] >> ((nearSlot & 31) * 2)) & 3) == 0)
                return false;
        }
        auto start = static_cast<unsigned>(starts[slot >> 5] >> ((slot & 31) * 2)) & 3;
        if constexpr (kMasked)
            start &= -static_cast<unsigned>(may != 0);
        if (__builtin_expect(start == 0, 1))
            return false;
        return (start & kTwo) != 0 || ThirdMayChange(may, cp, at + length, end);
    };
    while (p < upTo) {
        const unsigned c = *p;
        if (c < 0x80) { // no key starts with ASCII where this map is used
            if (may != 0 && decides(c, p, 1))
                break;
            may = 0;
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
        if ((kMasked || may != 0) && decides(cp, p, length))
            break;
        std::uint32_t entry = map[cp];
        may = (entry & kMayChange) != 0 ? cp : 0;
        mayAt = p;
        mayOut = o;
        entry &= ~kMayChange;
        if ((entry & kFlags) != 0) {
            if ((entry & kAsk) != 0)
                break; // may is 0: such a character starts no key here
            const std::string_view becomes = Becomes(p, length, entry);
            std::memcpy(o, becomes.data(), becomes.size());
            o += becomes.size();
            p += length;
            upTo = roomUpTo();
            continue;
        }
        std::memcpy(o, &entry, 4);
        o += 3;
        p += length;
    }
    // The dictionaries decide from the character that may start such a key (as also where the
    // room ran out after it, so that the next call sees the pair again).
    if (may != 0 && p < end) {
        out = mayOut;
        return mayAt;
    }
    out = o;
    return p;
}

} // namespace morvane
