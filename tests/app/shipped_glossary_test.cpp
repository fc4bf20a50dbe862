// SPDX-License-Identifier: Apache-2.0
// The glossary shipped with Morvane: what batch mode does with it, and the generated file's
// own rules (every line a pair, GBK words, BIG5-clean Traditional words, longest keys first);
// and that GBK-to-BIG5 loses no character that BIG5 holds in another form.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/chinese/chinese_chain.h"
#include "engine/chinese/chinese_map.h"
#include "engine/glossary/glossary.h"
#include "settings/shipped_glossary_setting.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::Big5;
using test::Gbk;

const fs::path kShippedFile = fs::path(MORVANE_SOURCE_DIR) / "engine" / "data" / "GB-BIG5.txt";
// Written by the character table's generator: GBK characters BIG5 lacks, each with the form
// OpenCC's lists give it that BIG5 holds.
const fs::path kCounterpartsFile =
    fs::path(MORVANE_SOURCE_DIR) / "engine" / "data" / "big5_counterparts.txt";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ShippedGlossary : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) /
              ("shipped_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a program batch conversion of source bytes as a new user would: no glossary of
    // their own, no data folder named. Returns the destination's bytes.
    std::string Convert(const std::string& program, const std::string& switches,
                        const std::string& source) const {
        const fs::path in = dir / "in.txt", out = dir / "out.txt";
        std::ofstream(in, std::ios::binary) << source;
        fs::remove(out);
        const std::string command = "env -u MORVANE_DATA_DIR -u DISPLAY -u WAYLAND_DISPLAY "
                                    "XDG_CONFIG_HOME='" +
                                    (dir / "config").string() + "' '" + program + "' " + switches +
                                    " /S '" + in.string() + "' /D '" + out.string() + "' 2>'" +
                                    (dir / "stderr").string() + "' </dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n"
                                                                   << ReadFile(dir / "stderr");
        return ReadFile(out);
    }

    fs::path dir;
};

TEST_F(ShippedGlossary, BatchModeUsesItWhenTheUserHasNone) {
    struct Case {
        const char* switches;
        std::string source;
        std::string expected;
    };
    const Case cases[] = {
        {"/B /T", Gbk("头发干燥"), Big5("頭髮乾燥")},
        {"/G /T", Big5("頭髮乾燥"), Gbk("头发干燥")},
        {"/B /T", Gbk("我的头发很干燥。"), Big5("我的頭髮很乾燥。")},
        // The glossary's words are final: the character table would make 皇後, 公裏 and 若幹.
        {"/B /T", Gbk("皇后在公里外，若干年后"), Big5("皇后在公里外，若干年後")},
        // Without /T the character mapping alone runs, and gets the words wrong.
        {"/B", Gbk("头发干燥"), Big5("頭發幹燥")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(MORVANE_BINARY, c.switches, c.source), c.expected) << c.switches;
}

TEST_F(ShippedGlossary, TheUsersPairsGoBeforeItAndTheSettingLeavesItOut) {
    // A user's file of two pairs once shut the whole shipped list out, and 头发 became 頭發.
    struct Case {
        const char* name;
        const char* settings; // Morvane.conf, or null for none
        const char* switches;
        std::string source;
        std::string expected;
    };
    const Case cases[] = {
        {"two pairs of the user's", nullptr, "/B /T", Gbk("头发软件干燥"), Big5("頭髮軟體乾爽")},
        {"the other way", nullptr, "/G /T", Big5("頭髮軟體乾爽"), Gbk("头发软件干燥")},
        {"shipped on", "[General]\nGBSHIPPED=@ByteArray(\\x1\\0\\0\\0)\n", "/B /T",
         Gbk("头发软件干燥"), Big5("頭髮軟體乾爽")},
        {"shipped off as the window stores it", "[General]\nGBSHIPPED=@ByteArray(\\0\\0\\0\\0)\n",
         "/B /T", Gbk("头发软件干燥"), Big5("頭發軟體乾爽")},
        {"shipped off typed by hand", "GBSHIPPED=0\n", "/B /T", Gbk("头发软件干燥"),
         Big5("頭發軟體乾爽")},
        {"shipped off, the other way", "GBSHIPPED=0\n", "/G /T", Big5("頭髮軟體乾爽"),
         Gbk("头发软件干燥")},
        {"another group's key", "[Other]\nGBSHIPPED=0\n", "/B /T", Gbk("头发软件干燥"),
         Big5("頭髮軟體乾爽")},
    };
    fs::create_directories(dir / "config" / "Morvane");
    // 干燥 becomes 乾爽, where the shipped list has 乾燥: the user's pairs win on the same key.
    std::ofstream(dir / "config" / "Morvane" / "GB-BIG5.txt", std::ios::binary)
        << Gbk("软件<>軟體\r\n干燥<>乾爽\r\n");
    for (const Case& c : cases) {
        fs::remove(dir / "config" / "Morvane" / "Morvane.conf");
        if (c.settings != nullptr)
            std::ofstream(dir / "config" / "Morvane" / "Morvane.conf") << c.settings;
        EXPECT_EQ(Convert(MORVANE_BINARY, c.switches, c.source), c.expected) << c.name;
    }
}

TEST(ShippedGlossarySwitch, ReadsTheSettingAsTheWindowStoresItOrAsTyped) {
    struct Case {
        const char* file; // null: no settings file
        bool on;
    };
    const Case cases[] = {
        {nullptr, true},
        {"", true},
        {"[General]\nGBSHIPPED=@ByteArray(\\0\\0\\0\\0)\n", false},
        {"[General]\r\nGBSHIPPED=@ByteArray(\\x1\\0\\0\\0)\r\n", true},
        {"[General]\nGBSHIPPED=\"@ByteArray(\\0\\0\\0\\0)\"\n", false},
        {"GBSHIPPED = 0\n", false},
        {"GBSHIPPED=0x0\n", false},
        {"GBSHIPPED=2\n", true},
        {"GBSHIPPED=@ByteArray(\\0\\0\\0)\n", true}, // three bytes: not a value of ours
        {"GBSHIPPED=no\n", true},
        {"GBSHIPPED=0\nGBSHIPPED=1\n", true}, // the last one counts
        {"[Other]\nGBSHIPPED=0\n", true},
        {"[Other]\nx=1\n[General]\nGBSHIPPED=0\n", false},
        {"GBTAB=0\n", true},
    };
    const fs::path config = fs::path(testing::TempDir()) / "shipped_switch";
    fs::create_directories(config / "Morvane");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    for (const Case& c : cases) {
        fs::remove(config / "Morvane" / "Morvane.conf");
        if (c.file != nullptr)
            std::ofstream(config / "Morvane" / "Morvane.conf", std::ios::binary) << c.file;
        EXPECT_EQ(ReadShippedGlossarySwitch(), c.on) << (c.file ? c.file : "(none)");
    }
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config);
}

TEST_F(ShippedGlossary, AnInstalledProgramReadsItFromItsShareFolder) {
    // A copy of the program in <prefix>/bin finds <prefix>/share/morvane/GB-BIG5.txt before
    // the source tree's file.
    const fs::path prefix = dir / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "morvane");
    fs::copy_file(MORVANE_BINARY, prefix / "bin" / "morvane");
    std::ofstream(prefix / "share" / "morvane" / "GB-BIG5.txt", std::ios::binary)
        << Gbk("[Installed]\r\n头发>頭髮\r\n干燥>乾燥\r\n软件>軟體\r\n");
    EXPECT_EQ(Convert((prefix / "bin" / "morvane").string(), "/B /T", Gbk("软件头发")),
              Big5("軟體頭髮"));
}

// Shorter pairs of the glossary must not match across the end of a longer word: without the
// word 标签 the walk would step to 签 and take 签名 from 标签|名称.
TEST_F(ShippedGlossary, NoShorterPairMatchesAcrossAWordsEnd) {
    struct Case {
        const char* simplified;  // UTF-8, fed as GBK
        const char* traditional; // UTF-8, expected as BIG5
    };
    const Case cases[] = {
        {"标签名称", "標籤名稱"},
        {"特别强调", "特別強調"},
        {"体系结构", "體系結構"},
        {"控制图像", "控制圖像"},
        {"此系统", "此系統"},
        {"剩余月数", "剩餘月數"},
        {"捷克克朗", "捷克克朗"},
        {"经理发现", "經理發現"},
        {"胚胎发育", "胚胎發育"},
        {"请在标签名称一栏填写文件名。", "請在標籤名稱一欄填寫文件名。"},
        {"报告特别强调了体系结构的重要性。", "報告特別強調了體系結構的重要性。"},
        {"用控制图像分析此系统的剩余月数。", "用控制圖像分析此系統的剩餘月數。"},
        {"价格以捷克克朗计，经理发现胚胎发育正常。", "價格以捷克克朗計，經理發現胚胎發育正常。"},
    };
    std::string source, expected;
    for (const Case& c : cases) {
        source += Gbk(c.simplified) + "\n";
        expected += Big5(c.traditional) + "\n";
    }
    const std::string result = Convert(MORVANE_BINARY, "/B /T", source);
    EXPECT_EQ(test::Utf8(result, kCodePageBig5), test::Utf8(expected, kCodePageBig5));
}

// BIG5 writes 著 for the 着 of Simplified text as well (跟著, 睡著); only words such as 著名
// keep it. Both Traditional-to-Simplified orders: batch mode runs the glossary first, the
// GB-BIG5 view after the character mapping.
TEST_F(ShippedGlossary, TraditionalZheBecomesSimplifiedZhe) {
    const std::string traditional = "跟著\n沿著\n接著\n睡著\n他跟著我沿著河邊走，接著就睡著了。\n"
                                    "這本著名的著作影響顯著。\n";
    const std::string simplified = "跟着\n沿着\n接着\n睡着\n他跟着我沿着河边走，接着就睡着了。\n"
                                   "这本著名的著作影响显著。\n";
    EXPECT_EQ(test::Utf8(Convert(MORVANE_BINARY, "/G /T", Big5(traditional)), kCodePageGbk),
              simplified);

    CGlossary glossary;
    glossary.LoadText(ReadFile(kShippedFile));
    Bytes text = Big5(traditional);
    Big5ToGb(text, glossary, true, false);
    EXPECT_EQ(test::Utf8(text, kCodePageGbk), simplified);
}

// The code point of a UTF-8 text that holds exactly one character, else 0.
char32_t OnlyCodePoint(const std::string& utf8) {
    const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    if (n == 1 && b[0] < 0x80)
        return b[0];
    if (n == 2 && (b[0] & 0xE0) == 0xC0)
        return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
    if (n == 3 && (b[0] & 0xF0) == 0xE0)
        return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
    if (n == 4 && (b[0] & 0xF8) == 0xF0)
        return (b[0] & 0x07u) << 18 | (b[1] & 0x3Fu) << 12 | (b[2] & 0x3Fu) << 6 | (b[3] & 0x3Fu);
    return 0;
}

bool IsHan(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Every Han character of GBK, one per line, through GBK-to-BIG5 with and without the glossary:
// none for which OpenCC's lists give a form BIG5 holds may come out as "?" (着, 爲, 説 did).
TEST_F(ShippedGlossary, NoGbkCharacterWithABig5FormIsLost) {
    std::map<std::string, std::string> counterparts; // UTF-8 character -> its BIG5 form
    std::istringstream list(ReadFile(kCounterpartsFile));
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        counterparts[line.substr(0, tab)] = line.substr(tab + 1);
    }
    ASSERT_GT(counterparts.size(), 2000u) << kCounterpartsFile;

    std::vector<std::string> han; // UTF-8
    std::string source;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = test::Utf8(gbk, kCodePageGbk);
            if (trail == 0x7F || !IsHan(OnlyCodePoint(utf8)) || Gbk(utf8) != gbk)
                continue;
            han.push_back(utf8);
            source += gbk + "\n";
        }
    }
    ASSERT_GT(han.size(), 20000u);
    const std::set<std::string> fed(han.begin(), han.end());
    for (const auto& [character, form] : counterparts)
        EXPECT_TRUE(fed.contains(character)) << character << " is no Han character of GBK";

    for (const char* switches : {"/B", "/B /T"}) {
        std::istringstream result(Convert(MORVANE_BINARY, switches, source));
        std::string lost, wrong;
        std::size_t n = 0;
        for (std::string line; std::getline(result, line); ++n) {
            ASSERT_LT(n, han.size()) << switches;
            const auto found = counterparts.find(han[n]);
            if (found == counterparts.end())
                continue;
            const std::string got = test::Utf8(line, kCodePageBig5);
            if (got == "?")
                lost += han[n];
            else if (got != found->second)
                wrong += han[n] + "->" + got + " ";
        }
        EXPECT_EQ(n, han.size()) << switches;
        EXPECT_EQ(lost, "") << switches << ": written as \"?\"";
        EXPECT_EQ(wrong, "") << switches << ": not the form the list gives";
    }
}

// One pair line of the file: its words and the separator's directions.
struct PairLine {
    std::string simplified;
    std::string separator;
    std::string traditional;
};

// Splits a glossary line at its first separator, stepping over two-byte characters.
bool SplitLine(const std::string& line, PairLine& pair) {
    std::size_t i = 0;
    while (i < line.size() && line[i] != '<' && line[i] != '>')
        i += static_cast<unsigned char>(line[i]) >= 0x80 ? 2 : 1;
    if (i >= line.size())
        return false;
    std::size_t end = i + 1;
    if (end < line.size() && (line[end] == '<' || line[end] == '>'))
        ++end;
    pair = {line.substr(0, i), line.substr(i, end - i), line.substr(end)};
    return true;
}

// The proper prefixes of a GBK word that end on a character boundary.
std::vector<std::string> Prefixes(const std::string& word) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (true) {
        i += static_cast<unsigned char>(word[i]) >= 0x80 ? 2 : 1;
        if (i >= word.size())
            return out;
        out.push_back(word.substr(0, i));
    }
}

bool IsGbkWord(const std::string& word) {
    const std::string utf8 = test::Utf8(word, kCodePageGbk);
    return utf8.find('?') == std::string::npos && Gbk(utf8) == word;
}

bool IsBig5Clean(const std::string& gbkWord) {
    const std::string utf8 = test::Utf8(gbkWord, kCodePageGbk);
    return test::Utf8(Big5(utf8), kCodePageBig5) == utf8;
}

// True when the character mapping towards Simplified leaves the GBK text as it is.
bool IsSimplifiedText(const std::string& gbk) {
    Bytes mapped;
    MapToSimplified(gbk, mapped);
    return mapped == gbk;
}

TEST(ShippedGlossaryFile, EveryLineIsAUsablePairInLongestFirstOrder) {
    const std::string file = ReadFile(kShippedFile);
    ASSERT_FALSE(file.empty()) << kShippedFile;

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t end = file.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "the last line lacks its CR LF";
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_GT(lines.size(), 1000u);

    // The heading says what the file is, in bytes that read the same in any code page.
    ASSERT_EQ(lines[0].front(), '[');
    for (unsigned char c : lines[0])
        EXPECT_LT(c, 0x80) << lines[0];

    // Per direction, the line of each key; for ">" the key is the Simplified word.
    std::map<std::string, std::size_t> keyLine[2];
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        PairLine pair;
        ASSERT_TRUE(SplitLine(line, pair)) << "line " << n + 1;
        ASSERT_TRUE(pair.separator == ">" || pair.separator == "<" || pair.separator == "<>")
            << "line " << n + 1;
        EXPECT_EQ(pair.traditional.find_first_of("<>\r\n"), std::string::npos) << "line " << n + 1;
        ASSERT_FALSE(pair.simplified.empty() || pair.traditional.empty()) << "line " << n + 1;
        EXPECT_TRUE(IsGbkWord(pair.simplified) && IsGbkWord(pair.traditional)) << "line " << n + 1;
        // A key must start with a two-byte character, or it never matches.
        EXPECT_GE(static_cast<unsigned char>(pair.simplified[0]), 0x80) << "line " << n + 1;
        EXPECT_GE(static_cast<unsigned char>(pair.traditional[0]), 0x80) << "line " << n + 1;
        // A Traditional word that can be written towards BIG5 must be one BIG5 holds. A key used
        // only towards Simplified may instead be text the character mapping has already
        // simplified, which the views' order gives the glossary (显著 keeping its 著).
        const bool written = pair.separator.find('>') != std::string::npos;
        EXPECT_TRUE(IsBig5Clean(pair.traditional) ||
                    (!written && IsSimplifiedText(pair.traditional)))
            << "line " << n + 1 << ": " << test::Utf8(pair.traditional, kCodePageGbk);
        if (pair.separator.find('>') != std::string::npos) {
            EXPECT_TRUE(keyLine[0].emplace(pair.simplified, n).second)
                << "second > pair for line " << n + 1;
        }
        if (pair.separator.find('<') != std::string::npos) {
            EXPECT_TRUE(keyLine[1].emplace(pair.traditional, n).second)
                << "second < pair for line " << n + 1;
        }
    }

    // The list is the file reversed, so a key must come after every shorter key that starts
    // it: then the first match in list order is the longest.
    for (const auto& keys : keyLine) {
        for (const auto& [key, line] : keys) {
            for (const std::string& prefix : Prefixes(key)) {
                const auto shorter = keys.find(prefix);
                if (shorter != keys.end()) {
                    EXPECT_LT(shorter->second, line) << test::Utf8(prefix, kCodePageGbk)
                                                     << " after " << test::Utf8(key, kCodePageGbk);
                }
            }
        }
    }

    // The program reads the same number of pairs.
    CGlossary glossary;
    glossary.LoadText(file);
    EXPECT_EQ(glossary.Size(), lines.size() - 1);
}

} // namespace
} // namespace morvane
