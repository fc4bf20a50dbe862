// SPDX-License-Identifier: Apache-2.0
// The batch command line: the scanner on any bytes, as one string and as separate words.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch.h"
#include "app/batch_args.h"
#include "fuzz_support.h"

using namespace morvane;

namespace {

// What every accepted command line has, whatever bytes it came from; a name read from a
// string is quoted there, so it never holds a quote.
void CheckAccepted(const ParsedCommandLine& parsed, bool fromOneString) {
    if (!parsed.ok) {
        if (parsed.error.empty())
            fuzz::Violated("a refused command line gives no reason");
        return;
    }
    const BatchArguments& args = parsed.arguments;
    if (args.mode == BatchMode::None)
        fuzz::Violated("accepted without a mode");
    if (args.sourceName.empty() || args.destinationName.empty())
        fuzz::Violated("accepted without both file names");
    if (fromOneString && (args.sourceName.find('"') != std::string::npos ||
                          args.destinationName.find('"') != std::string::npos))
        fuzz::Violated("a quoted name holds a double quote");
    if (args.mode == BatchMode::CodePage &&
        (args.sourceCodePage == 0 || args.destinationCodePage == 0))
        fuzz::Violated("/X accepted with a code page of 0");
    if (args.sourceCodePage > kLargestCodePage || args.destinationCodePage > kLargestCodePage ||
        args.sourceCodePage < 0 || args.destinationCodePage < 0)
        fuzz::Violated("/X accepted with a code page out of range");
}

// The words a program would be given: the input cut at NUL bytes.
std::vector<std::string> Words(std::string_view data) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= data.size()) {
        std::size_t end = data.find('\0', start);
        if (end == std::string_view::npos)
            end = data.size();
        words.emplace_back(data.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const ParsedCommandLine line = ParseCommandLine(data);
    CheckAccepted(line, true);
    // A command line given as one word is read as the string.
    const ParsedCommandLine oneWord = ParseCommandWords({std::string(data)});
    if (oneWord.ok != line.ok)
        fuzz::Violated("one word and the same string parse differently");
    fuzz::ExpectSame("error of one word", oneWord.error, line.error);

    const std::vector<std::string> words = Words(data);
    CheckAccepted(ParseCommandWords(words), false);

    // Two words given as the file names of separate words come back from the scanner exactly,
    // whatever blanks, quotes, slashes or switch letters they hold.
    if (words.size() >= 2 && !words[0].empty() && !words[1].empty()) {
        const ParsedCommandLine parsed = ParseCommandWords({"/B", "/S", words[0], "/D", words[1]});
        if (!parsed.ok)
            fuzz::Violated("file names given as words are refused");
        fuzz::ExpectSame("source name given as a word", parsed.arguments.sourceName, words[0]);
        fuzz::ExpectSame("destination name given as a word", parsed.arguments.destinationName,
                         words[1]);
    }
    return 0;
}
