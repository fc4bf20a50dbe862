// SPDX-License-Identifier: Apache-2.0
// Characters with more than one form in the other script (发: 發 or 髮), from OpenCC's
// character lists, for the window's review of a conversion's result.
#pragma once

#include <string>
#include <vector>

namespace morvane {

struct CharacterForm {
    char32_t form = 0;
    std::string hint; // UTF-8: a short word that writes the character in this form, or empty
};

// The forms source may take towards Traditional (toTraditional) or Simplified, the one the
// conversion writes first; empty when it has only one.
std::vector<CharacterForm> CharacterForms(char32_t source, bool toTraditional);
// Whether source has more than one form in that direction.
bool HasSeveralForms(char32_t source, bool toTraditional);

} // namespace morvane
