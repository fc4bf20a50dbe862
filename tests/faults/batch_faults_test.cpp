// SPDX-License-Identifier: Apache-2.0
// Batch mode under injected faults: read errors, sources that change or stall while read, a
// sparse source past 4 GiB, broken multi-byte text and hostile glossary files. Each one either
// converts exactly or fails with a reason, leaving the destination as it was and no stray file.
#include "app/batch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/batch_args.h"
#include "app/batch_files.h"
#include "app/batch_progress.h"
#include "engine/chinese/chinese_chain.h"
#include "engine/codepage/codepage.h"
#include "engine/codepage/codepage_iconv.h"
#include "engine/glossary/glossary.h"
#include "engine/reference/plain_chain.h"
#include "tests/scratch_folder.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::Big5;
using test::FromHex;
using test::Gbk;
using test::Hex;

class BatchFaults : public test::ScratchFolder {
  protected:
    std::string Line(const std::string& mode, const std::string& source,
                     const std::string& destination) const {
        return mode + " /S \"" + Path(source) + "\" /D \"" + Path(destination) + "\"";
    }

    CGlossary glossary;
};

// Progress reports come after each block converted: a hook there changes the source mid-read.
// The source is read a few blocks ahead, so it has to be many blocks long for the change to
// land before the end.
class AfterFirstBlock {
  public:
    explicit AfterFirstBlock(std::function<void()> fault)
        : sink_(std::fopen("/dev/null", "w")), progress_(sink_, true, [this, fault] {
              // Start asks the time once, then every block's report asks again.
              if (++calls_ == 2)
                  fault();
              return std::chrono::steady_clock::time_point{};
          }) {}
    ~AfterFirstBlock() { std::fclose(sink_); }
    BatchProgress* get() { return &progress_; }

  private:
    std::FILE* sink_;
    int calls_ = 0;
    BatchProgress progress_;
};

// Two-byte GBK text of the given size, so any even cut is a cut between characters.
std::string GbkText(std::size_t size) {
    const std::string pair = Gbk("中文");
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text += pair;
    text.resize(size);
    return text;
}

std::string Converted(std::string text, int from, int to) {
    ConvertCodePage(text, from, to);
    return text;
}

TEST_F(BatchFaults, ReadErrorIsReportedAndTheDestinationKept) {
    // Reading a process's memory at address 0 fails with EIO, as root too.
    fs::create_symlink("/proc/self/mem", Path("unreadable"));
    Write("out.txt", "old contents");
    const BatchResult result = RunCommandLine(Line("/B", "unreadable", "out.txt"), glossary);
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_NE(result.message.find("Input/output error"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(Path("unreadable")), std::string::npos) << result.message;
    EXPECT_EQ(Read("out.txt"), "old contents");
    ExpectOnlyFiles({"unreadable", "out.txt"});
}

// The two ways of streaming: reading and writing on threads of their own (/X), and between
// the pieces of the glossary walk's two threads (/B /T); with the whole text's conversion.
struct StreamingMode {
    std::string line;
    std::function<std::string(std::string)> whole;
};

std::vector<StreamingMode> StreamingModes(const CGlossary& glossary) {
    return {{"/X 936 65001", [](std::string text) { return Converted(text, 936, 65001); }},
            {"/B /T", [&glossary](std::string text) {
                 GbToBig5(text, glossary, true);
                 return text;
             }}};
}

TEST_F(BatchFaults, SourceRemovedWhileReadIsStillConvertedWhole) {
    glossary.LoadText(Gbk("文中>文字\r\n"));
    const std::string text = GbkText(16 << 20);
    for (const StreamingMode& mode : StreamingModes(glossary)) {
        Write("in.txt", text);
        AfterFirstBlock hook([this] { fs::remove(Path("in.txt")); });
        const BatchResult result =
            RunCommandLine(Line(mode.line, "in.txt", "out.txt"), glossary, hook.get());
        ASSERT_EQ(result.exitCode, kExitOk) << mode.line << ": " << result.message;
        EXPECT_FALSE(fs::exists(Path("in.txt")));
        EXPECT_TRUE(Read("out.txt") == mode.whole(text)) << mode.line;
        ExpectOnlyFiles({"out.txt"});
    }
}

// Another program removes or replaces the destination while the conversion runs: the result
// still takes its name, with the attributes of whatever is there at the end.
TEST_F(BatchFaults, DestinationRemovedOrReplacedWhileConvertingStillGetsTheResult) {
    const std::string text = GbkText(4 << 20);
    Write("in.txt", text);
    const std::string converted = Converted(text, 936, 65001);
    for (const bool replaced : {false, true}) {
        Write("out.txt", "old contents");
        AfterFirstBlock hook([this, replaced] {
            fs::remove(Path("out.txt"));
            if (replaced)
                Write("out.txt", "someone else's");
        });
        const BatchResult result =
            RunCommandLine(Line("/X 936 65001", "in.txt", "out.txt"), glossary, hook.get());
        ASSERT_EQ(result.exitCode, kExitOk) << replaced << ": " << result.message;
        EXPECT_TRUE(Read("out.txt") == converted) << replaced;
        ExpectOnlyFiles({"in.txt", "out.txt"});
    }
}

TEST_F(BatchFaults, SourceCutShortWhileReadConvertsWhatWasReadOrFails) {
    // The replacement starts as its key does, so a text cut between the two characters still
    // converts into a prefix of the whole text's conversion.
    glossary.LoadText(Gbk("文中>文字\r\n"));
    const std::string text = GbkText(16 << 20);
    for (const StreamingMode& mode : StreamingModes(glossary)) {
        Write("in.txt", text);
        Write("out.txt", "old contents");
        AfterFirstBlock hook([this] { fs::resize_file(Path("in.txt"), 10); });
        const BatchResult result =
            RunCommandLine(Line(mode.line, "in.txt", "out.txt"), glossary, hook.get());
        const std::string out = Read("out.txt");
        if (result.exitCode == kExitOk) {
            // Never bytes that were not in the file: a clean prefix of the whole conversion.
            const std::string whole = mode.whole(text);
            EXPECT_GT(out.size(), 0u) << mode.line;
            EXPECT_LT(out.size(), whole.size()) << mode.line;
            EXPECT_TRUE(whole.compare(0, out.size(), out) == 0) << mode.line;
        } else {
            EXPECT_EQ(result.exitCode, kExitFailure) << mode.line;
            EXPECT_FALSE(result.message.empty()) << mode.line;
            EXPECT_EQ(out, "old contents") << mode.line;
        }
        ExpectOnlyFiles({"in.txt", "out.txt"});
    }
}

// A writer that opens the FIFO, writes, and closes: the reader sees the end of the file there.
std::thread FifoWriter(const std::string& path, std::string bytes) {
    return std::thread([path, bytes] {
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        (void)written;
        ::close(fd);
    });
}

TEST_F(BatchFaults, FifoWhoseWriterStopsMidCharacterConvertsWhatCame) {
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    std::thread writer = FifoWriter(Path("pipe"), Gbk("中文") + "\xd6");
    const BatchResult result = RunCommandLine(Line("/X 936 65001", "pipe", "out.txt"), glossary);
    writer.join();
    ASSERT_EQ(result.exitCode, kExitOk) << result.message;
    EXPECT_EQ(Read("out.txt"), "中文?");
    ExpectOnlyFiles({"pipe", "out.txt"});
}

// Reads everything written into a FIFO, counting it without keeping it.
struct FifoTally {
    std::uint64_t size = 0;
    std::uint64_t nonZero = 0;
    std::string tail; // the last bytes
};

std::thread FifoReader(const std::string& path, FifoTally& tally) {
    return std::thread([path, &tally] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        std::vector<char> block(1 << 20);
        ssize_t n;
        while ((n = ::read(fd, block.data(), block.size())) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                tally.nonZero += block[static_cast<std::size_t>(i)] != 0;
            tally.size += static_cast<std::uint64_t>(n);
            const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(n), 16);
            tally.tail = (tally.tail + std::string(block.data() + n - keep, keep));
            if (tally.tail.size() > 16)
                tally.tail.erase(0, tally.tail.size() - 16);
        }
        ::close(fd);
    });
}

TEST_F(BatchFaults, SparseSourcePastFourGibibytesConvertsWhole) {
    // 4 GiB of zeros, then 中: a size kept in 32 bits would see two bytes, or none.
    constexpr std::uint64_t kHole = std::uint64_t(1) << 32;
    { std::ofstream(Path("sparse.txt"), std::ios::binary); }
    fs::resize_file(Path("sparse.txt"), kHole);
    std::ofstream(Path("sparse.txt"), std::ios::binary | std::ios::in | std::ios::ate) << Gbk("中");
    ASSERT_EQ(fs::file_size(Path("sparse.txt")), kHole + 2);

    // The destination is a FIFO read as it is written, so nothing needs 4 GiB of disk or memory.
    ASSERT_EQ(::mkfifo(Path("out").c_str(), 0600), 0);
    FifoTally tally;
    std::thread reader = FifoReader(Path("out"), tally);
    const BatchResult result = RunCommandLine(Line("/X 936 950", "sparse.txt", "out"), glossary);
    reader.join();
    ASSERT_EQ(result.exitCode, kExitOk) << result.message;
    EXPECT_EQ(tally.size, kHole + 2);
    EXPECT_EQ(tally.nonZero, 2u);
    EXPECT_EQ(Hex(tally.tail.substr(tally.tail.size() - 2)), Hex(Big5("中")));
    ExpectOnlyFiles({"sparse.txt", "out"});
}

struct BrokenText {
    const char* name;
    const char* mode;
    std::string source;
    std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BrokenText& c, std::ostream* os) {
    *os << c.name;
}

std::vector<BrokenText> BrokenTexts() {
    const std::string utf16Mark = "\xff\xfe";
    return {
        {"LoneLeadByte", "/X 936 65001", Gbk("中") + "\x81 " + Gbk("文"), "中? 文"},
        {"LeadByteAtTheEnd", "/X 936 65001", Gbk("中文") + "\xd6", "中文?"},
        {"InvalidTrailByte", "/X 936 65001", "\xd6\x7f" + Gbk("文"), "?\x7f文"},
        {"Big5LeadAtTheEnd", "/G", Big5("中國") + "\xa4", Gbk("中国") + "?"},
        {"GbkLeadAtTheEndToBig5", "/B", Gbk("中国") + "\xd6", Big5("中國") + "?"},
        {"OddLengthUtf16", "/X 936 65001", utf16Mark + FromHex("2d 4e 87"), "中?"},
        {"UnpairedHighSurrogate", "/X 65001 65001", utf16Mark + FromHex("00 d8 41 00"), "?A"},
        {"UnpairedLowSurrogate", "/X 65001 65001", utf16Mark + FromHex("00 dc 41 00"), "?A"},
        {"HighSurrogateAtTheEnd", "/X 65001 65001", utf16Mark + FromHex("41 00 3d d8"), "A?"},
        {"Utf16ToTheBatchChain", "/B", utf16Mark + FromHex("2d 4e 00 d8"), Big5("中") + "?"},
    };
}

class BatchBrokenText : public BatchFaults, public testing::WithParamInterface<BrokenText> {};

TEST_P(BatchBrokenText, BecomesQuestionMarksAndTheRestConverts) {
    const BrokenText& c = GetParam();
    Write("in.txt", c.source);
    const BatchResult result = RunCommandLine(Line(c.mode, "in.txt", "out.txt"), glossary);
    ASSERT_EQ(result.exitCode, kExitOk) << result.message;
    EXPECT_EQ(Hex(Read("out.txt")), Hex(c.expected));
    ExpectOnlyFiles({"in.txt", "out.txt"});
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchBrokenText, testing::ValuesIn(BrokenTexts()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BatchFaults, CharactersCutByBlockAndSliceEdgesArriveWhole) {
    // A two-byte character straddling each power-of-two edge a reader or a step might cut at.
    for (const std::size_t edge : {std::size_t(1) << 16, std::size_t(1) << 20}) {
        for (const std::size_t before : {edge - 1, edge, edge + 1}) {
            const std::string text = std::string(before, 'a') + Gbk("中") + "\xd6";
            Write("in.txt", text);
            ASSERT_EQ(RunCommandLine(Line("/X 936 65001", "in.txt", "out.txt"), glossary).exitCode,
                      kExitOk);
            const std::string out = Read("out.txt");
            EXPECT_EQ(out.size(), before + 4) << before;
            EXPECT_EQ(out.substr(before), "中?") << before;
            ASSERT_EQ(RunCommandLine(Line("/B", "in.txt", "out.txt"), glossary).exitCode, kExitOk);
            EXPECT_EQ(Hex(Read("out.txt").substr(before)), Hex(Big5("中") + "?")) << before;
        }
    }
}

// Glossary files a person could make by hand, loaded from disk as batch mode loads them.
TEST_F(BatchFaults, GlossaryKeyOfMoreThanABlockMatchesAcrossBlocks) {
    std::string key;
    while (key.size() < (1 << 20) + 200000)
        key += Gbk("软件");
    Write("GB-BIG5.txt", key + "<>" + Gbk("軟體") + "\r\n");
    ASSERT_TRUE(glossary.LoadFile(Path("GB-BIG5.txt")));
    Write("in.txt", Gbk("甲") + key + Gbk("乙") + key.substr(2));
    ASSERT_EQ(RunCommandLine(Line("/B /T", "in.txt", "out.txt"), glossary).exitCode, kExitOk);
    // The second copy lacks its first character, so it is only mapped, not replaced.
    std::string rest = key.substr(2);
    GbToBig5(rest, glossary, false);
    EXPECT_TRUE(Read("out.txt") == Big5("甲軟體乙") + rest);
}

TEST_F(BatchFaults, GlossaryOfAMillionLines) {
    std::string file;
    for (int i = 0; i < 1000000; ++i)
        file += Gbk("词") + std::to_string(i) + ">" + Gbk("字") + std::to_string(i) + "\r\n";
    Write("GB-BIG5.txt", file);
    ASSERT_TRUE(glossary.LoadFile(Path("GB-BIG5.txt")));
    EXPECT_EQ(glossary.Size(), 1000000u);
    Write("in.txt", Gbk("词0 词999999 词500000 词1"));
    ASSERT_EQ(RunCommandLine(Line("/B /T", "in.txt", "out.txt"), glossary).exitCode, kExitOk);
    EXPECT_EQ(Hex(Read("out.txt")), Hex(Big5("字0 字999999 字500000 字1")));
}

struct GlossaryFile {
    const char* name;
    std::string file;
    std::size_t pairs;
    std::string source;   // GBK
    std::string expected; // BIG5, /B /T
};

void PrintTo(const GlossaryFile& c, std::ostream* os) {
    *os << c.name;
}

std::vector<GlossaryFile> GlossaryFiles() {
    const std::string nul(1, '\0');
    return {
        // A NUL is a byte like any other: inside a word it belongs to the word.
        {"NulInsideWords", Gbk("软") + nul + Gbk("件<>軟") + nul + Gbk("體\r\n"), 1,
         Gbk("软") + nul + Gbk("件软件"), Big5("軟") + nul + Big5("體軟件")},
        {"NulLinesBetweenPairs", nul + nul + "\r\n" + Gbk("软件<>軟體\r\n") + nul, 1, Gbk("软件"),
         Big5("軟體")},
        {"SeparatorsOnly", "<>\r\n<\r\n>\r\n<<>>\r\n><\r\n>>>>\r\n<", 0, Gbk("软件"), Big5("軟件")},
        {"NoLineEndAfterTheLastPair", Gbk("软件<>軟體\r\n程序<>程式"), 2, Gbk("软件程序"),
         Big5("軟體程式")},
    };
}

class BatchGlossaryFile : public BatchFaults, public testing::WithParamInterface<GlossaryFile> {};

TEST_P(BatchGlossaryFile, LoadsAndConverts) {
    const GlossaryFile& c = GetParam();
    Write("GB-BIG5.txt", c.file);
    ASSERT_TRUE(glossary.LoadFile(Path("GB-BIG5.txt")));
    EXPECT_EQ(glossary.Size(), c.pairs);
    Write("in.txt", c.source);
    ASSERT_EQ(RunCommandLine(Line("/B /T", "in.txt", "out.txt"), glossary).exitCode, kExitOk);
    EXPECT_EQ(Hex(Read("out.txt")), Hex(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchGlossaryFile, testing::ValuesIn(GlossaryFiles()),
                         [](const auto& row) { return std::string(row.param.name); });

// Glossaries made to slow the walk down: many copies of one key, many keys sharing a prefix,
// prefixes that a fixed hash puts in one bucket, chains of ever longer keys, long keys that
// nearly match at every place. Each converts a few MiB at once when the work per byte is
// bounded, and for minutes when it grows with the keys. The text repeats a piece ending in a
// line end, which no key holds, so the output is the plain chain's output of the piece,
// repeated.
struct HostileGlossary {
    const char* name;
    std::string file;
    std::string piece; // GBK, without its line end
};

void PrintTo(const HostileGlossary& c, std::ostream* os) {
    *os << c.name;
}

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Prefixes of two characters whose hash under one fixed multiplier shares its top thirteen bits:
// with that hash they would all want one bucket of the index's 8,192.
std::vector<std::string> CollidingPrefixes(std::size_t count) {
    std::vector<std::string> found;
    std::vector<std::string> characters; // every lead byte with every trail byte
    std::vector<std::uint32_t> halves;   // their two bytes as the low half of a word
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) {
                characters.push_back({static_cast<char>(lead), static_cast<char>(trail)});
                halves.push_back(lead | trail << 8);
            }
    for (std::size_t a = 0; a < halves.size(); ++a)
        for (std::size_t b = 0; b < halves.size(); ++b) {
            const std::uint32_t four = halves[a] | halves[b] << 16; // as the index loads it
            if (((four * 0x9E3779B97F4A7C15ull) >> 51) == 0x123) {
                found.push_back(characters[a] + characters[b]);
                if (found.size() == count)
                    return found;
            }
        }
    return found;
}

std::vector<HostileGlossary> HostileGlossaries() {
    const std::string zhong = Gbk("中");
    const std::string guo = Gbk("国");
    std::vector<HostileGlossary> cases;
    cases.push_back({"HundredThousandCopiesOfAThreeByteKey", Repeated(zhong + "a>X\r\n", 100000),
                     Repeated(zhong + "a", 200)});
    {
        std::string file;
        const std::vector<std::string> prefixes = CollidingPrefixes(16000);
        for (const std::string& prefix : prefixes)
            file += prefix + ">XY\r\n";
        std::string piece;
        for (std::size_t i = 0; i < prefixes.size(); i += 40)
            piece += prefixes[i];
        cases.push_back({"PrefixesCrowdingOneBucket", file, piece});
    }
    {
        std::string file;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x80; trail <= 0xFE; ++trail)
                if (lead * 256 + trail != 0xB9FA) // not 国, so that no key matches
                    file += zhong + guo + zhong +
                            std::string{static_cast<char>(lead), static_cast<char>(trail)} +
                            ">X\r\n";
        cases.push_back({"SixteenThousandTailsOfOnePrefix", file, Repeated(zhong + guo, 400)});
    }
    {
        std::string file;
        for (std::size_t length = 1; length <= 1000; ++length)
            file += Repeated(zhong, length) + ">X\r\n";
        cases.push_back({"KeysOfOneToAThousandCharacters", file, Repeated(zhong, 2500)});
    }
    {
        // The key of one character wins, but at every place each longer key matches all but
        // its last character.
        std::string file = zhong + ">X\r\n";
        for (std::size_t length = 1; length <= 400; ++length)
            file += Repeated(zhong, length) + guo + ">Y\r\n";
        cases.push_back({"LongKeysMissingByTheirLastCharacter", file, Repeated(zhong, 800)});
    }
    return cases;
}

class BatchHostileGlossary : public BatchFaults,
                             public testing::WithParamInterface<HostileGlossary> {};

TEST_P(BatchHostileGlossary, ConvertsAsThePlainChainInTimeLinearInTheText) {
    const HostileGlossary& c = GetParam();
    Write("GB-BIG5.txt", c.file);
    ASSERT_TRUE(glossary.LoadFile(Path("GB-BIG5.txt")));
    const std::string piece = c.piece + "\r\n";
    Bytes expected = piece;
    plain::GbToBig5(expected, glossary, true);
    const std::size_t times = (3 << 20) / piece.size() + 1;
    Write("in.txt", Repeated(piece, times));
    ASSERT_EQ(RunCommandLine(Line("/B /T", "in.txt", "out.txt"), glossary).exitCode, kExitOk);
    const std::string out = Read("out.txt");
    ASSERT_EQ(out.size(), expected.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        ASSERT_EQ(Hex(out.substr(i * expected.size(), expected.size())), Hex(expected)) << i;
}

// The user's pairs go over the shipped ones: a hostile file of the user's, merged with them,
// must leave the walk as linear as it is alone.
TEST_P(BatchHostileGlossary, OverTheShippedPairsStillConvertsAsThePlainChain) {
    const HostileGlossary& c = GetParam();
    ASSERT_TRUE(glossary.LoadFile(MORVANE_SOURCE_DIR "/engine/data/GB-BIG5.txt"));
    Write("GB-BIG5.txt", c.file);
    ASSERT_TRUE(glossary.LoadFile(Path("GB-BIG5.txt")));
    const std::string piece = c.piece + "\r\n";
    Bytes expected = piece;
    plain::GbToBig5(expected, glossary, true);
    const std::size_t times = (3 << 20) / piece.size() + 1;
    Write("in.txt", Repeated(piece, times));
    ASSERT_EQ(RunCommandLine(Line("/B /T", "in.txt", "out.txt"), glossary).exitCode, kExitOk);
    const std::string out = Read("out.txt");
    ASSERT_EQ(out.size(), expected.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        ASSERT_EQ(Hex(out.substr(i * expected.size(), expected.size())), Hex(expected)) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchHostileGlossary, testing::ValuesIn(HostileGlossaries()),
                         [](const auto& row) { return std::string(row.param.name); });

// The program under a limit on its memory, with the glossary in dir's Morvane folder: its exit
// status and what it wrote on standard error.
std::pair<int, std::string> RunLimited(const std::string& dir, const std::string& arguments,
                                       int kibibytes) {
    const std::string err = dir + "/stderr";
    const std::string command = "ulimit -v " + std::to_string(kibibytes) + " && XDG_CONFIG_HOME='" +
                                dir + "' " MORVANE_BINARY " " + arguments + " 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    std::ifstream in(err, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

TEST_F(BatchFaults, GlossaryTakesMemoryByItsPairsAndTooManyFailWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    constexpr int kLimit = 300 * 1024; // KiB of address space
    fs::create_directories(Path("Morvane"));
    Write("in.txt", Gbk("中国"));
    const std::string line = "/B /T /S '" + Path("in.txt") + "' /D '" + Path("out.txt") + "'";
    // Lines without a pair take no room: 10 MiB of them fit well under the limit.
    Write("Morvane/GB-BIG5.txt", std::string(10 << 20, '\n') + Gbk("中国>中國\r\n"));
    const auto [blankStatus, blankError] = RunLimited(Path(""), line, kLimit);
    EXPECT_EQ(blankStatus, kExitOk) << blankError;
    EXPECT_EQ(Read("out.txt"), Big5("中國"));
    fs::remove(Path("out.txt"));
    // Four million pairs do not fit: one line on standard error and status 1, no abort, and
    // no destination.
    std::string file;
    file.reserve(64 << 20);
    for (int i = 0; i < 4000000; ++i)
        file += Gbk("词") + std::to_string(i) + ">" + Gbk("字") + "\r\n";
    Write("Morvane/GB-BIG5.txt", file);
    const auto [status, error] = RunLimited(Path(""), line, kLimit);
    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(error, "morvane: out of memory\n");
    EXPECT_FALSE(fs::exists(Path("out.txt")));
}

// Where no thread can be started (here: each thread's stack, as large as the limit on the main
// one, cannot fit under the limit on address space), every path that works on several threads
// converts on one instead: the same output and status, no abort.
TEST_F(BatchFaults, WithoutThreadsEveryPathConvertsOnOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    fs::create_directories(Path("Morvane"));
    Write("Morvane/GB-BIG5.txt", Gbk("头发>頭髮\r\n"));
    const std::string line = "头发干了，我们去台湾吃面。后来他发现只有一只猫。\n";
    Write("in.gbk", Repeated(Gbk(line), 60000)); // large enough for every path's threads
    Write("in.utf8", Repeated(line, 60000));
    const char* const commands[] = {
        "/B /T /S in.gbk /D out.txt",
        "/X 936 950 /S in.gbk /D out.txt",
        "-x s2t in.utf8 -o out.txt",
        "-x s2twp -t BIG5 in.utf8 -o out.txt",
    };
    for (const char* command : commands) {
        const std::string run = "cd '" + Path("") + "' && XDG_CONFIG_HOME='" + Path("") +
                                "' " MORVANE_BINARY " " + command + " 2>stderr";
        ASSERT_EQ(std::system(run.c_str()), 0) << command;
        const std::string expected = Read("out.txt");
        fs::remove(Path("out.txt"));
        const int raw = std::system(("ulimit -v 4000000 && ulimit -s 100000000 && " + run).c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command << ": " << Read("stderr");
        EXPECT_TRUE(Read("out.txt") == expected) << command;
        fs::remove(Path("out.txt"));
    }
}

// A code page the command line accepts but the C library cannot convert would fail only after
// the destination was opened.
TEST_F(BatchFaults, EveryCodePageTheCommandLineAcceptsConverts) {
    Write("in.txt", "abc");
    for (int page = 1; page <= 65535; ++page) {
        if (FindCodePage(page) == nullptr)
            continue;
        const std::string number = std::to_string(page);
        const BatchResult there =
            RunCommandLine(Line("/X 65001 " + number, "in.txt", "out.txt"), glossary);
        const BatchResult back =
            RunCommandLine(Line("/X " + number + " 65001", "in.txt", "out.txt"), glossary);
        EXPECT_EQ(there.exitCode, kExitOk) << page << ": " << there.message;
        EXPECT_EQ(back.exitCode, kExitOk) << page << ": " << back.message;
    }
}

// Interrupted runs. The source is a FIFO that the test fills with more than a pipe holds and
// keeps open: once the write returns, the run has read most of it, has its destination open
// and waits for more, so a signal lands in the middle of the conversion every time.
struct Interruption {
    const char* name;
    int signal;
    bool destinationExists;
    bool unnamedTemporaries; // false: this process forked, temporaries named as without O_TMPFILE
};

void PrintTo(const Interruption& c, std::ostream* os) {
    *os << c.name;
}

const Interruption kInterruptions[] = {
    {"SigintNewDestination", SIGINT, false, true},
    {"SigtermReplacing", SIGTERM, true, true},
    {"SighupReplacing", SIGHUP, true, true},
    {"SigkillReplacing", SIGKILL, true, true},
    {"SigintNamedTemporary", SIGINT, true, false},
    {"SigtermNamedTemporaryNewDestination", SIGTERM, false, false},
    {"SighupNamedTemporary", SIGHUP, true, false},
};

class BatchInterrupted : public BatchFaults, public testing::WithParamInterface<Interruption> {
  protected:
    // The program, with the three signals handled as by default whatever this process does.
    pid_t SpawnProgram(const std::vector<std::string>& words) const {
        std::vector<char*> argv{const_cast<char*>(MORVANE_BINARY)};
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        sigemptyset(&none);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t child = -1;
        EXPECT_EQ(::posix_spawn(&child, MORVANE_BINARY, nullptr, &attributes, argv.data(), environ),
                  0);
        posix_spawnattr_destroy(&attributes);
        return child;
    }

    pid_t ForkConversion(const std::string& line) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
                std::signal(signal, SIG_DFL);
            DestinationFile::AllowUnnamedTemporaries(false);
            ::_exit(RunCommandLine(line, glossary).exitCode);
        }
        return child;
    }

    // Opens the FIFO once the run reads it, and writes bytes into it; -1 when the run ended first.
    static int Feed(pid_t child, const std::string& fifo, const std::string& bytes) {
        int fd;
        while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
            int status;
            if (errno != ENXIO || ::waitpid(child, &status, WNOHANG) != 0)
                return -1;
            ::usleep(1000);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            if (n <= 0) {
                ::close(fd);
                return -1;
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        return fd;
    }

    std::set<std::string> Files() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            found.insert(entry.path().filename().string());
        return found;
    }
};

TEST_P(BatchInterrupted, LeavesNoTemporaryAndTheDestinationAsItWas) {
    const Interruption& c = GetParam();
    std::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    std::set<std::string> before{"pipe"};
    if (c.destinationExists) {
        Write("out.txt", "old contents");
        before.insert("out.txt");
    }
    const pid_t child =
        c.unnamedTemporaries
            ? SpawnProgram({"/X", "936", "65001", "/S", Path("pipe"), "/D", Path("out.txt")})
            : ForkConversion(Line("/X 936 65001", "pipe", "out.txt"));
    ASSERT_GT(child, 0);
    const int fifo = Feed(child, Path("pipe"), GbkText(4 << 20));
    ASSERT_GE(fifo, 0) << "the run ended before reading its source";
    // Half-way: an unnamed temporary shows nowhere; a named one is beside the destination.
    const std::set<std::string> during = Files();
    if (c.unnamedTemporaries) {
        EXPECT_EQ(during, before);
    } else {
        EXPECT_EQ(during.size(), before.size() + 1);
        EXPECT_TRUE(std::any_of(during.begin(), during.end(), [](const std::string& name) {
            return name.starts_with(".morvane-");
        }));
    }
    ASSERT_EQ(::kill(child, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(fifo);
    if (c.signal == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(status));
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    }
    EXPECT_EQ(Files(), before);
    if (c.destinationExists) {
        EXPECT_EQ(Read("out.txt"), "old contents");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchInterrupted, testing::ValuesIn(kInterruptions),
                         [](const auto& row) { return std::string(row.param.name); });

// A file name whose last folder is one letter S or D ("notes/D") must not make the next switch
// look like a name.
TEST(BatchWords, NameEndingLikeAFileSwitchKeepsTheNextName) {
    for (const char* name : {"notes/D", "backup/s", "x/S"}) {
        const ParsedCommandLine parsed = ParseCommandWords({"/B", "/S", name, "/D", "out.txt"});
        ASSERT_TRUE(parsed.ok) << name << ": " << parsed.error;
        EXPECT_EQ(parsed.arguments.sourceName, name);
        EXPECT_EQ(parsed.arguments.destinationName, "out.txt") << name;
    }
}

} // namespace
} // namespace morvane
