// SPDX-License-Identifier: Apache-2.0
// Everyday GBK text is nearly all GB2312: second bytes from 0xA1 up, and nothing in rows 0xA4
// to 0xAF but kana, Greek, Cyrillic and box lines. In BIG5 text about two characters in five
// take a second byte from 0x40 to 0x7E, and rows 0xA4 to 0xAF hold its commonest characters
// (中 is 0xA4A4). A fifth of the two-byte characters of that kind says BIG5; a byte pair valid
// in only one of them decides at once.
#include "frame/open_guess.h"

#include <cstddef>

namespace morvane {

namespace {

// Well-formed UTF-8 with at least one character past ASCII: neither GBK nor BIG5, though its
// bytes often pair up validly in both.
bool IsUtf8Text(const Bytes& bytes) {
    bool wide = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        wide = wide || length > 1;
        i += length;
    }
    return wide;
}

} // namespace

FileEncodingGuess GuessChineseEncoding(const Bytes& bytes) {
    if (IsUtf8Text(bytes))
        return FileEncodingGuess::kOther;
    std::size_t characters = 0;
    std::size_t big5 = 0;
    bool validGbk = true;
    bool validBig5 = true;
    bool twoByte = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size() || lead == 0x80 || lead == 0xFF) {
            validGbk = validBig5 = false;
            break;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        twoByte = true;
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
            validGbk = false;
        if (lead < 0xA1 || lead > 0xF9 || trail < 0x40 || (trail > 0x7E && trail < 0xA1) ||
            trail == 0xFF)
            validBig5 = false;
        ++characters;
        if (trail <= 0x7E || (lead >= 0xA4 && lead <= 0xAF))
            ++big5;
        i += 2;
    }
    if (!twoByte || (!validGbk && !validBig5))
        return FileEncodingGuess::kOther;
    if (validGbk != validBig5)
        return validGbk ? FileEncodingGuess::kGbk : FileEncodingGuess::kBig5;
    return big5 * 5 >= characters ? FileEncodingGuess::kBig5 : FileEncodingGuess::kGbk;
}

} // namespace morvane
