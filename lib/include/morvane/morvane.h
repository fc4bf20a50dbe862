// SPDX-License-Identifier: Apache-2.0
// libmorvane: conversion of text between encodings, with an optional Simplified/Traditional
// conversion on the way, for programs that convert text at scale.
//
// Link with `pkg-config --cflags --libs morvane`. Everything here is thread-safe in the usual
// sense: any number of threads may call the free functions and use Converters of their own at
// once; one Converter is used by one thread at a time. Nothing needs setting up first.
//
// Failures are exceptions of type morvane::Error: an unknown encoding or conversion name, a
// loss in strict mode, a stream that cannot be read or written. Semantic versioning: the ABI
// stays the same for a major version (the soname's number).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(MORVANE_BUILDING_LIBRARY)
#define MORVANE_API __attribute__((visibility("default")))
#else
#define MORVANE_API
#endif

namespace morvane {
// Every exported name sits in this versioned namespace, so a later incompatible version can be
// loaded beside this one; callers just write morvane::Converter.
inline namespace abi1 {

// What a conversion does. An encoding is a name as iconv knows it, in any case (UTF-8, GBK,
// BIG5, GB18030, UTF-16LE, ...), or a Windows code page number ("936", "950", "65001").
struct Options {
    std::string from = "UTF-8";
    std::string to = "UTF-8";
    // "" for none, or one of ConversionNames(): s2t, t2s, s2tw, tw2s, s2twp, tw2sp, s2hk, hk2s,
    // t2tw, tw2t, t2hk, hk2t (OpenCC's conversions of the same names).
    std::string chinese;
    bool phrases = true; // false: the character dictionaries alone, no phrases
    // Stop at the first invalid source sequence or character the destination lacks, throwing
    // Error with kind Loss; otherwise they become U+FFFD and '?' as on the command line.
    bool strict = false;
    // The caller's own pairs for the Chinese conversion, "key<TAB>value<LF>" UTF-8 lines, the
    // first of equal keys winning, matched before the shipped dictionaries.
    std::string pairs;
};

// What a conversion could not carry over. Positions are byte offsets, -1 when there is none:
// firstInvalid in the source, firstUnmappable in the UTF-8 text after the Chinese conversion
// (the source itself when that is UTF-8 and there is no Chinese conversion), each counted from
// the start of the text. Strict mode stops at the first loss, so its counts are 0 or 1.
struct Losses {
    std::uint64_t invalid = 0;    // broken source sequences, each written as U+FFFD
    std::uint64_t unmappable = 0; // characters the destination lacks, each written as '?'
    std::int64_t firstInvalid = -1;
    std::int64_t firstUnmappable = -1;
    bool lossless() const { return invalid == 0 && unmappable == 0; }
};

class MORVANE_API Error : public std::runtime_error {
  public:
    enum class Kind { UnknownEncoding, UnknownConversion, Loss, Io };
    Error(Kind kind, const std::string& message, std::int64_t position = -1);
    Kind kind() const noexcept { return kind_; }
    // For Loss: the byte offset, as Losses counts it; otherwise -1.
    std::int64_t position() const noexcept { return position_; }

  private:
    Kind kind_;
    std::int64_t position_;
};

// A streaming conversion: feed the text piece by piece, of any sizes; the output is the same as
// for the whole text at once. After the last piece it is ready for a new text, so one Converter
// (whose tables take a moment to set up) serves many texts.
class MORVANE_API Converter {
  public:
    // Throws Error (UnknownEncoding, UnknownConversion).
    explicit Converter(const Options& options);
    ~Converter();
    Converter(Converter&&) noexcept;
    Converter& operator=(Converter&&) noexcept;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the next piece, appending what is final to out; last ends the text.
    void Push(std::string_view piece, bool last, std::string& out);
    // A whole text at once.
    std::string Convert(std::string_view text);
    // Reads in until its end and writes the converted text to out. Throws Error (Io).
    void Convert(std::istream& in, std::ostream& out);

    // At most how many threads a piece is converted on (since 1.1): 1 keeps every piece on the
    // calling thread, for callers that run a conversion on each processor themselves; 2 (the
    // default) lets a long piece be split with a second thread where the machine has two.
    void SetThreads(unsigned threads);

    // The losses of the current text, or of the last one once it has ended.
    const Losses& loss() const noexcept;
    const Options& options() const noexcept;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A whole text at once; loss, when given, receives the losses.
MORVANE_API std::string Convert(std::string_view text, const Options& options,
                                Losses* loss = nullptr);

// The names Options::chinese takes.
MORVANE_API std::vector<std::string> ConversionNames();

// The encoding the bytes are most likely in, by its iconv name: "UTF-8" (also for text of
// ASCII alone), "UTF-16LE"/"UTF-16BE" (with or without a byte order mark), "UTF-32LE"/
// "UTF-32BE" by their mark, "GBK", "GB18030", "BIG5", "BIG5-HKSCS", and for other text
// "SHIFT_JIS", "EUC-JP", "EUC-KR" or a single-byte page. Right for nearly every snippet of
// eight Chinese characters or more. Looks at the first 64 KiB at most.
MORVANE_API std::string Detect(std::string_view data);

// The library's version, "major.minor.patch".
MORVANE_API const char* Version();

} // namespace abi1
} // namespace morvane
