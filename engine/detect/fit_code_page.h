// SPDX-License-Identifier: Apache-2.0
// Loading a file into a text of one code page: when the file is plainly in another encoding,
// its text converted into that code page, with a count of what the code page cannot hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

struct PageFit {
    std::string from;     // the encoding detected, as iconv names it
    std::string text;     // the file's text in the code page
    std::size_t lost = 0; // characters that became '?' (or broken sequences)
};

// bytes (a whole file) converted into codePage when they are plainly in another encoding that
// reads them differently: UTF-8 or UTF-16 as PlainUnicodeEncoding finds them, or GBK, GB18030,
// BIG5 or BIG5-HKSCS (BIG5 bytes for a GBK text, say). nullopt when codePage
// reads them as their encoding does, when they are short or ambiguous, or when they start with
// the UTF-16LE mark, which the loaders decode themselves.
std::optional<PageFit> FitIntoCodePage(std::string_view bytes, int codePage);

} // namespace morvane
