// SPDX-License-Identifier: Apache-2.0
// The manual page against the program: the code pages it lists are the ones batch mode converts.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/batch.h"
#include "engine/codepage/codepage.h"
#include "engine/glossary/glossary.h"
#include "tests/scratch_folder.h"

namespace morvane {
namespace {

std::vector<std::string> ManualLines() {
    std::ifstream in(MORVANE_SOURCE_DIR "/packaging/morvane.1");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text of the paragraph whose first line starts with opening, up to the next paragraph
// macro, as one line.
std::string Paragraph(const std::vector<std::string>& lines, const std::string& opening) {
    std::string text;
    bool inside = false;
    for (const std::string& line : lines) {
        if (inside &&
            (line.starts_with(".TP") || line.starts_with(".PP") || line.starts_with(".SH")))
            break;
        if (line.starts_with(opening))
            inside = true;
        if (inside)
            text += line + ' ';
    }
    return text;
}

// The code page numbers of a paragraph that writes them as "874 (Thai)", "860 to 866": every
// number outside parentheses (which hold names such as "UTF\-32LE" or "ISO 8859").
std::set<int> CodePagesOf(const std::string& paragraph) {
    const std::string bare = std::regex_replace(paragraph, std::regex(R"(\([^)]*\))"), "");
    const std::regex number(R"((?:^|[\s,])(\d+)(?:\s+to\s+(\d+))?(?=[\s,.;:]|$))");
    std::set<int> pages;
    for (std::sregex_iterator it(bare.begin(), bare.end(), number), end; it != end; ++it) {
        const int first = std::stoi((*it)[1]);
        const int last = (*it)[2].matched ? std::stoi((*it)[2]) : first;
        for (int page = first; page <= last; ++page)
            pages.insert(page);
    }
    return pages;
}

std::set<int> ManualCodePages() {
    const std::vector<std::string> lines = ManualLines();
    std::set<int> pages = CodePagesOf(Paragraph(lines, ".B Code translate"));
    for (int page : CodePagesOf(Paragraph(lines, ".BI /X")))
        pages.insert(page);
    return pages;
}

class ManualPage : public test::ScratchFolder {
  protected:
    int Convert(int from, int to, const std::string& source, const std::string& destination) {
        return RunCommandLine("/X " + std::to_string(from) + " " + std::to_string(to) + " /S \"" +
                                  Path(source) + "\" /D \"" + Path(destination) + "\"",
                              glossary)
            .exitCode;
    }
    CGlossary glossary;
};

TEST_F(ManualPage, EveryCodePageItListsConvertsBothWays) {
    const std::set<int> pages = ManualCodePages();
    ASSERT_TRUE(pages.contains(936) && pages.contains(1258) && pages.contains(65001) &&
                pages.contains(1047))
        << "the manual's lists of code pages were not found";
    const std::string text = "Morvane 123, ok.\n";
    Write("utf8.txt", text);
    for (int page : pages) {
        ASSERT_EQ(Convert(kCodePageUtf8, page, "utf8.txt", "page.txt"), kExitOk) << page;
        ASSERT_EQ(Convert(page, kCodePageUtf8, "page.txt", "back.txt"), kExitOk) << page;
        EXPECT_EQ(Read("back.txt"), text) << page;
    }
}

TEST_F(ManualPage, ListsEveryCodePageTheProgramKnows) {
    const std::set<int> listed = ManualCodePages();
    for (int page = 0; page < 70000; ++page) {
        if (IconvNameForCodePage(page) != nullptr) {
            EXPECT_TRUE(listed.contains(page)) << page << " is not in the manual";
        }
    }
}

} // namespace
} // namespace morvane
