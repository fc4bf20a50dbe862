// SPDX-License-Identifier: Apache-2.0
// Batch streaming: files converted block by block at every block size give the whole-text
// result, files larger than a block convert onto themselves, and the progress line's rules.
#include "app/batch_stream.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/batch.h"
#include "app/batch_files.h"
#include "app/batch_progress.h"
#include "engine/chinese/chinese_chain.h"
#include "engine/conversion.h"
#include "engine/glossary/glossary.h"
#include "tests/scratch_folder.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::Big5;
using test::FromHex;
using test::Gbk;
using test::Hex;

// Checks the streaming path against whole-text conversion, and checks what the progress line
// writes. The BatchStreaming fixture loads a GBK glossary. Stream opens "in" as a SourceFile and
// "out" as a DestinationFile, streams through the stage MakeConversion builds, commits, and
// returns what landed. FakeClock gives BatchProgress a time the test moves by hand, so the
// one-second delay and the spacing of updates are checked without waiting. Contents reads back the
// temporary streams the lines are written to.
class BatchStreaming : public test::ScratchFolder {
  protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // GBK text with CRLF line ends; its entries span several characters, so block cuts can
        // fall inside a key.
        glossary.LoadText(Gbk("软件<>軟體\r\n中国人>中國人\r\n"));
    }

    // Streams the file "in" into "out" in blocks of the given size.
    std::string Stream(const Conversion& conversion, std::size_t block) const {
        SourceFile source;
        DestinationFile destination;
        std::string error;
        EXPECT_TRUE(source.Open(Path("in"), error)) << error;
        EXPECT_TRUE(destination.Open(Path("out"), error)) << error;
        const auto stage = MakeConversion(conversion);
        // The callback keeps the last count it was given; after the run, that count must equal the
        // source size.
        std::uint64_t reported = 0;
        const StreamOutcome outcome = StreamFile(
            source, *stage, destination, [&](std::uint64_t done) { reported = done; }, block);
        EXPECT_EQ(outcome.status, StreamOutcome::Status::Done) << outcome.error;
        EXPECT_TRUE(destination.Commit(error)) << error;
        EXPECT_EQ(reported, source.Size());
        return Read("out");
    }

    CGlossary glossary;
};

TEST_F(BatchStreaming, EveryBlockSizeGivesTheWholeResult) {
    Conversion toBig5;
    toBig5.kind = ConversionKind::GbToBig5;
    toBig5.glossary = &glossary;
    // Both conversions decode a UTF-16 mark, which the second file needs.
    toBig5.decodeUtf16Mark = true;
    Conversion codePages;
    codePages.fromCodePage = 936;
    codePages.toCodePage = 65001;
    codePages.decodeUtf16Mark = true;
    // Glossary keys, lead bytes and a rejected pair cut everywhere; and a UTF-16 file with a
    // surrogate pair, an unpaired one and an odd last byte.
    const std::string files[] = {
        Gbk("中国人软件") + "\xD6" + "A" + Gbk("软件中国人") + "\x81\x30\xD6",
        "\xFF\xFE" + FromHex("2d 4e 3d d8 00 de 00 d8 41 00 fd 56 42"),
    };
    for (const std::string& file : files) {
        Write("in", file);
        // Both expectations start from one DecodeLoadedText over the whole file and then convert
        // the whole text at once.
        Bytes wholeBig5 = file;
        DecodeLoadedText(wholeBig5, 936);
        Bytes wholeUtf8 = wholeBig5;
        GbToBig5(wholeBig5, glossary, true);
        ConvertCodePage(wholeUtf8, 936, 65001);
        // Block sizes run from 1 byte to one past the file size, so every cut point is tried and
        // the last size reads the file in one block.
        for (std::size_t block = 1; block <= file.size() + 1; ++block) {
            // Compared as hex, so a mismatch shows the bytes.
            ASSERT_EQ(Hex(Stream(toBig5, block)), Hex(wholeBig5)) << "block " << block;
            ASSERT_EQ(Hex(Stream(codePages, block)), Hex(wholeUtf8)) << "block " << block;
        }
    }
}

TEST_F(BatchStreaming, FileOfManyBlocksConvertsOntoItself) {
    std::string text;
    // Whole lines are added until the text passes 3 × 1048576 + 5 bytes, so the in-place run
    // covers many blocks.
    while (text.size() < 3 * (1u << 20) + 5)
        text += Gbk("中国人的软件在这里。") + "\r\n";
    Write("same.txt", text);
    Bytes expected = text;
    GbToBig5(expected, glossary, true);
    const std::string same = Path("same.txt");
    const BatchResult result =
        RunCommandLine("/B /T /S \"" + same + "\" /D \"" + same + "\"", glossary);
    ASSERT_EQ(result.exitCode, kExitOk) << result.message;
    EXPECT_TRUE(Read("same.txt") == expected);
    // Only same.txt remains: the temporary is gone after the in-place run.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

// A clock the test moves by hand.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    BatchProgress::Clock Get() {
        // The lambda reads now through this, so the FakeClock must outlive any BatchProgress given
        // its clock.
        return [this] { return now; };
    }
    void Advance(double seconds) {
        // duration_cast truncates the fractional seconds to the steady clock's tick.
        now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    }
};

std::string Contents(std::FILE* file) {
    // Flushed and rewound, so each call returns everything written so far, not only the newest
    // output.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

TEST(BatchProgressLine, AppearsAfterOneSecondWithShareAndSpeed) {
    std::FILE* stream = std::tmpfile();
    FakeClock clock;
    BatchProgress progress(stream, true, clock.Get());
    progress.Start(100u << 20);
    clock.Advance(0.9);
    progress.Update(30u << 20);
    EXPECT_EQ(Contents(stream), ""); // quick work shows nothing
    clock.Advance(1.1);
    // Worked case: 100 MiB in total. The update at 0.9 s showed nothing; at 2.0 s, 50 MiB is 50%
    // at 50 / 2.0 = 25.0 MiB/s.
    progress.Update(50u << 20);
    EXPECT_EQ(Contents(stream), "\rmorvane:  50%  25.0 MiB/s ");
    clock.Advance(0.05);
    progress.Update(51u << 20); // not ten times a second
    clock.Advance(2.0);
    progress.Finish(100u << 20);
    // Finish comes at 4.05 s, and 100 / 4.05 ≈ 24.7 MiB/s, ending the line with a newline. The 51
    // MiB update at 2.05 s printed nothing, coming 0.05 s after the last line.
    EXPECT_EQ(Contents(stream), "\rmorvane:  50%  25.0 MiB/s \rmorvane: 100%  24.7 MiB/s \n");
    std::fclose(stream);
}

TEST(BatchProgressLine, NeverWhenDisabledOrQuick) {
    for (bool enabled : {false, true}) {
        std::FILE* stream = std::tmpfile();
        FakeClock clock;
        BatchProgress progress(stream, enabled, clock.Get());
        progress.Start(10);
        // When disabled, five seconds would otherwise show a line; when enabled, half a second is
        // too quick. Either way, Finish writes nothing, not even a newline.
        clock.Advance(enabled ? 0.5 : 5.0);
        progress.Update(5);
        progress.Finish(10);
        EXPECT_EQ(Contents(stream), "");
        std::fclose(stream);
    }
}

// Runs a progress line on standard error pointed at a terminal (a pseudo-terminal) or at a
// file, for long enough to show; returns what arrived.
std::string ProgressOnStandardError(bool terminal) {
    int master = -1, slave = -1;
    if (terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "no pseudo-terminal";
    std::FILE* file = terminal ? nullptr : std::tmpfile();
    std::fflush(stderr);
    // stderr is flushed and descriptor 2 saved, so it can be restored afterwards. BatchProgress is
    // made while descriptor 2 points at the pty or the file.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(terminal ? slave : ::fileno(file), STDERR_FILENO);
    FakeClock clock;
    BatchProgress progress = BatchProgress::ForStandardError(clock.Get());
    progress.Start(4u << 20);
    clock.Advance(2.0);
    // 2 MiB of 4 MiB after 2 s: 50% at 1.0 MiB/s.
    progress.Update(2u << 20);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string arrived;
    if (terminal) {
        char buffer[256];
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        arrived.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        ::close(master);
        ::close(slave);
    } else {
        arrived = Contents(file);
        std::fclose(file);
    }
    return arrived;
}

TEST(BatchProgressLine, OnlyWhenStandardErrorIsATerminal) {
    EXPECT_EQ(ProgressOnStandardError(true), "\rmorvane:  50%  1.0 MiB/s ");
    // A plain file on standard error gets no line at all.
    EXPECT_EQ(ProgressOnStandardError(false), "");
}

} // namespace
} // namespace morvane
