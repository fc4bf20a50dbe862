// SPDX-License-Identifier: Apache-2.0
// The iconv-like command line: its option grammar as a table, then the built program end to
// end (standard input and output, files, -o onto the source, -i, legacy encodings, pipes).
#include "app/cli_args.h"
#include "app/cli_encoding.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "app/batch.h"
#include "engine/loss/loss_report.h"
#include "tests/scratch_folder.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

struct GrammarCase {
    std::vector<std::string> words;
    const char* parsed; // the options as Describe shows them, or "error: ..."
};

std::string Describe(const CliOptions& o) {
    std::string text = "from=" + o.from + " to=" + o.to + " x=" + o.chinese;
    if (!o.phrases)
        text += " no-phrases";
    if (!o.glossary)
        text += " no-glossary";
    if (!o.shippedGlossary)
        text += " no-shipped";
    if (!o.output.empty())
        text += " o=" + o.output;
    if (o.inPlace)
        text += " i";
    if (o.list)
        text += " l";
    if (o.help)
        text += " h";
    if (o.version)
        text += " V";
    if (o.strict)
        text += " strict";
    if (!o.report.empty())
        text += " report=" + o.report;
    if (o.drop)
        text += " c";
    if (o.detect)
        text += " detect";
    for (const std::string& file : o.files)
        text += " [" + file + "]";
    return text;
}

const GrammarCase kGrammar[] = {
    {{}, "from=UTF-8 to=UTF-8 x="},
    {{"-f", "GBK", "-t", "big5"}, "from=GBK to=big5 x="},
    {{"--from=GBK", "--to", "950"}, "from=GBK to=950 x="},
    {{"-fGBK", "-xs2tw"}, "from=GBK to=UTF-8 x=s2tw"},
    {{"-ix", "s2t", "a.txt"}, "from=UTF-8 to=UTF-8 x=s2t i [a.txt]"},
    {{"-li"}, "from=UTF-8 to=UTF-8 x= i l"},
    {{"a", "-x", "t2s", "b", "-o", "out"}, "from=UTF-8 to=UTF-8 x=t2s o=out [a] [b]"},
    {{"--chin=s2t", "--no-p", "--no-g"}, "from=UTF-8 to=UTF-8 x=s2t no-phrases no-glossary"},
    {{"--no-shipped-glossary", "--no-s"}, "from=UTF-8 to=UTF-8 x= no-shipped"},
    {{"-", "--", "-x", "--to"}, "from=UTF-8 to=UTF-8 x= [-] [-x] [--to]"},
    {{"--output=", "--in-place"}, "from=UTF-8 to=UTF-8 x= i"},
    {{"-h"}, "from=UTF-8 to=UTF-8 x= h"},
    {{"--version"}, "from=UTF-8 to=UTF-8 x= V"},
    {{"-V"}, "from=UTF-8 to=UTF-8 x= V"},
    {{"--detect", "a", "-"}, "from=UTF-8 to=UTF-8 x= detect [a] [-]"},
    {{"-f", "auto", "--det"}, "from=auto to=UTF-8 x= detect"},
    {{"-x", "--", "a"}, "from=UTF-8 to=UTF-8 x=-- [a]"}, // a value may look like an option
    {{"--strict", "--report=r.tsv", "-ct", "GBK"}, "from=UTF-8 to=GBK x= strict report=r.tsv c"},
    {{"--rep", "r.tsv", "--drop"}, "from=UTF-8 to=UTF-8 x= report=r.tsv c"},
    {{"--frm=GBK"}, "error: unrecognized option '--frm'"},
    {{"--no"}, "error: option '--no' is ambiguous"},
    {{"-q"}, "error: invalid option -- 'q'"},
    {{"-x"}, "error: option requires an argument -- 'x'"},
    {{"-i", "--to"}, "error: option '--to' requires an argument"},
    {{"--list=all"}, "error: option '--list' doesn't allow an argument"},
};

TEST(CliGrammar, ReadsGnuStyleOptions) {
    for (const GrammarCase& c : kGrammar) {
        CliOptions options;
        std::string error;
        const bool ok = ParseCliArguments(c.words, options, error);
        EXPECT_EQ(ok ? Describe(options) : "error: " + error, c.parsed)
            << ::testing::PrintToString(c.words);
    }
}

// Encoding from UTF-8 that is not whole (the converters repair it before, but the transcoder
// stands on its own): each broken sequence is one '?', and the byte that cuts one stays.
TEST(CliTranscoder, BrokenUtf8IsMeasuredAsTheConvertersMeasureIt) {
    CliEncoding gbk;
    ASSERT_TRUE(FindCliEncoding("GBK", gbk));
    const struct {
        const char* hex;
        const char* expected;
    } cases[] = {
        {"c0 41", "3f 41"},             // C0 cannot lead: one byte, not a two-byte sequence
        {"f5 41 42 43", "3f 41 42 43"}, // nor can F5
        {"e4 b8 41", "3f 41"},          // cut by an ASCII byte, which stays
        {"80 41", "3f 41"},
        {"f0 9f 98 80 41", "3f 41"}, // a whole character GBK lacks
    };
    for (const auto& c : cases) {
        CliTranscoder encoder(gbk, false);
        std::string out;
        encoder.Convert(test::FromHex(c.hex), true, out);
        EXPECT_EQ(test::Hex(out), c.expected) << c.hex;
    }
}

// Decoding: each broken sequence one U+FFFD, the bytes after it kept, whole or byte by byte.
// glibc's CP949 decoder reports a pair missing from its table (A2 E8) only once past it: the
// byte after the pair is still a character of its own.
TEST(CliTranscoder, DecodingReplacesEachBrokenSequenceAndKeepsTheBytesAfterIt) {
    const struct {
        const char* encoding;
        const char* hex;
        const char* expected;
    } cases[] = {
        {"CP949", "a2 e8 01 01 61", "ef bf bd 01 01 61"},
        {"CP949", "41 a2 e8 a2 e8 42", "41 ef bf bd ef bf bd 42"},
        {"CP949", "ff 41", "ef bf bd 41"},
        {"CP949", "b0 a1 a2", "ea b0 80 ef bf bd"}, // 가, then a lead cut by the end
        {"GBK", "81 20 41", "ef bf bd 20 41"},      // a lead byte with no trail after it
        {"BIG5", "a1 20 41", "ef bf bd 20 41"},
    };
    for (const auto& c : cases) {
        CliEncoding encoding;
        ASSERT_TRUE(FindCliEncoding(c.encoding, encoding)) << c.encoding;
        const std::string input = test::FromHex(c.hex);
        std::string whole, steps;
        CliTranscoder(encoding, true).Convert(input, true, whole);
        CliTranscoder stepper(encoding, true);
        for (char byte : input)
            stepper.Convert(std::string_view(&byte, 1), false, steps);
        stepper.Convert({}, true, steps);
        EXPECT_EQ(test::Hex(whole), c.expected) << c.encoding << ": " << c.hex;
        EXPECT_EQ(test::Hex(steps), c.expected) << c.encoding << " byte by byte: " << c.hex;
    }
}

// The loss is reported at the pair, not at the byte after it where the decoder reported it.
TEST(CliTranscoder, APairTheDecoderLacksIsReportedWhereItStands) {
    CliEncoding cp949;
    ASSERT_TRUE(FindCliEncoding("CP949", cp949));
    const std::string input = test::FromHex("78 a2 e8 01 ff");
    for (const std::size_t piece : {input.size(), std::size_t{1}}) {
        LossReport report;
        CliTranscoder decoder(cp949, true);
        decoder.CountLosses(&report);
        std::string out;
        for (std::size_t at = 0; at < input.size(); at += piece)
            decoder.Convert(std::string_view(input).substr(at, piece), false, out);
        decoder.Convert({}, true, out);
        ASSERT_EQ(report.Kept().size(), 2u) << "pieces of " << piece;
        EXPECT_EQ(report.Kept()[0].offset, 1u) << "pieces of " << piece;
        EXPECT_EQ(report.Kept()[0].byteCount, 2u) << "pieces of " << piece;
        EXPECT_EQ(report.Kept()[0].bytes[0], 0xA2) << "pieces of " << piece;
        EXPECT_EQ(report.Kept()[1].offset, 4u) << "pieces of " << piece;
    }
}

struct Outcome {
    int status;
    std::string out, err;
};

class Cli : public test::ScratchFolder {
  protected:
    // The program with arguments (shell words), standard input from the file named (or empty).
    Outcome Morvane(const std::string& arguments, const std::string& input = "") {
        Write("stdin", input);
        // The configuration folder (and so the user's glossary) is the test's own.
        const std::string command = "cd '" + dir.string() + "' && XDG_CONFIG_HOME='" +
                                    dir.string() + "/config' " MORVANE_BINARY " " + arguments +
                                    " <stdin >stdout 2>stderr";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read("stdout"), Read("stderr")};
    }
};

TEST_F(Cli, FiltersStandardInputToStandardOutput) {
    const Outcome run = Morvane("-x s2twp", "鼠标和软件的内存😀𠮷\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "滑鼠和軟體的記憶體😀𠮷\n");
    EXPECT_EQ(run.err, "");
    // "-" names standard input too, beside files, one after the other.
    Write("a.txt", "头发");
    const Outcome both = Morvane("--chinese=s2t a.txt - a.txt", "干了");
    EXPECT_EQ(both.out, "頭髮幹了頭髮");
}

TEST_F(Cli, RepairsBrokenUtf8WithoutAConversion) {
    const Outcome run = Morvane("-f UTF-8 -t utf8", test::FromHex("41 e5 8f ff 42"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(test::Hex(run.out), "41 ef bf bd ef bf bd 42");
}

TEST_F(Cli, OutputOntoTheSourceReplacesItWhenComplete) {
    Write("a.txt", "头发干了");
    const Outcome run = Morvane("-x s2t a.txt -o a.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("a.txt"), "頭髮幹了");
    ExpectOnlyFiles({"a.txt", "stdin", "stdout", "stderr"});
}

TEST_F(Cli, InPlaceConvertsEachFileOntoItself) {
    Write("a.txt", "头发");
    Write("b.txt", "干了");
    const Outcome run = Morvane("-i -x s2t a.txt b.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("a.txt"), "頭髮");
    EXPECT_EQ(Read("b.txt"), "幹了");
    EXPECT_EQ(run.out, "");
}

TEST_F(Cli, AFailureLeavesTheOutputAsItWas) {
    Write("out.txt", "old");
    const Outcome run = Morvane("-x s2t missing.txt -o out.txt");
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
    EXPECT_EQ(Read("out.txt"), "old");
    ExpectOnlyFiles({"out.txt", "stdin", "stdout", "stderr"});
}

TEST_F(Cli, LegacyEncodingsByNameOrNumber) {
    const Outcome run = Morvane("-f GBK -t BIG5 -x s2tw", test::Gbk("头发干了"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, test::Big5("頭髮幹了"));
    const Outcome numbers = Morvane("-f 936 -t 65001 -x s2t", test::Gbk("头发"));
    EXPECT_EQ(numbers.out, "頭髮");
    // What the target lacks becomes '?'; a broken source sequence U+FFFD, then '?' in GBK.
    const Outcome lacking = Morvane("-t gbk", "a😀b");
    EXPECT_EQ(lacking.out, "a?b");
    const Outcome broken = Morvane("-f gbk", test::FromHex("41 81"));
    EXPECT_EQ(test::Hex(broken.out), "41 ef bf bd");
}

TEST_F(Cli, TheUsersGlossaryComesBeforeOpenCCsPhrases) {
    std::filesystem::create_directories(Path("config/Morvane"));
    // Later lines win, as in batch mode; 鼠标 only turns back from Traditional (<).
    Write("config/Morvane/GB-BIG5.txt",
          test::Gbk("头发>頭發X\r\n头发>頭發\n鼠标<滑鼠\n[section]\n"));
    EXPECT_EQ(Morvane("-x s2t", "头发干了").out, "頭發幹了");
    EXPECT_EQ(Morvane("-x s2tw --no-glossary", "头发干了").out, "頭髮幹了");
    EXPECT_EQ(Morvane("-x tw2s", "滑鼠和頭發").out, "鼠标和头发");
    EXPECT_EQ(Morvane("-x s2twp", "鼠标").out, "滑鼠"); // not a > pair: OpenCC's answer
    EXPECT_EQ(Morvane("-x t2tw", "頭發").out, "頭發");  // a variant conversion has no pairs
    // A UTF-8 file is read as UTF-8, with characters GBK lacks.
    Write("config/Morvane/GB-BIG5.txt", "头发>頭發😀\n𠮷>吉\n");
    EXPECT_EQ(Morvane("-x s2t", "头发𠮷").out, "頭發😀吉");
    // A byte order mark is no part of the first key.
    Write("config/Morvane/GB-BIG5.txt", "\xEF\xBB\xBF头发>頭發😀\n");
    EXPECT_EQ(Morvane("-x s2t", "头发").out, "頭發😀");
}

TEST_F(Cli, NoShippedGlossaryKeepsTheUsersPairsOverTheCharactersAlone) {
    // OpenCC's phrase lists are what ships for the Unicode conversions.
    std::filesystem::create_directories(Path("config/Morvane"));
    Write("config/Morvane/GB-BIG5.txt", "软件>軟體\n");
    EXPECT_EQ(Morvane("-x s2t", "头发软件").out, "頭髮軟體");
    EXPECT_EQ(Morvane("-x s2t --no-shipped-glossary", "头发软件").out, "頭發軟體");
    EXPECT_EQ(Morvane("-x s2t --no-shipped-glossary", "头发软件").out,
              Morvane("-x s2t --no-phrases", "头发软件").out);
    EXPECT_EQ(Morvane("-x s2t --no-shipped-glossary --no-glossary", "头发软件").out, "頭發軟件");
}

TEST_F(Cli, DetectNamesEachFilesEncodingWithTheCandidates) {
    Write("gbk.txt", test::Gbk("中文测试文本，这是一个简单的例子。"));
    Write("big5.txt", test::Big5("中文測試文本，這是一個簡單的例子。"));
    Write("utf8.txt", "中文测试文本，这是一个简单的例子。");
    Write("ascii.txt", "plain");
    const Outcome run = Morvane("--detect gbk.txt big5.txt utf8.txt ascii.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The first guess with its confidence, then the other candidates that round above 0.
    const std::regex line(
        R"(([a-z0-9]+\.txt): ([A-Z0-9_-]+) \((0\.\d\d|1\.00)((; |, )[A-Z0-9_-]+ \d\.\d\d)*\))");
    std::istringstream lines(run.out);
    std::string text;
    std::vector<std::string> names;
    while (std::getline(lines, text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        names.push_back(m[1].str() + " " + m[2].str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"gbk.txt GBK", "big5.txt BIG5", "utf8.txt UTF-8",
                                               "ascii.txt ASCII"}));
    EXPECT_NE(run.out.find("gbk.txt: GBK (0.98; GB18030 0.02"), std::string::npos) << run.out;
    // Standard input, and a file that cannot be read: named, and the status says so.
    const Outcome piped = Morvane("--detect", test::Big5("這是一個簡單的例子"));
    EXPECT_EQ(piped.out.rfind("-: BIG5 (", 0), 0u) << piped.out;
    const Outcome missing = Morvane("--detect missing.txt utf8.txt");
    EXPECT_EQ(missing.status, kExitFailure);
    EXPECT_NE(missing.err.find("missing.txt"), std::string::npos);
    EXPECT_EQ(missing.out.rfind("utf8.txt: UTF-8 (1.00)", 0), 0u) << missing.out;
}

TEST_F(Cli, FromAutoConvertsEachInputFromItsOwnEncoding) {
    Write("gbk.txt", test::Gbk("这是一个简单的例子，头发干了。"));
    Write("big5.txt", test::Big5("這是一個簡單的例子。"));
    Write("u16.txt", test::FromHex("ff fe 2d 4e 87 65")); // 中文 with its mark
    const Outcome run = Morvane("-f auto gbk.txt big5.txt u16.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "这是一个简单的例子，头发干了。這是一個簡單的例子。中文");
    const Outcome converted = Morvane("-f AUTO -t BIG5 -x s2t gbk.txt");
    EXPECT_EQ(converted.out, test::Big5("這是一個簡單的例子，頭髮幹了。"));
    // Standard input is looked at without losing what was looked at.
    EXPECT_EQ(Morvane("-f auto", test::Gbk("这是一个简单的例子")).out, "这是一个简单的例子");
}

TEST_F(Cli, UsageErrorsSayOneLineAndPointToHelp) {
    for (const char* arguments :
         {"--frm=GBK", "-x", "-x s2q", "-f NOPE", "-t 123456", "-i", "-i a -o b"}) {
        const Outcome run = Morvane(arguments);
        EXPECT_EQ(run.status, kExitUsage) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_NE(run.err.find("Try 'morvane --help'"), std::string::npos) << run.err;
    }
}

TEST_F(Cli, HelpVersionAndList) {
    const Outcome help = Morvane("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("-x, --chinese=NAME"), std::string::npos);
    EXPECT_NE(help.out.find("/B /T"), std::string::npos); // the `/` grammar too
    EXPECT_EQ(Morvane("-V").out, Morvane("--version").out);
    EXPECT_EQ(Morvane("-V").out.rfind("morvane ", 0), 0u);
    const Outcome list = Morvane("-l");
    EXPECT_NE(list.out.find("936\tCP936"), std::string::npos) << list.out;
}

TEST_F(Cli, APipeClosedEarlyEndsQuietly) {
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += "头发干了，我们去台湾吃面。\n";
    Write("big.txt", big);
    const std::string command =
        "cd '" + dir.string() +
        "' && (" MORVANE_BINARY
        " -x s2t big.txt 2>stderr; echo $? >status) | head -c 10 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Read("stderr"), "");
    EXPECT_EQ(Read("status"), "0\n");
}

// A file is read ahead and written behind while it converts, a pipe block by block: across many
// blocks both give what each line gives alone, and a full disk is an error either way.
TEST_F(Cli, AFileOfManyBlocksConvertsAsItsLinesDo) {
    const std::string lines[] = {"头发干了，我们去台湾吃面。\n", "鼠标和软件的内存😀𠮷\n",
                                 "只有一只猫，后来发现\n", "plain ASCII line\n"};
    std::string converted[4];
    for (int i = 0; i < 4; ++i)
        converted[i] = Morvane("-x s2t", lines[i]).out;
    std::string big, expected;
    for (int i = 0; i < 150000; ++i) { // about 4 MiB
        big += lines[i % 4];
        expected += converted[i % 4];
    }
    Write("big.txt", big);
    const Outcome file = Morvane("-x s2t big.txt -o out.txt");
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_TRUE(Read("out.txt") == expected);
    const std::string in = "cd '" + dir.string() + "' && ";
    ASSERT_EQ(std::system((in + "cat big.txt | " MORVANE_BINARY " -x s2t >piped.txt").c_str()), 0);
    EXPECT_TRUE(Read("piped.txt") == expected);
    for (const std::string source : {"", "cat big.txt | "}) { // a file, then a pipe
        const std::string command = in + "(" + source + MORVANE_BINARY " -x s2t " +
                                    (source.empty() ? "big.txt" : "-") +
                                    " >/dev/full 2>stderr); echo $? >status";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(Read("status"), "1\n") << source;
        EXPECT_NE(Read("stderr").find("No space left on device"), std::string::npos)
            << source << ": " << Read("stderr");
    }
}

// Checking UTF-8 alone, a file's whole blocks go through as they are and a block with a broken
// sequence through the checker; a block's end that cuts a character waits for the next block.
// Output and the losses' offsets are a pipe's, which is checked block by block as read.
TEST_F(Cli, CheckingAFileKeepsEachLossAtItsOffsetAcrossBlocks) {
    const std::string line = "鼠标和软件的内存😀𠮷，后来\n"; // no block's end falls between lines
    std::string text;
    std::vector<std::size_t> broken;
    // In the first half of a block: the half its converter counts, not the other thread's.
    for (const std::size_t at : {std::size_t{5} << 18, std::size_t{13} << 18}) { // 1.25, 3.25 MiB
        while (text.size() < at)
            text += line;
        broken.push_back(text.size() + 3); // after a character, a byte that starts none
        text += "鼠" + std::string("\xFF") + line.substr(3);
    }
    text += line;
    Write("big.txt", text);
    const Outcome file = Morvane("-f UTF-8 -t UTF-8 --report file.tsv big.txt -o out.txt");
    EXPECT_EQ(file.status, 0) << file.err;
    const std::string in = "cd '" + dir.string() + "' && ";
    ASSERT_EQ(std::system((in + "cat big.txt | " MORVANE_BINARY
                                " -f UTF-8 -t UTF-8 --report pipe.tsv >piped.txt 2>/dev/null")
                              .c_str()),
              0);
    EXPECT_TRUE(Read("out.txt") == Read("piped.txt"));
    // kind, line, column, offset, bytes: the offsets of both, and where the bytes were put
    std::vector<std::string> offsets[2];
    for (int i = 0; i < 2; ++i) {
        std::istringstream report(Read(i == 0 ? "file.tsv" : "pipe.tsv"));
        for (std::string row; std::getline(report, row);) {
            std::istringstream fields(row);
            std::string kind, lineNumber, column, offset;
            fields >> kind >> lineNumber >> column >> offset;
            offsets[i].push_back(offset);
        }
    }
    EXPECT_EQ(offsets[0], offsets[1]);
    ASSERT_EQ(offsets[0].size(), 2u) << Read("file.tsv");
    EXPECT_EQ(offsets[0][0], std::to_string(broken[0]));
    EXPECT_EQ(offsets[0][1], std::to_string(broken[1]));
}

// What a conversion loses is told on standard error; --strict makes it a failure that leaves
// the output as it was, --report lists every loss, -c leaves them out.
TEST_F(Cli, LossesAreSummedUpOnStandardError) {
    const Outcome run = Morvane("-t BIG5", "nǐ\n一ā着\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "n?\n" + test::Big5("一") + "??\n");
    EXPECT_EQ(run.err, "morvane: 3 characters BIG5 cannot hold became '?': line 1 column 2 ǐ "
                       "U+01D0, line 2 column 2 ā U+0101, line 2 column 3 着 U+7740\n");
    // A broken source sequence is counted once, not again as a character the output lacks.
    const Outcome broken =
        Morvane("-f GBK -t BIG5 -x s2t", test::Gbk("一") + "\n\xff" + test::Gbk("二"));
    EXPECT_EQ(broken.err,
              "morvane: 1 sequence not valid GBK became '?': line 2 column 1 bytes FF\n");
    const Outcome utf8 = Morvane("-t GBK", test::FromHex("61 c3 28 0a"));
    EXPECT_EQ(utf8.err,
              "morvane: 1 sequence not valid UTF-8 became '?': line 1 column 2 bytes C3\n");
    const Outcome clean = Morvane("-t BIG5 -x s2t", "头发\n");
    EXPECT_EQ(clean.err, "");
}

TEST_F(Cli, StrictLeavesEveryOutputAsItWas) {
    Write("a.txt", "一ā");
    Write("out.txt", "old");
    const Outcome toFile = Morvane("--strict -t BIG5 a.txt -o out.txt");
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(Read("out.txt"), "old");
    EXPECT_EQ(toFile.err, "morvane: 1 character BIG5 cannot hold became '?': line 1 column 2 ā "
                          "U+0101\nmorvane: --strict: out.txt left as it was, since the "
                          "conversion lost what is listed above\n");
    const Outcome toStandardOutput = Morvane("--strict -t BIG5 a.txt");
    EXPECT_EQ(toStandardOutput.status, 1);
    EXPECT_EQ(toStandardOutput.out, "");
    const Outcome inPlace = Morvane("--strict -t BIG5 -i a.txt");
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(Read("a.txt"), "一ā");
    // Nothing lost: written as usual.
    const Outcome clean = Morvane("--strict -t BIG5", "一\n");
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, test::Big5("一\n"));
}

TEST_F(Cli, ReportListsEveryLossAndDropLeavesThemOut) {
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += "ā";
    Write("a.txt", "x\xff\n" + text);
    const Outcome run = Morvane("-t BIG5 --report=losses.tsv a.txt");
    EXPECT_EQ(run.status, 0);
    const std::string report = Read("losses.tsv");
    EXPECT_EQ(report.substr(0, report.find('\n', report.find('\n') + 1) + 1),
              "invalid\t1\t2\t1\tFF\nunencodable\t2\t1\t3\tU+0101\n");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 121);
    EXPECT_NE(report.find("unencodable\t2\t120\t241\tU+0101\n"), std::string::npos) << report;
    EXPECT_NE(run.err.find("morvane: 120 characters BIG5 cannot hold became '?': "),
              std::string::npos);
    EXPECT_NE(run.err.find(", ...\n"), std::string::npos);

    const Outcome dropped = Morvane("-c -t BIG5", "一ā二\n");
    EXPECT_EQ(dropped.status, 0);
    EXPECT_EQ(dropped.out, test::Big5("一二\n"));
    EXPECT_EQ(dropped.err, "morvane: 1 character BIG5 cannot hold left out: line 1 column 2 ā "
                           "U+0101\n");
}

} // namespace
} // namespace morvane
