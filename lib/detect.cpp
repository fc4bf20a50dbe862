// SPDX-License-Identifier: Apache-2.0
// The library's guess at a text's encoding: UTF-32's byte order marks, then the command line's
// detector (candidate decodings weighed by how common their characters are, right for nearly
// every snippet of eight Chinese characters).
#include "morvane/morvane.h"

#include "engine/detect/encoding_detect.h"

namespace morvane {
inline namespace abi1 {

std::string Detect(std::string_view data) {
    // UTF-32LE's mark starts with UTF-16LE's, which the detector would take it for.
    if (data.starts_with(std::string_view("\xFF\xFE\0\0", 4)))
        return "UTF-32LE";
    if (data.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return "UTF-32BE";
    const bool complete = data.size() <= kDetectPrefixBytes;
    const std::string best = DetectEncoding(data.substr(0, kDetectPrefixBytes), complete)[0].name;
    // ASCII (and no text at all) reads alike in every encoding a caller converts from: UTF-8
    // says so plainly.
    return best == "ASCII" ? "UTF-8" : best;
}

} // namespace abi1
} // namespace morvane
