// SPDX-License-Identifier: Apache-2.0
// Random glossaries whose keys are mostly quiet (the replacement is the key as the mapping
// writes it) and all of whole characters, two or more: the walk then decides keys only near
// the ones that change the text. With texts that hold everything the walk steps differently
// over: lone lead bytes, 0x80 and 0xFF, ASCII and line ends.
#pragma once

#include <random>
#include <string>

#include "engine/chinese/chinese_map.h"
#include "engine/glossary/glossary.h"
#include "tests/test_text.h"

namespace morvane::test {

// Characters the mapping changes either way (后 里 干 发 国 後 裏 乾 發 國), ones it keeps, and
// one that BIG5 lacks (ā, which comes out as one byte, '?').
inline const std::string& QuietCharacter(std::mt19937& random) {
    static const std::string kCharacters[] = {Gbk("后"), Gbk("里"), Gbk("干"), Gbk("发"), Gbk("国"),
                                              Gbk("後"), Gbk("裏"), Gbk("乾"), Gbk("發"), Gbk("國"),
                                              Gbk("皇"), Gbk("公"), Gbk("中"), Gbk("人"), Gbk("ā")};
    return kCharacters[random() % std::size(kCharacters)];
}

inline std::string QuietKey(std::mt19937& random) {
    std::string key;
    const int characters = 2 + static_cast<int>(random() % 4);
    for (int i = 0; i < characters; ++i)
        key += random() % 12 == 0 ? std::string("A") : QuietCharacter(random);
    return key;
}

// pairs pairs: three in four map their Simplified side to their Traditional one, the rest
// replace it with other characters. One glossary in eight also holds a key that ends in a lone
// lead byte, after which the walk steps out of line with the characters.
inline CGlossary RandomQuietGlossary(std::mt19937& random, int pairs) {
    CGlossary glossary;
    if (random() % 8 == 0)
        glossary.Add(QuietCharacter(random) + "\xD6", QuietKey(random), 1 + random() % 3);
    for (int n = 0; n < pairs; ++n) {
        const std::string simplified = QuietKey(random);
        std::string traditional;
        if (random() % 4 != 0)
            MapToTraditional(simplified, traditional);
        else
            traditional = QuietKey(random);
        glossary.Add(simplified, traditional, 1 + random() % 3);
    }
    return glossary;
}

// Characters as above, a few lone lead bytes, 0x80, 0xFF, ASCII and line ends.
inline std::string RandomQuietText(std::mt19937& random, int pieces) {
    static const std::string kOthers[] = {"\x81", "\xD6", "\x80", "\xFF", "\r\n", "Plain, ", "A"};
    std::string text;
    for (int i = 0; i < pieces; ++i)
        text +=
            random() % 40 == 0 ? kOthers[random() % std::size(kOthers)] : QuietCharacter(random);
    return text;
}

} // namespace morvane::test
