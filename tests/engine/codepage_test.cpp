// SPDX-License-Identifier: Apache-2.0
// Code page conversion: known encodings, '?' policy, growth, marks, UTF-16 decoding, bad input.
#include "engine/codepage/codepage.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/codepage/codepage_iconv.h"
#include "engine/conversion.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

using test::FromHex;
using test::Hex;

struct EncodingCase {
    int codePage;
    const char* utf8;
    const char* hex;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.codePage;
}

// One short text per code page the window offers, bytes as Python's codecs give them.
const EncodingCase kEncodings[] = {
    {874, "ไทย", "e4 b7 c2"},
    {932, "日本語", "93 fa 96 7b 8c ea"},
    {936, "中文", "d6 d0 ce c4"},
    {949, "한국", "c7 d1 b1 b9"},
    {950, "中文", "a4 a4 a4 e5"},
    {1250, "Łódź", "a3 f3 64 9f"},
    {1251, "Привет", "cf f0 e8 e2 e5 f2"},
    {1252, "café", "63 61 66 e9"},
    {1253, "Ωμέγα", "d9 ec dd e3 e1"},
    {1254, "Ğış", "d0 fd fe"},
    {1255, "שלום", "f9 ec e5 ed"},
    {1256, "سلام", "d3 e1 c7 e3"},
    {1257, "Ąž", "c0 fe"},
    {1258, "Đàn", "d0 e0 6e"},
    {1361, "한국", "d0 65 8a 82"},
    {54936, "𠀀", "95 32 82 36"},
};

class CodePageEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(CodePageEncoding, EncodesFromAndDecodesToUtf8) {
    const EncodingCase& c = GetParam();
    std::string text = c.utf8;
    ASSERT_TRUE(ConvertCodePage(text, kCodePageUtf8, c.codePage));
    EXPECT_EQ(Hex(text), c.hex);
    ASSERT_TRUE(ConvertCodePage(text, c.codePage, kCodePageUtf8));
    EXPECT_EQ(text, c.utf8);
}

INSTANTIATE_TEST_SUITE_P(EveryListedCodePage, CodePageEncoding, testing::ValuesIn(kEncodings),
                         [](const auto& row) { return "cp" + std::to_string(row.param.codePage); });

TEST(ConvertCodePage, GbkToBig5ReplacesWhatBig5LacksByOneQuestionMark) {
    // 这 is Simplified only: BIG5 has no such character.
    std::string text = test::Gbk("这中");
    ASSERT_TRUE(ConvertCodePage(text, 936, 950));
    EXPECT_EQ(Hex(text), "3f a4 a4");
}

TEST(ConvertCodePage, InvalidSourceSequencesBecomeOneQuestionMarkEach) {
    // A lead byte with a bad trail, a lone 0xFF, and a lead byte cut off at the end.
    std::string text = FromHex("41 81 20 ff 42 d6");
    ASSERT_TRUE(ConvertCodePage(text, 936, 65001));
    EXPECT_EQ(text, "A? ?B?");
}

// glibc's CP949 decoder reports a pair missing from its table (A2 E8) only once past it: the
// pair is one '?', and the byte after it is still a character of its own, through the tables
// and through iconv alike.
TEST(ConvertCodePage, APairCp949LacksIsOneQuestionMarkAndTheByteAfterItStays) {
    const struct {
        const char* hex;
        const char* expected;
    } cases[] = {
        {"a2 e8 01 01 61", "3f 01 01 61"},
        {"41 a2 e8 a2 e8 42 a2 e8", "41 3f 3f 42 3f"},
        {"a2 e8 b0 a1", "3f ea b0 80"}, // then 가
    };
    for (const auto& c : cases) {
        std::string text = FromHex(c.hex);
        ASSERT_TRUE(ConvertCodePage(text, 949, 65001));
        EXPECT_EQ(Hex(text), c.expected) << c.hex;
        text = FromHex(c.hex);
        ASSERT_TRUE(ConvertCodePageWithIconv(text, 949, 65001));
        EXPECT_EQ(Hex(text), c.expected) << c.hex << " through iconv alone";
    }
}

TEST(ConvertCodePage, GrowsWithoutCuttingTheText) {
    // Each accented letter takes two bytes in GBK: nothing is cut.
    std::string text = FromHex("e9 fc e9 fc");
    ASSERT_TRUE(ConvertCodePage(text, 1252, 936));
    EXPECT_EQ(Hex(text), "a8 a6 a8 b9 a8 a6 a8 b9");
}

TEST(ConvertCodePage, EqualCodePagesStillPassThroughUnicode) {
    std::string text = FromHex("41 ff 42");
    ASSERT_TRUE(ConvertCodePage(text, 936, 936));
    EXPECT_EQ(text, "A?B");
}

TEST(ConvertCodePage, KeepsBytesAfterANulByte) {
    std::string text = test::Gbk("中") + std::string(1, '\0') + test::Gbk("文");
    ASSERT_TRUE(ConvertCodePage(text, 936, 65001));
    EXPECT_EQ(text, std::string("中") + std::string(1, '\0') + "文");
}

TEST(ConvertCodePage, EmptyStaysEmpty) {
    std::string text;
    ASSERT_TRUE(ConvertCodePage(text, 936, 950));
    EXPECT_EQ(text, "");
}

TEST(ConvertCodePage, UnknownCodePageFailsAndLeavesTheText) {
    std::string text = "abc";
    EXPECT_FALSE(ConvertCodePage(text, 936, 12345));
    EXPECT_FALSE(ConvertCodePage(text, 0, 936));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(IconvNameForCodePage(12345), nullptr);
}

TEST(ConvertCodePage, Utf16TargetsStayAligned) {
    // A bad UTF-16 unit is skipped as a whole unit, so what follows still decodes.
    std::string text = FromHex("41 00 00 dc 42 00");
    ASSERT_TRUE(ConvertCodePage(text, 1200, 65001));
    EXPECT_EQ(text, "A?B");
}

struct ConversionCase {
    const char* name;
    int from;
    int to;
    const char* inHex;
    const char* outHex;
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

// Marks that follow a letter, and the byte-order mark of UTF-8, in both directions.
const ConversionCase kMarkConversions[] = {
    // Hebrew points and Vietnamese tone marks stay characters of their own, as Windows and
    // Python read them (iconv would compose them into U+FB2A, U+FB2C, U+FB4B, U+1EA0, U+1EAA).
    {"HebrewShinWithShinDot", 1255, 65001, "f9 d1", "d7 a9 d7 81"},
    {"HebrewShinWithShinDotAndDagesh", 1255, 65001, "f9 d1 cc", "d7 a9 d7 81 d6 bc"},
    {"HebrewVavWithHolam", 1255, 65001, "e5 c9 41", "d7 95 d6 b9 41"},
    {"VietnameseDotBelow", 1258, 65001, "41 f2", "41 cc a3"},
    {"VietnameseCircumflexWithTilde", 1258, 65001, "c2 de 0a", "c3 82 cc 83 0a"},
    {"HebrewPointsBackToHebrew", 65001, 1255, "d7 a9 d7 81 d6 bc", "f9 d1 cc"},
    {"VietnameseMarksBackToVietnamese", 65001, 1258, "61 cc 81 c3 82 cc 83", "61 ec c2 de"},
    // A precomposed form these code pages lack is a character they cannot hold.
    {"HebrewPresentationFormIsLacking", 65001, 1255, "ef ac aa", "3f"},
    {"VietnamesePrecomposedIsLacking", 65001, 1258, "e1 ba a0 c3 83", "3f 3f"},
    // UTF-8's byte-order mark is dropped where the text starts, and only there.
    {"Utf8MarkDroppedBeforeGbk", 65001, 936, "ef bb bf 41", "41"},
    {"Utf8MarkAloneGivesEmptyText", 65001, 936, "ef bb bf", ""},
    {"Utf8MarkNeverReachesUtf8", 65001, 65001, "ef bb bf e4 b8 ad", "e4 b8 ad"},
    {"Utf8MarkNeverReachesUtf16", 65001, 1200, "ef bb bf 41", "41 00"},
    {"Utf8OnlyTheFirstMarkIsDropped", 65001, 65001, "ef bb bf ef bb bf 41", "ef bb bf 41"},
    {"Utf8MarkInsideTextIsKept", 65001, 936, "41 ef bb bf", "41 3f"},
    {"Utf8CutMarkIsNoMark", 65001, 936, "ef bb 41", "3f 3f 41"},
    // So are the marks of UTF-16 and UTF-32 with their byte order named.
    {"Utf16BeMarkDroppedBeforeGbk", 1201, 936, "fe ff 00 41", "41"},
    {"Utf16LeMarkDroppedBeforeGbk", 1200, 936, "ff fe 41 00", "41"},
    {"Utf32LeMarkDroppedBeforeGbk", 12000, 936, "ff fe 00 00 41 00 00 00", "41"},
    {"Utf16BeMarkInsideTextIsKept", 1201, 936, "00 41 fe ff", "41 3f"},
};

class MarkConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(MarkConversion, TablesAndIconvPathAgree) {
    const ConversionCase& c = GetParam();
    std::string text = FromHex(c.inHex);
    ASSERT_TRUE(ConvertCodePage(text, c.from, c.to));
    EXPECT_EQ(Hex(text), c.outHex);
    text = FromHex(c.inHex);
    ASSERT_TRUE(ConvertCodePageWithIconv(text, c.from, c.to));
    EXPECT_EQ(Hex(text), c.outHex) << "through iconv alone";
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkConversion, testing::ValuesIn(kMarkConversions),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ConvertCodePage, Utf8MarkCutByEveryPieceIsDropped) {
    // The batch converter and the window read in pieces: the mark may come a byte at a time.
    const std::string text = FromHex("ef bb bf e4 b8 ad 41");
    for (std::size_t cut = 1; cut < 4; ++cut) {
        Conversion conversion;
        conversion.fromCodePage = kCodePageUtf8;
        conversion.toCodePage = kCodePageGbk;
        const std::unique_ptr<Stage> stage = MakeConversion(conversion);
        ASSERT_TRUE(stage);
        Bytes out;
        for (std::size_t at = 0; at < text.size(); at += cut)
            stage->Push(std::string_view(text).substr(at, cut), at + cut >= text.size(), out);
        EXPECT_EQ(Hex(out), "d6 d0 41") << "pieces of " << cut;
    }
}

struct DecodeCase {
    const char* name;
    const char* fileHex;
    int codePage;
    const char* expectedHex;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

const DecodeCase kDecodes[] = {
    {"MarkAloneGivesEmptyText", "ff fe", 936, ""},
    {"Utf16ToGbk", "ff fe 2d 4e 87 65", 936, "d6 d0 ce c4"},
    {"Utf16ToBig5", "ff fe 2d 4e 87 65", 950, "a4 a4 a4 e5"},
    {"Utf16ToShiftJis", "ff fe e5 65 2c 67", 932, "93 fa 96 7b"},
    {"TextAfterAZeroUnitIsKept", "ff fe 41 00 00 00 42 00", 936, "41 00 42"},
    {"OddLastByteBecomesQuestionMark", "ff fe 41 00 42", 936, "41 3f"},
    {"UnpairedSurrogateBecomesQuestionMark", "ff fe 00 d8 41 00", 936, "3f 41"},
    {"SurrogatePairToGb18030", "ff fe 40 d8 00 dc", 54936, "95 32 82 36"},
    {"BigEndianMarkIsLeftRaw", "fe ff 00 41", 936, "fe ff 00 41"},
    {"Utf8MarkIsLeftRaw", "ef bb bf 41", 936, "ef bb bf 41"},
    {"NoMarkIsLeftRaw", "41 00 42 00", 936, "41 00 42 00"},
    {"OneByteIsLeftRaw", "ff", 936, "ff"},
};

class DecodeLoadedTextCase : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeLoadedTextCase, Decodes) {
    const DecodeCase& c = GetParam();
    std::string buffer = FromHex(c.fileHex);
    ASSERT_TRUE(DecodeLoadedText(buffer, c.codePage));
    EXPECT_EQ(Hex(buffer), c.expectedHex);
}

INSTANTIATE_TEST_SUITE_P(Files, DecodeLoadedTextCase, testing::ValuesIn(kDecodes),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DecodeLoadedText, UnknownCodePageFailsAndLeavesTheBytes) {
    std::string buffer = FromHex("ff fe 41 00");
    EXPECT_FALSE(DecodeLoadedText(buffer, 4242));
    EXPECT_EQ(Hex(buffer), "ff fe 41 00");
}

} // namespace
} // namespace morvane
