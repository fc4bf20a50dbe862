// SPDX-License-Identifier: Apache-2.0
// Encoding detection: a table of small texts, one per encoding, each made by iconv from UTF-8;
// short and ambiguous texts; text cut at the end of a prefix; the plain-Unicode check that
// batch mode refuses sources by.
#include "engine/detect/encoding_detect.h"
#include "engine/detect/fit_code_page.h"

#include <iconv.h>

#include <cstring>
#include <numeric>

#include <gtest/gtest.h>

namespace morvane {
namespace {

// utf8 in encoding, through iconv; empty when iconv cannot encode it all.
std::string As(const std::string& utf8, const char* encoding) {
    const iconv_t cd = ::iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t oLeft = out.size();
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        return {};
    out.resize(out.size() - oLeft);
    return out;
}

// text decoded from encoding, through iconv; empty when it is not valid there.
std::string From(const std::string& bytes, const std::string& encoding) {
    const std::string utf8 = [&] {
        const iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1))
            return std::string();
        std::string out(bytes.size() * 4 + 16, '\0');
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* o = out.data();
        std::size_t oLeft = out.size();
        const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
        ::iconv_close(cd);
        if (r == static_cast<std::size_t>(-1))
            return std::string();
        out.resize(out.size() - oLeft);
        return out;
    }();
    return utf8;
}

struct Fixture {
    const char* name;
    const char* text;     // UTF-8
    const char* encoding; // what the text is written in
    const char* mark;     // bytes put before it, or ""
    const char* expected; // the first guess
};

const Fixture kFixtures[] = {
    {"gbk", "中文测试文本，这是一个简单的例子。", "GBK", "", "GBK"},
    {"gbk_with_ascii", "打开文件 (Ctrl+O) 失败：权限不够", "GBK", "", "GBK"},
    {"gb18030_four_bytes", "中文𠀀测试，这是一个例子", "GB18030", "", "GB18030"},
    {"big5", "中文測試文本，這是一個簡單的例子。", "BIG5", "", "BIG5"},
    {"big5_hkscs", "佢哋喺度講緊嘢㗎", "BIG5-HKSCS", "", "BIG5-HKSCS"},
    {"utf8", "中文测试文本，这是一个简单的例子。", "UTF-8", "", "UTF-8"},
    {"utf8_mark", "中文", "UTF-8", "\xEF\xBB\xBF", "UTF-8"},
    {"utf16le", "中文测试文本，这是一个简单的例子。", "UTF-16LE", "", "UTF-16LE"},
    {"utf16be", "中文測試文本，這是一個簡單的例子。", "UTF-16BE", "", "UTF-16BE"},
    {"utf16le_mark", "中文", "UTF-16LE", "\xFF\xFE", "UTF-16LE"},
    {"utf16be_mark", "中文", "UTF-16BE", "\xFE\xFF", "UTF-16BE"},
    {"utf16le_ascii", "plain English text", "UTF-16LE", "", "UTF-16LE"},
    {"shift_jis", "日本語のテキストです。これはテストです。", "SHIFT_JIS", "", "SHIFT_JIS"},
    {"euc_jp", "日本語のテキストです。これはテストです。", "EUC-JP", "", "EUC-JP"},
    {"euc_kr", "한국어 텍스트입니다. 이것은 테스트입니다.", "EUC-KR", "", "EUC-KR"},
    {"ascii", "plain text", "ASCII", "", "ASCII"},
    {"empty", "", "ASCII", "", "ASCII"},
};

TEST(DetectEncoding, NamesEachFixturesEncodingFirst) {
    for (const Fixture& f : kFixtures) {
        const std::string bytes = f.mark + As(f.text, f.encoding);
        ASSERT_TRUE(std::string_view(f.text).empty() || bytes.size() > std::strlen(f.mark))
            << f.name;
        const std::vector<EncodingGuess> guesses = DetectEncoding(bytes);
        ASSERT_FALSE(guesses.empty()) << f.name;
        EXPECT_EQ(guesses.front().name, f.expected) << f.name;
        EXPECT_GT(guesses.front().confidence, 0.9) << f.name;
        const double sum =
            std::accumulate(guesses.begin(), guesses.end(), 0.0,
                            [](double s, const EncodingGuess& g) { return s + g.confidence; });
        EXPECT_NEAR(sum, 1.0, 1e-9) << f.name;
        for (std::size_t i = 1; i < guesses.size(); ++i)
            EXPECT_GE(guesses[i - 1].confidence, guesses[i].confidence) << f.name;
    }
}

// The single-byte pages come from libuchardet, which may name a page's superset: the guess is
// right when it decodes the bytes back to the text.
TEST(DetectEncoding, SingleBytePagesDecodeBackToTheText) {
    const struct {
        const char* text;
        const char* encoding;
    } cases[] = {
        {"Привет, это русский текст для проверки кодировки.", "CP1251"},
        {"Ceci est un texte français, très élégant et déjà lu.", "ISO-8859-1"},
        {"Αυτό είναι ένα ελληνικό κείμενο για δοκιμή.", "ISO-8859-7"},
    };
    for (const auto& c : cases) {
        const std::string bytes = As(c.text, c.encoding);
        const std::vector<EncodingGuess> guesses = DetectEncoding(bytes);
        EXPECT_EQ(From(bytes, guesses.front().name), c.text)
            << c.encoding << " taken for " << guesses.front().name;
    }
}

// Short texts that another encoding reads validly and cheaply enough to be taken for it:
// Traditional text in BIG5 read as GBK's or EUC-JP's kana, Simplified text in GBK read as
// UTF-16's Hangul or as UTF-8 letters that text hardly uses.
TEST(DetectEncoding, NamesShortSnippetsRight) {
    const struct {
        const char* text;
        const char* encoding;
    } cases[] = {
        {"不支援 --all", "BIG5"},        // GBK: ぃゃ创
        {"顯示 --help", "BIG5"},         // GBK: 暖ボ
        {"用 -v 參數", "BIG5"},          // GBK: ノ
        {"read 失敗: %s", "BIG5"},       // EUC-JP: オ
        {"复制粘贴剪切撤销", "GBK"},     // UTF-16BE: eight Hangul syllables
        {"隐藏工具栏按钮", "GBK"},       // UTF-16BE
        {"显示状态栏", "GBK"},           // UTF-16LE
        {"see <前缀> and --all", "GBK"}, // UTF-8: an unassigned Hebrew code point
        {"值: x=%s y=%d (z=%s)", "GBK"}, // UTF-8: a Hebrew point
    };
    for (const auto& c : cases) {
        const std::string bytes = As(c.text, c.encoding);
        ASSERT_FALSE(bytes.empty()) << c.text;
        EXPECT_EQ(DetectEncoding(bytes).front().name, c.encoding) << c.text;
    }
}

TEST(DetectEncoding, ShortTextKeepsSeveralCandidates) {
    // 你 in GBK is two bytes that BIG5 and others read too: no candidate is sure.
    const std::vector<EncodingGuess> guesses = DetectEncoding(As("你", "GBK"));
    ASSERT_GE(guesses.size(), 2u);
    EXPECT_LT(guesses.front().confidence, 0.99);
}

TEST(DetectEncoding, InvalidCandidatesAreOut) {
    // 0x80 alone is valid in none of the Chinese encodings; GBK text cut in half is invalid in
    // GBK when complete, valid when only a prefix.
    const std::string cut = As("中文测试", "GBK").substr(0, 7);
    auto has = [](const std::vector<EncodingGuess>& guesses, const char* name) {
        for (const EncodingGuess& g : guesses)
            if (g.name == name)
                return true;
        return false;
    };
    EXPECT_FALSE(has(DetectEncoding(cut, /*complete=*/true), "GBK"));
    EXPECT_TRUE(has(DetectEncoding(cut, /*complete=*/false), "GBK"));
    const std::string utf8 = std::string("中文测试文本").substr(0, 17); // a character cut
    EXPECT_EQ(DetectEncoding(utf8, /*complete=*/false).front().name, "UTF-8");
    EXPECT_NE(DetectEncoding(utf8, /*complete=*/true).front().name, "UTF-8");
}

TEST(DetectEncoding, ReadsABoundedPrefix) {
    // GBK text, then far beyond the prefix bytes that only UTF-8 would take.
    std::string bytes;
    while (bytes.size() < kDetectPrefixBytes + 100)
        bytes += As("这是一个简单的例子。", "GBK");
    bytes += "\xFF\xFF";
    EXPECT_EQ(DetectEncoding(bytes).front().name, "GBK");
}

TEST(PlainUnicodeEncoding, OnlyWhenTheBytesCannotBeChance) {
    const std::string sentence = "中文测试文本，这是一个简单的例子。";
    EXPECT_EQ(PlainUnicodeEncoding(sentence, true), "UTF-8");
    EXPECT_EQ(PlainUnicodeEncoding("\xEF\xBB\xBF" + sentence, true), "UTF-8");
    EXPECT_EQ(PlainUnicodeEncoding("ab 中文 cd", true), ""); // too few characters to tell
    EXPECT_EQ(PlainUnicodeEncoding(As(sentence, "GBK"), true), "");
    EXPECT_EQ(PlainUnicodeEncoding(As(sentence, "BIG5"), true), "");
    EXPECT_EQ(PlainUnicodeEncoding("plain ASCII text only", true), "");
    EXPECT_EQ(PlainUnicodeEncoding(As(sentence, "UTF-16LE"), true), "UTF-16LE");
    EXPECT_EQ(PlainUnicodeEncoding(As(sentence, "UTF-16BE"), true), "UTF-16BE");
    EXPECT_EQ(PlainUnicodeEncoding(As("中文", "UTF-16LE"), true), ""); // too short
    // Every byte from 0x80 up, as a single-byte page's table: it decodes as UTF-16 but is no
    // text.
    std::string table;
    for (int b = 0x80; b < 0x100; ++b)
        table += static_cast<char>(b);
    EXPECT_EQ(PlainUnicodeEncoding(table, true), "");
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

TEST(FitIntoCodePage, ConvertsPlainOtherEncodingsAndLeavesBrokenTextAlone) {
    const std::string sentence = "中文测试文本，这是一个简单的例子。";
    const auto utf8 = FitIntoCodePage(sentence, 936);
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(utf8->from, "UTF-8");
    EXPECT_EQ(utf8->text, As(sentence, "GBK"));
    EXPECT_EQ(utf8->lost, 0u);
    EXPECT_FALSE(FitIntoCodePage(As(sentence, "GBK"), 936).has_value());
    EXPECT_FALSE(FitIntoCodePage(As(sentence, "GBK"), 54936).has_value()); // GB18030 reads GBK
    // GBK text cut in a character, or with a bad trail byte: some single-byte page reads it
    // validly, but it stays as it is.
    EXPECT_FALSE(FitIntoCodePage("\xD6\xD0\xCE\xC4\xD6", 936).has_value());
    EXPECT_FALSE(FitIntoCodePage("\xD6\x7F\xCE\xC4", 936).has_value());
}

} // namespace
} // namespace morvane
