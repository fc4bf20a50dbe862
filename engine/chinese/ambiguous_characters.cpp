// SPDX-License-Identifier: Apache-2.0
// The generated table, looked up by binary search: a few hundred rows, sorted by character.
#include "engine/chinese/ambiguous_characters.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace morvane {

namespace {

// One row of the generated table: a character, the forms it takes packed as UTF-8, and their hints
// in the same order.
struct AmbiguousCharacter {
    char32_t source;
    const char* forms; // UTF-8
    const char* hints; // UTF-8, one per form, tab between
};

#include "engine/data/ambiguous_characters.inc"

template <std::size_t N>
const AmbiguousCharacter* Find(const AmbiguousCharacter (&table)[N], char32_t source) {
    // lower_bound only works because rows are sorted by source; the first row not below source is
    // then checked for an exact match, so a missing character gives nullptr.
    const auto it =
        std::lower_bound(std::begin(table), std::end(table), source,
                         [](const AmbiguousCharacter& row, char32_t c) { return row.source < c; });
    return it != std::end(table) && it->source == source ? it : nullptr;
}

const AmbiguousCharacter* Row(char32_t source, bool toTraditional) {
    return toTraditional ? Find(kToTraditional, source) : Find(kToSimplified, source);
}

// The next code point of well-formed UTF-8 (the generated table's), moving text past it.
char32_t NextCodePoint(std::string_view& text) {
    // Reads text[0] unchecked, so text must not be empty.
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte gives the sequence length, e.g. 0xE5 is below 0xF0 and so starts 3 bytes.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // For 3 bytes the mask is 0x7F >> 3 = 0x0F; bytes E5 8F 91 build 0x5, then 0x14F, then 0x53D1.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && i < text.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    // min keeps a cut-off sequence from moving past the end.
    text.remove_prefix(std::min(length, text.size()));
    return c;
}

} // namespace

std::vector<CharacterForm> CharacterForms(char32_t source, bool toTraditional) {
    std::vector<CharacterForm> forms;
    const AmbiguousCharacter* row = Row(source, toTraditional);
    if (row == nullptr)
        return forms;
    std::string_view text = row->forms;
    std::string_view hints = row->hints;
    // Each form consumes the next tab-separated hint; once hints run out, the remaining forms get
    // empty hints.
    while (!text.empty()) {
        CharacterForm form;
        form.form = NextCodePoint(text);
        const std::size_t tab = hints.find('\t');
        form.hint = std::string(hints.substr(0, tab));
        // No tab left means this was the last hint, so all of it is consumed.
        hints.remove_prefix(tab == std::string_view::npos ? hints.size() : tab + 1);
        forms.push_back(std::move(form));
    }
    return forms;
}

bool HasSeveralForms(char32_t source, bool toTraditional) {
    // True whenever the direction's table has a row, without counting its forms.
    return Row(source, toTraditional) != nullptr;
}

} // namespace morvane
