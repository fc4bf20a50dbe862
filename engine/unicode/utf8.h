// SPDX-License-Identifier: Apache-2.0
// UTF-8 reading for the Unicode conversions: one character at a time, a broken sequence
// measured as the Unicode standard's "maximal subpart" so that each becomes one U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace morvane::utf8 {

// The bytes of U+FFFD, written for each broken sequence.
inline constexpr char kReplacement[] = "\xEF\xBF\xBD";
inline constexpr std::size_t kReplacementSize = 3;
inline constexpr std::size_t kMaxSequence = 4;

// The character starting at p, with at least one byte before end. Returns its length in bytes
// with cp set; or minus the length of the broken sequence there (which a cut by end counts as).
inline int Decode(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    const unsigned c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int length;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (p + i >= end)
            return -i;
        const unsigned b = p[i];
        if (b < low || b > high)
            return -i;
        low = 0x80;
        high = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return length;
}

// The length of a sequence from its lead byte alone, 0 for a byte that cannot lead one.
inline int LengthFromLead(unsigned char c) {
    if (c < 0x80)
        return 1;
    if (c < 0xC2)
        return 0;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    return c < 0xF5 ? 4 : 0;
}

// The three-byte character at p (CJK text's usual one) in one load, when there are four bytes
// before end and it is whole and not E0 or ED-led (those the general decoder checks).
inline bool DecodeThree(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    if (end - p < 4)
        return false;
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    const unsigned low = word & 0x0F;
    if ((word & 0xC0C0F0) != 0x8080E0 || low == 0 || low == 0x0D)
        return false;
    cp = (low << 12) | ((word >> 2) & 0xFC0) | ((word >> 16) & 0x3F);
    return true;
}

// How many bytes at the end of text start a character that text cuts short (0 to 3): what a
// reader of blocks may hold back for the next one, so that each ends at a character's end.
inline std::size_t CutAtEnd(std::string_view text) {
    const auto* end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const unsigned char c = *(end - back);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: the lead is further back
        return static_cast<std::size_t>(LengthFromLead(c)) > back ? back : 0;
    }
    return 0;
}

// The end of the whole characters that start before stop, reading no further than end, or the
// start of the first broken sequence before stop. The plain rule is Decode one character at a
// time; this takes eight ASCII bytes and runs of three-byte characters (CJK text) at once.
inline const unsigned char* SkipWhole(const unsigned char* p, const unsigned char* stop,
                                      const unsigned char* end) {
    while (p < stop) {
        if (stop - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        // Three-byte characters, one after another: a lead E1-EC or EE-EF takes any two
        // continuation bytes (E0 and ED limit the second byte: the general decoder checks them).
        char32_t cp;
        while (stop - p >= 4 && DecodeThree(p, stop, cp))
            p += 3;
        if (p >= stop)
            break;
        const int length = Decode(p, end, cp);
        if (length < 0)
            break;
        p += length;
    }
    return p;
}

// True when text is whole UTF-8, no sequence broken or cut.
inline bool IsWhole(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    return SkipWhole(p, end, end) == end;
}

// Every broken sequence of every path becomes U+FFFD here: writes it at to (room for
// kReplacementSize bytes) and returns the length of the broken sequence at p, before end.
inline std::size_t ReplaceBroken(const unsigned char* p, const unsigned char* end, char* to) {
    char32_t cp;
    const int length = Decode(p, end, cp);
    std::memcpy(to, kReplacement, kReplacementSize);
    return static_cast<std::size_t>(length < 0 ? -length : length);
}

} // namespace morvane::utf8
