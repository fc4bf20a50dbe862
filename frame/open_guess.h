// SPDX-License-Identifier: Apache-2.0
// A quick guess whether a file's bytes are GBK or BIG5 text, for `morvane --open` to pick the
// view that fits. Two-byte text valid in both is told apart by where its characters fall.
#pragma once

#include "engine/bytes.h"

namespace morvane {

enum class FileEncodingGuess { kOther, kGbk, kBig5 };

FileEncodingGuess GuessChineseEncoding(const Bytes& bytes);

} // namespace morvane
