// SPDX-License-Identifier: Apache-2.0
// libmorvane through its public header and the shared library alone: conversions, streaming at
// every piece size, strict mode's positions, errors, reuse, threads and the encoding guess.
#include <morvane/morvane.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace {

// UTF-8 and legacy bytes, written out so that the sources stay UTF-8.
const std::string kHanziUtf8 = "\xE6\xB1\x89\xE5\xAD\x97";     // 汉字
const std::string kHanziTradUtf8 = "\xE6\xBC\xA2\xE5\xAD\x97"; // 漢字
const std::string kHanziGbk = "\xBA\xBA\xD7\xD6";              // 汉字
const std::string kHanziTradBig5 = "\xBA\x7E\xA6\x72";         // 漢字
const std::string kHairGbk = "\xCD\xB7\xB7\xA2";               // 头发, a phrase for s2t
const std::string kHairTradBig5 = "\xC0\x59\xBE\x76";          // 頭髮
const std::string kZhongGbk = "\xD6\xD0";                      // 中
const std::string kEmoji = "\xF0\x9F\x98\x80";                 // 😀, in no legacy code page

// chinese stays empty and strict stays false unless the caller gives them.
morvane::Options MakeOptions(const std::string& from, const std::string& to,
                             const std::string& chinese = "", bool strict = false) {
    morvane::Options options;
    options.from = from;
    options.to = to;
    options.chinese = chinese;
    options.strict = strict;
    return options;
}

// The output of a converter fed pieces of one size.
std::string InPieces(morvane::Converter& converter, const std::string& text, std::size_t size) {
    // Slices of size bytes go in with the final flag false, and substr shortens the last slice: 7
    // bytes in pieces of 3 go in as 3, 3 and 1. The empty Push with true then flushes whatever the
    // converter is still holding, such as a partial character.
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += size)
        converter.Push(std::string_view(text).substr(at, size), false, out);
    converter.Push({}, true, out);
    return out;
}

// A named case: the source and destination encodings, the Chinese conversion name (empty for
// none), the input bytes and the bytes expected out.
struct ConversionCase {
    const char* name;
    const char* from;
    const char* to;
    const char* chinese;
    std::string input, expected;
};

// Named in test output by the case's name alone.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class LibraryConversion : public testing::TestWithParam<ConversionCase> {};

// One-shot Convert and streaming at every piece size from 1 to the input length must give the same
// bytes. The same converter is reused for every size, so each final Push must leave it ready for
// the next text.
TEST_P(LibraryConversion, WholeAndAtEveryPieceSize) {
    const ConversionCase& c = GetParam();
    const morvane::Options options = MakeOptions(c.from, c.to, c.chinese);
    EXPECT_EQ(morvane::Convert(c.input, options), c.expected);
    morvane::Converter converter(options);
    for (std::size_t size = 1; size <= c.input.size(); ++size)
        EXPECT_EQ(InPieces(converter, c.input, size), c.expected) << "pieces of " << size;
}

// Code page numbers 936 and 65001 are accepted as names, and names match in any case. A character
// the destination lacks becomes '?', and a broken source sequence becomes U+FFFD (EF BF BD) in
// UTF-8. The literals are split as "a\xFF" "b" because 'b' is a hex digit and would otherwise join
// the escape. 汉 is U+6C49, written 49 6C in UTF-16LE; the explicit length 4 keeps the NUL after
// 'a'.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryConversion,
    testing::Values(ConversionCase{"Utf8SimplifiedToTraditional", "UTF-8", "UTF-8", "s2t",
                                   kHanziUtf8 + " a", kHanziTradUtf8 + " a"},
                    ConversionCase{"GbkToBig5WithPhrase", "GBK", "BIG5", "s2t",
                                   kHanziGbk + kHairGbk + "\r\n",
                                   kHanziTradBig5 + kHairTradBig5 + "\r\n"},
                    ConversionCase{"CodePageNumbers", "936", "65001", "", kHanziGbk, kHanziUtf8},
                    ConversionCase{"NamesInAnyCase", "gbk", "utf-8", "", kZhongGbk, "\xE4\xB8\xAD"},
                    ConversionCase{"MissingCharacterBecomesQuestionMark", "UTF-8", "GBK", "",
                                   "a" + kEmoji + "b", "a?b"},
                    ConversionCase{"BrokenSequenceBecomesReplacement", "GBK", "UTF-8", "",
                                   "a\xFF"
                                   "b",
                                   "a\xEF\xBF\xBD"
                                   "b"},
                    ConversionCase{"BrokenUtf8BecomesReplacement", "UTF-8", "UTF-8", "t2s", "a\xC3",
                                   "a\xEF\xBF\xBD"},
                    ConversionCase{"Utf16Output", "UTF-8", "UTF-16LE", "",
                                   "a" + kHanziUtf8.substr(0, 3), std::string("a\0\x49\x6C", 4)}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// position is the byte offset in the source of the first loss. invalid says whether that loss is a
// broken source sequence or a character the destination cannot hold.
struct StrictCase {
    const char* name;
    const char* from;
    const char* to;
    std::string input;
    bool invalid; // else a character the destination lacks
    std::int64_t position;
};

// Named in test output by the case's name alone.
void PrintTo(const StrictCase& c, std::ostream* os) {
    *os << c.name;
}

class LibraryStrict : public testing::TestWithParam<StrictCase> {};

// At every piece size the strict converter throws a Loss error at the same source offset. loss()
// repeats that offset and counts exactly one of its kind, because strict mode stops at the first.
// The same converter goes on to the next size after each throw.
TEST_P(LibraryStrict, StopsAtTheFirstLossWithItsOffsetAtEveryPieceSize) {
    const StrictCase& c = GetParam();
    morvane::Converter converter(MakeOptions(c.from, c.to, "", true));
    for (std::size_t size = 1; size <= c.input.size(); ++size) {
        try {
            InPieces(converter, c.input, size);
            // Reached only when InPieces returns without throwing.
            ADD_FAILURE() << "no loss found with pieces of " << size;
        } catch (const morvane::Error& e) {
            EXPECT_EQ(e.kind(), morvane::Error::Kind::Loss);
            EXPECT_EQ(e.position(), c.position) << "pieces of " << size;
            const morvane::Losses& loss = converter.loss();
            EXPECT_EQ(c.invalid ? loss.firstInvalid : loss.firstUnmappable, c.position);
            EXPECT_EQ(c.invalid ? loss.invalid : loss.unmappable, 1u);
        }
    }
    // The converter starts afresh after the failure.
    EXPECT_EQ(converter.Convert("ok"), "ok");
}

// The offsets trace as follows. BrokenGbk: 4 GBK bytes plus "ab" put \xFF at 6. GbkCutAtTheEnd:
// the lone lead byte sits at 4 and is only known to be cut at the final Push. BrokenUtf8: \xE6\x41
// follows 6 bytes. Utf8CutAtTheEnd: the cut character starts at 3. MissingInGbk: the emoji is at
// 6. MissingInBig5: with no Chinese conversion, the simplified 汉 at offset 1 has no Big5 code.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryStrict,
    testing::Values(StrictCase{"BrokenGbk", "GBK", "UTF-8",
                               kHanziGbk + "ab\xFF"
                                           "cd",
                               true, 6},
                    StrictCase{"GbkCutAtTheEnd", "GBK", "UTF-8", kHanziGbk + "\xD6", true, 4},
                    StrictCase{"BrokenUtf8", "UTF-8", "UTF-8", kHanziUtf8 + "\xE6\x41", true, 6},
                    StrictCase{"Utf8CutAtTheEnd", "UTF-8", "BIG5", "abc\xE6\xB1", true, 3},
                    StrictCase{"MissingInGbk", "UTF-8", "GBK", kHanziUtf8 + kEmoji + "x", false, 6},
                    StrictCase{"MissingInBig5", "GBK", "BIG5", "x" + kHanziGbk, false, 1}),
    [](const testing::TestParamInfo<StrictCase>& info) { return info.param.name; });

// A piece larger than a block goes through block by block: what straddles a block's end (a
// character, a phrase, a double byte) converts as in a short text, and a loss keeps its offset.
TEST(Library, APieceLargerThanABlockConvertsAsAWhole) {
    // The test takes the block to be 1 << 20 bytes, 1,048,576.
    const std::size_t block = 1 << 20;
    // 头 ends one byte before the block's end and 发 crosses it.
    const std::string utf8 =
        std::string(block - 4, 'a') + "\xE5\xA4\xB4\xE5\x8F\x91" + std::string(block, 'b');
    const std::string traditional =
        std::string(block - 4, 'a') + "\xE9\xA0\xAD\xE9\xAB\xAE" + std::string(block, 'b');
    // EXPECT_TRUE on == rather than EXPECT_EQ, so that a failure does not print two megabyte-sized
    // strings.
    EXPECT_TRUE(morvane::Convert(utf8, MakeOptions("UTF-8", "UTF-8", "s2t")) == traditional);
    // The 'a's fill block - 1 bytes, so the first GBK character of the phrase has its first byte
    // last in the block and its second byte first in the next.
    const std::string gbk = std::string(block - 1, 'a') + kHairGbk + "x";
    EXPECT_TRUE(morvane::Convert(gbk, MakeOptions("GBK", "BIG5", "s2t")) ==
                std::string(block - 1, 'a') + kHairTradBig5 + "x");
    // The \xFF lies at 1.5 blocks, 1,572,864, in the second block, and must be reported at that
    // offset in the whole text rather than within its block.
    const std::string broken = std::string(block + block / 2, 'a') + "\xFF" + "b";
    try {
        morvane::Convert(broken, MakeOptions("GBK", "UTF-8", "", true));
        ADD_FAILURE() << "no loss found";
    } catch (const morvane::Error& e) {
        EXPECT_EQ(e.position(), static_cast<std::int64_t>(block + block / 2));
    }
}

// The threads this process runs now (Linux: one entry each under /proc/self/task).
std::size_t ThreadsRunning() {
    // Counts the entries under /proc/self/task, one per thread, so this helper works only on
    // Linux.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A text long enough to be split between two threads: lines of phrases, 头发 across the middle.
TEST(Library, OneThreadConvertsAsTwoDoAndStartsNone) {
    // 20,000 lines of 14 bytes each (6 + 1 + 6 + 1), 280,000 bytes in all.
    std::string text, expected;
    for (int i = 0; i < 20000; ++i) {
        text += "\xE5\xA4\xB4\xE5\x8F\x91 " + kHanziUtf8 + "\n"; // 头发 汉字
        expected += "\xE9\xA0\xAD\xE9\xAB\xAE " + kHanziTradUtf8 + "\n";
    }
    morvane::Converter one(MakeOptions("UTF-8", "UTF-8", "s2t"));
    // With one thread the Push must run on the calling thread and leave the process's thread count
    // unchanged.
    one.SetThreads(1);
    const std::size_t before = ThreadsRunning();
    std::string out;
    one.Push(text, true, out);
    EXPECT_TRUE(out == expected);
    EXPECT_EQ(ThreadsRunning(), before);
    morvane::Converter two(MakeOptions("UTF-8", "UTF-8", "s2t"));
    two.SetThreads(2);
    out.clear();
    two.Push(text, true, out);
    EXPECT_TRUE(out == expected);
    // Two threads must leave one extra thread running once Push returns. This is checked only
    // where the hardware reports at least two.
    if (std::thread::hardware_concurrency() >= 2)
        EXPECT_EQ(ThreadsRunning(), before + 1) << "two threads were allowed but not used";
}

// Not strict: every loss is replaced and counted, the first of each kind at its offset from the
// start of its own text, text after text through one converter.
TEST(Library, OrdinaryConversionCountsWhatItReplacedTextByText) {
    // The two source encodings are tried in turn. In each, both broken texts have two invalid
    // spots with the first at offset 2: GBK has \xFF at 2 and 5, UTF-8 has \xE6\x41 at 2 and \xFF
    // at 6. The counts belong to the last text alone: the next Convert reports invalid 0. A
    // firstUnmappable of -1 means nothing was unmappable. The second round shows that earlier
    // texts leave no trace.
    for (const std::string from : {"GBK", "UTF-8"}) {
        morvane::Converter converter(MakeOptions(from, "BIG5", "", false));
        const std::string broken = from == "GBK" ? "ab\xFF"
                                                   "cd\xFF"
                                                 : "ab\xE6\x41"
                                                   "cd\xFF";
        for (int round = 0; round < 2; ++round) {
            converter.Convert(broken);
            EXPECT_EQ(converter.loss().invalid, 2u) << from;
            EXPECT_EQ(converter.loss().firstInvalid, 2) << from;
            EXPECT_EQ(converter.loss().unmappable, 0u) << from;
            // 𠮷 (U+20BB7) is in no BIG5 table: written '?', counted in the converted text.
            converter.Convert(from == "GBK" ? std::string("abc")
                                            : std::string("ab\xF0\xA0\xAE\xB7"));
            EXPECT_EQ(converter.loss().invalid, 0u) << from;
            EXPECT_EQ(converter.loss().unmappable, from == "GBK" ? 0u : 1u) << from;
            EXPECT_EQ(converter.loss().firstUnmappable, from == "GBK" ? -1 : 2) << from;
        }
    }
}

// When nothing is lost, strict mode must produce the same bytes as the ordinary mode.
TEST(Library, StrictConversionWithoutLossMatchesTheOrdinaryOne) {
    const std::string text = kHanziGbk + kHairGbk + "\n";
    EXPECT_EQ(morvane::Convert(text, MakeOptions("GBK", "BIG5", "s2t", true)),
              morvane::Convert(text, MakeOptions("GBK", "BIG5", "s2t", false)));
}

// kindOf yields the error kind as an int, or -1 when construction succeeds, so bad names must be
// refused by the Converter constructor itself. An empty destination name counts as an unknown
// encoding, and "s2x" as an unknown conversion. For "99999" only a throw of some kind is required.
TEST(Library, UnknownNamesThrowWithTheirKind) {
    const auto kindOf = [](const morvane::Options& options) {
        try {
            morvane::Converter converter(options);
        } catch (const morvane::Error& e) {
            return static_cast<int>(e.kind());
        }
        return -1;
    };
    EXPECT_EQ(kindOf(MakeOptions("NO-SUCH-ENCODING", "UTF-8")),
              static_cast<int>(morvane::Error::Kind::UnknownEncoding));
    EXPECT_EQ(kindOf(MakeOptions("UTF-8", "")),
              static_cast<int>(morvane::Error::Kind::UnknownEncoding));
    EXPECT_EQ(kindOf(MakeOptions("UTF-8", "UTF-8", "s2x")),
              static_cast<int>(morvane::Error::Kind::UnknownConversion));
    EXPECT_THROW(morvane::Convert("a", MakeOptions("UTF-8", "99999")), morvane::Error);
}

// The lead byte \xCD of 头 arrives alone with the final flag false and is held back. It joins the
// next Push's bytes, so 头发 still converts as a phrase. The same converter then serves further
// texts, and an empty one gives empty output.
TEST(Library, OneConverterServesTextAfterText) {
    morvane::Converter converter(MakeOptions("GBK", "BIG5", "s2t"));
    std::string held;
    converter.Push(kHanziGbk + "\xCD", false, held); // half a character waits
    converter.Push("\xB7\xB7\xA2", true, held);
    EXPECT_EQ(held, kHanziTradBig5 + kHairTradBig5);
    EXPECT_EQ(converter.Convert(kHairGbk), kHairTradBig5);
    EXPECT_EQ(converter.Convert(""), "");
    EXPECT_EQ(converter.Convert(kHanziGbk), kHanziTradBig5);
}

// Each repetition is 18 bytes (12 for the four characters, 6 for " line\n"). The loop stops at
// 39,823 repetitions, 716,814 bytes, so the stream is read in several blocks.
TEST(Library, StreamsMatchTheWholeText) {
    std::string text;
    while (text.size() < 700 * 1024) // several blocks, a character cut between them
        text += kHanziUtf8 + "\xE5\xA4\xB4\xE5\x8F\x91 line\n"; // 汉字头发
    const morvane::Options options = MakeOptions("UTF-8", "GB18030", "s2twp");
    std::istringstream in(text);
    std::ostringstream out;
    morvane::Converter converter(options);
    converter.Convert(in, out);
    EXPECT_TRUE(out.str() == morvane::Convert(text, options));
    // Guards against an empty or cut-short stream result that would match an equally empty whole
    // conversion.
    EXPECT_GT(out.str().size(), text.size() / 2);
}

// Four threads run 300 conversions each, alternating s2t and t2s by the parity of i + t, so
// different conversions run at the same time. Each thread writes only its own slot of wrong, so
// the counters need no lock.
TEST(Library, ThreadsConvertAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 300; ++i) {
                const bool there = (i + t) % 2 == 0;
                const std::string out =
                    morvane::Convert(there ? kHanziUtf8 : kHanziTradUtf8,
                                     MakeOptions("UTF-8", "UTF-8", there ? "s2t" : "t2s"));
                wrong[static_cast<std::size_t>(t)] += out != (there ? kHanziTradUtf8 : kHanziUtf8);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Each of the eight conversion names must be listed. Version() must equal the
// MORVANE_EXPECTED_LIBRARY_VERSION macro.
TEST(Library, ConversionNamesAndVersion) {
    const std::vector<std::string> names = morvane::ConversionNames();
    for (const char* name : {"s2t", "t2s", "s2tw", "tw2s", "s2twp", "tw2sp", "s2hk", "hk2s"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_STREQ(morvane::Version(), MORVANE_EXPECTED_LIBRARY_VERSION);
}

// A named sample of bytes and the encoding name Detect must return for it.
struct DetectCase {
    const char* name;
    std::string data;
    const char* expected;
};

// Named in test output by the case's name alone.
void PrintTo(const DetectCase& c, std::ostream* os) {
    *os << c.name;
}

class LibraryDetect : public testing::TestWithParam<DetectCase> {};

// Detect returns a name, compared here with the expected C string.
TEST_P(LibraryDetect, NamesTheEncoding) {
    EXPECT_EQ(morvane::Detect(GetParam().data), GetParam().expected);
}

// Joins times copies of text; a times of 0 or below gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A UTF-32LE mark begins with the same FF FE as UTF-16LE, so the longer mark must win. Plain ASCII
// and empty data give UTF-8. The Big5Short cases also decode as GBK and must still be named BIG5.
// The std::string(..., n) forms keep their NUL bytes, which a plain literal would end at.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryDetect,
    testing::Values(DetectCase{"Utf8Bom",
                               "\xEF\xBB\xBF"
                               "abc",
                               "UTF-8"},
                    DetectCase{"Utf16LeBom",
                               std::string("\xFF\xFE"
                                           "a\0",
                                           4),
                               "UTF-16LE"},
                    DetectCase{"Utf16BeBom", "\xFE\xFF\0a", "UTF-16BE"},
                    DetectCase{"Utf32LeBom", std::string("\xFF\xFE\0\0a\0\0\0", 8), "UTF-32LE"},
                    DetectCase{"Utf8", Repeat(kHanziUtf8, 20), "UTF-8"},
                    DetectCase{"Ascii", "plain text", "UTF-8"},
                    DetectCase{"Gbk", Repeat(kHanziGbk + kHairGbk + "\xA3\xAC", 20), "GBK"},
                    DetectCase{"Big5", Repeat(kHanziTradBig5 + kHairTradBig5, 20), "BIG5"},
                    // Four characters whose bytes GBK reads too, as kana: bytes that merely decode
                    // are not yet the text.
                    DetectCase{"Big5Short", "\xA4\xA3\xA4\xA9\xB5\xFB\xBD\xD7", "BIG5"},
                    DetectCase{"Big5ShortOther", "\xA4\xA3\xB0\xB2\xC3\xE3\xA6\xE2", "BIG5"},
                    // Six characters of UTF-16LE without a mark.
                    DetectCase{"Utf16LeNoMark",
                               std::string("\x80\x7B\x53\x4F\x2D\x4E\x87\x65\x87\x65\x57\x5B", 12),
                               "UTF-16LE"},
                    DetectCase{"Empty", "", "UTF-8"}),
    [](const testing::TestParamInfo<DetectCase>& info) { return info.param.name; });

} // namespace
