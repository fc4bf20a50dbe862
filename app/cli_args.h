// SPDX-License-Identifier: Apache-2.0
// The option grammar of the command line that works like iconv and opencc:
// `morvane [OPTION...] [FILE...]`, read with GNU conventions.
#pragma once

#include <string>
#include <vector>

namespace morvane {

struct CliOptions {
    std::string from = "UTF-8"; // "auto": each input's own, as DetectEncoding guesses it
    std::string to = "UTF-8";
    std::string chinese; // empty: no Simplified/Traditional conversion
    bool phrases = true;
    bool glossary = true;
    bool shippedGlossary = true; // false: the user's glossary without the shipped phrases
    std::string output;          // empty: standard output
    bool inPlace = false;
    bool list = false;
    bool detect = false; // name each FILE's encoding instead of converting
    bool help = false;
    bool version = false;
    bool strict = false; // any loss fails the run, the output untouched
    std::string report;  // a file to list every loss in; empty: none
    bool drop = false;   // leave out what cannot be converted instead of writing a replacement
    std::vector<std::string> files; // "-" is standard input; none means standard input
};

// Reads the words after the program's name. Returns false with error set to one line
// ("unrecognized option '--frm'") when the words cannot be used.
bool ParseCliArguments(const std::vector<std::string>& words, CliOptions& options,
                       std::string& error);

} // namespace morvane
