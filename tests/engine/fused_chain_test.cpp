// SPDX-License-Identifier: Apache-2.0
// The fused Chinese chains against running their steps one after another on plain iconv, on
// every pair in context and on random GBK and BIG5 soup with invalid bytes.
#include "engine/chinese/chinese_chain.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/chinese/chinese_map.h"
#include "engine/codepage/codepage_iconv.h"
#include "engine/glossary/glossary.h"
#include "engine/reference/plain_chain.h"
#include "tests/engine/quiet_glossary.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

using test::Hex;

// The chains as they are defined: one step after another, iconv for the code page step.
Bytes StepByStepGbToBig5(const Bytes& text) {
    Bytes mapped;
    MapToTraditional(text, mapped);
    ConvertCodePageWithIconv(mapped, 936, 950);
    return mapped;
}

Bytes StepByStepBig5ToGb(const Bytes& text) {
    Bytes gbk = text;
    ConvertCodePageWithIconv(gbk, 950, 936);
    Bytes mapped;
    MapToSimplified(gbk, mapped);
    return mapped;
}

Bytes Fused(const Bytes& text, bool toBig5) {
    static const CGlossary none;
    Bytes out = text;
    if (toBig5)
        GbToBig5(out, none, false);
    else
        Big5ToGb(out, none, false, true);
    return out;
}

void ExpectSame(const Bytes& text, bool toBig5, const std::string& what) {
    const Bytes fused = Fused(text, toBig5);
    const Bytes reference = toBig5 ? StepByStepGbToBig5(text) : StepByStepBig5ToGb(text);
    if (fused == reference)
        return;
    std::size_t at = 0;
    while (at < fused.size() && at < reference.size() && fused[at] == reference[at])
        ++at;
    const std::size_t from = at < 16 ? 0 : at - 16;
    FAIL() << what << (toBig5 ? " GBK->BIG5" : " BIG5->GBK") << " differs at " << at
           << "\n fused: " << Hex(fused.substr(from, 32))
           << "\n steps: " << Hex(reference.substr(from, 32));
}

std::string Byte(unsigned b) {
    return std::string(1, static_cast<char>(b));
}

TEST(FusedChain, EveryPairInContextMatchesTheSteps) {
    for (bool toBig5 : {true, false}) {
        std::string beforeAscii, backToBack, betweenCharacters;
        for (unsigned lead = 0x80; lead < 256; ++lead) {
            for (unsigned next = 0; next < 256; ++next) {
                const std::string pair = Byte(lead) + Byte(next);
                beforeAscii += pair + "A";
                backToBack += pair;
                betweenCharacters += "\xD6\xD0" + pair + "\xA4\xA4";
            }
        }
        ExpectSame(beforeAscii, toBig5, "before ASCII");
        ExpectSame(backToBack, toBig5, "back to back");
        ExpectSame(betweenCharacters, toBig5, "between characters");
    }
}

TEST(FusedChain, EveryByteAndPairAtTheEndMatchesTheSteps) {
    for (bool toBig5 : {true, false}) {
        for (unsigned b = 0; b < 256; ++b) {
            ExpectSame(Byte(b), toBig5, "one byte");
            ExpectSame("\xD6\xD0" + Byte(b), toBig5, "last byte");
            for (unsigned next = 0; next < 256; next += 5)
                ExpectSame("A" + Byte(b) + Byte(next), toBig5, "last pair");
        }
    }
}

TEST(FusedChain, RandomSoupMatchesTheSteps) {
    std::mt19937 random(4242);
    for (bool toBig5 : {true, false}) {
        for (int round = 0; round < 300; ++round) {
            // Mostly lead-range bytes, so that rejected pairs shift the decoder often.
            std::string soup;
            const std::size_t size = random() % 3000;
            for (std::size_t i = 0; i < size; ++i) {
                const unsigned r = random();
                soup += Byte(r % 4 == 0 ? (r >> 8) % 256 : 0x81 + (r >> 8) % 0x7F);
            }
            ExpectSame(soup, toBig5, "soup round " + std::to_string(round));
        }
    }
}

TEST(FusedChain, EveryMappedCharacterMatchesTheSteps) {
    // Every GBK character once, so each entry of the mapping goes through the fused tables.
    std::string everything;
    for (unsigned lead = 0x81; lead < 0xFF; ++lead)
        for (unsigned next = 0x40; next < 0xFF; ++next)
            everything += Byte(lead) + Byte(next);
    ExpectSame(everything, true, "every GBK character");
    Bytes big5 = everything;
    ConvertCodePageWithIconv(big5, 936, 950);
    ExpectSame(big5, false, "every GBK character in BIG5");
}

TEST(FusedChain, WithTheGlossaryMatchesTheSteps) {
    CGlossary glossary;
    glossary.LoadText(test::Gbk("软件<>軟體\r\n中国>中國\r\n") + "\xD6\xD0\x81>\x81\x30\r\n");
    std::mt19937 random(7);
    const std::string pieces[] = {test::Gbk("软件"), test::Gbk("中国"), "\xD6\xD0\x81", "\x81", "A",
                                  test::Big5("軟體")};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int i = 0; i < 20; ++i)
            text += pieces[random() % 6];
        Bytes fused = text;
        GbToBig5(fused, glossary, true);
        Bytes steps = text;
        plain::GbToBig5(steps, glossary, true);
        ASSERT_EQ(Hex(fused), Hex(steps)) << round;

        fused = text;
        Big5ToGb(fused, glossary, true, false);
        Bytes after;
        glossary.ApplyToSimplified(StepByStepBig5ToGb(text), after);
        ASSERT_EQ(Hex(fused), Hex(after)) << round;
    }
}

// Words from characters the mapping changes and keeps, lone lead bytes, 0x80, 0xFF and ASCII.
std::string RandomWord(std::mt19937& random, int pieces) {
    static const std::string kPieces[] = {test::Gbk("后"), test::Gbk("里"),
                                          test::Gbk("干"), test::Gbk("发"),
                                          test::Gbk("後"), test::Gbk("裏"),
                                          test::Gbk("乾"), test::Gbk("皇"),
                                          test::Gbk("公"), "\x81",
                                          "\xD6",          "\x80",
                                          "\xFF",          "A",
                                          "\xA2\xE8"};
    std::string word;
    for (int i = 0; i < pieces; ++i)
        word += kPieces[random() % std::size(kPieces)];
    return word;
}

TEST(FusedChain, RandomGlossariesMatchThePlainChains) {
    // Many overlapping keys of one to six pieces, so that every table of the index is used,
    // and replacements that end in lone lead bytes or hold characters the mapping changes.
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        CGlossary glossary;
        const int pairs = 1 + static_cast<int>(random() % (round % 2 == 0 ? 8 : 400));
        for (int n = 0; n < pairs; ++n)
            glossary.Add(RandomWord(random, 1 + static_cast<int>(random() % 6)),
                         RandomWord(random, static_cast<int>(random() % 4)), 1 + random() % 3);
        const Bytes text = RandomWord(random, 400);
        const Bytes big5 = StepByStepGbToBig5(text) + RandomWord(random, 8);
        for (bool first : {true, false}) {
            Bytes fast = text, reference = text;
            TraditionalToSimplified(fast, glossary, true, first);
            plain::TraditionalToSimplified(reference, glossary, true, first);
            ASSERT_EQ(Hex(fast), Hex(reference)) << "to Simplified, round " << round;

            fast = reference = big5;
            Big5ToGb(fast, glossary, true, first);
            plain::Big5ToGb(reference, glossary, true, first);
            ASSERT_EQ(Hex(fast), Hex(reference)) << "BIG5 to GBK, round " << round;
        }
        Bytes fast = text, reference = text;
        SimplifiedToTraditional(fast, glossary, true);
        plain::SimplifiedToTraditional(reference, glossary, true);
        ASSERT_EQ(Hex(fast), Hex(reference)) << "to Traditional, round " << round;

        fast = reference = text;
        GbToBig5(fast, glossary, true);
        plain::GbToBig5(reference, glossary, true);
        ASSERT_EQ(Hex(fast), Hex(reference)) << "GBK to BIG5, round " << round;
    }
}

TEST(FusedChain, GlossariesOfMostlyQuietKeysMatchThePlainChains) {
    // Few keys leave most places between two characters that no key holds side by side; many
    // keys leave few or none. Texts of several of the walk's windows, with the bytes it steps
    // over differently.
    std::mt19937 random(17);
    for (int round = 0; round < 60; ++round) {
        const int pairs = round % 3 == 0 ? 3 : round % 3 == 1 ? 30 : 300;
        const CGlossary glossary = test::RandomQuietGlossary(random, pairs);
        Bytes text = test::RandomQuietText(random, 2000);
        if (round % 4 == 0) // windows without a two-byte character in them
            text = text.substr(0, 300) + std::string(9000, 'a') + text.substr(300);
        const Bytes big5 = StepByStepGbToBig5(text);

        Bytes fast = text, reference = text;
        GbToBig5(fast, glossary, true);
        plain::GbToBig5(reference, glossary, true);
        ASSERT_EQ(test::FirstDifference(fast, reference), "") << "GBK to BIG5, round " << round;

        fast = reference = text;
        SimplifiedToTraditional(fast, glossary, true);
        plain::SimplifiedToTraditional(reference, glossary, true);
        ASSERT_EQ(test::FirstDifference(fast, reference), "") << "to Traditional, round " << round;

        fast = reference = big5;
        Big5ToGb(fast, glossary, true, true);
        plain::Big5ToGb(reference, glossary, true, true);
        ASSERT_EQ(test::FirstDifference(fast, reference), "") << "BIG5 to GBK, round " << round;

        fast = reference = text;
        TraditionalToSimplified(fast, glossary, true, true);
        plain::TraditionalToSimplified(reference, glossary, true, true);
        ASSERT_EQ(test::FirstDifference(fast, reference), "") << "to Simplified, round " << round;
    }
}

TEST(FusedChain, KeysAroundAChangingKeyMatchThePlainChains) {
    // The walk decides keys only from a place between two characters that no key holds side by
    // side; everything else is mapped as it stands.
    const std::string ho = test::Gbk("后"), li = test::Gbk("里"), fa = test::Gbk("发"),
                      guo = test::Gbk("国"), zhong = test::Gbk("中");
    const auto mapped = [](const std::string& key) {
        Bytes out;
        MapToTraditional(key, out);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string text;
    };
    const Case cases[] = {
        {"an unchanged key holding ASCII runs over where a changing one starts",
         {{ho + "A" + li, mapped(ho + "A" + li)}, {li + guo, "X"}},
         zhong + ho + "A" + li + guo + zhong},
        {"an unchanged key runs over where a changing one starts",
         {{ho + li + fa, mapped(ho + li + fa)}, {li + fa, "X"}},
         zhong + ho + li + fa + zhong + li + fa},
        {"a key ending in a lone lead byte puts the walk out of line with the characters",
         {{ho + "\xD6", "X"}, {li + guo, "Y"}, {guo + zhong, mapped(guo + zhong)}},
         ho + "\xD6" + li + guo + zhong + ho + li + guo},
        {"a changing key right after an unchanged one",
         {{ho + li, mapped(ho + li)}, {fa + guo, "X"}},
         zhong + ho + li + fa + guo + ho + li + fa + guo},
    };
    for (const Case& c : cases) {
        CGlossary glossary;
        for (const auto& [simplified, traditional] : c.pairs)
            glossary.Add(simplified, traditional, GLOSSARY_TO_TRADITIONAL);
        Bytes fast = c.text, reference = c.text;
        GbToBig5(fast, glossary, true);
        plain::GbToBig5(reference, glossary, true);
        EXPECT_EQ(Hex(fast), Hex(reference)) << c.what << ", GBK to BIG5";
        fast = reference = c.text;
        SimplifiedToTraditional(fast, glossary, true);
        plain::SimplifiedToTraditional(reference, glossary, true);
        EXPECT_EQ(Hex(fast), Hex(reference)) << c.what << ", to Traditional";
    }
}

TEST(FusedChain, AKeyHoldingAByteTheMappingTakesAloneIsNeverLeftToTheMapping) {
    // The walk pairs 0x80 with the byte after it, the mapping does not: a key holding it
    // changes the text even where its replacement is what the mapping writes around it.
    CGlossary glossary;
    glossary.Add(test::Gbk("中") + "\x80" + "A" + test::Gbk("国"), test::Gbk("中國"),
                 GLOSSARY_TO_TRADITIONAL);
    glossary.Add(test::Gbk("后里"), test::Gbk("後裏"), GLOSSARY_TO_TRADITIONAL);
    const Bytes text = test::Gbk("后里中") + "\x80" + "A" + test::Gbk("国后里");
    Bytes fast = text, reference = text;
    GbToBig5(fast, glossary, true);
    plain::GbToBig5(reference, glossary, true);
    EXPECT_EQ(Hex(fast), Hex(reference));
    EXPECT_EQ(Hex(fast), Hex(test::Big5("後裏中國後裏")));
    fast = reference = text;
    SimplifiedToTraditional(fast, glossary, true);
    plain::SimplifiedToTraditional(reference, glossary, true);
    EXPECT_EQ(Hex(fast), Hex(reference));
}

TEST(FusedChain, ReplacementsFarLongerThanTheirKeysMatchThePlainChains) {
    // Replacements of thirty characters for keys of two (more than the walk keeps ready) and
    // of ten (kept ready), and of two hundred, mixed and back to back over several of the
    // walk's slices.
    const auto repeat = [](const std::string& word, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += word;
        return text;
    };
    const std::string two = test::Gbk("后里");
    const std::string ten = repeat(test::Gbk("干发"), 5);
    const std::string three = test::Gbk("皇公后");
    CGlossary glossary;
    glossary.Add(two, repeat(test::Gbk("後"), 30), GLOSSARY_TO_TRADITIONAL);
    glossary.Add(ten, repeat(test::Gbk("乾"), 30), GLOSSARY_TO_TRADITIONAL);
    glossary.Add(three, repeat(test::Gbk("裏"), 200), GLOSSARY_TO_TRADITIONAL);
    std::mt19937 random(13);
    const std::string words[] = {two, ten, three, "A"};
    Bytes text;
    while (text.size() < 50000)
        text += words[random() % std::size(words)];
    text += repeat(two, 10000) + repeat(ten, 2000);
    while (text.size() < 150000)
        text += words[random() % std::size(words)];
    Bytes fast = text, reference = text;
    GbToBig5(fast, glossary, true);
    plain::GbToBig5(reference, glossary, true);
    ASSERT_EQ(test::FirstDifference(fast, reference), "") << "GBK to BIG5";
    fast = reference = text;
    SimplifiedToTraditional(fast, glossary, true);
    plain::SimplifiedToTraditional(reference, glossary, true);
    ASSERT_EQ(test::FirstDifference(fast, reference), "") << "to Traditional";
}

} // namespace
} // namespace morvane
