// SPDX-License-Identifier: Apache-2.0
// Code page conversion on the C library's iconv: the path for every code page without a table,
// and the reference that the tables are checked against.
#pragma once

#include <cstdint>
#include <iconv.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytes.h"

namespace morvane {

class LossReport;

// Where a decoder counts the sequences it replaces: the report (none: nothing is counted) and
// the source offset of the first byte it is given.
struct LossTarget {
    LossReport* report = nullptr;
    std::uint64_t offset = 0;
};

// A Windows code page number, the iconv name of its table, and the size of the code
// unit that a broken sequence is skipped by (so UTF-16 and UTF-32 stay aligned).
struct CodePageName {
    int codePage;
    const char* iconvName;
    int unitSize;
    // iconv composes a letter and the marks after it into one character when decoding, and
    // decomposes such characters when encoding; Windows takes each byte as one character, so
    // each byte and each character goes through iconv alone.
    bool oneCharacterPerByte = false;
};

// The table entry of a code page number, or nullptr when none is known.
const CodePageName* FindCodePage(int codePage);

// Every code page number Morvane knows, in the table's order.
std::span<const CodePageName> KnownCodePages();

// The whole text through iconv at once, with the '?' policy of ConvertCodePage.
bool ConvertCodePageWithIconv(Bytes& text, int fromCodePage, int toCodePage);
// DecodeLoadedText through iconv at once.
bool DecodeLoadedTextWithIconv(Bytes& buffer, int codePage);

// An iconv descriptor that closes itself.
class IconvHandle {
  public:
    IconvHandle() : cd_(kClosed()) {}
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle();
    IconvHandle(IconvHandle&& other) noexcept : cd_(other.cd_) { other.cd_ = kClosed(); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    IconvHandle& operator=(IconvHandle&&) = delete;
    bool ok() const { return cd_ != kClosed(); }
    iconv_t get() const { return cd_; }

  private:
    static iconv_t kClosed() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
};

// An encoding's name in capitals (ASCII only): iconv matches names without regard to case.
std::string UpperName(std::string_view name);

// Whether iconv's decoder of the encoding keeps a state from character to character (a shift,
// or the byte order a mark set), so that a fresh descriptor may read its bytes otherwise:
// ISO-2022-*, UTF-7, the EBCDIC double-byte code pages, and encodings of wide code units.
bool DecoderKeepsState(std::string_view iconvName, int unitSize);

// glibc's CP949 decoder takes in a pair missing from its table (A2 E8) before it reports it, so
// the error stands after the pair rather than at it. Whether the error reported at at, by a call
// of iconv that started at callStart, is such a pair's: the kPairTakenIn bytes before at were
// taken in by that call and are such a pair to probe, a decoder of a stateless encoding that
// this resets first (the tables mark these pairs DecodeTable::kSwallow). False without a probe
// (a closed descriptor).
constexpr std::size_t kPairTakenIn = 2;
bool ReportedPastPair(iconv_t probe, const char* callStart, const char* at);

// Decodes a code page piece by piece into UCS-4 (glibc's wchar_t), as the whole-text path does;
// a UTF-8 text's leading byte-order mark is dropped.
class IconvDecoder {
  public:
    explicit IconvDecoder(const CodePageName& page);
    bool ok() const { return handle_.ok(); }
    // Appends the characters of a prefix of bytes to unicode and returns its length; a
    // sequence cut by the end of bytes is left for the next call unless last. Each sequence
    // replaced is counted into losses.
    std::size_t Decode(std::string_view bytes, bool last, std::wstring& unicode,
                       LossTarget losses = {});
    // For characters (sorted indexes into what Decode made of bytes, which it used whole), where
    // each starts in bytes. Decodes again, so only for the few losses kept.
    std::vector<std::size_t> Offsets(std::string_view bytes,
                                     const std::vector<std::size_t>& characters) const;

  private:
    std::size_t DecodeRun(std::string_view bytes, bool last, std::wstring& unicode,
                          LossTarget losses);

    IconvHandle handle_;
    // For ReportedPastPair; closed for an encoding whose decoder keeps a state.
    IconvHandle probe_;
    const char* name_;
    int unitSize_;
    bool byteByByte_;
    // UTF-8's byte-order mark is not text: dropped where the text starts, kept anywhere else.
    bool dropMark_;
    bool droppedMark_ = false; // by the last call of Decode
};

// Encodes UCS-4 into a code page piece by piece; a character it lacks becomes its '?'.
class IconvEncoder {
  public:
    explicit IconvEncoder(const CodePageName& page);
    bool ok() const { return handle_.ok(); }
    // Appends the bytes of unicode to bytes; last also writes what a stateful encoding holds.
    void Encode(std::wstring_view unicode, bool last, Bytes& bytes);
    // Where the last call of Encode wrote '?' for a character: indexes into its unicode.
    const std::vector<std::size_t>& LostAt() const { return lostAt_; }

  private:
    IconvHandle handle_;
    bool byteByByte_;
    std::vector<std::size_t> lostAt_;
};

} // namespace morvane
