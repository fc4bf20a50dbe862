// SPDX-License-Identifier: Apache-2.0
// Batch mode refuses a source plainly in another encoding than the command says, leaving the
// destination as it was, and converts short or ambiguous text as asked.
#include <gtest/gtest.h>

#include "app/batch.h"
#include "engine/glossary/glossary.h"
#include "tests/scratch_folder.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

using test::Big5;
using test::Gbk;

// Runs batch conversions in a scratch folder through RunCommandLine and checks when a source is
// refused because its bytes plainly belong to an encoding other than the one the switches name.
// Run builds the command line from the switches and two names placed inside the folder and quoted,
// and every call uses the one fixture glossary. A refusal must give kExitFailure and a single-line
// message that names the detected encoding and the command that would convert the file. It must
// also leave the destination untouched and add no file. Sources in the right encoding, UTF-16 with
// a mark, and text with too little UTF-8 to judge must convert as asked.
class SourceEncoding : public test::ScratchFolder {
  protected:
    BatchResult Run(const std::string& switches, const std::string& from, const std::string& to) {
        return RunCommandLine(switches + " /S \"" + Path(from) + "\" /D \"" + Path(to) + "\"",
                              glossary);
    }
    CGlossary glossary;
};

const std::string kSentence = "中文测试文本，这是一个简单的例子。";

TEST_F(SourceEncoding, Utf8GivenAsGbkOrBig5IsRefusedAndTheDestinationKept) {
    // None of these switch sets names UTF-8 as the source, so the same UTF-8 sentence must be
    // refused under all five. Both files are written again on each pass, so an earlier pass cannot
    // hide a change.
    for (const char* switches : {"/B", "/G", "/X 936 950", "/X 54936 65001", "/X 1252 65001"}) {
        Write("utf8.txt", kSentence);
        Write("out.txt", "old contents");
        const BatchResult result = Run(switches, "utf8.txt", "out.txt");
        EXPECT_EQ(result.exitCode, kExitFailure) << switches;
        EXPECT_NE(result.message.find("looks like UTF-8"), std::string::npos) << result.message;
        // The refusal must fit on one line: no newline anywhere in the message.
        EXPECT_EQ(result.message.find('\n'), std::string::npos) << result.message;
        EXPECT_EQ(Read("out.txt"), "old contents") << switches;
        // No temporary or partial output may be left beside the two files the loop wrote.
        ExpectOnlyFiles({"utf8.txt", "out.txt"});
    }
}

TEST_F(SourceEncoding, MessageNamesTheCommandThatConverts) {
    Write("utf8.txt", kSentence);
    // The suggestion fits the switches. /B suggests a UTF-8 source with target 950 and s2t, and /G
    // suggests target 936 with t2s. /X keeps its own syntax, with 65001 in place of the wrong
    // source page 936.
    EXPECT_NE(Run("/B", "utf8.txt", "out.txt")
                  .message.find("morvane -f UTF-8 -t 950 -x s2t '" + Path("utf8.txt") + "' -o '" +
                                Path("out.txt") + "'"),
              std::string::npos);
    EXPECT_NE(Run("/G", "utf8.txt", "out.txt").message.find("-f UTF-8 -t 936 -x t2s"),
              std::string::npos);
    EXPECT_NE(Run("/X 936 1200", "utf8.txt", "out.txt").message.find("morvane /X 65001 1200 /S"),
              std::string::npos);
}

TEST_F(SourceEncoding, InPlaceRefusalLeavesTheFileAsItWas) {
    Write("book.txt", kSentence);
    // Source and destination are one path, so the suggested command uses -i instead of -o, and the
    // file must keep its bytes.
    const BatchResult result = Run("/B", "book.txt", "book.txt");
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_NE(result.message.find("-i '" + Path("book.txt") + "'"), std::string::npos)
        << result.message;
    EXPECT_EQ(Read("book.txt"), kSentence);
    ExpectOnlyFiles({"book.txt"});
}

TEST_F(SourceEncoding, Utf16WithoutAMarkIsRefused) {
    // Encoded with 1200 gives UTF-16LE bytes with no mark, so the refusal must come from the bytes
    // alone; 1201 below gives the big-endian form.
    std::string utf16le = test::Encoded(kSentence, 1200);
    Write("u16.txt", utf16le);
    const BatchResult le = Run("/X 936 950", "u16.txt", "out.txt");
    EXPECT_EQ(le.exitCode, kExitFailure);
    EXPECT_NE(le.message.find("looks like UTF-16LE"), std::string::npos) << le.message;
    Write("u16be.txt", test::Encoded(kSentence, 1201));
    const BatchResult be = Run("/B", "u16be.txt", "out.txt");
    EXPECT_EQ(be.exitCode, kExitFailure);
    EXPECT_NE(be.message.find("looks like UTF-16BE"), std::string::npos) << be.message;
    // Neither refused run may create out.txt.
    ExpectOnlyFiles({"u16.txt", "u16be.txt"});
}

TEST_F(SourceEncoding, RightShortOrAmbiguousSourcesAreConvertedAsAsked) {
    Write("gbk.txt", Gbk(kSentence));
    ASSERT_EQ(Run("/B", "gbk.txt", "a.txt").exitCode, kExitOk);
    Write("big5.txt", Big5("中文測試文本，這是一個簡單的例子。"));
    ASSERT_EQ(Run("/G", "big5.txt", "b.txt").exitCode, kExitOk);
    // The right code page for UTF-8, and UTF-16LE with its mark, which the conversion decodes.
    Write("utf8.txt", kSentence);
    ASSERT_EQ(Run("/X 65001 950", "utf8.txt", "c.txt").exitCode, kExitOk);
    EXPECT_EQ(Read("c.txt"), Big5(kSentence));
    // With the mark in front, the bytes that Utf16WithoutAMarkIsRefused rejects become a source
    // that /B accepts.
    Write("marked.txt", "\xFF\xFE" + test::Encoded(kSentence, 1200));
    ASSERT_EQ(Run("/B", "marked.txt", "d.txt").exitCode, kExitOk);
    // Two UTF-8 characters could be chance: converted as asked.
    Write("short.txt", "ab 中文 cd");
    EXPECT_EQ(Run("/B", "short.txt", "e.txt").exitCode, kExitOk);
}

} // namespace
} // namespace morvane
