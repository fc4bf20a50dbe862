// SPDX-License-Identifier: Apache-2.0
// The table of characters with several forms: OpenCC's candidates in its order, with hints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chinese/ambiguous_characters.h"

using namespace morvane;

namespace {

std::u32string Forms(char32_t source, bool toTraditional) {
    std::u32string forms;
    for (const CharacterForm& form : CharacterForms(source, toTraditional))
        forms += form.form;
    return forms;
}

} // namespace

TEST(AmbiguousCharacters, FormsInOpenCCsOrder) {
    const struct {
        char32_t source;
        bool toTraditional;
        std::u32string forms;
    } kCases[] = {
        {U'发', true, U"發髮"},     {U'干', true, U"幹乾干"}, {U'后', true, U"後后"},
        {U'台', true, U"臺檯颱台"}, {U'乾', false, U"干乾"},  {U'於', false, U"于於"},
        {U'头', true, U""},         {U'发', false, U""},      {U'A', true, U""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Forms(c.source, c.toTraditional), c.forms) << static_cast<unsigned>(c.source);
        EXPECT_EQ(HasSeveralForms(c.source, c.toTraditional), !c.forms.empty());
    }
}

TEST(AmbiguousCharacters, HintsWriteTheCharacterInTheirForm) {
    // Every hint is a word that holds its form; 髮 has one (头发 and the like).
    for (char32_t source : {U'发', U'干', U'面', U'系'}) {
        for (const CharacterForm& form : CharacterForms(source, true)) {
            if (form.hint.empty())
                continue;
            std::string utf8;
            // The form in UTF-8, all of them three bytes long.
            utf8 += static_cast<char>(0xE0 | (form.form >> 12));
            utf8 += static_cast<char>(0x80 | ((form.form >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (form.form & 0x3F));
            EXPECT_NE(form.hint.find(utf8), std::string::npos) << form.hint;
        }
    }
    const std::vector<CharacterForm> forms = CharacterForms(U'发', true);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_FALSE(forms[1].hint.empty());
}
