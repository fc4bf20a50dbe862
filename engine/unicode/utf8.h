// SPDX-License-Identifier: Apache-2.0
// UTF-8 reading for the Unicode conversions: one character at a time, a broken sequence
// measured as the Unicode standard's "maximal subpart" so that each becomes one U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane::utf8 {

// The bytes of U+FFFD, written for each broken sequence.
inline constexpr char kReplacement[] = "\xEF\xBF\xBD";
inline constexpr std::size_t kReplacementSize = 3;
inline constexpr std::size_t kMaxSequence = 4;

// The character starting at p, with at least one byte before end. Returns its length in bytes
// with cp set; or minus the length of the broken sequence there (which a cut by end counts as).
inline int Decode(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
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
inline int LengthFromLead(unsigned char c)
{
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

} // namespace morvane::utf8
