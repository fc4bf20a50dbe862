// SPDX-License-Identifier: Apache-2.0
// Telling a UTF-8 glossary file from a GBK one, and taking the former to GBK line by line.
#include "engine/glossary/glossary_text.h"

#include <algorithm>

#include "engine/bytes.h"
#include "engine/codepage/codepage.h"
#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The line of text that starts at start, its '\n' included; start moves past it.
std::string_view NextLine(std::string_view text, std::size_t& start) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(start, end - start);
    start = end;
    return line;
}

} // namespace

std::string_view WithoutUtf8Mark(std::string_view fileBytes) {
    if (fileBytes.starts_with(kUtf8Mark))
        fileBytes.remove_prefix(kUtf8Mark.size());
    return fileBytes;
}

bool IsUtf8Glossary(std::string_view fileBytes) {
    if (fileBytes.starts_with(kUtf8Mark))
        return true;
    // Valid UTF-8 with a character beyond ASCII: an ASCII file reads the same either way.
    const bool wide = std::any_of(fileBytes.begin(), fileBytes.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return wide && utf8::IsWhole(fileBytes);
}

std::string Utf8GlossaryToGbk(std::string_view fileBytes, std::size_t* dropped) {
    const std::string_view utf8 = WithoutUtf8Mark(fileBytes);
    // Whole text there and back: a line is kept when it comes back as it was. Line ends survive
    // both ways and '?' stands for one character, so the lines of the three texts correspond.
    Bytes gbk(utf8);
    ConvertCodePage(gbk, kCodePageUtf8, kCodePageGbk);
    Bytes back(gbk);
    ConvertCodePage(back, kCodePageGbk, kCodePageUtf8);
    std::string kept;
    kept.reserve(gbk.size());
    std::size_t lost = 0;
    std::size_t utf8At = 0, gbkAt = 0, backAt = 0;
    while (utf8At < utf8.size()) {
        const std::string_view original = NextLine(utf8, utf8At);
        const std::string_view converted = NextLine(gbk, gbkAt);
        const std::string_view returned = NextLine(back, backAt);
        if (returned == original)
            kept += converted;
        else
            ++lost;
    }
    if (dropped != nullptr)
        *dropped = lost;
    return kept;
}

} // namespace morvane
