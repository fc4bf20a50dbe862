// SPDX-License-Identifier: Apache-2.0
// Loss counting on every kind of conversion: what became a replacement, its kind, where it
// starts in the source and its line and column, the same however the source is cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codepage/codepage.h"
#include "engine/codepage/codepage_iconv.h"
#include "engine/conversion.h"
#include "engine/glossary/glossary.h"
#include "engine/loss/loss_report.h"
#include "engine/streaming/stage.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

using test::Encoded;
using test::FromHex;
using test::Gbk;

// A kept loss as the tests expect it: "unencodable 4 2:3 U+0101", "invalid 1 1:2 81".
std::string Show(const Loss& loss) {
    const std::string place = std::to_string(loss.offset) + ' ' + std::to_string(loss.line) + ':' +
                              std::to_string(loss.column) + ' ';
    const std::string line = LossReportLine(loss);
    return (loss.kind == LossKind::Invalid ? "invalid " : "unencodable ") + place +
           line.substr(line.rfind('\t') + 1);
}

struct LossCase {
    const char* name;
    Conversion conversion;
    const char* sourceEncoding; // iconv name, for the positions
    std::string source;
    std::vector<std::string> expected; // Show of each loss, in the source's order
};

Conversion CodePages(int from, int to) {
    Conversion c;
    c.kind = ConversionKind::CodePage;
    c.fromCodePage = from;
    c.toCodePage = to;
    return c;
}

Conversion Chinese(ConversionKind kind) {
    Conversion c;
    c.kind = kind;
    return c;
}

// A glossary whose Traditional words hold characters BIG5 lacks (这, ā): a long key and a short
// one; and the other way a key that the mapping around it leaves alone.
const CGlossary& LossyGlossary() {
    static const CGlossary glossary = [] {
        CGlossary g;
        g.Add(Gbk("软件"), Gbk("軟这"), GLOSSARY_TO_TRADITIONAL);
        g.Add(Gbk("书"), Gbk("ā"), GLOSSARY_TO_TRADITIONAL);
        g.Add(Gbk("软体"), Gbk("軟體"), GLOSSARY_TO_SIMPLIFIED);
        return g;
    }();
    return glossary;
}

Conversion WithGlossary(ConversionKind kind) {
    Conversion c = Chinese(kind);
    c.glossary = &LossyGlossary();
    return c;
}

std::vector<LossCase> Cases() {
    return {
        // The glossary walk into BIG5: a replacement with a character BIG5 lacks counts at its
        // key's start; what the walk maps between keys counts as without the glossary.
        {"GbToBig5Glossary",
         WithGlossary(ConversionKind::GbToBig5),
         "GBK",
         Gbk("nǐ\n软件ā书") + FromHex("81 20 ff 20") + Gbk("书") + FromHex("81"),
         {"unencodable 1 1:2 U+01D0", "unencodable 4 2:1 U+8FD9", "unencodable 8 2:3 U+0101",
          "unencodable 10 2:4 U+0101", "invalid 12 2:5 81", "invalid 14 2:7 FF",
          "unencodable 16 2:9 U+0101", "invalid 18 2:10 81"}},
        // BIG5 to GBK with the glossary first: the code page step before the walk counts.
        {"Big5ToGbGlossary",
         WithGlossary(ConversionKind::Big5ToGb),
         "BIG5",
         Encoded("軟體\r\n╴乙", kCodePageBig5) + FromHex("ff"),
         {"unencodable 6 2:1 U+2574", "invalid 10 2:3 FF"}},
        // GBK to BIG5 through the mapping: pinyin letters BIG5 lacks, and bytes that are no
        // GBK character (a lead byte before a space, 0xFF, a lead byte cut off at the end).
        {"GbToBig5",
         Chinese(ConversionKind::GbToBig5),
         "GBK",
         Gbk("nǐ\n一ā") + FromHex("81 20 ff 81"),
         {"unencodable 1 1:2 U+01D0", "unencodable 6 2:2 U+0101", "invalid 8 2:3 81",
          "invalid 10 2:5 FF", "invalid 11 2:6 81"}},
        // The same code pages without the mapping: the fused table.
        {"GbkToBig5Table",
         CodePages(936, 950),
         "GBK",
         Gbk("一\n二这个") + FromHex("81 20"),
         {"unencodable 5 2:2 U+8FD9", "unencodable 7 2:3 U+4E2A", "invalid 9 2:4 81"}},
        // BIG5 to GBK with the mapping to Simplified: a box-drawing piece GBK lacks.
        {"Big5ToGb",
         Chinese(ConversionKind::Big5ToGb),
         "BIG5",
         Encoded("甲\r\n╴乙", kCodePageBig5) + FromHex("ff"),
         {"unencodable 4 2:1 U+2574", "invalid 8 2:3 FF"}},
        // UTF-8 through iconv into GBK's table: a character beyond the plane (iconv on the
        // table's side), one within it, and a broken sequence.
        {"Utf8ToGbk",
         CodePages(65001, 936),
         "UTF-8",
         "a😀b\nΩ" + FromHex("c3 28") + "ā\u0e01",
         {"unencodable 1 1:2 U+1F600", "invalid 9 2:2 C3", "unencodable 13 2:5 U+0E01"}},
        // A table decoder into iconv's UTF-8 encoder, which holds everything.
        {"GbkToUtf8",
         CodePages(936, 65001),
         "GBK",
         Gbk("中") + FromHex("ff") + Gbk("\n文"),
         {"invalid 2 1:2 FF"}},
        // iconv on both sides.
        {"Utf16ToBig5",
         CodePages(1200, 950),
         "UTF-16LE",
         FromHex("41 00 d9 8f 0a 00 00 d8 42 00"),
         {"unencodable 2 1:2 U+8FD9", "invalid 6 2:1 00 D8"}},
    };
}

// The losses of converting source in pieces cut at cuts, with their positions.
std::vector<std::string> Losses(const LossCase& c, const std::vector<std::size_t>& cuts,
                                std::uint64_t* unencodable = nullptr,
                                std::uint64_t* invalid = nullptr) {
    const std::unique_ptr<Stage> stage = MakeConversion(c.conversion);
    EXPECT_TRUE(stage);
    LossReport report;
    stage->CountLosses(&report);
    Bytes output;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        stage->Push(std::string_view(c.source).substr(from, cut - from), false, output);
        from = cut;
    }
    stage->Push(std::string_view(c.source).substr(from), true, output);
    ResolveLossPositions(report, c.sourceEncoding, c.source);
    std::vector<std::string> shown;
    for (const Loss& loss : report.Kept())
        shown.push_back(Show(loss));
    if (unencodable != nullptr)
        *unencodable = report.CountOf(LossKind::Unencodable);
    if (invalid != nullptr)
        *invalid = report.CountOf(LossKind::Invalid);
    return shown;
}

class LossCounting : public testing::TestWithParam<LossCase> {};

TEST_P(LossCounting, KindsOffsetsAndPositionsOfTheWholeText) {
    const LossCase& c = GetParam();
    std::uint64_t unencodable = 0, invalid = 0;
    EXPECT_EQ(Losses(c, {}, &unencodable, &invalid), c.expected);
    std::uint64_t expectedUnencodable = 0;
    for (const std::string& e : c.expected)
        expectedUnencodable += e.starts_with("unencodable") ? 1 : 0;
    EXPECT_EQ(unencodable, expectedUnencodable);
    EXPECT_EQ(invalid, c.expected.size() - expectedUnencodable);
}

TEST_P(LossCounting, SameWhereverTheTextIsCut) {
    const LossCase& c = GetParam();
    for (std::size_t cut = 0; cut <= c.source.size(); ++cut)
        EXPECT_EQ(Losses(c, {cut}), c.expected) << "cut at " << cut;
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.source.size(); ++cut)
        everyByte.push_back(cut);
    EXPECT_EQ(Losses(c, everyByte), c.expected) << "a byte at a time";
}

TEST_P(LossCounting, PositionsAlikeWhenTheSourceIsFedInPieces) {
    const LossCase& c = GetParam();
    const std::unique_ptr<Stage> stage = MakeConversion(c.conversion);
    LossReport whole;
    stage->CountLosses(&whole);
    Bytes output;
    stage->Push(c.source, true, output);
    for (std::size_t size = 1; size <= c.source.size(); ++size) {
        LossReport report = whole;
        {
            LossPositions positions(report, c.sourceEncoding);
            for (std::size_t at = 0; at < c.source.size(); at += size)
                positions.Feed(std::string_view(c.source).substr(at, size));
            EXPECT_TRUE(positions.Done());
        }
        std::vector<std::string> shown;
        for (const Loss& loss : report.Kept())
            shown.push_back(Show(loss));
        EXPECT_EQ(shown, c.expected) << "pieces of " << size;
    }
}

TEST_P(LossCounting, OffsetsFoundAgainFromLinesAndColumns) {
    const LossCase& c = GetParam();
    const std::unique_ptr<Stage> stage = MakeConversion(c.conversion);
    LossReport report;
    stage->CountLosses(&report);
    Bytes output;
    stage->Push(c.source, true, output);
    ResolveLossPositions(report, c.sourceEncoding, c.source);
    for (std::size_t size = 1; size <= c.source.size(); ++size) {
        LossReport placed = report;
        for (Loss& loss : placed.Kept())
            loss.offset = 0;
        LossOffsets offsets(placed, c.sourceEncoding);
        for (std::size_t at = 0; at < c.source.size(); at += size)
            offsets.Feed(std::string_view(c.source).substr(at, size));
        offsets.Feed({});
        ASSERT_TRUE(offsets.Done());
        for (std::size_t k = 0; k < report.Kept().size(); ++k)
            EXPECT_EQ(placed.Kept()[k].offset, report.Kept()[k].offset)
                << "loss " << k << ", pieces of " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LossCounting, testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LossReport, CountsEveryLossButKeepsTheFirstHundredOfEachKind) {
    std::string source;
    for (int i = 0; i < 150; ++i)
        source += Gbk("这") + "\xFF";
    const std::unique_ptr<Stage> stage = MakeConversion(CodePages(936, 950));
    LossReport report;
    stage->CountLosses(&report);
    Bytes output;
    stage->Push(source, true, output);
    EXPECT_EQ(report.CountOf(LossKind::Unencodable), 150u);
    EXPECT_EQ(report.CountOf(LossKind::Invalid), 150u);
    ASSERT_EQ(report.Kept().size(), 200u);
    EXPECT_EQ(report.Kept().back().offset, 99u * 3 + 2);
}

// Past the first hundred, characters the destination lacks go the quick way four at a time and
// are counted in bulk: every one still counts, in runs of pairs of any alignment, across the
// step's slices and wherever the text is cut.
TEST(LossReport, CountsEveryLossPastTheKeptOnesInRunsOfPairs) {
    std::string source;
    std::uint64_t expected = 0;
    for (int i = 0; i < 20000; ++i) {
        source += Gbk("这一个中这"); // three of five that BIG5 lacks
        expected += 3;
        if (i % 7 == 0)
            source += "a"; // a single byte moves the pairs after it
    }
    for (const std::size_t cut : {std::size_t{0}, std::size_t{5001}, source.size() / 2}) {
        const std::unique_ptr<Stage> stage = MakeConversion(CodePages(936, 950));
        LossReport report;
        stage->CountLosses(&report);
        Bytes output;
        stage->Push(std::string_view(source).substr(0, cut), false, output);
        stage->Push(std::string_view(source).substr(cut), true, output);
        EXPECT_EQ(report.CountOf(LossKind::Unencodable), expected) << cut;
        ASSERT_EQ(report.Kept().size(), 100u);
        // The hundredth: the first 这 of the 34th five, after five of the single bytes.
        EXPECT_EQ(report.Kept().back().offset, 33u * 10 + 5) << cut;
    }
}

// A UTF-16 source, with or without its mark: what its decoding and what the steps after it lose
// stand at their places in the source as it is, the mark counted in bytes but not in columns.
struct Utf16Case {
    const char* name;
    Conversion conversion;
    std::string source;
    std::vector<std::string> expected;
};

Conversion MarkDecoded(Conversion c) {
    c.decodeUtf16Mark = true; // as batch mode converts
    return c;
}

std::string Utf16(const std::string& utf8, int codePage, bool mark) {
    const std::string bytes = Encoded(utf8, codePage);
    if (!mark)
        return bytes;
    return (codePage == 1200 ? FromHex("ff fe") : FromHex("fe ff")) + bytes;
}

class Utf16Positions : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Positions, LossesStandWhereTheyAreInTheSource) {
    const Utf16Case& c = GetParam();
    Bytes text = c.source;
    LossReport report;
    ASSERT_TRUE(ConvertWithProgress(text, c.conversion, {}, &report));
    std::vector<std::string> shown;
    for (const Loss& loss : report.Kept())
        shown.push_back(Show(loss));
    EXPECT_EQ(shown, c.expected);
}

const Utf16Case kUtf16Cases[] = {
    // Decoded into GBK first (ก: GBK lacks it), then into BIG5 (ā: BIG5 lacks it).
    {"GbToBig5LeMark",
     MarkDecoded(Chinese(ConversionKind::GbToBig5)),
     Utf16("aā\nก一ā", 1200, true),
     {"unencodable 4 1:2 U+0101", "unencodable 8 2:1 U+0E01", "unencodable 12 2:3 U+0101"}},
    {"Big5ToGbLeMark",
     MarkDecoded(Chinese(ConversionKind::Big5ToGb)),
     Utf16("甲╴\nก乙╴", 1200, true),
     {"unencodable 4 1:2 U+2574", "unencodable 8 2:1 U+0E01", "unencodable 12 2:3 U+2574"}},
    {"CodePagesLeMark",
     MarkDecoded(CodePages(1200, 950)),
     Utf16("a这\n一这", 1200, true),
     {"unencodable 4 1:2 U+8FD9", "unencodable 10 2:2 U+8FD9"}},
    {"CodePagesLe",
     MarkDecoded(CodePages(1200, 950)),
     Utf16("a这\n一这", 1200, false),
     {"unencodable 2 1:2 U+8FD9", "unencodable 8 2:2 U+8FD9"}},
    // A big-endian mark is not decoded first, but the decoder drops it as the mark it is.
    {"CodePagesBeMark",
     MarkDecoded(CodePages(1201, 950)),
     Utf16("a这\n一这", 1201, true),
     {"unencodable 4 1:2 U+8FD9", "unencodable 10 2:2 U+8FD9"}},
    {"CodePagesBe",
     MarkDecoded(CodePages(1201, 950)),
     Utf16("a这\n一这", 1201, false),
     {"unencodable 2 1:2 U+8FD9", "unencodable 8 2:2 U+8FD9"}},
    // The first character lost, and a broken sequence (a lone surrogate) on a later line.
    {"FirstCharacterLeMark",
     MarkDecoded(CodePages(1200, 936)),
     Utf16("ก\r\n", 1200, true) + FromHex("00 d8 41 00"),
     {"unencodable 2 1:1 U+0E01", "invalid 8 2:1 00 D8"}},
};

INSTANTIATE_TEST_SUITE_P(Sources, Utf16Positions, testing::ValuesIn(kUtf16Cases),
                         [](const auto& param) { return std::string(param.param.name); });

// A text long enough for the glossary walk to take pieces on two threads counts as it does
// given in pieces too short to share (cut inside characters too): every loss, and the first
// hundred by offset. The losses come from replacements, or from the mapping between keys, which
// counts them in bulk once the first hundred are kept.
TEST(LossReport, GlossaryWalkOnTwoThreadsCountsAsOnOne) {
    struct Lines {
        const char* text;
        const char* first;      // the first loss kept
        std::size_t lastInLine; // the hundredth's offset in its line (the fiftieth)
        const char* lastPlace;
    };
    const Lines cases[] = {
        {"软件书一二 ab\n", "unencodable 0 1:1 U+8FD9", 4, "50:3"}, // 这 and ā, replaced in
        {"一ǐ二ā三 ab\n", "unencodable 2 1:2 U+01D0", 6, "50:4"},   // ǐ and ā, mapped
    };
    for (const Lines& lines : cases) {
        SCOPED_TRACE(lines.text);
        const std::string line = Gbk(lines.text);
        LossCase c{"long", WithGlossary(ConversionKind::GbToBig5), "GBK", {}, {}};
        for (int i = 0; i < 40000; ++i)
            c.source += line;
        std::vector<std::size_t> cuts;
        for (std::size_t cut = 4093; cut < c.source.size(); cut += 4093)
            cuts.push_back(cut);
        std::uint64_t unencodable = 0, invalid = 0;
        const std::vector<std::string> whole = Losses(c, {}, &unencodable, &invalid);
        EXPECT_EQ(unencodable, 80000u);
        EXPECT_EQ(invalid, 0u);
        ASSERT_EQ(whole.size(), 100u);
        EXPECT_EQ(whole.front(), lines.first);
        EXPECT_EQ(whole.back(), "unencodable " +
                                    std::to_string(49 * line.size() + lines.lastInLine) + " " +
                                    lines.lastPlace + " U+0101");
        std::uint64_t cutUnencodable = 0;
        EXPECT_EQ(Losses(c, cuts, &cutUnencodable), whole);
        EXPECT_EQ(cutUnencodable, 80000u);
    }
}

TEST(LossReport, NothingCountedWhenNothingIsLostOrNoReportIsGiven) {
    const std::string source = Gbk("一二三 abc\n这个");
    for (const Conversion& c : {CodePages(936, 65001), Chinese(ConversionKind::GbToBig5),
                                Chinese(ConversionKind::SimplifiedToTraditional)}) {
        const std::unique_ptr<Stage> stage = MakeConversion(c);
        LossReport report;
        stage->CountLosses(&report);
        Bytes output;
        stage->Push(source, true, output);
        EXPECT_TRUE(report.Empty());
    }
    // Counting changes nothing in the output.
    const std::string lossy = Gbk("这") + "\x81\x20";
    Bytes counted, plain;
    const std::unique_ptr<Stage> a = MakeConversion(CodePages(936, 950));
    const std::unique_ptr<Stage> b = MakeConversion(CodePages(936, 950));
    LossReport report;
    a->CountLosses(&report);
    a->Push(lossy, true, counted);
    b->Push(lossy, true, plain);
    EXPECT_EQ(counted, plain);
}

TEST(LossReport, WholeTextConversionsCountWithPositions) {
    Bytes text = Gbk("一\n二这");
    LossReport report;
    ASSERT_TRUE(ConvertWithProgress(text, CodePages(936, 950), {}, &report));
    ASSERT_EQ(report.Kept().size(), 1u);
    EXPECT_EQ(Show(report.Kept()[0]), "unencodable 5 2:2 U+8FD9");
}

TEST(LossReport, DescribesLossesForPeopleAndReportFiles) {
    Loss unencodable;
    unencodable.offset = 40;
    unencodable.line = 12;
    unencodable.column = 5;
    unencodable.codePoint = U'着';
    EXPECT_EQ(DescribeLoss(unencodable), "line 12 column 5 着 U+7740");
    EXPECT_EQ(LossReportLine(unencodable), "unencodable\t12\t5\t40\tU+7740");
    Loss invalid;
    invalid.kind = LossKind::Invalid;
    invalid.offset = 3;
    invalid.line = 1;
    invalid.column = 4;
    invalid.bytes = {0x81, 0x20};
    invalid.byteCount = 2;
    EXPECT_EQ(DescribeLoss(invalid), "line 1 column 4 bytes 81 20");
    EXPECT_EQ(LossReportLine(invalid), "invalid\t1\t4\t3\t81 20");
    Loss control = unencodable;
    control.codePoint = 0x85;
    EXPECT_EQ(DescribeLoss(control), "line 12 column 5 U+0085");
}

} // namespace
} // namespace morvane
