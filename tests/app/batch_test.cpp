// SPDX-License-Identifier: Apache-2.0
// Batch mode end to end: files in a scratch folder, the destination's safety, exit statuses.
#include "app/batch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/glossary/glossary.h"
#include "lang/lang.h"
#include "tests/scratch_folder.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::Big5;
using test::FromHex;
using test::Gbk;

// Runs batch mode two ways. One is RunCommandLine in the test process with the fixture glossary.
// The other is the built program started by the shell with a chosen environment, keeping its exit
// status, standard output and standard error. Table-driven suites cover several areas: failures
// that must name the file and keep the destination, the one-line message when no window can open,
// the language of reasons and usage, glossary files that cannot be read, and the report of
// characters that became '?'. Most runs end by checking the folder's listing, so a leftover
// temporary or stray output fails the test.
class BatchMode : public test::ScratchFolder {
  protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // One GBK glossary entry, used only by /T runs.
        glossary.LoadText(Gbk("软件<>軟體\r\n"));
    }

    BatchResult Run(const std::string& line) const { return RunCommandLine(line, glossary); }

    CGlossary glossary;
};

TEST_F(BatchMode, ConvertsBetweenCodePages) {
    Write("chinese.txt", Gbk("中文 text"));
    // Switches in lower case and code pages in hex: 0x3A8 is 936 and 0x3a4 is 932, the code page
    // of the expected output.
    const BatchResult result = Run("/x 0x3A8 0x3a4 /s \"" + Path("chinese.txt") + "\" /d \"" +
                                   Path("japanese.txt") + "\"");
    ASSERT_EQ(result.exitCode, kExitOk) << result.message;
    EXPECT_EQ(Read("japanese.txt"), test::Encoded("中文 text", 932));
    ExpectOnlyFiles({"chinese.txt", "japanese.txt"});
}

TEST_F(BatchMode, GbToBig5WithAndWithoutTheGlossary) {
    Write("gb.txt", Gbk("软件"));
    // With /T the glossary entry gives 軟體; without it each character is converted alone, giving
    // 軟件.
    ASSERT_EQ(Run("/B /T /S \"" + Path("gb.txt") + "\" /D \"" + Path("t.txt") + "\"").exitCode, 0);
    EXPECT_EQ(Read("t.txt"), Big5("軟體"));
    ASSERT_EQ(Run("/B /S \"" + Path("gb.txt") + "\" /D \"" + Path("c.txt") + "\"").exitCode, 0);
    EXPECT_EQ(Read("c.txt"), Big5("軟件"));
}

TEST_F(BatchMode, Big5ToGbRunsTheGlossaryOnTheTraditionalText) {
    Write("big5.txt", Big5("軟體"));
    // The glossary is applied to the BIG5 text: 軟體 matches the entry's traditional side and comes
    // out as 软件.
    ASSERT_EQ(Run("/G /T /S \"" + Path("big5.txt") + "\" /D \"" + Path("gb.txt") + "\"").exitCode,
              0);
    EXPECT_EQ(Read("gb.txt"), Gbk("软件"));
}

TEST_F(BatchMode, ConvertsAFileOntoItself) {
    Write("same.txt", Gbk("中国"));
    ASSERT_EQ(Run("/B /S \"" + Path("same.txt") + "\" /D \"" + Path("same.txt") + "\"").exitCode,
              0);
    EXPECT_EQ(Read("same.txt"), Big5("中國"));
    ExpectOnlyFiles({"same.txt"});
}

TEST_F(BatchMode, EmptySourceGivesEmptyDestination) {
    Write("empty.txt", "");
    Write("out.txt", "old");
    // An empty source still replaces the destination, leaving it empty.
    ASSERT_EQ(
        Run("/X 936 950 /S \"" + Path("empty.txt") + "\" /D \"" + Path("out.txt") + "\"").exitCode,
        0);
    EXPECT_EQ(Read("out.txt"), "");
}

TEST_F(BatchMode, Utf16SourceDecodesToTheModesCodePage) {
    // 中国 in UTF-16LE with its mark: GBK text for /B, BIG5 text for /G.
    Write("u16.txt", FromHex("ff fe 2d 4e fd 56"));
    ASSERT_EQ(Run("/B /S \"" + Path("u16.txt") + "\" /D \"" + Path("b.txt") + "\"").exitCode, 0);
    EXPECT_EQ(Read("b.txt"), Big5("中國"));
    Write("u16t.txt", FromHex("ff fe 2d 4e 0b 57")); // 中國
    ASSERT_EQ(Run("/G /S \"" + Path("u16t.txt") + "\" /D \"" + Path("g.txt") + "\"").exitCode, 0);
    EXPECT_EQ(Read("g.txt"), Gbk("中国"));
}

TEST_F(BatchMode, BytesAfterANulAreConvertedToo) {
    // A NUL does not end the text: the characters on both sides are converted and the NUL is kept.
    Write("nul.txt", Gbk("中") + std::string(1, '\0') + Gbk("国"));
    ASSERT_EQ(Run("/B /S \"" + Path("nul.txt") + "\" /D \"" + Path("out.txt") + "\"").exitCode, 0);
    EXPECT_EQ(Read("out.txt"), Big5("中") + std::string(1, '\0') + Big5("國"));
}

TEST_F(BatchMode, UnknownCodePageFailsAndNamesIt) {
    Write("in.txt", "abc");
    const BatchResult result =
        Run("/X 936 4242 /S \"" + Path("in.txt") + "\" /D \"" + Path("out.txt") + "\"");
    // An unknown code page is a usage error raised before any file is touched: out.txt never
    // appears.
    EXPECT_EQ(result.exitCode, kExitUsage);
    EXPECT_NE(result.message.find("4242"), std::string::npos);
    ExpectOnlyFiles({"in.txt"});
}

struct FailureCase {
    const char* name;
    const char* source; // relative to the scratch folder; "DIR" is a folder
    const char* destination;
    const char* reason;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Each reason is part of a strerror text. The test expects the destination's path in the message
// when the source is in.txt, and the source's path otherwise.
const FailureCase kFailures[] = {
    {"MissingSource", "missing.txt", "out.txt", "No such file"},
    {"SourceIsAFolder", "DIR", "out.txt", "Is a directory"},
    {"DestinationIsAFolder", "in.txt", "DIR", "Is a directory"},
    {"DestinationFolderMissing", "in.txt", "nowhere/out.txt", "No such file"},
    {"PathComponentIsAFile", "in.txt", "in.txt/out.txt", "Not a directory"},
    {"FullDisk", "in.txt", "full", "No space left"},
};

class BatchFailure : public BatchMode, public testing::WithParamInterface<FailureCase> {};

TEST_P(BatchFailure, SaysWhichFileAndWhyAndLeavesTheDestination) {
    const FailureCase& c = GetParam();
    Write("out.txt", "old contents");
    fs::create_directory(Path("DIR"));
    // A link to /dev/full in our own folder: a bug that renamed over it harms nothing else.
    fs::create_symlink("/dev/full", Path("full"));
    // One block and several; /B /T reads and writes between the pieces of its two threads.
    for (const std::size_t size : {std::size_t{4}, std::size_t{3} << 20}) {
        std::string text;
        // Whole 8-byte GBK groups until at least size bytes: 4 gives one group, and 3 << 20 gives
        // exactly 3 MiB, a multiple of 8.
        while (text.size() < size)
            text += Gbk("中文软件");
        Write("in.txt", text);
        for (const std::string mode : {"/B", "/B /T"}) {
            const BatchResult result =
                Run(mode + " /S \"" + Path(c.source) + "\" /D \"" + Path(c.destination) + "\"");
            EXPECT_EQ(result.exitCode, kExitFailure) << mode;
            EXPECT_NE(result.message.find(c.reason), std::string::npos) << result.message;
            EXPECT_NE(result.message.find(
                          Path(c.source == std::string("in.txt") ? c.destination : c.source)),
                      std::string::npos)
                << result.message;
            EXPECT_EQ(Read("out.txt"), "old contents");
            // The link and the device it names must both still exist: a device destination is
            // written through, never renamed over.
            EXPECT_TRUE(fs::is_symlink(Path("full")));
            EXPECT_TRUE(fs::is_character_file("/dev/full"));
            // DIR and full are made by the test; nothing else may appear after any row, size or
            // mode.
            ExpectOnlyFiles({"in.txt", "out.txt", "DIR", "full"});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchFailure, testing::ValuesIn(kFailures),
                         [](const auto& row) { return std::string(row.param.name); });

// Writing through link.txt changes real.txt, and writing through dangling.txt creates new.txt;
// neither link becomes a regular file.
TEST_F(BatchMode, SymbolicLinkIsFollowedNotReplaced) {
    Write("in.txt", Gbk("中国"));
    Write("real.txt", "old");
    fs::create_symlink("real.txt", Path("link.txt"));
    fs::create_symlink("new.txt", Path("dangling.txt"));
    ASSERT_EQ(Run("/B /S \"" + Path("in.txt") + "\" /D \"" + Path("link.txt") + "\"").exitCode, 0);
    ASSERT_EQ(Run("/B /S \"" + Path("in.txt") + "\" /D \"" + Path("dangling.txt") + "\"").exitCode,
              0);
    EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
    EXPECT_TRUE(fs::is_symlink(Path("dangling.txt")));
    EXPECT_EQ(Read("real.txt"), Big5("中國"));
    EXPECT_EQ(Read("new.txt"), Big5("中國"));
}

TEST_F(BatchMode, DeviceDestinationIsWrittenIntoNotReplaced) {
    Write("in.txt", "abc");
    // The link leads to a device, so the program must open it and write, not put a new file in the
    // link's place.
    fs::create_symlink("/dev/null", Path("null"));
    ASSERT_EQ(Run("/B /S \"" + Path("in.txt") + "\" /D \"" + Path("null") + "\"").exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(Path("null")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(BatchMode, ReplacedFileKeepsItsPermissions) {
    Write("in.txt", "abc");
    Write("out.txt", "old");
    // 0640 differs from the 0644 a new file gets under umask 022, so finding it afterwards shows
    // the mode was carried over.
    fs::permissions(Path("out.txt"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(Run("/B /S \"" + Path("in.txt") + "\" /D \"" + Path("out.txt") + "\"").exitCode, 0);
    EXPECT_EQ(fs::status(Path("out.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The built program, run as a user would, with no display at all.
struct Process {
    int status;
    std::string out;
    std::string err;
};

// The variables of a batch run: no display at all, English.
constexpr char kBatchEnvironment[] =
    "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LANG=C LC_ALL= LC_MESSAGES=";

// The program run by the shell in folder cwd with env (the arguments of env(1): -u NAME, then
// NAME=value); its standard output and error are kept in folder logs.
Process RunProgramWith(const std::string& env, const std::string& arguments,
                       const std::string& logs, const std::string& cwd = ".") {
    // Output goes to files in logs and is read back after the shell returns; standard input is
    // /dev/null so the program never waits on a terminal.
    const std::string out = logs + "/stdout", err = logs + "/stderr";
    // env and arguments are pasted in unquoted: callers write them in shell syntax, which lets
    // tests pass quotes and redirections such as 3<.
    const std::string command = "cd '" + cwd + "' && env " + env + " " MORVANE_BINARY " " +
                                arguments + " >" + out + " 2>" + err + " </dev/null";
    const int raw = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // -1 when the shell did not exit normally, for example when a signal killed it.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

Process RunProgram(const std::string& arguments, const std::string& dir) {
    return RunProgramWith(kBatchEnvironment, arguments, dir);
}

std::string FirstLine(const std::string& text) {
    // With no newline, find gives npos and substr takes the whole text.
    return text.substr(0, text.find('\n'));
}

TEST_F(BatchMode, ProgramConvertsWithSeparateWordsAndNoDisplay) {
    Write("my file.txt", Gbk("中国"));
    // Single quotes pass the name with its blank as one word; the logs go to the folder above the
    // scratch folder.
    const Process p = RunProgram("/B /S '" + Path("my file.txt") + "' /D '" + Path("out.txt") + "'",
                                 dir.string() + "/..");
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(Read("out.txt"), Big5("中國"));
}

TEST_F(BatchMode, ProgramReportsFailuresWithUsageOnStandardError) {
    // A bare name with no mode switch is a usage error: the reason and the usage text go to
    // standard error, and nothing goes to standard output.
    const Process usage = RunProgram("notes.txt", dir.string());
    EXPECT_EQ(usage.status, kExitUsage);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("one of /X, /B and /G"), std::string::npos) << usage.err;
    EXPECT_NE(usage.err.find("[/B] GBK to BIG5"), std::string::npos);

    const Process missing = RunProgram("/B /S '" + Path("missing.txt") + "' /D out", dir.string());
    EXPECT_EQ(missing.status, kExitFailure);
    EXPECT_NE(missing.err.find(Path("missing.txt")), std::string::npos) << missing.err;
}

TEST_F(BatchMode, ProgramPrintsHelpOnRequest) {
    // '/?' is quoted so the shell cannot expand it as a file pattern.
    for (const char* request : {"-h", "--help", "'/?'"}) {
        const Process help = RunProgram(request, dir.string());
        EXPECT_EQ(help.status, 0) << request;
        EXPECT_NE(help.out.find("morvane /B /T /S \"gb2312.txt\" /D \"big5.txt\""),
                  std::string::npos)
            << help.out;
        // No carriage return anywhere in the help text.
        EXPECT_EQ(help.out.find('\r'), std::string::npos);
    }
}

// Without a display the window cannot open: one line says so and where batch mode is, never
// the window toolkit's abort.
struct DisplayCase {
    const char* name;
    const char* env;
    const char* said;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row sets the display variables one way and expects part of the single line; the last two
// rows check the translations chosen by LANG.
const DisplayCase kNoDisplay[] = {
    {"NoneSet", "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=C LC_ALL= LC_MESSAGES=",
     "cannot open the window: there is no display (DISPLAY and WAYLAND_DISPLAY are not set)"},
    {"EmptyDisplay", "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY= LANG=C LC_ALL= LC_MESSAGES=",
     "there is no display"},
    {"ServerNotThere",
     "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:987 LANG=C LC_ALL= LC_MESSAGES=",
     "cannot open the window: the display cannot be reached (DISPLAY=:987)"},
    {"WaylandNotThere",
     "-u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=no-such-wayland LANG=C LC_ALL= LC_MESSAGES=",
     "(WAYLAND_DISPLAY=no-such-wayland)"},
    {"XcbChosenWithoutServer",
     "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LANG=C LC_ALL= LC_MESSAGES=",
     "(QT_QPA_PLATFORM=xcb)"},
    {"TraditionalChinese",
     "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=zh_TW.UTF-8 LC_ALL= LC_MESSAGES=",
     "無法開啟視窗：沒有顯示器"},
    {"SimplifiedChinese",
     "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:987 LANG=zh_CN.UTF-8 LC_ALL= LC_MESSAGES=",
     "无法打开窗口：无法连接显示器（DISPLAY=:987）"},
};

class NoDisplay : public BatchMode, public testing::WithParamInterface<DisplayCase> {};

TEST_P(NoDisplay, ProgramWithoutArgumentsSaysSoInOneLine) {
    const DisplayCase& c = GetParam();
    const Process p = RunProgramWith(c.env, "", dir.string());
    EXPECT_EQ(p.status, kExitFailure) << p.err;
    EXPECT_EQ(p.out, "");
    // Exactly one newline: the message line, with nothing from the window toolkit after it.
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    // rfind from position 0 checks that the text begins with "morvane: ".
    EXPECT_EQ(p.err.rfind("morvane: ", 0), 0u) << p.err;
    EXPECT_NE(p.err.find(c.said), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("morvane --help"), std::string::npos) << p.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, NoDisplay, testing::ValuesIn(kNoDisplay),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BatchMode, ProgramWithoutArgumentsNamesAMissingWindowProgram) {
    // A copy of the program alone in a folder: no window program beside it or in libexec.
    const std::string alone = Path("bin/morvane");
    fs::create_directories(Path("bin"));
    fs::copy_file(MORVANE_BINARY, alone);
    // A platform chosen by name is tried even without a display: it may need none.
    const int raw = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen " +
                                 alone + " >" + Path("out") + " 2>" + Path("err"))
                                    .c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), kExitFailure);
    const std::string err = Read("err");
    // For dir/bin/morvane, the path tried is dir/libexec/morvane-window, and it fails with
    // strerror(ENOENT)'s text.
    EXPECT_NE(err.find("cannot start the window program " + Path("libexec/morvane-window") +
                       ": No such file or directory"),
              std::string::npos)
        << err;
}

// A word the command line has no place for fails the run, named, and nothing is written.
TEST_F(BatchMode, ProgramRefusesAWordLeftOverAndNamesIt) {
    fs::create_directories(Path("logs"));
    Write("my", Gbk("中国"));
    Write("notes.txt", Gbk("中国"));
    const Process p =
        RunProgramWith(kBatchEnvironment, "/B /S my notes.txt /D out.txt", Path("logs"), dir);
    EXPECT_EQ(p.status, kExitUsage);
    EXPECT_EQ(FirstLine(p.err), "morvane: unexpected word \"notes.txt\": it belongs to no switch");
    ExpectOnlyFiles({"logs", "my", "notes.txt"});
}

// The one-line reason before the usage text is in the same language as the usage text.
struct LanguageCase {
    const char* name;
    const char* locale; // env arguments
    const char* arguments;
    const char* reason; // the first line, after "morvane: "
    const char* usage;  // a line of the usage text that follows
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

const LanguageCase kLanguages[] = {
    {"English", "LANG=C LC_ALL= LC_MESSAGES=", "notes.txt", "one of /X, /B and /G must be given",
     "[/B] GBK to BIG5"},
    {"Traditional", "LANG=zh_TW.UTF-8 LC_ALL= LC_MESSAGES=", "notes.txt",
     "必須給出 /X、/B 和 /G 之一", "[/B] 簡體中文轉繁體中文"},
    {"HongKong", "LANG=C LC_ALL=zh_HK.UTF-8 LC_MESSAGES=", "/B /S a /S b /D c",
     "開關 /S：給出了不止一次", "[/G] 繁體中文轉簡體中文"},
    {"Simplified", "LANG=zh_CN.UTF-8 LC_ALL= LC_MESSAGES=", "/G /S a /D b extra",
     "多余的参数 \"extra\"：它不属于任何开关", "[/B] 简体中文转繁体中文"},
    {"SimplifiedUnknownCodePage", "LANG=zh_CN.GB18030 LC_ALL= LC_MESSAGES=",
     "/X 936 4242 /S a /D b", "/X：未知的目标代码页 4242", "[/G] 繁体中文转简体中文"},
    {"TraditionalMissingSource",
     "LANG=zh_TW.Big5 LC_ALL= LC_MESSAGES=", "/B /S /nonexistent/in.txt /D out.txt",
     "無法讀取源檔案 \"/nonexistent/in.txt\": No such file or directory", "[/S \"檔名\"] 源檔案"},
};

class ProgramLanguage : public BatchMode, public testing::WithParamInterface<LanguageCase> {};

TEST_P(ProgramLanguage, ReasonAndUsageShareTheLanguage) {
    const LanguageCase& c = GetParam();
    const Process p =
        RunProgramWith(std::string("-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ") + c.locale,
                       c.arguments, dir.string(), dir.string());
    EXPECT_NE(p.status, kExitOk);
    EXPECT_EQ(FirstLine(p.err), std::string("morvane: ") + c.reason);
    EXPECT_NE(p.err.find(std::string("\n") + c.usage + "\n"), std::string::npos) << p.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramLanguage, testing::ValuesIn(kLanguages),
                         [](const auto& row) { return std::string(row.param.name); });

// A name given as a word of its own is that file's name, whatever quotes and switches it holds:
// a script passing on an untrusted name cannot be steered to another file.
TEST_F(BatchMode, ProgramTakesANameWordExactly) {
    fs::create_directories(Path("logs"));
    Write("in.txt", Gbk("中国"));
    Write("other.txt", Gbk("软件"));
    // Paths through folders whose names end in a quote and a blank.
    const std::string source = "y\" /S \"other.txt\" ";
    const std::string destination = "x\" /D \"victim.txt\" ";
    fs::create_directories(Path("y\" "));
    fs::create_directories(Path("x\" "));
    // The source is a real file. other.txt, which a second reading would select, holds different
    // text, so picking it would change the output.
    Write(source, Gbk("中国"));
    Process p = RunProgramWith(kBatchEnvironment, "/B /S in.txt /D 'x\" /D \"victim.txt\" '",
                               Path("logs"), dir);
    ASSERT_EQ(p.status, kExitOk) << p.err;
    // The output went to the file inside x", and the listing below shows that no victim.txt
    // appeared.
    EXPECT_EQ(Read(destination), Big5("中國"));
    // /B comes last here: the switches may come in any order.
    p = RunProgramWith(kBatchEnvironment, "/S 'y\" /S \"other.txt\" ' /D out.txt /B", Path("logs"),
                       dir);
    ASSERT_EQ(p.status, kExitOk) << p.err;
    EXPECT_EQ(Read("out.txt"), Big5("中國"));
    ExpectOnlyFiles({"logs", "in.txt", "other.txt", "y\" ", "x\" ", "out.txt"});
}

// The grammar of one string still holds for a command line given as one word.
TEST_F(BatchMode, ProgramReadsACommandLineGivenAsOneWord) {
    fs::create_directories(Path("logs"));
    Write("gb.txt", Gbk("软件"));
    const Process p =
        RunProgramWith(kBatchEnvironment, "'/B/T/S\"gb.txt\"/D\"big 5.txt\"'", Path("logs"), dir);
    ASSERT_EQ(p.status, kExitOk) << p.err;
    EXPECT_EQ(Read("big 5.txt"), Big5("軟件"));
}

// Command lines refused whole, before any file is touched.
TEST_F(BatchMode, RepeatedFileSwitchOrCodePageOutOfRangeIsAUsageError) {
    Write("in.txt", Gbk("中国"));
    // Repeated /S, and /D repeated in two letter cases. 4294968232 is 2^32 + 936 and 0x1000003A8
    // is 2^32 + 0x3A8, so cutting either to 32 bits would leave 936. 65536 is one past the 16-bit
    // range.
    const struct {
        std::string line;
        const char* named;
    } cases[] = {
        {"/B /S \"" + Path("in.txt") + "\" /S \"" + Path("in.txt") + "\" /D \"" + Path("out.txt") +
             "\"",
         "/S"},
        {"/B /S \"" + Path("in.txt") + "\" /d \"" + Path("out.txt") + "\" /D \"" +
             Path("out2.txt") + "\"",
         "/D"},
        {"/X 4294968232 65001 /S \"" + Path("in.txt") + "\" /D \"" + Path("out.txt") + "\"",
         "4294968232"},
        {"/X 65001 0x1000003A8 /S \"" + Path("in.txt") + "\" /D \"" + Path("out.txt") + "\"",
         "0x1000003A8"},
        {"/X 936 65536 /S \"" + Path("in.txt") + "\" /D \"" + Path("out.txt") + "\"", "65536"},
    };
    for (const auto& c : cases) {
        const BatchResult result = Run(c.line);
        EXPECT_EQ(result.exitCode, kExitUsage) << c.line;
        EXPECT_NE(result.message.find(c.named), std::string::npos) << result.message;
        // Refused whole: neither out.txt nor out2.txt may appear.
        ExpectOnlyFiles({"in.txt"});
    }
}

// /T with a glossary file that is there but cannot be read fails the run with the file and the
// reason; with none at all (neither the user's nor a shipped one) the run goes on without.
struct GlossaryCase {
    const char* name;
    // Makes the user's glossary at path; false when this case cannot be set up here.
    bool (*make)(const std::string& path);
    int status;
    const char* reason; // "" for a run that succeeds
    const char* output; // of 软件 through /B /T, in UTF-8
};

void PrintTo(const GlossaryCase& c, std::ostream* os) {
    *os << c.name;
}

// Always true, so the Readable row can return its result as the make result.
bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return true;
}

// Each row makes the user's glossary one way. Only a missing file and a readable one let the run
// succeed: 软件 becomes 軟件 without the entry and 軟體 with it.
const GlossaryCase kGlossaries[] = {
    {"Folder", [](const std::string& path) { return fs::create_directory(path); }, kExitFailure,
     "not a regular file", ""},
    {"Fifo", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
     kExitFailure, "not a regular file", ""},
    {"DevZero",
     [](const std::string& path) {
         // A link to a character device: type checking must refuse it as not a regular file.
         fs::create_symlink("/dev/zero", path);
         return true;
     },
     kExitFailure, "not a regular file", ""},
    {"ReadFails", // a regular file by its type, whose first read fails
     [](const std::string& path) {
         fs::create_symlink("/proc/self/mem", path);
         return true;
     },
     kExitFailure, "Input/output error", ""},
    {"NoPermission",
     [](const std::string& path) {
         WriteFile(path, Gbk("软件<>軟體\r\n"));
         fs::permissions(path, fs::perms::none);
         return ::geteuid() != 0; // root reads it all the same
     },
     kExitFailure, "Permission denied", ""},
    {"Missing", [](const std::string&) { return true; }, kExitOk, "", "軟件"},
    {"Readable", [](const std::string& path) { return WriteFile(path, Gbk("软件<>軟體\r\n")); },
     kExitOk, "", "軟體"},
};

class GlossaryFile : public BatchMode, public testing::WithParamInterface<GlossaryCase> {};

TEST_P(GlossaryFile, UnreadableFailsMissingIsEmpty) {
    const GlossaryCase& c = GetParam();
    fs::create_directories(Path("work"));
    fs::create_directories(Path("config/Morvane"));
    fs::create_directories(Path("no-shipped"));
    const std::string glossaryPath = Path("config/Morvane/GB-BIG5.txt");
    if (!c.make(glossaryPath))
        GTEST_SKIP() << "cannot be set up for this user";
    Write("work/gb.txt", Gbk("软件"));
    // XDG_CONFIG_HOME makes glossaryPath the file the program looks for, and MORVANE_DATA_DIR
    // names an empty folder, so no shipped glossary takes its place.
    const Process p =
        RunProgramWith(std::string(kBatchEnvironment) + " XDG_CONFIG_HOME=" + Path("config") +
                           " MORVANE_DATA_DIR=" + Path("no-shipped"),
                       "/B /T /S gb.txt /D big5.txt", dir.string(), Path("work"));
    EXPECT_EQ(p.status, c.status) << p.err;
    if (c.status == kExitOk) {
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(Read("work/big5.txt"), Big5(c.output));
        return;
    }
    // The message names the user's file and the strerror text or type reason.
    EXPECT_EQ(FirstLine(p.err),
              "morvane: cannot read the glossary file " + glossaryPath + ": " + c.reason);
    // A glossary that cannot be read stops the run before the destination is created.
    EXPECT_FALSE(fs::exists(Path("work/big5.txt")));
}

INSTANTIATE_TEST_SUITE_P(Cases, GlossaryFile, testing::ValuesIn(kGlossaries),
                         [](const auto& row) { return std::string(row.param.name); });

// What a conversion replaced is told on standard error after it, and the run still succeeds.
struct LossCase {
    const char* name;
    const char* switches;
    std::string source;
    std::string expectedError;
};

// Each expected text is the whole of standard error, one line per kind of loss. Lines and columns
// count characters: in "nǐ hǎo" the ǐ is column 2 and the ǎ is column 5. After five named
// positions the list ends with "...".
const LossCase kLossCases[] = {
    {"NothingLost", "/B", Gbk("中国\n"), ""},
    {"GbToBig5", "/B", Gbk("nǐ hǎo\n一ā") + FromHex("81 20"),
     "morvane: 3 characters BIG5 cannot hold became '?': line 1 column 2 ǐ U+01D0, line 1 "
     "column 5 ǎ U+01CE, line 2 column 2 ā U+0101\n"
     "morvane: 1 sequence not valid GBK became '?': line 2 column 3 bytes 81\n"},
    {"Big5ToGb", "/G", Big5("甲╴乙"),
     "morvane: 1 character GBK cannot hold became '?': line 1 column 2 ╴ U+2574\n"},
    {"CodePages", "/X 936 950", Gbk("着这个") + FromHex("ff"),
     "morvane: 3 characters BIG5 cannot hold became '?': line 1 column 1 着 U+7740, line 1 "
     "column 2 这 U+8FD9, line 1 column 3 个 U+4E2A\n"
     "morvane: 1 sequence not valid GBK became '?': line 1 column 4 bytes FF\n"},
    // A UTF-16LE source with its mark: lines and columns of the source as it is, whether its
    // decoding or the conversion after it lost the character.
    {"Utf16MarkGbToBig5", "/B", FromHex("ff fe") + test::Encoded("aā\nก一ā", 1200),
     "morvane: 3 characters BIG5 cannot hold became '?': line 1 column 2 ā U+0101, line 2 "
     "column 1 ก U+0E01, line 2 column 3 ā U+0101\n"},
    {"Utf16MarkCodePages", "/X 1200 950", FromHex("ff fe") + test::Encoded("a这\n一这", 1200),
     "morvane: 2 characters BIG5 cannot hold became '?': line 1 column 2 这 U+8FD9, line 2 "
     "column 2 这 U+8FD9\n"},
    {"FirstFiveNamed", "/X 65001 936", "😀😁😂😃😄😅😆",
     "morvane: 7 characters GBK cannot hold became '?': line 1 column 1 😀 U+1F600, line 1 "
     "column 2 😁 U+1F601, line 1 column 3 😂 U+1F602, line 1 column 4 😃 U+1F603, line 1 "
     "column 5 😄 U+1F604, ...\n"},
};

class BatchLosses : public BatchMode, public testing::WithParamInterface<LossCase> {};

TEST_P(BatchLosses, SummaryOnStandardErrorAndExitStatusZero) {
    const LossCase& c = GetParam();
    Write("in.txt", c.source);
    const Process p = RunProgram(std::string(c.switches) + " /S '" + Path("in.txt") + "' /D '" +
                                     Path("out.txt") + "'",
                                 dir.string());
    // Losses do not fail the run: status 0 and out.txt written.
    EXPECT_EQ(p.status, kExitOk);
    EXPECT_EQ(p.err, c.expectedError);
    EXPECT_TRUE(fs::exists(Path("out.txt")));
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchLosses, testing::ValuesIn(kLossCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BatchMode, LossesInPlaceAndFromAPipe) {
    // Onto itself: the positions are read from the source before it is replaced.
    Write("same.txt", Gbk("一\n这"));
    const Process inPlace =
        RunProgram("/B /S '" + Path("same.txt") + "' /D '" + Path("same.txt") + "'", dir.string());
    EXPECT_EQ(inPlace.status, kExitOk);
    // Both characters have BIG5 forms, so nothing is lost and standard error stays empty.
    EXPECT_EQ(inPlace.err, "");
    Write("same.txt", Gbk("一\nā"));
    const Process lossy =
        RunProgram("/B /S '" + Path("same.txt") + "' /D '" + Path("same.txt") + "'", dir.string());
    EXPECT_EQ(lossy.err,
              "morvane: 1 character BIG5 cannot hold became '?': line 2 column 1 ā U+0101\n");
    // The lost character is a '?' in the file itself.
    EXPECT_EQ(Read("same.txt"), Big5("一\n") + "?");
    // A pipe cannot be read again: byte offsets instead of lines.
    Write("piped.txt", Gbk("一\nā"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // cat runs in the background because opening a FIFO for writing blocks until a reader opens
    // it.
    ASSERT_EQ(std::system(("cat '" + Path("piped.txt") + "' > '" + Path("fifo") + "' &").c_str()),
              0);
    const Process piped = RunProgram(
        "/B /S /dev/fd/3 /D '" + Path("out.txt") + "' 3<'" + Path("fifo") + "'", dir.string());
    EXPECT_EQ(piped.status, kExitOk);
    // Offsets are zero-based bytes of the source: the two GBK bytes of 一 and the newline come
    // first, so ā is at byte 3.
    EXPECT_EQ(piped.err, "morvane: 1 character BIG5 cannot hold became '?': byte 3 ā U+0101\n");
}

} // namespace
} // namespace morvane
