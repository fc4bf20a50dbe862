// SPDX-License-Identifier: Apache-2.0
// The Python module's vector transcoding on its own, against plain encoding and decoding: what
// each call takes is exactly right, and it stops before whatever it must leave to the plain
// code (a block of other characters, an overlong form, a surrogate), reading and writing only
// inside the buffers it is given. The module's tests cover the whole path through Python; this
// reaches what Python cannot give it and runs under the sanitizers.
#include "lib/python/utf8_vector.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvane::python::vector {
namespace {

bool HasSsse3() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("ssse3") != 0;
#else
    return false;
#endif
}

std::string Utf8Of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Units of the kinds the vector code takes (ASCII with line feeds, U+0800 to U+FFFF but
// surrogates), with one of another kind now and then.
template <class Unit> std::vector<Unit> Units(std::mt19937& random, std::size_t count) {
    const char32_t others[] = {0xE9, 0x7FF, 0xD800, 0xDFFF, 0x1F600};
    std::vector<Unit> units;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned pick = random() % 100;
        char32_t cp = pick < 30   ? U'a' + random() % 26
                      : pick < 35 ? U'\n'
                      : pick < 97 ? 0x800 + random() % (0x10000 - 0x800)
                                  : others[random() % 5];
        if (cp >= 0xD800 && cp < 0xE000 && pick < 97)
            cp = 0x4E00; // surrogates only where chosen as such
        if (sizeof(Unit) == 2 && cp > 0xFFFF)
            cp = 0xFFFF;
        units.push_back(static_cast<Unit>(cp));
    }
    return units;
}

template <class Unit> void WritesExactlyTheBlocksItTakes() {
    std::mt19937 random(7);
    for (std::size_t count = 0; count < 200; ++count) {
        for (int round = 0; round < 20; ++round) {
            const std::vector<Unit> units = Units<Unit>(random, count);
            auto out = std::make_unique<char[]>(count * 4 + 1);
            char* at = out.get();
            std::size_t lineFeeds = 0;
            const std::size_t done = WriteUtf8(units.data(), units.size(), at, lineFeeds);
            ASSERT_TRUE(done % kBlock == 0 || done == count) << done;
            ASSERT_LE(done, count);
            std::string expected;
            std::size_t expectedFeeds = 0;
            for (std::size_t i = 0; i < done; ++i) {
                expected += Utf8Of(units[i]);
                expectedFeeds += units[i] == U'\n';
            }
            ASSERT_EQ(std::string(out.get(), at), expected) << count;
            ASSERT_EQ(lineFeeds, expectedFeeds);
            // It stopped at a block it must leave: one of mixed or other characters; or short
            // of the end where the last kBlock units are not all three-byte.
            const auto threeBytes = [&](std::size_t from, std::size_t to) {
                bool three = true;
                for (std::size_t i = from; i < to; ++i)
                    three = three && units[i] >= 0x800 && units[i] <= 0xFFFF &&
                            !(units[i] >= 0xD800 && units[i] < 0xE000);
                return three;
            };
            if (HasSsse3() && count - done >= kBlock) {
                bool ascii = true;
                for (std::size_t i = done; i < done + kBlock; ++i)
                    ascii = ascii && units[i] < 0x80;
                ASSERT_FALSE(ascii || threeBytes(done, done + kBlock)) << "stopped at " << done;
            }
            if (HasSsse3() && done < count && count >= kBlock && count - done < kBlock) {
                ASSERT_FALSE(threeBytes(count - kBlock, count)) << "left the last " << done;
            }
        }
    }
}

TEST(Utf8Vector, WritesExactlyTheBlocksItTakesOfTwoByteUnits) {
    WritesExactlyTheBlocksItTakes<std::uint16_t>();
}

TEST(Utf8Vector, WritesExactlyTheBlocksItTakesOfFourByteUnits) {
    WritesExactlyTheBlocksItTakes<std::uint32_t>();
}

// Decodes text (in a buffer of exactly its size) with room for room units; the units it
// decoded and how many bytes it read.
struct Decoded {
    std::u32string units;
    std::size_t read;
};
template <class Unit> Decoded DecodeAlone(const std::string& text, std::size_t room) {
    auto bytes = std::make_unique<unsigned char[]>(text.size());
    std::copy(text.begin(), text.end(), bytes.get());
    auto out = std::make_unique<Unit[]>(room);
    const unsigned char* in = bytes.get();
    const std::size_t done = DecodeUtf8(in, bytes.get() + text.size(), out.get(), room);
    EXPECT_LE(done, room);
    return {std::u32string(out.get(), out.get() + done),
            static_cast<std::size_t>(in - bytes.get())};
}

std::string Repeat(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST(Utf8Vector, DecodesAPrefixExactlyAndStopsBeforeWhatThePlainCodeMustJudge) {
    if (!HasSsse3())
        GTEST_SKIP() << "no vector code on this processor";
    // Runs of ASCII, and single ASCII bytes between Chinese characters at every place of a
    // sixteen-byte block (a line feed between short lines).
    const std::u32string chineseUnits = U"汉字头发，鼠标。abc\ndef中文\n汉字头发，鼠 "
                                        U"标。中文!汉字头发x鼠标\n中文汉字，头发\n鼠标。";
    std::string chinese;
    for (const char32_t cp : chineseUnits)
        chinese += Utf8Of(cp);
    // What follows the good text: the decoder must stop before it, whatever it is.
    const std::string stoppers[] = {
        "\xE0\x80\x80",     // overlong
        "\xED\xA0\x80",     // a surrogate
        "\xC3\xA9",         // two bytes
        "\xF0\x9F\x98\x80", // four bytes
        "\x80",             // a continuation byte alone
        "\xE6\xB1",         // cut short
    };
    for (const std::string& stopper : stoppers) {
        for (std::size_t lead = 0; lead <= chinese.size(); ++lead) {
            // Whole characters of the good text first.
            if (lead < chinese.size() && (chinese[lead] & 0xC0) == 0x80)
                continue;
            const std::string text = chinese.substr(0, lead) + stopper + std::string(40, 'x');
            for (const bool wide : {false, true}) {
                const Decoded got = wide ? DecodeAlone<std::uint32_t>(text, text.size())
                                         : DecodeAlone<std::uint16_t>(text, text.size());
                ASSERT_LE(got.read, lead) << lead;
                std::u32string expected;
                for (std::size_t at = 0, i = 0; at < got.read; ++i) {
                    expected += chineseUnits[i];
                    at += Utf8Of(chineseUnits[i]).size();
                }
                ASSERT_EQ(got.units, expected) << lead;
            }
        }
    }
    // A long run of the kinds it takes is taken nearly whole (short of the last 16 bytes).
    std::string runs;
    while (runs.size() < 4000)
        runs += chinese;
    const Decoded got = DecodeAlone<std::uint16_t>(runs, runs.size());
    EXPECT_GT(got.read, runs.size() - 32);
}

// Sixteen bytes of Chinese with one ASCII byte where a character starts are taken in one go, and
// what is not a three-byte character after that byte is still left to the plain code.
TEST(Utf8Vector, DecodesOneAsciiByteAmongChineseCharacters) {
    if (!HasSsse3())
        GTEST_SKIP() << "no vector code on this processor";
    for (std::size_t before = 0; before <= 5; ++before) {
        for (const char ascii : {'\n', ' ', 'x', '\x7F'}) {
            const std::string head = Repeat("汉", before) + ascii;
            const std::string text = head + Repeat("字", 8);
            const Decoded got = DecodeAlone<std::uint16_t>(text, text.size());
            ASSERT_GE(got.read, 16u) << before << " " << int(ascii);
            std::u32string expected = std::u32string(before, U'汉') + char32_t(ascii);
            expected += std::u32string((got.read - head.size()) / 3, U'字');
            ASSERT_EQ(got.units, expected) << before << " " << int(ascii);
            // Right after the ASCII byte: a two-byte character with a stray continuation byte
            // (the three bytes look like one character but for its first), a four-byte one cut
            // short, a first byte followed by one never in UTF-8, an overlong form, a surrogate.
            for (const std::string& stopper :
                 {std::string("\xC3\xA9\xA9"), std::string("\xF1\x80\x80"),
                  std::string("\xE4\xFF\x80"), std::string("\xE0\x80\x80"),
                  std::string("\xED\xA0\x80")}) {
                const Decoded stopped =
                    DecodeAlone<std::uint16_t>(head + stopper + Repeat("字", 8), 64);
                ASSERT_LE(stopped.read, head.size()) << before << " " << int(ascii);
                ASSERT_EQ(stopped.units, expected.substr(0, stopped.units.size()));
            }
        }
    }
}

TEST(Utf8Vector, DecodesWithinTheRoomItIsGiven) {
    if (!HasSsse3())
        GTEST_SKIP() << "no vector code on this processor";
    const std::string text = std::string(100, 'a') + "汉字头发，鼠标。汉字头发，鼠标。汉字头发";
    for (std::size_t room = 0; room < 40; ++room) {
        const Decoded got = DecodeAlone<std::uint16_t>(text, room); // the sanitizer checks out
        EXPECT_LE(got.units.size(), room);
    }
}

TEST(Utf8Vector, MeasuresCharactersAndTheHighestByte) {
    std::mt19937 random(11);
    for (std::size_t size = 0; size < 100; ++size) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<char>(random() % 256);
        auto bytes = std::make_unique<unsigned char[]>(size + 1);
        std::copy(text.begin(), text.end(), bytes.get());
        std::size_t codePoints = 0;
        unsigned highest = 0;
        Measure(bytes.get(), bytes.get() + size, codePoints, highest);
        std::size_t expectedPoints = 0;
        unsigned expectedHighest = 0;
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            expectedPoints += (b & 0xC0) != 0x80;
            expectedHighest = b > expectedHighest ? b : expectedHighest;
        }
        EXPECT_EQ(codePoints, expectedPoints) << size;
        EXPECT_EQ(highest, expectedHighest) << size;
    }
}

// The first line feed among two-byte units, wherever it stands in a block or past the last whole
// one, and the bits of the units before it (none after it).
TEST(Utf8Vector, FindsALineFeedAndOrsTheUnitsBeforeIt) {
    std::mt19937 random(13);
    const std::uint16_t kinds[] = {'a', 0xE9, 0x4E2D, 0xFFFF};
    for (std::size_t size = 0; size < 100; ++size) {
        for (std::size_t feedAt = 0; feedAt <= size; ++feedAt) {
            auto units = std::make_unique<std::uint16_t[]>(size + 1);
            for (std::size_t i = 0; i < size; ++i)
                units[i] = i == feedAt ? '\n' : kinds[random() % 4];
            if (feedAt < size && random() % 2 == 0)
                units[random() % (size - feedAt) + feedAt] = '\n'; // a second one after it
            unsigned ored = 0;
            const std::uint16_t* feed = FindLineFeed(units.get(), units.get() + size, ored);
            ASSERT_EQ(static_cast<std::size_t>(feed - units.get()), feedAt) << size;
            unsigned expected = 0;
            for (std::size_t i = 0; i < feedAt; ++i)
                expected |= units[i];
            ASSERT_EQ(ored, expected) << size << " " << feedAt;
        }
    }
}

} // namespace
} // namespace morvane::python::vector
