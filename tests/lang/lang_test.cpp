// SPDX-License-Identifier: Apache-2.0
// Tests of the interface language tables, the start-up language rule and the string lookup.
#include "lang/lang.h"
#include "lang/string_ids.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace morvane {
namespace {

// Labels for failure messages only, indexed by the same language number that the loops run from 0
// to 2 and that constants such as kLangEnglish select.
const char* const kLangNames[3] = {"English", "Simplified", "Traditional"};

// Restores the interface language after each test that switches it.
class LangTest : public ::testing::Test {
  protected:
    // Saves the global before a test body writes it. googletest runs TearDown even after a failed
    // ASSERT, so the next test always starts with the language it had before.
    void SetUp() override { m_nSaved = g_nLanguage; }
    void TearDown() override { g_nLanguage = m_nSaved; }

  private:
    // Holds the language read in SetUp until TearDown writes it back; the initial 0 is overwritten
    // before any test body runs.
    int m_nSaved = 0;
};

// Collects a table's ids in row order, so comparing two of these vectors checks both which ids
// exist and the order they come in.
std::vector<std::uint32_t> Ids(const LangTable& table) {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < table.nCount; ++i)
        ids.push_back(table.pEntries[i].nID);
    return ids;
}

// Every text of a language: its string rows, its menu rows and its help text.
std::vector<std::string> AllTexts(int nLang) {
    std::vector<std::string> texts;
    // Walks the string table, then the menu table of the same language, so every row text of that
    // language is gathered.
    for (const LangTable* pTable : {&g_stringTables[nLang], &g_menuTables[nLang]}) {
        for (int i = 0; i < pTable->nCount; ++i)
            texts.emplace_back(pTable->pEntries[i].pszText);
    }
    // The help text goes in as one entry, whole, not split into lines; the byte and charset checks
    // only need the bytes.
    texts.emplace_back(g_helpTexts[nLang]);
    return texts;
}

// Converts with the C library's iconv, strictly: any character the target lacks is a
// failure (nullopt), never a substitute.
std::optional<std::string> Iconv(const std::string& text, const char* pszTo, const char* pszFrom) {
    // iconv_open returns (iconv_t)-1 when it knows neither name. That case is reported as nullopt
    // too, the same as a lossy conversion.
    iconv_t cd = iconv_open(pszTo, pszFrom);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // The input is copied because iconv takes a non-const char** and moves that pointer forward as
    // it reads.
    std::string input = text;
    // Room for four output bytes per input byte plus 16; for a 3-byte input that is 28 bytes. If
    // it were ever too small, iconv would stop with E2BIG and return (size_t)-1, and the check
    // below would give nullopt rather than a cut string.
    std::string output(text.size() * 4 + 16, '\0');
    char* pIn = input.data();
    std::size_t nInLeft = input.size();
    char* pOut = output.data();
    std::size_t nOutLeft = output.size();
    // One call converts everything. On return pIn and pOut have moved forward and the two counters
    // hold what is left. An unconvertible or incomplete sequence gives (size_t)-1 and leaves
    // nInLeft non-zero.
    std::size_t nResult = iconv(cd, &pIn, &nInLeft, &pOut, &nOutLeft);
    iconv_close(cd);
    // A positive result counts characters converted non-reversibly: a loss as well.
    if (nResult != 0 || nInLeft != 0)
        return std::nullopt;
    // nOutLeft bytes at the end were never written, so dropping them leaves exactly the converted
    // bytes.
    output.resize(output.size() - nOutLeft);
    return output;
}

// Splits on CR LF. Each line comes back without its terminator, and the text must end with a CR
// LF: "a\r\nb\r\n" gives {"a", "b"} with nStart finishing at 6, the text's size. An empty text
// gives no lines and passes the check.
std::vector<std::string> HelpLines(const char* pszHelp) {
    std::vector<std::string> lines;
    std::string text = pszHelp;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = text.find("\r\n", nStart)) != std::string::npos;
         nStart = nEnd + 2)
        lines.push_back(text.substr(nStart, nEnd - nStart));
    // Anything after the last CR LF is reported here and is not returned as a line.
    EXPECT_EQ(nStart, text.size()) << "text after the last CR LF";
    return lines;
}

// ---- Table shape ----

TEST(LangTables, EveryLanguageHasTheSameIdsInTheSameOrder) {
    // These are the exact ids and order for all three languages. A new string row must be added
    // here and in the same place in every language's table.
    const std::vector<std::uint32_t> expectedStrings = {
        128,   57344, 57345, 61184, 61185, 61186, 61187, 61190, 61202, 57665, 59392, 59393,
        57664, 32771, 32772, 32773, 32778, 32779, 1,     1007,  1008,  1021,  1025,  1026,
        1023,  1022,  1010,  1011,  1016,  1017,  1018,  1019,  100,   59136, 59137, 59138,
        59139, 59140, 59141, 61207, 61208, 61209, 61210, 61211, 61212, 61213, 61214, 61215,
        61216, 61217, 61220, 61221, 61222, 61223, 61224, 61225, 61226, 61227, 61228, 61229,
        61230, 61231, 61232, 61233, 61234, 61235, 61236, 61237, 61238, 61300, 61301, 61302,
        61303, 61304, 61305, 61306, 61307, 61308, 61309, 61310, 61311, 61312, 61313, 61314,
        61315, 61316, 61317, 61318, 61319, 61320, 61321, 61322, 61400, 61401};
    // Several ids, such as 57665 and 32771, appear in both lists: the string and menu tables are
    // separate, so one id may have a row in each.
    const std::vector<std::uint32_t> expectedMenus = {61204, 61205, 61206, 57665, 32771, 32772,
                                                      32773, 32778, 32779, 59392, 59393, 57664};
    for (int nLang = 0; nLang < 3; ++nLang) {
        // Adds the language name to every failure reported inside this loop iteration.
        SCOPED_TRACE(kLangNames[nLang]);
        EXPECT_EQ(Ids(g_stringTables[nLang]), expectedStrings);
        EXPECT_EQ(Ids(g_menuTables[nLang]), expectedMenus);
    }
}

// The duplicate check is per table, because seen is rebuilt for each table. An id may therefore
// repeat across the string and menu tables but never within one.
TEST(LangTables, IdsAreUniqueAndNonZeroAndTextsNonNull) {
    for (int nLang = 0; nLang < 3; ++nLang) {
        for (const LangTable* pTable : {&g_stringTables[nLang], &g_menuTables[nLang]}) {
            std::set<std::uint32_t> seen;
            for (int i = 0; i < pTable->nCount; ++i) {
                const LangEntry& entry = pTable->pEntries[i];
                SCOPED_TRACE(std::string(kLangNames[nLang]) + " id " + std::to_string(entry.nID));
                EXPECT_NE(entry.nID, 0u);
                // set::insert returns false in .second when the id was already present, which
                // marks a duplicate.
                EXPECT_TRUE(seen.insert(entry.nID).second) << "duplicate id";
                // This is an ASSERT, so a null text ends the test before pszText[0] is read on the
                // next line.
                ASSERT_NE(entry.pszText, nullptr);
                EXPECT_NE(entry.pszText[0], '\0');
            }
        }
    }
}

// Every English byte must be 7-bit. Reading the text as unsigned char keeps bytes of 0x80 and
// above from turning negative and passing the comparison.
TEST(LangTables, EnglishIsAscii) {
    for (const std::string& text : AllTexts(kLangEnglish)) {
        for (unsigned char c : text)
            ASSERT_LT(c, 0x80) << text;
    }
}

// CP936 and CP950 are iconv's names for the GBK and Big5 code pages. A text must encode strictly
// and then decode back to the identical UTF-8, which also catches characters that encode but come
// back as different ones.
TEST(LangTables, SimplifiedFitsGbkAndTraditionalFitsBig5) {
    const struct {
        int nLang;
        const char* pszCharset;
    } cases[] = {{kLangSimplified, "CP936"}, {kLangTraditional, "CP950"}};
    for (const auto& c : cases) {
        for (const std::string& text : AllTexts(c.nLang)) {
            std::optional<std::string> encoded = Iconv(text, c.pszCharset, "UTF-8");
            ASSERT_TRUE(encoded.has_value()) << c.pszCharset << " cannot hold: " << text;
            // Comparing the optional with a string is true only when the optional holds a value
            // equal to that string.
            EXPECT_EQ(Iconv(*encoded, "UTF-8", c.pszCharset), text) << "no round trip: " << text;
        }
    }
}

// The conversion check above must itself reject what the target lacks.
TEST(LangTables, StrictIconvRejectsMissingCharacters) {
    // If Iconv substituted or transliterated characters, the charset test above would pass even
    // for texts the code page cannot hold.
    EXPECT_FALSE(Iconv("简", "CP950", "UTF-8").has_value()); // Simplified-only character
    EXPECT_FALSE(Iconv("한", "CP936", "UTF-8").has_value()); // Hangul
}

TEST(LangTables, HelpTextsHave22CrLfLinesAndShareTheExampleLines) {
    const std::vector<std::string> english = HelpLines(g_helpTexts[kLangEnglish]);
    ASSERT_EQ(english.size(), 22u);
    EXPECT_EQ(english[17], "morvane /X 936 932 /S \"chinese.txt\" /D \"japanese.txt\" ");
    EXPECT_EQ(english[19], "morvane /B /T /S \"gb2312.txt\" /D \"big5.txt\" ");
    EXPECT_EQ(english[21], "morvane /G /S \"big5.txt\" /D \"gb2312.txt\" ");
    for (int nLang = 0; nLang < 3; ++nLang) {
        SCOPED_TRACE(kLangNames[nLang]);
        const std::vector<std::string> lines = HelpLines(g_helpTexts[nLang]);
        ASSERT_EQ(lines.size(), 22u);
        EXPECT_EQ(lines[0], "Morvane v2.2");
        EXPECT_EQ(lines[4], "");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // No CR or LF may remain inside a line, for example a lone LF or a CR that is not part
            // of a CR LF pair.
            EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << "line " << i + 1;
            // Only the three example command lines end in a blank.
            const bool bExample = i == 17 || i == 19 || i == 21;
            // An empty line counts as not ending in a blank. A trailing space on any line other
            // than the three examples fails, and so does a missing one on an example.
            EXPECT_EQ(!lines[i].empty() && lines[i].back() == ' ', bExample) << "line " << i + 1;
        }
        // The unsigned literals convert to std::size_t, matching the vector index type.
        for (std::size_t i : {17u, 19u, 21u})
            EXPECT_EQ(lines[i], english[i]);
    }
}

TEST(LangTables, HelpTextSpotChecks) {
    const struct {
        int nLang;
        std::size_t nLine;
        const char* pszText;
    } cases[] = {
        {kLangEnglish, 2, "-> Translate txt between different character set"},
        {kLangEnglish, 14, "[/S \"File name\"] Source file"},
        {kLangSimplified, 2, "→在不同字符集间转换编码"},
        {kLangSimplified, 7, "1、编码转换功能在不同字符集间转换编码(Code1-unicode-Code2)"},
        {kLangSimplified, 15, "[/D \"文件名\"] 目标文件"},
        {kLangTraditional, 3, "→檢視編輯多國語言文字"},
        {kLangTraditional, 14, "[/S \"檔名\"] 源檔案"},
        {kLangTraditional, 19, "簡體中文轉繁體中文並使用簡繁詞彙對照表"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = HelpLines(g_helpTexts[c.nLang]);
        // nLine no greater than the line count keeps the index nLine - 1 in range; a shorter text
        // ends the case before indexing.
        ASSERT_GE(lines.size(), c.nLine);
        EXPECT_EQ(lines[c.nLine - 1], c.pszText) << kLangNames[c.nLang] << " line " << c.nLine;
    }
}

// ---- Lookup ----

TEST_F(LangTest, StringAndMenuSpotChecks) {
    // bMenu picks GetLangMenuString or GetLangString for the same id. For example, ID_APP_ABOUT
    // has one text in the string table and a different one in the menu table. A "\n" inside a text
    // is part of its single row.
    const struct {
        int nLang;
        bool bMenu;
        std::uint32_t nID;
        const char* pszText;
    } cases[] = {
        {kLangEnglish, false, IDS_IDLE_MESSAGE, "Ready"},
        {kLangEnglish, false, ID_APP_EXIT, "Quit the application\nExit"},
        {kLangEnglish, false, IDS_OVERWRITE_PROMPT, "File \"%s\" already exist, overwrite?"},
        {kLangEnglish, false, IDS_ABOUT_COPYRIGHT, "Copyright (C) 2026 The Morvane developers"},
        {kLangEnglish, true, IDS_MENU_FILE, "&File"},
        {kLangEnglish, true, ID_VIEW_CODE_TRANSLATE, "&Code Translate)"},
        {kLangSimplified, false, IDS_OVERWRITE_PROMPT, "要覆盖文件 \"%s\" 吗？"},
        {kLangSimplified, false, ID_APP_ABOUT, "显示程序信息，版本号和版权\n关于"},
        {kLangSimplified, false, ID_INDICATOR_EXT, "扩展名"},
        {kLangSimplified, false, IDS_ABOUT_COPYRIGHT, "版权所有 (C) 2026 Morvane 开发者"},
        {kLangSimplified, true, ID_APP_ABOUT, "关于 Morvane(&A)..."},
        {kLangTraditional, false, IDS_NO_MATCHING_FONT, "您的PC上沒有匹配該字元集的字型！"},
        {kLangTraditional, false, ID_VIEW_GBK_INTERNAL,
         "把字元串在GBK簡體和GBK繁體間互相轉換\nGBK編碼內簡繁轉換"},
        {kLangTraditional, false, IDS_LABEL_GB, "簡體中文(GBK)："},
        {kLangTraditional, false, IDS_ABOUT_COPYRIGHT, "版權所有 (C) 2026 Morvane 開發者"},
        {kLangTraditional, true, IDS_MENU_VIEW, "檢視(&V)"},
    };
    for (const auto& c : cases) {
        // Lookups read g_nLanguage at call time, so setting it per case selects that language's
        // tables; the fixture restores it afterwards.
        g_nLanguage = c.nLang;
        const char* pszText = c.bMenu ? GetLangMenuString(c.nID) : GetLangString(c.nID);
        // A missing row stops the test with the language and id in the message, instead of
        // comparing null with the expected text.
        ASSERT_NE(pszText, nullptr) << kLangNames[c.nLang] << " " << c.nID;
        EXPECT_STREQ(pszText, c.pszText) << kLangNames[c.nLang] << " " << c.nID;
    }
}

// The title, version, application name, home page and mail rows must hold the same bytes in all
// three languages.
TEST_F(LangTest, SharedTextsAreTheSameInEveryLanguage) {
    for (int nLang = 0; nLang < 3; ++nLang) {
        g_nLanguage = nLang;
        SCOPED_TRACE(kLangNames[nLang]);
        EXPECT_STREQ(GetLangString(IDS_MAIN_TITLE), "Morvane v2.2");
        EXPECT_STREQ(GetLangString(IDS_ABOUT_VERSION), "Morvane v2.2");
        EXPECT_STREQ(GetLangString(IDS_APP_TITLE), "Morvane");
        EXPECT_STREQ(GetLangString(IDS_ABOUT_HOMEPAGE), "https://morvane.org/");
        EXPECT_STREQ(GetLangString(IDS_ABOUT_MAIL), "morvane@morvane.org");
        // The question text, never a placeholder, and one "%s" for the file name.
        const std::string prompt = GetLangString(IDS_OVERWRITE_PROMPT);
        // Requires the quoted "%s" form.
        EXPECT_NE(prompt.find("\"%s\""), std::string::npos);
        // The first and last '%' being at the same place means exactly one '%'; the line above
        // already guarantees at least one.
        EXPECT_EQ(prompt.find('%'), prompt.rfind('%'));
    }
}

// Batch mode fills each "%s" in turn, so every language must have as many, in the same order.
TEST_F(LangTest, EveryLanguageHasTheSamePlaceholders) {
    // Row i is compared across languages by index. This relies on the row-for-row match of ids
    // that EveryLanguageHasTheSameIdsInTheSameOrder checks.
    for (int i = 0; i < g_stringTables[kLangEnglish].nCount; ++i) {
        const LangEntry& english = g_stringTables[kLangEnglish].pEntries[i];
        // Counts every '%' byte, not only "%s", so "%%" would count as two. The ++at steps past
        // each one found; "a%sb%s" gives 2.
        auto count = [](std::string_view text) {
            std::size_t n = 0;
            for (std::size_t at = 0; (at = text.find('%', at)) != std::string_view::npos; ++at)
                ++n;
            return n;
        };
        for (int nLang : {kLangSimplified, kLangTraditional}) {
            const LangEntry& other = g_stringTables[nLang].pEntries[i];
            EXPECT_EQ(count(other.pszText), count(english.pszText))
                << kLangNames[nLang] << " id " << other.nID;
        }
    }
}

// The cases trace the fill rule. Arguments replace "%s" left to right. An argument's own "%s" is
// not filled again, so {"%s"} leaves both markers showing. Arguments beyond the markers are
// ignored ("extra"), no arguments leave the text as it is, and id 0 gives an empty string.
TEST_F(LangTest, FormatLangStringFillsPlaceholdersInOrder) {
    g_nLanguage = kLangEnglish;
    EXPECT_EQ(FormatLangString(IDS_BATCH_ICONV_CANNOT_CONVERT, {"52936", "950"}),
              "/X: iconv cannot convert from code page 52936 to 950");
    // A placeholder inside an argument stays as it is; missing arguments leave theirs.
    EXPECT_EQ(FormatLangString(IDS_BATCH_ICONV_CANNOT_CONVERT, {"%s"}),
              "/X: iconv cannot convert from code page %s to %s");
    EXPECT_EQ(FormatLangString(IDS_BATCH_UNKNOWN_SWITCH, {"/Q", "extra"}), "unknown switch /Q");
    EXPECT_EQ(FormatLangString(IDS_BATCH_NO_MODE), "one of /X, /B and /G must be given");
    EXPECT_EQ(FormatLangString(0, {"x"}), "");
    g_nLanguage = kLangTraditional;
    EXPECT_EQ(FormatLangString(IDS_BATCH_CANNOT_READ_GLOSSARY, {"/a/GB-BIG5.txt: 拒絕"}),
              "無法讀取簡繁詞彙對照表檔案 /a/GB-BIG5.txt: 拒絕");
}

// An id with no row in a table gives nullptr, in every language and from both lookups.
TEST_F(LangTest, IdsWithoutRowGiveNull) {
    for (int nLang = 0; nLang < 3; ++nLang) {
        g_nLanguage = nLang;
        SCOPED_TRACE(kLangNames[nLang]);
        EXPECT_EQ(GetLangString(0), nullptr);
        EXPECT_EQ(GetLangMenuString(0), nullptr);
        // The Language items have no text anywhere: they read the same in every language.
        for (std::uint32_t nID :
             {ID_LANGUAGE_SIMPLIFIED, ID_LANGUAGE_TRADITIONAL, ID_LANGUAGE_ENGLISH}) {
            EXPECT_EQ(GetLangString(nID), nullptr);
            EXPECT_EQ(GetLangMenuString(nID), nullptr);
        }
        // Strings and menus are separate tables.
        EXPECT_EQ(GetLangString(IDS_MENU_FILE), nullptr);
        EXPECT_EQ(GetLangMenuString(IDS_OPEN_FILE), nullptr);
    }
}

// A new value of g_nLanguage takes effect on the very next lookup, with nothing to reload in
// between.
TEST_F(LangTest, SwitchingLanguageChangesLaterLookups) {
    g_nLanguage = kLangEnglish;
    EXPECT_STREQ(GetLangString(IDS_OPEN_FILE), "Open file");
    g_nLanguage = kLangTraditional;
    EXPECT_STREQ(GetLangString(IDS_OPEN_FILE), "開啟檔案");
    EXPECT_STREQ(GetLangMenuString(IDS_MENU_FILE), "檔案(&F)");
    g_nLanguage = kLangSimplified;
    EXPECT_STREQ(GetLangString(IDS_OPEN_FILE), "打开文件");
}

// ---- LoadStringHook ----

struct LoadResult {
    // The bytes the hook wrote, up to the first NUL.
    std::string text;
    // The hook's return value, compared with the byte count of text.
    int nResult;
};

// The buffer has nSize + 1 bytes filled with '#', and only the first nSize are passed to the hook.
// The extra sentinel byte must still be '#' afterwards; with nSize 5, the six bytes are indices 0
// to 5 and index 5 is the sentinel.
LoadResult Load(std::uint32_t nID, int nSize) {
    std::vector<char> buffer(static_cast<std::size_t>(nSize) + 1, '#');
    const int nResult = LoadStringHook(nID, buffer.data(), nSize);
    EXPECT_EQ(buffer[static_cast<std::size_t>(nSize)], '#') << "wrote past the buffer";
    return {std::string(buffer.data(), std::strlen(buffer.data())), nResult};
}

// The hook copies at most nSize - 1 bytes plus a NUL and returns the bytes copied. "Ready" with
// size 5 gives "Read" and 4, with size 6 the whole 5, and with size 1 only the NUL and 0. An id
// with no text at all gives "" and 0. The Traditional prompt is 27 bytes: five characters of 3
// bytes (15), a blank, the quoted "%s" (4), a blank, then two 3-byte characters.
TEST_F(LangTest, LoadStringHookCutsToTheBuffer) {
    const struct {
        int nLang;
        std::uint32_t nID;
        int nSize;
        const char* pszText;
        int nResult;
    } cases[] = {
        {kLangEnglish, IDS_IDLE_MESSAGE, 5, "Read", 4},
        {kLangEnglish, IDS_IDLE_MESSAGE, 6, "Ready", 5},
        {kLangEnglish, IDS_IDLE_MESSAGE, 100, "Ready", 5},
        {kLangEnglish, IDS_IDLE_MESSAGE, 1, "", 0},
        {kLangEnglish, 12345, 100, "", 0},
        {kLangEnglish, 0, 100, "", 0},
        {kLangEnglish, ID_LANGUAGE_ENGLISH, 100, "", 0},
        // Tables answer before the placeholder resources.
        {kLangEnglish, IDS_MAIN_TITLE, 100, "Morvane v2.2", 12},
        {kLangEnglish, IDS_MENU_FILE, 100, "X", 1}, // no string row: the resource placeholder
        // "就绪" is 6 bytes; the cut counts bytes, so it may split a character.
        {kLangSimplified, IDS_IDLE_MESSAGE, 4, "就", 3},
        {kLangSimplified, IDS_IDLE_MESSAGE, 5, "就\xE7", 4},
        {kLangSimplified, IDS_IDLE_MESSAGE, 7, "就绪", 6},
        {kLangTraditional, IDS_OVERWRITE_PROMPT, 100, "要覆寫檔案 \"%s\" 嗎？", 27},
    };
    // Each case sets the language before calling the hook, since the hook reads g_nLanguage like
    // the other lookups.
    for (const auto& c : cases) {
        g_nLanguage = c.nLang;
        const LoadResult result = Load(c.nID, c.nSize);
        SCOPED_TRACE(std::string(kLangNames[c.nLang]) + " id " + std::to_string(c.nID) + " size " +
                     std::to_string(c.nSize));
        EXPECT_EQ(result.text, c.pszText);
        EXPECT_EQ(result.nResult, c.nResult);
    }
}

// A size of zero or below returns 0 and writes nothing, not even a NUL, so the single char keeps
// its '#'.
TEST_F(LangTest, LoadStringHookIgnoresAnEmptyBuffer) {
    char c = '#';
    EXPECT_EQ(LoadStringHook(IDS_IDLE_MESSAGE, &c, 0), 0);
    EXPECT_EQ(LoadStringHook(IDS_IDLE_MESSAGE, &c, -1), 0);
    EXPECT_EQ(c, '#');
}

// A caller that grows its buffer while the result is size - 1 ends up with the whole text.
TEST_F(LangTest, LoadStringHookRetryingCallerGetsEveryTextWhole) {
    // A result of exactly size - 1 may mean the text was cut, so the buffer doubles from 2. For
    // "Ready" (5 bytes): size 2 returns 1, size 4 returns 3, and size 8 returns 5, which is not 7,
    // so the loop stops. A text of exactly size - 1 bytes costs one extra doubling and still ends
    // whole.
    for (int nLang = 0; nLang < 3; ++nLang) {
        g_nLanguage = nLang;
        const LangTable& table = g_stringTables[nLang];
        for (int i = 0; i < table.nCount; ++i) {
            const LangEntry& entry = table.pEntries[i];
            int nSize = 2;
            LoadResult result = Load(entry.nID, nSize);
            while (result.nResult == nSize - 1) {
                nSize *= 2;
                result = Load(entry.nID, nSize);
            }
            EXPECT_EQ(result.text, entry.pszText);
            // The final result must be the full byte length, so the return value counts bytes
            // rather than characters.
            EXPECT_EQ(result.nResult, static_cast<int>(std::strlen(entry.pszText)));
        }
    }
}

// ---- Start-up language ----

TEST(LangLocale, LanguageForLocaleNames) {
    // zh_TW and zh_HK give Traditional and zh_CN and zh_SG give Simplified, whatever codeset
    // follows the '.'. zh_MO, a bare "zh", a lower-case region such as "tw", other languages, C,
    // POSIX and the empty name all give English.
    const struct {
        const char* pszLocale;
        int nLang;
    } cases[] = {
        {"zh_TW", kLangTraditional},
        {"zh_TW.UTF-8", kLangTraditional},
        {"zh_TW.Big5", kLangTraditional},
        {"zh_HK.UTF-8", kLangTraditional},
        {"zh_HK", kLangTraditional},
        {"zh_CN", kLangSimplified},
        {"zh_CN.UTF-8", kLangSimplified},
        {"zh_CN.GB18030", kLangSimplified},
        {"zh_SG.UTF-8", kLangSimplified},
        {"zh_MO.UTF-8", kLangEnglish},
        {"zh", kLangEnglish},
        {"zh_tw.UTF-8", kLangEnglish},
        {"en_US.UTF-8", kLangEnglish},
        {"ja_JP.UTF-8", kLangEnglish},
        {"C", kLangEnglish},
        {"C.UTF-8", kLangEnglish},
        {"POSIX", kLangEnglish},
        {"", kLangEnglish},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageForLocale(c.pszLocale), c.nLang) << '"' << c.pszLocale << '"';
}

// Sets the three locale variables for one case and puts the caller's values back after.
class LocaleEnvTest : public ::testing::Test {
  protected:
    // The precedence order GetDefaultLanguage is expected to follow. Apply and the case rows below
    // both use this order.
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    // nullopt records that a variable was unset, as opposed to set to an empty string, so TearDown
    // can unset it again rather than leave an empty value behind.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char* pszValue = std::getenv(kNames[i]);
            m_saved[i] = pszValue ? std::optional<std::string>(pszValue) : std::nullopt;
        }
    }
    // Restores after all cases have run, since the cases overwrite the environment one after
    // another.
    void TearDown() override { Apply(m_saved); }

    // setenv with overwrite 1 replaces any value, and unsetenv removes the variable for a nullopt;
    // both are POSIX functions from the C library.
    static void Apply(const std::optional<std::string> (&values)[3]) {
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(kNames[i], values[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

  private:
    std::optional<std::string> m_saved[3];
};

// The first variable that is set and non-empty decides, even when its value maps to English:
// LC_ALL=C wins over LANG=zh_CN. Empty values are passed over like unset ones, and when nothing
// decides the result is English.
TEST_F(LocaleEnvTest, FirstSetNonEmptyVariableDecides) {
    using V = std::optional<std::string>;
    const V unset = std::nullopt;
    const struct {
        V lcAll, lcMessages, lang;
        int nLang;
    } cases[] = {
        {unset, unset, unset, kLangEnglish},
        {unset, unset, V("zh_TW.UTF-8"), kLangTraditional},
        {unset, V("zh_CN.UTF-8"), V("zh_TW.UTF-8"), kLangSimplified},
        {V("zh_HK.UTF-8"), V("zh_CN.UTF-8"), V("en_US.UTF-8"), kLangTraditional},
        {V("en_US.UTF-8"), V("zh_CN.UTF-8"), V("zh_TW.UTF-8"), kLangEnglish},
        {V("C"), unset, V("zh_CN.UTF-8"), kLangEnglish},
        {V(""), V(""), V("zh_SG.UTF-8"), kLangSimplified},
        {V(""), V("zh_TW"), V("zh_CN"), kLangTraditional},
        {V(""), V(""), V(""), kLangEnglish},
    };
    for (const auto& c : cases) {
        // Apply takes a reference to an array of exactly three, so the row's values are copied
        // into one.
        const V values[3] = {c.lcAll, c.lcMessages, c.lang};
        Apply(values);
        EXPECT_EQ(GetDefaultLanguage(), c.nLang)
            << "LC_ALL=" << c.lcAll.value_or("(unset)")
            << " LC_MESSAGES=" << c.lcMessages.value_or("(unset)")
            << " LANG=" << c.lang.value_or("(unset)");
    }
}

} // namespace
} // namespace morvane
