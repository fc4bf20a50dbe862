// SPDX-License-Identifier: Apache-2.0
// Whether a file is GBK or BIG5 text, by the same detector as `--detect` and Open file, so
// that the view `--open` picks agrees with what Open file then makes of the bytes.
#include "frame/open_guess.h"

#include "engine/detect/encoding_detect.h"

namespace morvane {

FileEncodingGuess GuessChineseEncoding(const Bytes& bytes) {
    const std::string name = DetectEncoding(bytes).front().name;
    if (name == "GBK" || name == "GB18030")
        return FileEncodingGuess::kGbk;
    if (name == "BIG5" || name == "BIG5-HKSCS")
        return FileEncodingGuess::kBig5;
    return FileEncodingGuess::kOther;
}

} // namespace morvane
