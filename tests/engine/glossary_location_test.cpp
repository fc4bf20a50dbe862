// SPDX-License-Identifier: Apache-2.0
// Which glossary files are read: the shipped one, then the user's own, whose pairs win.
#include "engine/glossary/glossary_location.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/glossary/glossary.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::Gbk;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
  public:
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::string& value) const { setenv(name_, value.c_str(), 1); }
    void Unset() const { unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class GlossaryLocation : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) /
               ("location_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "config" / "Morvane");
        fs::create_directories(root / "data");
        fs::create_directories(root / "empty");
        config.Set((root / "config").string());
        dataDir.Set((root / "data").string());
        Write(shippedFile(), Gbk("[Shipped]\r\n软件<>軟體\r\n头发>頭髮\r\n"));
    }
    void TearDown() override { fs::remove_all(root); }

    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    fs::path userFile() const { return root / "config" / "Morvane" / "GB-BIG5.txt"; }
    fs::path shippedFile() const { return root / "data" / "GB-BIG5.txt"; }

    static std::string ToTraditional(const CGlossary& glossary, const std::string& utf8) {
        Bytes out;
        glossary.ApplyToTraditional(Gbk(utf8), out);
        return test::Utf8(out, kCodePageGbk);
    }

    ScopedEnv config{"XDG_CONFIG_HOME"};
    ScopedEnv dataDir{"MORVANE_DATA_DIR"};
    fs::path root;
};

TEST_F(GlossaryLocation, WithoutTheUsersFileTheShippedOneIsRead) {
    EXPECT_EQ(ShippedGlossaryPath(), shippedFile().string());
    EXPECT_EQ(GlossaryReadPaths(true), std::vector<std::string>{shippedFile().string()});

    CGlossary glossary;
    ASSERT_TRUE(glossary.Load(true));
    EXPECT_EQ(glossary.Size(), 2u);
    EXPECT_EQ(ToTraditional(glossary, "软件头发"), "軟體頭髮");
}

TEST_F(GlossaryLocation, TheUsersPairsComeFirstAndTheShippedOnesFollow) {
    // A user's file of a pair or two must not shut the shipped pairs out (头发 stays 頭髮),
    // an empty one neither; a user's pair wins over a shipped pair with the same key; and
    // without the shipped list only the user's pairs are read.
    struct Case {
        const char* userText;
        bool withShipped;
        std::size_t pairs;
        const char* converted;
    };
    const Case cases[] = {
        {"中国>中國\r\n干燥>乾燥\r\n", true, 4, "軟體頭髮中國"},
        {"", true, 2, "軟體頭髮中国"},
        {"[Mine]\r\n头发>頭发\r\n", true, 3, "軟體頭发中国"},
        {"头发>頭发\r\n头发>頭髮X\r\n", true, 4, "軟體頭髮X中国"}, // the user's last line wins
        {"中国>中國\r\n", false, 1, "软件头发中國"},
        {"", false, 0, "软件头发中国"},
    };
    for (const Case& c : cases) {
        Write(userFile(), Gbk(c.userText));
        std::vector<std::string> expected{userFile().string()};
        if (c.withShipped)
            expected.insert(expected.begin(), shippedFile().string());
        EXPECT_EQ(GlossaryReadPaths(c.withShipped), expected) << c.userText;
        CGlossary glossary;
        ASSERT_TRUE(glossary.Load(c.withShipped)) << c.userText;
        EXPECT_EQ(glossary.Size(), c.pairs) << c.userText;
        EXPECT_EQ(ToTraditional(glossary, "软件头发中国"), c.converted) << c.userText;
    }
}

TEST_F(GlossaryLocation, AUsersFileThatCannotBeReadFailsTheLoadAndAddsNothing) {
    // The shipped pairs are not added alone when the user's own cannot be read.
    fs::create_directories(userFile());
    EXPECT_EQ(GlossaryReadPaths(true).back(), userFile().string());
    CGlossary glossary;
    std::string error;
    EXPECT_FALSE(glossary.Load(true, &error));
    EXPECT_NE(error.find("GB-BIG5.txt"), std::string::npos) << error;
    EXPECT_EQ(glossary.Size(), 0u);
}

TEST_F(GlossaryLocation, ADataFolderWithoutTheFileMeansNoShippedGlossary) {
    // The variable names the only folder looked in, so pointing it at an empty one runs
    // without the shipped glossary even from the build folder.
    dataDir.Set((root / "empty").string());
    EXPECT_EQ(ShippedGlossaryPath(), "");
    EXPECT_TRUE(GlossaryReadPaths(true).empty());

    CGlossary glossary;
    EXPECT_FALSE(glossary.Load(true));
    EXPECT_EQ(glossary.Size(), 0u);
}

TEST_F(GlossaryLocation, FromTheBuildFolderTheSourceTreesFileIsShipped) {
    // The test program is not installed, so neither is a glossary beside it.
    const fs::path source = fs::path(MORVANE_SOURCE_DIR) / "engine" / "data" / "GB-BIG5.txt";
    ASSERT_TRUE(fs::exists(source));
    for (bool unset : {true, false}) {
        if (unset)
            dataDir.Unset();
        else
            dataDir.Set("");
        const std::string shipped = ShippedGlossaryPath();
        ASSERT_FALSE(shipped.empty()) << "unset " << unset;
        EXPECT_TRUE(fs::equivalent(shipped, source)) << shipped;
        EXPECT_EQ(GlossaryReadPaths(true), std::vector<std::string>{shipped});
    }
}

} // namespace
} // namespace morvane
