// SPDX-License-Identifier: Apache-2.0
// Unicode Simplified/Traditional conversion: each configuration against OpenCC's answers,
// characters no dictionary touches, broken UTF-8, every block cut, and OpenCC's own phrase
// lists run through both converters.
#include "engine/unicode/script_converter.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/loss/loss_report.h"
#include "engine/unicode/script_dictionary.h"
#include "engine/unicode/utf8.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

using test::Hex;

std::string Convert(const std::string& name, const std::string& text, ScriptOptions options = {}) {
    const auto converter = ScriptConverter::Make(name, options);
    if (!converter)
        return "(no converter " + name + ")";
    return converter->Convert(text);
}

// The text pushed in pieces of the given sizes, cycling; an empty push ends it.
std::string ConvertInPieces(ScriptConverter& converter, const std::string& text, std::size_t first,
                            std::size_t rest) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t size = first; at < text.size(); size = rest) {
        const std::size_t piece = std::min(size, text.size() - at);
        converter.Push(std::string_view(text).substr(at, piece), false, out);
        at += piece;
    }
    converter.Push({}, true, out);
    return out;
}

const char kSimplified[] = "头发干了，我们去台湾吃面。鼠标和软件里的内存";
const char kTraditional[] = "頭髮乾了，我們去臺灣吃麵。滑鼠和軟體裡的記憶體，著名的裏面";

struct KnownAnswer {
    const char* name;
    const char* input;
    const char* expected; // what Debian's opencc 1.1.6 gives
};

// One text per direction through every configuration, where the configurations differ.
const KnownAnswer kKnownAnswers[] = {
    {"s2t", kSimplified, "頭髮幹了，我們去臺灣喫麪。鼠標和軟件裏的內存"},
    {"s2tw", kSimplified, "頭髮幹了，我們去臺灣吃麵。鼠標和軟件裡的內存"},
    {"s2twp", kSimplified, "頭髮幹了，我們去臺灣吃麵。滑鼠和軟體裡的記憶體"},
    {"s2hk", kSimplified, "頭髮幹了，我們去台灣吃麪。鼠標和軟件裏的內存"},
    {"t2s", kTraditional, "头发干了，我们去台湾吃面。滑鼠和软体里的记忆体，著名的里面"},
    {"tw2s", kTraditional, "头发干了，我们去台湾吃面。滑鼠和软体里的记忆体，著名的里面"},
    {"tw2sp", kTraditional, "头发干了，我们去台湾吃面。鼠标和软件里的内存，著名的里面"},
    {"hk2s", kTraditional, "头发干了，我们去台湾吃面。滑鼠和软体里的记忆体，著名的里面"},
    {"t2tw", kTraditional, "頭髮乾了，我們去臺灣吃麵。滑鼠和軟體裡的記憶體，著名的裡面"},
    {"tw2t", kTraditional, "頭髮乾了，我們去臺灣喫麪。滑鼠和軟體裏的記憶體，著名的裏面"},
    {"t2hk", kTraditional, "頭髮乾了，我們去台灣吃麵。滑鼠和軟體裡的記憶體，著名的裏面"},
    {"hk2t", kTraditional, "頭髮乾了，我們去臺灣喫麵。滑鼠和軟體裡的記憶體，著名的裏面"},
};

TEST(ScriptConverter, EveryConfigurationGivesOpenCCsAnswer) {
    EXPECT_EQ(ScriptConversionNames().size(), std::size(kKnownAnswers));
    for (const KnownAnswer& answer : kKnownAnswers)
        EXPECT_EQ(Convert(answer.name, answer.input), answer.expected) << answer.name;
}

TEST(ScriptConverter, UnknownNameHasNoConverter) {
    EXPECT_EQ(ScriptConverter::Make("s2x"), nullptr);
    EXPECT_EQ(ScriptConverter::Make("S2T"), nullptr);
}

TEST(ScriptConverter, WithoutPhrasesOnlyCharactersChange) {
    ScriptOptions characters;
    characters.phrases = false;
    // 头发 is 頭髮 as a phrase, 頭發 character by character; 鼠标 stays 鼠標 without TWPhrases.
    EXPECT_EQ(Convert("s2t", "头发", characters), "頭發");
    EXPECT_EQ(Convert("s2twp", "鼠标", characters), "鼠標");
    EXPECT_EQ(Convert("s2t", "头发"), "頭髮");
}

TEST(ScriptConverter, UntouchedCharactersPassByteForByte) {
    const std::string cases[] = {
        "𠮷𪚥",                               // supplementary ideographs
        "😀👍🏽👨‍👩‍👧",     // emoji, a skin tone, a ZWJ sequence
        "e\xCC\x81 \xE0\xA4\x95\xE0\xA5\x8D", // combining sequences
        "\xEE\x80\x80\xF3\xB0\x80\x80",       // private use, BMP and plane 15
        "plain ASCII, long enough to take the eight-byte path: 0123456789abcdef",
        std::string("nul\0inside", 10),
        "かなカナ한글",
    };
    for (const std::string& name : ScriptConversionNames()) {
        for (const std::string& text : cases)
            EXPECT_EQ(Hex(Convert(name, text)), Hex(text)) << name;
        // Around converted characters too.
        EXPECT_EQ(Convert(name, "😀" + std::string(kSimplified) + "𠮷").substr(0, 4), "😀");
    }
    EXPECT_EQ(Convert("s2t", "😀发𠮷干"), "😀發𠮷幹");
}

struct BrokenCase {
    const char* hex;
    const char* expected; // hex, EF BF BD for each U+FFFD
};

// Each broken sequence (its maximal subpart) becomes one U+FFFD, the rest stays.
const BrokenCase kBroken[] = {
    {"80", "ef bf bd"},
    {"c0 af", "ef bf bd ef bf bd"},                         // overlong lead, then a lone trail byte
    {"e5 8f", "ef bf bd"},                                  // cut by the end
    {"e5 8f 41", "ef bf bd 41"},                            // cut by an ASCII byte
    {"ed a0 80", "ef bf bd ef bf bd ef bf bd"},             // a surrogate
    {"f4 90 80 80", "ef bf bd ef bf bd ef bf bd ef bf bd"}, // above U+10FFFF
    {"f0 9f 98", "ef bf bd"},                               // a cut emoji
    {"ff e5 8f 91", "ef bf bd e7 99 bc"},                   // 发 after a bad byte still converts
    {"e5 8f e5 8f 91", "ef bf bd e7 99 bc"},
};

TEST(ScriptConverter, BrokenUtf8BecomesReplacementCharacters) {
    for (const BrokenCase& broken : kBroken) {
        const std::string text = test::FromHex(broken.hex);
        EXPECT_EQ(Hex(Convert("s2t", text)), broken.expected) << broken.hex;
        // Without a conversion 发 stays as it is.
        std::string repaired = broken.expected;
        if (const std::size_t at = repaired.find("e7 99 bc"); at != std::string::npos)
            repaired.replace(at, 8, "e5 8f 91");
        EXPECT_EQ(Hex(Convert("", text)), repaired) << broken.hex;
        // Whatever the pieces.
        const auto converter = ScriptConverter::Make("s2twp");
        EXPECT_EQ(Hex(ConvertInPieces(*converter, text, 1, 1)), broken.expected) << broken.hex;
    }
}

// The fast scan of whole characters against the plain rule, one Decode at a time, on byte soup
// weighted towards the three-byte characters and the lead bytes E0 and ED that it leaves to Decode.
TEST(Utf8, SkipWholeStopsWhereDecodeFindsTheFirstBrokenSequence) {
    const unsigned char pieces[] = {0x41, 0x0A, 0xE5, 0x8F, 0x91, 0xE0, 0xA0, 0x9F, 0xED, 0x80,
                                    0xBF, 0xF0, 0x9F, 0x98, 0x80, 0xC2, 0xA9, 0xC0, 0xFF, 0x80};
    std::uint32_t seed = 12345;
    for (int round = 0; round < 20000; ++round) {
        std::vector<unsigned char> bytes;
        const int size = round % 24;
        for (int i = 0; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            const unsigned pick = (seed >> 16) % (std::size(pieces) + 6);
            if (pick >= std::size(pieces)) // a whole 三
                bytes.insert(bytes.end(), {0xE4, 0xB8, 0x89});
            else
                bytes.push_back(pieces[pick]);
        }
        const unsigned char* begin = bytes.data();
        const unsigned char* end = begin + bytes.size();
        for (std::size_t stop = 0; stop <= bytes.size(); ++stop) {
            const unsigned char* plain = begin;
            char32_t cp;
            int length;
            while (plain < begin + stop && (length = utf8::Decode(plain, end, cp)) > 0)
                plain += length;
            ASSERT_EQ(utf8::SkipWhole(begin, begin + stop, end) - begin, plain - begin)
                << test::Hex(std::string(bytes.begin(), bytes.end())) << " stop " << stop;
        }
    }
}

// A block's end that cuts a character gives back the bytes it has of it, and only those.
TEST(Utf8, CutAtEndCountsTheStartOfACharacterCutShort) {
    const struct {
        const char* hex;
        std::size_t cut;
    } cases[] = {
        {"", 0},
        {"41", 0},
        {"e4 b8 89", 0},
        {"e4", 1},
        {"e4 b8", 2},
        {"41 f0 9f 98", 3},
        {"f0 9f 98 80", 0},
        {"c2", 1},
        {"c2 a9", 0},
        {"80 80 80", 0},
        {"41 ff", 0},
        {"e4 b8 89 f0", 1},
        {"80 80 80 80", 0}, // no lead within three bytes: broken, for the converter to say
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8::CutAtEnd(test::FromHex(c.hex)), c.cut) << c.hex;
}

TEST(ScriptConverter, EveryBlockCutGivesTheWholeTextsAnswer) {
    // Phrases long and short, ones that overlap, and a chain whose later steps match phrases.
    const std::string simplified = std::string("中华人民共和国鼠标软件的内存头发干了，") +
                                   kSimplified + "😀𠮷 abc 联合国教科文组织里面";
    const std::string traditional = std::string(kTraditional) + "😀𠮷 abc 聯合國教科文組織";
    for (const std::string& name : ScriptConversionNames()) {
        const std::string& text = name[0] == 's' ? simplified : traditional;
        const std::string whole = Convert(name, text);
        for (std::size_t first = 1; first <= text.size(); ++first) {
            const auto converter = ScriptConverter::Make(name);
            ASSERT_EQ(ConvertInPieces(*converter, text, first, text.size()), whole)
                << name << " cut at " << first;
        }
        for (std::size_t size : {1, 2, 3, 5, 7}) {
            const auto converter = ScriptConverter::Make(name);
            ASSERT_EQ(ConvertInPieces(*converter, text, size, size), whole)
                << name << " pieces of " << size;
        }
    }
}

// A large piece is converted in two halves at once, cut after a line feed; the halves must give
// what the lines give one by one, whatever the pieces and wherever the cut falls in a phrase.
TEST(ScriptConverter, LargePiecesGiveWhatTheirLinesGive) {
    const std::string lines[] = {
        std::string("中华人民共和国鼠标软件的内存头发干了，") + kSimplified + "😀𠮷 abc",
        std::string(kTraditional) + "联合国教科文组织里面 聯合國教科文組織",
        "头发",
        "",
        "\xE5\x8F",
        "干了 \xF0\x9F",
        "abc",
    };
    std::string text;
    std::vector<std::string> each;
    for (std::size_t i = 0; text.size() < 300000; ++i) {
        each.push_back(lines[i % std::size(lines)] + (i % 3 == 0 ? "头发" : ""));
        text += each.back() + "\n";
    }
    ScriptOptions withPairs;
    withPairs.userPairs = "头发干\tX\n发\tY\n";
    for (const ScriptOptions& options : {ScriptOptions{}, withPairs}) {
        for (const std::string& name : ScriptConversionNames()) {
            const auto lineConverter = ScriptConverter::Make(name, options);
            std::string expected;
            // Line by line, in pieces too small to be cut in two.
            for (const std::string& line : each)
                lineConverter->Push(line + "\n", false, expected);
            lineConverter->Push({}, true, expected);
            ASSERT_EQ(Convert(name, text, options), expected) << name;
            const auto converter = ScriptConverter::Make(name, options);
            ASSERT_EQ(ConvertInPieces(*converter, text, 70001, 100003), expected) << name;
        }
    }
    // Repairing only, too (compared as a whole: the texts are long).
    const std::size_t feed = text.find('\n', 1000) + 1;
    EXPECT_TRUE(Convert("", text) ==
                Convert("", text.substr(0, feed)) + Convert("", text.substr(feed)));
}

// Most of a text is mapped character by character, the dictionaries asked only near places where
// a key that changes more than its characters may start. Random texts dense in overlapping
// phrases (pieces of real sentences, both scripts), with emoji, ASCII, broken sequences and
// user pairs, must come out as the plain walk gives them, whole and in pieces.
TEST(ScriptConverter, MappingQuietlyGivesThePlainWalksAnswer) {
    const std::string sentences = std::string(kSimplified) + kTraditional +
                                  "中华人民共和国联合国教科文组织的发展里面干部后来系统台风面条"
                                  "我们在这里吃面包，他只有一只手表。头发发展着名的人士后天"
                                  "電腦軟體裡面的記憶體、乾燥的頭髮、後來系統颱風麵條只有一隻";
    std::vector<std::string> characters;
    for (std::size_t at = 0; at < sentences.size(); at += 3)
        characters.push_back(sentences.substr(at, 3));
    const std::string extras[] = {"😀", "𠮷", "abc", " ", "\n", "\xE5\x8F", "\xFF", "é"};
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    std::vector<std::string> texts;
    for (int t = 0; t < 300; ++t) {
        std::string text;
        const std::uint32_t pieces = 1 + next(40);
        for (std::uint32_t i = 0; i < pieces; ++i) {
            if (next(8) == 0) {
                text += extras[next(std::size(extras))];
                continue;
            }
            // A run of the sentences, so that phrases and their overlaps come whole.
            const std::size_t from = next(static_cast<std::uint32_t>(characters.size()));
            for (std::size_t k = 0, n = 1 + next(8); k < n && from + k < characters.size(); ++k)
                text += characters[from + k];
        }
        texts.push_back(text);
    }
    ScriptOptions withPairs;
    withPairs.userPairs = "头发干\tX\n发\tY\n後來\t后来\n我们在\t我們在\n";
    ScriptOptions noPhrases;
    noPhrases.phrases = false;
    for (ScriptOptions options : {ScriptOptions{}, withPairs, noPhrases}) {
        ScriptOptions plain = options;
        plain.mapQuietly = false;
        for (const std::string& name : ScriptConversionNames()) {
            // Each converter is used again for text after text, as the Python module uses it.
            const auto quiet = ScriptConverter::Make(name, options);
            const auto reference = ScriptConverter::Make(name, plain);
            for (const std::string& text : texts) {
                const std::string expected = reference->Convert(text);
                ASSERT_EQ(quiet->Convert(text), expected) << name << " on " << Hex(text);
                const std::size_t piece = 1 + next(12);
                ASSERT_EQ(ConvertInPieces(*quiet, text, piece, piece), expected)
                    << name << " in pieces of " << piece << " on " << Hex(text);
            }
        }
    }
}

// A large piece is converted in two halves at once; the broken sequences of the second half are
// counted at their offsets in the whole text, after those of the first, as in small pieces.
TEST(ScriptConverter, LargePiecesCountBrokenSequencesWhereSmallPiecesDo) {
    std::string text;
    for (std::size_t i = 0; text.size() < 300000; ++i)
        text += i % 97 == 5 ? "头发\xE5\x8F干了\xFF\n" : "中华人民共和国头发干了\n";
    const auto losses = [&](std::size_t piece) {
        LossReport report(LossReport::kKeptByDefault);
        const auto converter = ScriptConverter::Make("s2t");
        converter->CountLosses(&report);
        std::string out;
        for (std::size_t at = 0; at < text.size(); at += piece)
            converter->Push(std::string_view(text).substr(at, piece), false, out);
        converter->Push({}, true, out);
        std::vector<std::uint64_t> offsets;
        for (const Loss& loss : report.Kept())
            offsets.push_back(loss.offset);
        return std::make_pair(report.CountOf(LossKind::Invalid), offsets);
    };
    const auto small = losses(1000);
    ASSERT_GT(small.first, 100u); // more than are kept, in both halves of the text
    EXPECT_EQ(losses(text.size()), small);
    EXPECT_EQ(losses(200000), small);
}

// The user's pairs lead the first step's group: the group takes the longest key of its first
// dictionary that has one at a place, the first line of equal keys, and only keys that end by the
// text's end; whole and cut anywhere.
TEST(ScriptConverter, UserPairsLeadTheGroupWithTheirOwnKeys) {
    struct Case {
        const char* pairs;
        const char* input;
        std::string expected;
    };
    const Case cases[] = {
        {"头发\tX\n头发\tY\n", "头发干了", "X" + Convert("s2t", "干了")},
        // A one-character user key beats a longer shipped phrase at the same place.
        {"头\tA\n", "头发", "A" + Convert("s2t", "发")},
        {"头\tA\n头发\tB\n", "头发", "B"},
        // A user key longer than what is left falls back to the shipped phrases.
        {"头发干\tC\n", "头发", Convert("s2t", "头发")},
        {"头发干\tC\n", "我头发干", "我C"},
        // Keys led by a character beyond the BMP.
        {"𠮷头\tD\n", "𠮷头发𠮷", "D" + Convert("s2t", "发𠮷")},
    };
    for (const Case& c : cases) {
        ScriptOptions options;
        options.userPairs = c.pairs;
        const std::string text = c.input;
        EXPECT_EQ(Convert("s2t", text, options), c.expected) << c.pairs << " on " << c.input;
        for (std::size_t first = 1; first < text.size(); ++first) {
            const auto converter = ScriptConverter::Make("s2t", options);
            EXPECT_EQ(ConvertInPieces(*converter, text, first, 1), c.expected)
                << c.pairs << " on " << c.input << " cut at " << first;
        }
    }
}

TEST(ScriptDictionary, LongestKeyWinsAndFirstOfEqualKeys) {
    const ScriptDictionary dictionary("ab\t1\nabcd\t2\nab\t3\nx\t\n\tnokey\nbad line\n");
    EXPECT_EQ(dictionary.size(), 3u);
    const auto match = [&dictionary](const std::string& text) {
        std::string_view value;
        const std::size_t length = dictionary.Match(text.data(), 1, static_cast<char32_t>(text[0]),
                                                    text.data() + text.size(), value);
        return std::to_string(length) + ":" + std::string(value);
    };
    EXPECT_EQ(match("abcde"), "4:2");
    EXPECT_EQ(match("abc"), "2:1"); // abcd is cut by the end of the text
    EXPECT_EQ(match("x"), "1:");
    EXPECT_EQ(match("b"), "0:");
}

// OpenCC's answers over each configuration's own phrase lists, from the opencc program.
class AgainstOpenCC : public testing::TestWithParam<std::string> {};

bool HaveOpenCC() {
    return std::system("opencc --version >/dev/null 2>&1 && opencc_dict --help >/dev/null 2>&1 "
                       "&& test -r /usr/share/opencc/s2t.json") == 0;
}

std::string RunShell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_P(AgainstOpenCC, EveryPhraseListEntryConvertsAsOpenCCs) {
    if (!HaveOpenCC())
        GTEST_SKIP() << "opencc is not installed";
    const std::string name = GetParam();
    const std::string work = testing::TempDir() + "/against_opencc_" + name;
    // The keys of every dictionary the configuration names, one per line.
    const std::string keys = work + ".keys";
    const std::string command =
        "set -e; d=$(mktemp -d); for f in $(grep -o '[A-Za-z]*\\.ocd2' /usr/share/opencc/" + name +
        ".json | sort -u); do opencc_dict -i /usr/share/opencc/$f -o $d/$f.txt -f ocd2 -t text; "
        "cut -f1 $d/$f.txt; done >" +
        keys + "; rm -r $d";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string expected = RunShell("opencc -c " + name + ".json -i " + keys);
    std::ifstream in(keys, std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), {});
    const std::vector<std::string> inputs = Lines(input), wanted = Lines(expected),
                                   got = Lines(Convert(name, input));
    ASSERT_GT(inputs.size(), 30u);
    ASSERT_EQ(wanted.size(), inputs.size());
    ASSERT_EQ(got.size(), inputs.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (got[i] != wanted[i] && ++differ <= 5)
            ADD_FAILURE() << name << ": " << inputs[i] << " gives " << got[i] << ", OpenCC "
                          << wanted[i];
    }
    EXPECT_EQ(differ, 0u) << "of " << inputs.size();
    std::remove(keys.c_str());
}

INSTANTIATE_TEST_SUITE_P(Configurations, AgainstOpenCC, testing::ValuesIn(ScriptConversionNames()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             return param.param;
                         });

} // namespace
} // namespace morvane
