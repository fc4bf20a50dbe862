// SPDX-License-Identifier: Apache-2.0
// A plain guess at a text's encoding for the library's callers: a byte order mark, valid UTF-8,
// else whichever of GBK and BIG5 reads the bytes without a broken sequence. All of it sits
// behind Detect, so a better detector can take its place without a change to callers.
#include "morvane/morvane.h"

#include <cerrno>
#include <iconv.h>

#include "lib/strict_transcoder.h"

namespace morvane {
inline namespace abi1 {

namespace {

constexpr std::size_t kLookAt = 256 * 1024;

bool StartsWith(std::string_view data, std::string_view prefix) {
    return data.substr(0, prefix.size()) == prefix;
}

// Whether the bytes read as the encoding; a character cut by the end of what is looked at
// counts as read.
bool ReadsAs(std::string_view data, const char* encoding) {
    StrictTranscoder transcoder(encoding, true);
    std::string out;
    return transcoder.ok() && transcoder.Convert(data, false, out);
}

// How many two-byte characters have a trail byte below 0x80, which BIG5 uses for more than a
// third of its common characters and GBK, in the GB2312 area most text stays in, not at all.
double LowTrailShare(std::string_view data) {
    std::size_t pairs = 0, low = 0;
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (static_cast<unsigned char>(data[i]) < 0x81)
            continue;
        ++pairs;
        low += static_cast<unsigned char>(data[i + 1]) < 0x80;
        ++i;
    }
    return pairs == 0 ? 0.0 : static_cast<double>(low) / static_cast<double>(pairs);
}

} // namespace

std::string Detect(std::string_view data) {
    // UTF-32's marks first: UTF-16LE's is the start of UTF-32LE's.
    if (StartsWith(data, "\xEF\xBB\xBF"))
        return "UTF-8";
    if (StartsWith(data, std::string_view("\xFF\xFE\0\0", 4)))
        return "UTF-32LE";
    if (StartsWith(data, std::string_view("\0\0\xFE\xFF", 4)))
        return "UTF-32BE";
    if (StartsWith(data, "\xFF\xFE"))
        return "UTF-16LE";
    if (StartsWith(data, "\xFE\xFF"))
        return "UTF-16BE";
    data = data.substr(0, kLookAt);
    Utf8Checker utf8;
    if (utf8.Check(data, data.size() < kLookAt) < 0)
        return "UTF-8";
    const bool gbk = ReadsAs(data, "GBK");
    const bool big5 = ReadsAs(data, "BIG5");
    if (gbk && big5)
        return LowTrailShare(data) > 0.1 ? "BIG5" : "GBK";
    return gbk ? "GBK" : big5 ? "BIG5" : "";
}

} // namespace abi1
} // namespace morvane
