// SPDX-License-Identifier: Apache-2.0
// Strict conversion: glibc's iconv already stops at what it cannot convert (EILSEQ), so the
// strict transcoder only carries cut sequences across pieces and says where it stopped.
#include "lib/strict_transcoder.h"

#include <cerrno>
#include <cstring>

#include "engine/unicode/utf8.h"

namespace morvane {

// iconv_open signals failure with (iconv_t)-1, the value ok() tests.
StrictTranscoder::StrictTranscoder(const std::string& iconvName, bool decode)
    : cd_(decode ? iconv_open("UTF-8", iconvName.c_str())
                 : iconv_open(iconvName.c_str(), "UTF-8")) {}

// Only a descriptor that opened is closed.
StrictTranscoder::~StrictTranscoder() {
    if (ok())
        iconv_close(cd_);
}

// Carried bytes go first, so a sequence split between pieces converts whole; E2BIG only means the
// 16 KiB buffer filled, so it is flushed and iconv resumes.
bool StrictTranscoder::Convert(std::string_view piece, bool last, std::string& out) {
    std::string input = std::move(carry_);
    input.append(piece);
    char* in = input.data();
    std::size_t left = input.size();
    char buffer[16384];
    while (left > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd_, &in, &left, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        if (errno == EINVAL && !last)
            break; // a sequence cut by the end of the piece
        // offset_ places input's first byte in the whole text: offset_ 100 with 3 bytes consumed
        // gives 103.
        failedAt_ = offset_ + (in - input.data());
        return false;
    }
    // With 10 input bytes and 2 left, offset_ grows by 8 and carry_ keeps the last 2.
    const std::size_t used = input.size() - left;
    offset_ += static_cast<std::int64_t>(used);
    carry_.assign(input, used);
    if (last) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // Null input makes iconv write the reset to the initial shift state; clearing offset_ and
        // carry_ lets a new text start.
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        offset_ = 0;
        carry_.clear();
    }
    return true;
}

// Copies only when bytes were carried. A failing Decode whose negated count reaches exactly to end
// is read as a sequence cut by the piece's end, and it waits for the next piece.
std::int64_t Utf8Checker::Check(std::string_view piece, bool last) {
    std::string_view text = piece;
    std::string joined;
    if (!carry_.empty()) {
        joined = std::move(carry_) + std::string(piece);
        carry_.clear();
        text = joined;
    }
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    const auto* p = begin;
    std::int64_t bad = -1;
    while (p < end) {
        // Runs of ASCII eight bytes at a time.
        std::uint64_t word;
        if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) {
            p += 8;
            continue;
        }
        char32_t cp;
        const int n = utf8::Decode(p, end, cp);
        if (n > 0) {
            p += n;
            continue;
        }
        if (!last && p - n == end) {
            carry_.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
            break;
        }
        bad = offset_ + (p - begin);
        break;
    }
    // Carried bytes count next time: 10 bytes with 2 carried advance offset_ by 8. An error or a
    // last piece then starts a fresh text.
    offset_ += static_cast<std::int64_t>(text.size() - carry_.size());
    if (last || bad >= 0) {
        offset_ = 0;
        carry_.clear();
    }
    return bad;
}

} // namespace morvane
