// SPDX-License-Identifier: Apache-2.0
// Whether a file's bytes are GBK (or GB18030) or BIG5 (or BIG5-HKSCS) text, for
// `morvane --open` to pick the view that fits.
#pragma once

#include "engine/bytes.h"

namespace morvane {

enum class FileEncodingGuess { kOther, kGbk, kBig5 };

FileEncodingGuess GuessChineseEncoding(const Bytes& bytes);

} // namespace morvane
