// SPDX-License-Identifier: Apache-2.0
// The library's strict mode: conversion with iconv that stops at the first sequence it cannot
// carry over instead of writing a replacement, and a check of UTF-8 that stops the same way.
#pragma once

#include <cstdint>
#include <iconv.h>
#include <string>
#include <string_view>

namespace morvane {

// Converts a stream between an encoding and UTF-8, piece by piece; a sequence cut by the end of
// a piece waits for the next one.
class StrictTranscoder {
  public:
    // decode: from the encoding to UTF-8; otherwise from UTF-8 to it.
    StrictTranscoder(const std::string& iconvName, bool decode);
    ~StrictTranscoder();
    StrictTranscoder(const StrictTranscoder&) = delete;
    StrictTranscoder& operator=(const StrictTranscoder&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Appends the converted piece to out. False at a sequence that is broken or that the
    // destination lacks (or one cut by the end of the text), at failedAt() in the whole input.
    bool Convert(std::string_view piece, bool last, std::string& out);
    std::int64_t failedAt() const { return failedAt_; }

  private:
    iconv_t cd_;
    std::string carry_;
    std::int64_t offset_ = 0; // of carry_'s first byte in the text
    std::int64_t failedAt_ = -1;
};

// Finds broken UTF-8 in a stream, piece by piece.
class Utf8Checker {
  public:
    // The offset in the whole text of the first broken sequence in or before this piece (a cut
    // at the end counting when last), or -1.
    std::int64_t Check(std::string_view piece, bool last);

  private:
    std::string carry_;
    std::int64_t offset_ = 0; // of the piece's first byte, less carry_'s size
};

} // namespace morvane
