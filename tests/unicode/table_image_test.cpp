// SPDX-License-Identifier: Apache-2.0
// Table images: a conversion reading its tables from images gives what it gives with tables
// made at start, an image that is damaged or of another build is not read, and the summaries
// the generator writes for the shipped dictionaries are what their lines say.
#include "engine/unicode/table_image.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/unicode/opencc_data.h"
#include "engine/unicode/script_converter.h"
#include "engine/unicode/script_dictionary.h"
#include "tests/scratch_folder.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

const char kText[] = "头发干了，我们去台湾吃面。鼠标和软件里的内存，后来系统台风面条😀𠮷abc\n"
                     "頭髮乾了，我們去臺灣吃麵。滑鼠和軟體裡的記憶體，著名的裏面\xE5\x8F\xFF\n";

std::string Convert(const std::string& name, const std::string& dir, const std::string& text,
                    bool* usedImages = nullptr) {
    ScriptOptions options;
    options.tableImageDir = dir;
    const auto converter = ScriptConverter::Make(name, options);
    if (usedImages != nullptr)
        *usedImages = converter->UsesTableImages();
    return converter->Convert(text);
}

// A text long enough to be converted in two halves at once, by two copies of each step.
std::string LongText() {
    std::string text;
    while (text.size() < 256 * 1024)
        text += kText;
    return text;
}

using TableImages = test::ScratchFolder;

TEST_F(TableImages, EveryConversionReadsItsImagesAndGivesTheMadeTablesAnswer) {
    for (const std::string& name : ScriptConversionNames())
        ScriptConverter::WriteTableImages(name, dir.string());
    const std::string longText = LongText();
    for (const std::string& name : ScriptConversionNames()) {
        bool used = false;
        const std::string fromImages = Convert(name, dir.string(), kText, &used);
        EXPECT_TRUE(used) << name;
        bool made = true;
        EXPECT_EQ(fromImages, Convert(name, "", kText, &made)) << name;
        EXPECT_FALSE(made) << name;
        EXPECT_EQ(Convert(name, dir.string(), longText), Convert(name, "", longText)) << name;
    }
    // The user's pairs and a list of characters alone make tables of their own.
    ScriptOptions withPairs;
    withPairs.tableImageDir = dir.string();
    withPairs.userPairs = "头发\tX\n";
    EXPECT_FALSE(ScriptConverter::Make("s2t", withPairs)->UsesTableImages());
    EXPECT_EQ(ScriptConverter::Make("s2t", withPairs)->Convert("头发干了"), "X幹了");
    ScriptOptions noPhrases;
    noPhrases.tableImageDir = dir.string();
    noPhrases.phrases = false;
    EXPECT_FALSE(ScriptConverter::Make("s2t", noPhrases)->UsesTableImages());
}

// The image of s2t's one step, rewritten with change applied to the blob of tag.
class DamagedImages : public test::ScratchFolder {
  protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        ScriptConverter::WriteTableImages("s2t", dir.string());
        for (const auto& file : fs::directory_iterator(dir))
            key = file.path().stem().string();
        ASSERT_FALSE(key.empty());
    }

    void Rewrite(std::uint32_t tag, const std::function<void(std::string&)>& change) {
        const auto image = TableImage::Map(dir.string(), key);
        ASSERT_NE(image, nullptr);
        TableImageWriter writer;
        bool found = false;
        for (const std::uint32_t each : image->Tags()) {
            std::string bytes(*image->Bytes(each));
            if (each == tag) {
                change(bytes);
                found = true;
            }
            writer.AddBytes(each, bytes);
        }
        ASSERT_TRUE(found) << tag;
        ASSERT_TRUE(writer.Write(dir.string(), key));
    }

    bool Used() {
        ScriptOptions options;
        options.tableImageDir = dir.string();
        const auto converter = ScriptConverter::Make("s2t", options);
        EXPECT_EQ(converter->Convert(kText), Convert("s2t", "", kText));
        return converter->UsesTableImages();
    }

    std::string key;
};

template <class T> T At(const std::string& bytes, std::size_t index) {
    T value;
    std::memcpy(&value, bytes.data() + index * sizeof value, sizeof value);
    return value;
}

template <class T> void Put(std::string& bytes, std::size_t index, T value) {
    std::memcpy(bytes.data() + index * sizeof value, &value, sizeof value);
}

TEST_F(DamagedImages, TheUndamagedImageIsRead) {
    EXPECT_TRUE(Used());
}

TEST_F(DamagedImages, ACutFileIsNotRead) {
    const fs::path file = dir / TableImageFileName(key);
    const auto size = fs::file_size(file);
    for (const auto cut : {size - 1, size / 2, std::uintmax_t{100}, std::uintmax_t{0}}) {
        fs::resize_file(file, cut);
        EXPECT_FALSE(Used()) << cut;
    }
}

TEST_F(DamagedImages, AnImageOfAnotherBuildIsNotRead) {
    std::string bytes = test::ScratchFolder::Read(TableImageFileName(key));
    bytes[8] ^= 1; // the fingerprint's first character
    Write(TableImageFileName(key), bytes);
    EXPECT_FALSE(Used());
}

// Each place a table points to is checked before the walk follows it.
struct Damage {
    const char* what;
    std::uint32_t tag;
    std::function<void(std::string&)> change;
};

TEST_F(DamagedImages, ATableThatPointsOutsideIsNotRead) {
    const Damage damages[] = {
        {"no free slot to end a search", kPairTableBlob,
         [](std::string& table) {
             for (std::size_t i = 0; i < table.size() / 8; ++i)
                 if (At<std::uint64_t>(table, i) == 0)
                     Put(table, i, std::uint64_t{1});
         }},
        {"a character's replacement beyond the singles", kBmpBlob,
         [](std::string& bmp) {
             for (std::size_t i = 0;; ++i)
                 if (At<std::uint32_t>(bmp, i) & (1u << 30)) { // kSingle
                     Put(bmp, i, At<std::uint32_t>(bmp, i) | ((1u << 22) - 1));
                     return;
                 }
         }},
        {"a quiet character's text beyond the others", kQuietMapBlob,
         [](std::string& map) {
             for (std::size_t i = 0; i < map.size() / 4; ++i)
                 Put(map, i, (1u << 26) | ((1u << 18) - 1) | (5u << 18)); // kOther
         }},
        {"a table of the wrong size", kQuietStartsBlob,
         [](std::string& starts) { starts.resize(starts.size() - 8); }},
        {"a table of no whole elements", kFirstBitsBlob,
         [](std::string& bits) { bits.resize(bits.size() - 3); }},
    };
    for (const Damage& damage : damages) {
        SetUp(); // a fresh image for each
        Rewrite(damage.tag, damage.change);
        EXPECT_FALSE(Used()) << damage.what;
    }
}

// The pair lists are checked as they are read: a damaged one ends its search without a match,
// reading nothing outside the lists; 头 is then left or mapped alone, 发 mapped alone.
TEST_F(DamagedImages, APairListIsReadNoFurtherThanItGoes) {
    constexpr int kPlaceShift = 42;
    constexpr std::uint64_t kHeadHair = ((std::uint64_t{U'头'} << 21) | U'发') + 1;
    // Moves the slot of 头发 to place, returning where its list lay.
    const auto move = [](std::string& table, std::uint64_t place) {
        for (std::size_t i = 0; i < table.size() / 8; ++i) {
            const std::uint64_t slot = At<std::uint64_t>(table, i);
            if ((slot & ((std::uint64_t{1} << kPlaceShift) - 1)) == kHeadHair) {
                Put(table, i, kHeadHair | place << kPlaceShift);
                return slot >> kPlaceShift;
            }
        }
        ADD_FAILURE() << "no slot for 头发";
        return std::uint64_t{0};
    };
    std::uint64_t listsSize = 0, listAt = 0;
    Rewrite(kCandidatesBlob, [&](std::string& lists) { listsSize = lists.size(); });
    Rewrite(kPairTableBlob, [&](std::string& table) {
        listAt = move(table, (std::uint64_t{1} << (64 - kPlaceShift)) - 1);
    });
    const auto converted = [this] {
        ScriptOptions options;
        options.tableImageDir = dir.string();
        const auto converter = ScriptConverter::Make("s2t", options);
        EXPECT_TRUE(converter->UsesTableImages());
        const std::string got = converter->Convert("头发");
        return got == "頭發" || got == "头發" ? std::string("mapped alone") : got;
    };
    EXPECT_EQ(converted(), "mapped alone") << "a place beyond the lists";

    SetUp();
    Rewrite(kPairTableBlob, [&](std::string& table) { move(table, listsSize - 3); });
    Rewrite(kCandidatesBlob, [](std::string& lists) {
        lists[lists.size() - 3] = 0x40; // dictionary 0's one-character key, always taken,
        lists[lists.size() - 2] = 0;
        lists[lists.size() - 1] = static_cast<char>(200); // whose value runs off the end
    });
    EXPECT_EQ(converted(), "mapped alone") << "a candidate running off the end";

    SetUp();
    Rewrite(kPairTableBlob, [&](std::string& table) { listAt = move(table, listAt); });
    Rewrite(kCandidatesBlob, [&](std::string& lists) { lists[listAt] = 0x40 | 0x3F; });
    EXPECT_EQ(converted(), "mapped alone") << "a candidate of a dictionary the step lacks";
}

TEST_F(DamagedImages, AMissingTableIsNotRead) {
    for (const std::uint32_t tag : {kCandidatesBlob, kQuietJoinedBlob}) {
        SetUp();
        const auto image = TableImage::Map(dir.string(), key);
        ASSERT_NE(image, nullptr);
        TableImageWriter writer;
        for (const std::uint32_t each : image->Tags())
            if (each != tag)
                writer.AddBytes(each, *image->Bytes(each));
        ASSERT_TRUE(writer.Write(dir.string(), key));
        EXPECT_FALSE(Used()) << tag;
    }
}

TEST_F(TableImages, AFolderOrLinkInTheImagesPlaceIsNotRead) {
    ScriptConverter::WriteTableImages("s2t", dir.string());
    std::string key;
    for (const auto& file : fs::directory_iterator(dir))
        key = file.path().stem().string();
    const fs::path other = dir / "other";
    fs::create_directories(other);
    // A link to a real image is not followed, nor is a folder of the image's name read.
    fs::create_symlink(dir / TableImageFileName(key), other / TableImageFileName(key));
    EXPECT_EQ(TableImage::Map(other.string(), key), nullptr);
    fs::remove(other / TableImageFileName(key));
    fs::create_directories(other / TableImageFileName(key));
    EXPECT_EQ(TableImage::Map(other.string(), key), nullptr);
    EXPECT_EQ(TableImage::Map((dir / "none").string(), key), nullptr);
    EXPECT_NE(TableImage::Map(dir.string(), key), nullptr);
}

TEST_F(TableImages, AFolderThatCannotBeWrittenIsAnError) {
    EXPECT_THROW(ScriptConverter::WriteTableImages("s2t", (dir / "none").string()),
                 std::system_error);
    EXPECT_THROW(ScriptConverter::WriteTableImages("no-such", dir.string()), std::invalid_argument);
}

// The generator's summary of each shipped dictionary, which a conversion relies on before (or
// instead of) reading its lines.
TEST(ShippedDictionaries, TheirSummariesAreWhatTheirLinesSay) {
    for (const opencc_data::UnicodeDictionaryText& shipped : opencc_data::kOpenCCDictionaries) {
        const ScriptDictionary read(std::string_view(shipped.text, shipped.size));
        EXPECT_EQ(read.MaxKeyBytes(), shipped.maxKeyBytes) << shipped.name;
        EXPECT_EQ(read.HasLongKeys(), shipped.hasLongKeys) << shipped.name;
        EXPECT_EQ(read.HasAsciiFirst(), shipped.asciiFirst) << shipped.name;
    }
}

} // namespace
} // namespace morvane
