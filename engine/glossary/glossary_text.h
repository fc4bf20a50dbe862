// SPDX-License-Identifier: Apache-2.0
// A glossary file's encoding: GBK, as the engine's conversions use it, or UTF-8, which people's
// editors write today.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// Whether a glossary file's bytes are UTF-8: they start with the byte order mark EF BB BF, or
// they are valid UTF-8 with at least one character beyond ASCII (GBK text of more than a few
// words almost never is; text of ASCII alone reads the same either way).
bool IsUtf8Glossary(std::string_view fileBytes);

// The bytes without a UTF-8 byte order mark at their start.
std::string_view WithoutUtf8Mark(std::string_view fileBytes);

// A UTF-8 glossary file's bytes as GBK, the mark dropped. A line with a character GBK lacks
// (or a broken sequence after a mark) is left out whole: its key could never match GBK text,
// and its replacement would be written as '?'. dropped, if given, counts those lines.
std::string Utf8GlossaryToGbk(std::string_view fileBytes, std::size_t* dropped = nullptr);

} // namespace morvane
