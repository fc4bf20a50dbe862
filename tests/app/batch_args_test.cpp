// SPDX-License-Identifier: Apache-2.0
// The batch command line's grammar: switches, numbers, quoted names, and what fails.
#include "app/batch_args.h"

#include <gtest/gtest.h>

#include "app/batch.h"
#include "lang/lang.h"

namespace morvane {
namespace {

// One row of the command-line table: the line, whether it must parse, and the fields it must
// yield. Failing rows fill the fields with None, 0, false and empty names, which Parses never
// compares.
struct ArgsCase {
    const char* name;
    const char* line;
    bool ok;
    BatchMode mode;
    int source;
    int destination;
    bool glossary;
    const char* sourceName;
    const char* destinationName;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) {
    *os << c.name;
}

// Short names keep each row of kCases on one or two lines; each is named by the letter of the
// switch that selects it.
constexpr auto X = BatchMode::CodePage;
constexpr auto B = BatchMode::GbToBig5;
constexpr auto G = BatchMode::Big5ToGb;
constexpr auto None = BatchMode::None;

// Hex and decimal must agree: 0x3A8 is 936 and 0x3a4 is 932. Without /X both code pages stay 0.
// Rows whose number exceeds 65535 must fail even where cutting it to 32 bits would land on a real
// code page: 4294968232 and 0x1000003A8 are both 2^32 + 936. Leading zeros are no overflow, so 30
// digits ending in 950 still read as 950. A name ends only at a double quote, so single quotes and
// /D inside it stay part of it.
const ArgsCase kCases[] = {
    {"Plain", R"(/X 936 932 /S "chinese.txt" /D "japanese.txt")", true, X, 936, 932, false,
     "chinese.txt", "japanese.txt"},
    {"HexAndLowerCase", R"(/x 0x3A8 0x3a4 /s "chinese.txt" /d "japanese.txt")", true, X, 936, 932,
     false, "chinese.txt", "japanese.txt"},
    {"NoBlanksBetweenSwitches", R"(/B/T/S"gb2312.txt"/D"big5.txt")", true, B, 0, 0, true,
     "gb2312.txt", "big5.txt"},
    {"GlossaryTwice", R"(/T /T /G /S "a" /D "b")", true, G, 0, 0, true, "a", "b"},
    {"GlossaryWithCodePages", R"(/X 1 2 /T /S "a" /D "b")", true, X, 1, 2, true, "a", "b"},
    {"NamesWithBlanksAndSlashes", R"(/B /S "/tmp/my /b file" /D "out")", true, B, 0, 0, false,
     "/tmp/my /b file", "out"},
    {"TrailingBlanks", R"(/G /S "a" /D "b"   )", true, G, 0, 0, false, "a", "b"},
    {"LargestCodePage", R"(/X 0xFFFF 65535 /S "a" /D "b")", true, X, 65535, 65535, false, "a", "b"},
    {"CodePageOf30Digits", R"(/X 936 000000000000000000000000000950 /S "a" /D "b")", true, X, 936,
     950, false, "a", "b"},
    {"NameWithQuotesInside", R"(/B /S "x' /D 'y" /D "b")", true, B, 0, 0, false, "x' /D 'y", "b"},
    // Failures.
    {"Empty", "", false, None, 0, 0, false, "", ""},
    {"OnlyAFileName", "notes.txt", false, None, 0, 0, false, "", ""},
    {"UnknownSwitch", R"(/B /Q /S "a" /D "b")", false, None, 0, 0, false, "", ""},
    {"SlashAtTheEnd", R"(/B /S "a" /D "b" /)", false, None, 0, 0, false, "", ""},
    {"TwoModes", R"(/B /G /S "a" /D "b")", false, None, 0, 0, false, "", ""},
    {"CodePagesThenMode", R"(/X 936 932 /B /S "a" /D "b")", false, None, 0, 0, false, "", ""},
    {"CommaBetweenCodePages", R"(/X 936,932 /S "a" /D "b")", false, None, 0, 0, false, "", ""},
    {"NegativeCodePage", R"(/X -936 932 /S "a" /D "b")", false, None, 0, 0, false, "", ""},
    {"UnquotedSourceIsIgnored", R"(/S gb2312.txt /D "big5.txt" /B)", false, None, 0, 0, false, "",
     ""},
    {"EmptyQuotes", R"(/B /S "" /D "b")", false, None, 0, 0, false, "", ""},
    {"UnclosedQuoteEmptiesTheName", R"(/B /S "a" /D "b" /S "c)", false, None, 0, 0, false, "", ""},
    {"NoDestination", R"(/B /S "a")", false, None, 0, 0, false, "", ""},
    {"StrayPathReadsAsSwitch", R"(/B /S "a" /D "b" dir/x)", false, None, 0, 0, false, "", ""},
    // A word that belongs to no switch, wherever it stands.
    {"WordsAroundTheSwitches", R"(please /B now /S "a" /D "b" thanks)", false, None, 0, 0, false,
     "", ""},
    {"WordAfterACompleteLine", R"(/B /S "my" notes.txt /D "out.txt")", false, None, 0, 0, false, "",
     ""},
    {"WordGluedToASwitch", R"(/Bx /S "a" /D "b")", false, None, 0, 0, false, "", ""},
    {"UnquotedName", R"(/B /S a /D "b")", false, None, 0, 0, false, "", ""},
    // A file switch given twice, whatever follows the second.
    {"SourceTwice", R"(/B /S "a" /S "b" /D "c")", false, None, 0, 0, false, "", ""},
    {"SourceTwiceUnquoted", R"(/B /S "a" /S b /D "c")", false, None, 0, 0, false, "", ""},
    {"DestinationTwice", R"(/B /S "a" /d "b" /D "c")", false, None, 0, 0, false, "", ""},
    {"DestinationTwiceEmpty", R"(/B /S "a" /D "b" /D "")", false, None, 0, 0, false, "", ""},
    // Code pages beyond the largest, never cut down to one that exists.
    {"CodePageWrappingTo936", R"(/X 4294968232 65001 /S "a" /D "b")", false, None, 0, 0, false, "",
     ""},
    {"CodePageJustAboveTheLargest", R"(/X 936 65536 /S "a" /D "b")", false, None, 0, 0, false, "",
     ""},
    {"HexCodePageWrappingTo936", R"(/X 0x1000003A8 950 /S "a" /D "b")", false, None, 0, 0, false,
     "", ""},
    {"CodePageOver64Bits", R"(/X 936 99999999999999999999999 /S "a" /D "b")", false, None, 0, 0,
     false, "", ""},
};

// Every row of kCases runs through both Parses and OneWordIsTheString.
class CommandLine : public testing::TestWithParam<ArgsCase> {};

// ASSERT stops a row whose outcome differs before its fields are compared, and prints the parser's
// reason. A failing row needs only a non-empty error.
TEST_P(CommandLine, Parses) {
    const ArgsCase& c = GetParam();
    const ParsedCommandLine parsed = ParseCommandLine(c.line);
    ASSERT_EQ(parsed.ok, c.ok) << parsed.error;
    if (!c.ok) {
        EXPECT_FALSE(parsed.error.empty());
        return;
    }
    EXPECT_EQ(parsed.arguments.mode, c.mode);
    EXPECT_EQ(parsed.arguments.sourceCodePage, c.source);
    EXPECT_EQ(parsed.arguments.destinationCodePage, c.destination);
    EXPECT_EQ(parsed.arguments.useGlossary, c.glossary);
    EXPECT_EQ(parsed.arguments.sourceName, c.sourceName);
    EXPECT_EQ(parsed.arguments.destinationName, c.destinationName);
}

// Each instance is named after the row's name, so names must be unique and hold only letters,
// digits and underscores, as GoogleTest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A one-word command line is read by the same grammar as the string.
TEST_P(CommandLine, OneWordIsTheString) {
    // Passing the whole line as one word must give the same outcome, error text and names as
    // parsing the string, for failing rows as well. The OneWordWithQuotedNames row in kWords rests
    // on the same rule.
    const ArgsCase& c = GetParam();
    const ParsedCommandLine line = ParseCommandLine(c.line);
    const ParsedCommandLine word = ParseCommandWords({c.line});
    EXPECT_EQ(word.ok, line.ok);
    EXPECT_EQ(word.error, line.error);
    EXPECT_EQ(word.arguments.sourceName, line.arguments.sourceName);
    EXPECT_EQ(word.arguments.destinationName, line.arguments.destinationName);
}

// Each error must quote what went wrong: the unknown or repeated switch as typed, the missing /S,
// a stray word in double quotes, or an out-of-range number as written rather than any truncated
// value.
TEST(CommandLine, ErrorsNameTheSwitchOrTheWord) {
    const struct {
        const char* line;
        const char* named;
    } cases[] = {
        {R"(/B /Q /S "a" /D "b")", "/Q"},
        {R"(/B /G /S "a" /D "b")", "/G"},
        {R"(/B /D "b")", "/S"},
        {R"(/B /S "a" /s "b" /D "c")", "/s"},
        {R"(/B /S "a" /D "b" /D "c")", "/D"},
        {R"(/B /S "my" notes.txt /D "out.txt")", "\"notes.txt\""},
        {R"(please /B /S "a" /D "b")", "\"please\""},
        {R"(/X 4294968232 65001 /S "a" /D "b")", "4294968232"},
        {R"(/X 936 0x1000003A8 /S "a" /D "b")", "0x1000003A8"},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = ParseCommandLine(c.line);
        EXPECT_FALSE(parsed.ok) << c.line;
        // Only containment is checked, so the wording around the named text may change.
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << c.line << ": " << parsed.error;
    }
}

// The returned value is the position where reading stopped. Leading blanks are passed over, so "
// abc" stops at 2 with value 0, and "  0x" with no hex digits runs to 4. A tab is not skipped, so
// nothing is read.
TEST(ParseNumberArg, StopsWhereTheDigitsEnd) {
    std::int64_t value = -1;
    EXPECT_EQ(ParseNumberArg("  0x", 0, value), 4u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ParseNumberArg("  abc", 0, value), 2u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ParseNumberArg("\t1", 0, value), 0u); // a tab is not a blank
}

// Any number beyond kLargestCodePage reads as kLargestCodePage + 1, however many digits it has, so
// no overflow can wrap it back to a valid page such as 936. Leading zeros alone never push a
// number over.
TEST(ParseNumberArg, NumbersAboveTheLargestCodePageStayAboveIt) {
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"65535", 65535},
        {"0xffff", 65535},
        {"65536", kLargestCodePage + 1},
        {"4294968232", kLargestCodePage + 1}, // 936 once cut to 32 bits
        {"0x1000003A8", kLargestCodePage + 1},
        {"184467440737095517160936", kLargestCodePage + 1}, // 936 once cut to 64 bits
        {"00000000000000000000000936", 936},
    };
    for (const auto& c : cases) {
        std::int64_t value = -1;
        // The returned position must be the text's length in every row: digits past the limit are
        // still consumed rather than left for the next read.
        EXPECT_EQ(ParseNumberArg(c.text, 0, value), std::string_view(c.text).size()) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Blanks before a missing quote are skipped, so "  x" stops at 2 and name keeps "kept". An
// unclosed quote runs to the end, 6 here, and empties name.
TEST(ParseQuotedArg, LeavesTheNameWithoutAnOpeningQuote) {
    std::string name = "kept";
    EXPECT_EQ(ParseQuotedArg("  x", 0, name), 2u);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(ParseQuotedArg(R"( "open)", 0, name), 6u);
    EXPECT_EQ(name, "");
}

// A row for ParseCommandWords: the separate words, whether they must parse, and the two names
// expected. Failing rows leave the names empty and unchecked.
struct WordsCase {
    const char* name;
    std::vector<std::string> words;
    bool ok;
    const char* sourceName;
    const char* destinationName;
};

// Names the row in test listings instead of dumping its words.
void PrintTo(const WordsCase& c, std::ostream* os) {
    *os << c.name;
}

// The separate words a shell passes. A name given as a word of its own is taken exactly, so
// that no name a script passes on can steer the program to another file.
const WordsCase kWords[] = {
    {"NameWithABlank",
     {"/B", "/S", "/tmp/my file.txt", "/D", "out.txt"},
     true,
     "/tmp/my file.txt",
     "out.txt"},
    {"OneWordWithQuotedNames",
     {"/B/T/S\"gb2312.txt\"/D\"big5.txt\""},
     true,
     "gb2312.txt",
     "big5.txt"},
    {"QuotesAreKept", {"/b", "/s", "\"already\"", "/d", "x"}, true, "\"already\"", "x"},
    {"SwitchesGluedBeforeTheName", {"/X", "936", "950", "/T/s", "in", "/D", "o"}, true, "in", "o"},
    {"NumbersInTheSwitchWord", {"/X 936 950", "/S", "a", "/D", "b"}, true, "a", "b"},
    {"QuotedNameInsideAWord", {"/B", "/S\"a b\"", "/D", "c"}, true, "a b", "c"},
    {"EmptyWordsBetween", {"/B", "", "/S", "a", "", "/D", "b"}, true, "a", "b"},
    {"DestinationHoldingASwitch",
     {"/B", "/S", "in", "/D", "x\" /D \"victim.txt\" \""},
     true,
     "in",
     "x\" /D \"victim.txt\" \""},
    {"SourceHoldingASwitch",
     {"/S", "y\" /S \"other.txt\" \"", "/D", "o", "/B"},
     true,
     "y\" /S \"other.txt\" \"",
     "o"},
    {"NamesEndingLikeSwitches",
     {"/B", "/S", "notes/D", "/D", "backup/s"},
     true,
     "notes/D",
     "backup/s"},
    {"NamesThatAreSwitches", {"/S", "/B", "/D", "/G", "/X", "936", "950"}, true, "/B", "/G"},
    {"OnlyAFileName", {"notes.txt"}, false, "", ""},
    {"UnquotedWordsAfterAName", {"/B", "/S", "my", "notes.txt", "/D", "out.txt"}, false, "", ""},
    {"QuoteDoesNotPairAcrossWords", {"/B", "/S\"a", "b\"", "/D", "c"}, false, "", ""},
    {"EmptyName", {"/B", "/S", "", "/D", "b"}, false, "", ""},
    {"SourceSwitchLast", {"/B", "/D", "b", "/S"}, false, "", ""},
    {"SourceTwice", {"/B", "/S", "a", "/S", "b", "/D", "c"}, false, "", ""},
    {"CodePageWrappingTo936", {"/X", "4294968232", "65001", "/S", "a", "/D", "b"}, false, "", ""},
    {"NoWords", {}, false, "", ""},
    {"OneEmptyWord", {""}, false, "", ""},
};

// Runs every row of kWords.
class CommandWords : public testing::TestWithParam<WordsCase> {};

// Only the outcome and the two names are checked; mode and code pages are not compared here.
TEST_P(CommandWords, Parse) {
    const WordsCase& c = GetParam();
    const ParsedCommandLine parsed = ParseCommandWords(c.words);
    ASSERT_EQ(parsed.ok, c.ok) << parsed.error;
    if (!c.ok) {
        EXPECT_FALSE(parsed.error.empty());
        return;
    }
    EXPECT_EQ(parsed.arguments.sourceName, c.sourceName);
    EXPECT_EQ(parsed.arguments.destinationName, c.destinationName);
}

// Names each instance after the row, with the same naming rule as kCases.
INSTANTIATE_TEST_SUITE_P(Cases, CommandWords, testing::ValuesIn(kWords),
                         [](const auto& row) { return std::string(row.param.name); });

// A stray word after a name given as a word of its own is quoted in the error, as in the string
// grammar.
TEST(CommandWords, ErrorsNameTheWord) {
    const ParsedCommandLine parsed =
        ParseCommandWords({"/B", "/S", "my", "notes.txt", "/D", "out.txt"});
    EXPECT_NE(parsed.error.find("\"notes.txt\""), std::string::npos) << parsed.error;
}

// The reason comes in the interface language, like the usage text after it.
TEST(CommandLine, ErrorsComeInTheInterfaceLanguage) {
    // The interface language is global, so it is saved and put back. EXPECT_EQ does not end the
    // test on failure, so the restore below still runs.
    const int saved = g_nLanguage;
    const struct {
        int language;
        const char* line;
        const char* error;
    } cases[] = {
        {kLangEnglish, R"(/G /S "a" notes.txt /D "b")",
         "unexpected word \"notes.txt\": it belongs to no switch"},
        {kLangSimplified, R"(/G /S "a" notes.txt /D "b")",
         "多余的参数 \"notes.txt\"：它不属于任何开关"},
        {kLangTraditional, R"(/G /S "a" notes.txt /D "b")",
         "多餘的參數 \"notes.txt\"：它不屬於任何開關"},
        {kLangSimplified, R"(/S "a" /D "b")", "必须给出 /X、/B 和 /G 之一"},
        {kLangTraditional, R"(/S "a" /D "b")", "必須給出 /X、/B 和 /G 之一"},
        {kLangTraditional, R"(/B /S "a" /S "b" /D "c")", "開關 /S：給出了不止一次"},
        {kLangSimplified, R"(/X 4294968232 65001 /S "a" /D "b")",
         "/X：代码页编号 4294968232 超出范围（最大为 65535）"},
    };
    // The error is compared whole, so any change of wording or punctuation in a language must
    // change its row.
    for (const auto& c : cases) {
        g_nLanguage = c.language;
        EXPECT_EQ(ParseCommandLine(c.line).error, c.error) << c.language << ": " << c.line;
    }
    g_nLanguage = saved;
}

// Only /B or /G with /T turns the glossary on. /T beside /X does not, and neither does a line that
// is not a valid command line, here one with /Q and no names.
TEST(UsesGlossary, OnlyAChineseConversionWithTheGlossarySwitchLoadsIt) {
    EXPECT_TRUE(UsesGlossary(R"(/B /T /S "a" /D "b")"));
    EXPECT_TRUE(UsesGlossary(R"(/G/t/S"a"/D"b")"));
    EXPECT_FALSE(UsesGlossary(R"(/B /S "a" /D "b")"));
    EXPECT_FALSE(UsesGlossary(R"(/X 936 950 /T /S "a" /D "b")")); // the code page step has none
    EXPECT_FALSE(UsesGlossary(R"(/B /T /Q)"));                    // not a command line
}

} // namespace
} // namespace morvane
