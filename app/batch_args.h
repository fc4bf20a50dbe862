// SPDX-License-Identifier: Apache-2.0
// The batch command line's grammar: switches /X /B /G /T /S /D, in one argument string or in
// the separate words a shell passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

enum class BatchMode { None, GbToBig5, Big5ToGb, CodePage };

// What a valid command line asks for.
struct BatchArguments {
    BatchMode mode = BatchMode::None;
    std::int32_t sourceCodePage = 0;
    std::int32_t destinationCodePage = 0;
    bool useGlossary = false;
    std::string sourceName;
    std::string destinationName;
};

// The arguments, or the reason the command line cannot be used, in the interface language.
struct ParsedCommandLine {
    bool ok = false;
    std::string error;
    BatchArguments arguments;
};

// The largest code page number /X takes; a larger one is refused, never cut down to 32 bits.
constexpr std::int64_t kLargestCodePage = 65535;

// The first position at or after p that is not a blank (0x20); tabs are not blanks.
std::size_t SkipBlanks(std::string_view text, std::size_t p);
// Reads a decimal or 0x-prefixed hexadecimal number after blanks; stores 0 when no digit
// follows, and kLargestCodePage + 1 for any larger number. Returns the position after it.
std::size_t ParseNumberArg(std::string_view text, std::size_t p, std::int64_t& value);
// Reads a double-quoted name after blanks into name. Without an opening quote name is left
// alone; without a closing quote name becomes empty. Returns the position after it.
std::size_t ParseQuotedArg(std::string_view text, std::size_t p, std::string& name);

// Scans a whole argument string: a command line given as one word.
ParsedCommandLine ParseCommandLine(std::string_view arguments);
// Scans the program's separate words. Each is read by the grammar of one string, /X's numbers
// may follow in the next words, and the word after a word that ends in /S or /D is that file's
// name exactly as given, quotes, blanks and slashes included.
ParsedCommandLine ParseCommandWords(const std::vector<std::string>& words);

} // namespace morvane
