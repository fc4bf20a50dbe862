// SPDX-License-Identifier: Apache-2.0
// Encodings of the command line: names as iconv knows them or Windows code page numbers, and
// streaming conversion between an encoding and UTF-8 with a replacement for what cannot pass.
#pragma once

#include <cstdint>
#include <iconv.h>
#include <string>
#include <string_view>

namespace morvane {

class LossReport;

struct CliEncoding {
    std::string iconvName;
    bool utf8 = false;
    int unitSize = 1; // the code unit a broken sequence is skipped by
};

// The encoding a name (case-insensitive, as iconv names it) or code page number stands for.
// Returns false when iconv cannot convert between it and UTF-8.
bool FindCliEncoding(const std::string& name, CliEncoding& encoding);

// The text of --list: every code page number with its iconv name, and a word on other names.
std::string CliEncodingList();

// Converts a stream between an encoding and UTF-8, piece by piece; a sequence cut by the end
// of a piece waits for the next one.
class CliTranscoder {
  public:
    // decode: from encoding to UTF-8, each broken sequence becoming U+FFFD; otherwise from
    // UTF-8 to encoding, each character it lacks becoming '?'.
    CliTranscoder(const CliEncoding& encoding, bool decode);
    ~CliTranscoder();
    CliTranscoder(const CliTranscoder&) = delete;
    CliTranscoder& operator=(const CliTranscoder&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    void Convert(std::string_view text, bool last, std::string& out);
    // Counts each replacement from now on into report, at its offset in this transcoder's
    // input: broken sequences when decoding, characters the encoding lacks otherwise.
    void CountLosses(LossReport* report) { losses_ = report; }
    // Leaves out what cannot pass instead of writing a replacement, as iconv -c does.
    void DropLosses() { drop_ = true; }

  private:
    void CountLoss(std::uint64_t offset, const char* at, std::size_t length);

    void Run(const char* in, std::size_t size, bool last, std::string& out, std::size_t& used);

    iconv_t cd_;
    // For ReportedPastPair, decoding a stateless encoding.
    iconv_t probe_ = reinterpret_cast<iconv_t>(-1);
    bool decode_;
    int unitSize_;
    std::string carry_;
    LossReport* losses_ = nullptr;
    bool drop_ = false;
    std::uint64_t offset_ = 0; // the input offset of what Run is given
};

} // namespace morvane
