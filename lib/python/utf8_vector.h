// SPDX-License-Identifier: Apache-2.0
// Vector code for the common case of Chinese text, a str of two-byte units (or four-byte ones for
// a few characters beyond U+FFFF) whose UTF-8 is mostly three-byte sequences among ASCII: from the
// units to UTF-8 and back, many at a time. Each function takes what it can from the start and says
// how far it got; the caller's scalar code does the rest. On x86-64 it uses SSSE3 where the
// processor has it (the build assumes SSE2 alone); elsewhere it takes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane::python::vector {

// Units written at a time: a block that is neither all ASCII nor all three-byte sequences is left
// to the caller.
constexpr std::size_t kBlock = 8;

// Writes the UTF-8 of the blocks of count units from in, while each is all ASCII or all of
// U+0800 to U+FFFF (no surrogate), and of the last few units after them where those and the ones
// before them in the last kBlock are all of U+0800 to U+FFFF; moves out past them, adds their line
// feeds to lineFeeds and returns how many units it wrote (a multiple of kBlock, or count).
std::size_t WriteUtf8(const std::uint16_t* in, std::size_t count, char*& out,
                      std::size_t& lineFeeds);
std::size_t WriteUtf8(const std::uint32_t* in, std::size_t count, char*& out,
                      std::size_t& lineFeeds);

// Decodes the UTF-8 from in into units at out while it is ASCII or three-byte sequences of
// U+0800 to U+FFFF (no surrogate), sixteen bytes with one ASCII byte among such sequences at a
// time too, stopping at anything else, where fewer than 16 bytes are left before end or fewer
// than 8 units of room at out. Moves in past what it read and returns how many units it wrote (it
// may write up to 8 units beyond those, as long as there is room).
std::size_t DecodeUtf8(const unsigned char*& in, const unsigned char* end, std::uint16_t* out,
                       std::size_t room);
std::size_t DecodeUtf8(const unsigned char*& in, const unsigned char* end, std::uint32_t* out,
                       std::size_t room);

// The code points of the UTF-8 text from in to end (its bytes that are not continuation bytes)
// and its highest byte.
void Measure(const unsigned char* in, const unsigned char* end, std::size_t& codePoints,
             unsigned& highest);

// The first line feed among the units from in to end (end where there is none), with the bits of
// the units before it or-ed into ored: where ored is below 0x80 they are all ASCII, below 0x100
// all Latin-1.
const std::uint16_t* FindLineFeed(const std::uint16_t* in, const std::uint16_t* end,
                                  unsigned& ored);

} // namespace morvane::python::vector
