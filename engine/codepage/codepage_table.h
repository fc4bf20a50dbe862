// SPDX-License-Identifier: Apache-2.0
// Lookup tables for the code pages the window offers, read off iconv itself at first use, so
// converting through them gives iconv's bytes with one lookup per character.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace morvane {

// How iconv decodes one code page without state: each byte alone, and each lead byte with
// whatever byte follows it.
struct DecodeTable {
    static constexpr char32_t kInvalid = 0xFFFFFFFF; // one '?', one byte skipped
    static constexpr char32_t kLead = 0xFFFFFFFE;    // in single only: look at the pair
    // In pair only: iconv rejects the pair only after reading both bytes (glibc's CP949 with
    // A2 E8): one '?' for the pair, and the byte after it is a character of its own.
    static constexpr char32_t kSwallow = 0xFFFFFFFD;
    std::array<char32_t, 256> single{};
    std::vector<char32_t> pair; // lead * 256 + next byte; empty without lead bytes
};

// Encoded bytes packed in one word: up to three bytes from the low end, the count above
// them, and one flag bit whose meaning depends on the table.
namespace packed {
constexpr std::uint32_t kCountShift = 24;
constexpr std::uint32_t kFlag = 1u << 26;
constexpr std::uint32_t kSwallow = 1u << 27; // see DecodeTable::kSwallow
// The entry is a replacement for what could not be carried: a character the target lacks, or
// (in the fused tables) a byte that is no character. Loss counting looks only at these.
constexpr std::uint32_t kUnencodable = 1u << 28;
constexpr std::uint32_t kBroken = 1u << 29;
constexpr std::uint32_t kLost = kUnencodable | kBroken;
inline std::uint32_t Count(std::uint32_t entry) {
    return (entry >> kCountShift) & 3;
}
inline std::uint8_t Byte(std::uint32_t entry, unsigned i) {
    return (entry >> (8 * i)) & 0xFF;
}
// The entry of count bytes (0 to 3) taken from bytes, no flag set.
inline std::uint32_t Make(const std::uint8_t* bytes, unsigned count) {
    std::uint32_t entry = static_cast<std::uint32_t>(count) << kCountShift;
    for (unsigned i = 0; i < count; ++i)
        entry |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return entry;
}
inline std::uint32_t One(std::uint8_t byte) {
    return Make(&byte, 1);
}
inline std::uint32_t Two(std::uint8_t first, std::uint8_t second) {
    const std::uint8_t bytes[2] = {first, second};
    return Make(bytes, 2);
}
} // namespace packed

// How iconv encodes every character of the Basic Multilingual Plane into one code page,
// '?' with packed::kUnencodable where it has none.
struct EncodeTable {
    std::vector<std::uint32_t> bmp; // packed bytes, by code point
};

// The tables of a code page, or nullptr when iconv's conversion of it holds state or the code
// page is not one of the offered ones. Pages read one character per byte (CodePageName) get
// tables of what iconv makes of each byte and each character alone.
const DecodeTable* DecodeTableFor(int codePage);
const EncodeTable* EncodeTableFor(int codePage);

} // namespace morvane
