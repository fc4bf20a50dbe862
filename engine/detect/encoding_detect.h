// SPDX-License-Identifier: Apache-2.0
// Guessing the encoding of bytes: which decodings are valid, and how much each valid one looks
// like real text, judged by how common its characters are in Chinese (and other) writing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// One candidate encoding by its iconv name, with the share of belief it gets (0..1).
struct EncodingGuess {
    std::string name;
    double confidence = 0;
};

// The most bytes a guess reads; the rest of a longer text is not looked at, so that a guess
// costs the same on a large file as on a small one.
constexpr std::size_t kDetectPrefixBytes = 64 * 1024;

// The valid encodings of bytes, most likely first, with confidences that add up to 1; never
// empty. Text of ASCII alone is "ASCII". complete is false when bytes is only the start of a
// longer text: a character cut at the end is then no fault. Reads at most kDetectPrefixBytes.
std::vector<EncodingGuess> DetectEncoding(std::string_view bytes, bool complete = true);

// The encoding that bytes (the start of a text) plainly is, when it is one that the bytes
// cannot be taken for by chance: UTF-8 with several multi-byte characters, or UTF-16 with or
// without a byte order mark. Empty when the text is short, ambiguous or in neither.
std::string PlainUnicodeEncoding(std::string_view bytes, bool complete);

// The first guess's confidence together with that of its superset (GB18030 for GBK,
// BIG5-HKSCS for BIG5), which reads the same bytes the same way: how sure the guess is of
// the text, not of the name.
double TextConfidence(const std::vector<EncodingGuess>& guesses);

// True when bytes are valid UTF-8 (a character cut at the end allowed unless complete).
bool IsValidUtf8(std::string_view bytes, bool complete);

// True for the iconv names of UTF-16 with its byte order said by the name.
bool IsUtf16Name(std::string_view name);

// The byte order mark's length at the start of bytes when it is the mark of encoding
// ("UTF-8", "UTF-16LE", "UTF-16BE"), else 0.
std::size_t ByteOrderMarkLength(std::string_view bytes, std::string_view encoding);

} // namespace morvane
