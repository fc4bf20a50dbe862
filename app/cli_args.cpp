// SPDX-License-Identifier: Apache-2.0
// GNU conventions: --opt=value and --opt value, long names shortened to any unambiguous
// beginning, bundled short options (-ix s2t, -xs2t), options and files in any order, `--`
// ends the options and `-` alone is standard input.
#include "app/cli_args.h"

#include <string_view>

namespace morvane {

namespace {

// Whether an option reads a value: a Value option takes the text after '=', the rest of a short
// bundle, or else the whole next word.
enum class Takes { Nothing, Value };

// One row of the option table; a shortName of 0 means the option can be reached only by its long
// name.
struct OptionRule {
    const char* name;
    char shortName; // 0: none
    Takes takes;
};

// Both lookups scan this table. FindLong counts prefix matches over every row, so a new name
// sharing a beginning with others widens ambiguity: "--no" already matches all three "no-" rows.
constexpr OptionRule kOptions[] = {
    {"from", 'f', Takes::Value},        {"to", 't', Takes::Value},
    {"chinese", 'x', Takes::Value},     {"no-phrases", 0, Takes::Nothing},
    {"no-glossary", 0, Takes::Nothing}, {"no-shipped-glossary", 0, Takes::Nothing},
    {"output", 'o', Takes::Value},      {"in-place", 'i', Takes::Nothing},
    {"list", 'l', Takes::Nothing},      {"help", 'h', Takes::Nothing},
    {"version", 'V', Takes::Nothing},   {"strict", 0, Takes::Nothing},
    {"report", 0, Takes::Value},        {"drop", 'c', Takes::Nothing},
    {"detect", 0, Takes::Nothing},
};

// Chooses what to set by the rule's long name, so a new table row needs a branch here or it parses
// and changes nothing. value is empty for options that take none, and a repeated value option
// keeps its last value.
void Apply(const OptionRule& rule, const std::string& value, CliOptions& options) {
    const std::string_view name = rule.name;
    if (name == "from")
        options.from = value;
    else if (name == "to")
        options.to = value;
    else if (name == "chinese")
        options.chinese = value;
    else if (name == "no-phrases")
        options.phrases = false;
    else if (name == "no-glossary")
        options.glossary = false;
    else if (name == "no-shipped-glossary")
        options.shippedGlossary = false;
    else if (name == "output")
        options.output = value;
    else if (name == "in-place")
        options.inPlace = true;
    else if (name == "list")
        options.list = true;
    else if (name == "help")
        options.help = true;
    else if (name == "version")
        options.version = true;
    else if (name == "strict")
        options.strict = true;
    else if (name == "report")
        options.report = value;
    else if (name == "drop")
        options.drop = true;
    else if (name == "detect")
        options.detect = true;
}

// The option a long name (or an unambiguous beginning of one) stands for.
const OptionRule* FindLong(std::string_view name, std::string& error) {
    const OptionRule* found = nullptr;
    int candidates = 0;
    for (const OptionRule& rule : kOptions) {
        const std::string_view full = rule.name;
        // An exact name returns at once, before prefixes are counted, so a full name is never
        // reported as ambiguous.
        if (full == name)
            return &rule;
        // When name is longer than full, substr yields all of full and the comparison fails. An
        // empty name, from "--=x", matches every row and is reported as ambiguous.
        if (full.substr(0, name.size()) == name) {
            found = &rule;
            ++candidates;
        }
    }
    // "--det" matches only "detect" and is accepted; zero candidates and several candidates get
    // different messages.
    if (candidates == 1)
        return found;
    error = (candidates == 0 ? "unrecognized option '--" : "option '--") + std::string(name) +
            (candidates == 0 ? "'" : "' is ambiguous");
    return nullptr;
}

} // namespace

// Options and files may interleave. Files are appended to options.files in order, and options keep
// whatever earlier values they already held.
bool ParseCliArguments(const std::vector<std::string>& words, CliOptions& options,
                       std::string& error) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Every later word is a file, even one that begins with '-'.
        if (word == "--") {
            options.files.insert(options.files.end(), words.begin() + i + 1, words.end());
            break;
        }
        // A lone "-" reaches this branch and is kept as a file name, meaning standard input.
        if (word.size() < 2 || word[0] != '-') {
            options.files.push_back(word);
            continue;
        }
        if (word[1] == '-') {
            // For "--to=BIG5", equals is 4 and the name is substr(2, 2), "to". Without '=', npos
            // takes the rest of the word.
            const std::size_t equals = word.find('=');
            const std::string name =
                word.substr(2, equals == std::string::npos ? equals : equals - 2);
            const OptionRule* rule = FindLong(name, error);
            if (rule == nullptr)
                return false;
            std::string value;
            if (rule->takes == Takes::Nothing) {
                if (equals != std::string::npos) {
                    error = "option '--" + std::string(rule->name) + "' doesn't allow an argument";
                    return false;
                }
            } else if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < words.size()) {
                // The next word is taken verbatim, even when it begins with '-'.
                value = words[++i];
            } else {
                error = "option '--" + std::string(rule->name) + "' requires an argument";
                return false;
            }
            Apply(*rule, value, options);
            continue;
        }
        // A bundle of short options; one that takes a value takes the rest of the word, or
        // the next word.
        for (std::size_t k = 1; k < word.size(); ++k) {
            // A linear scan of the table; a character with no short name gives the getopt-style
            // "invalid option" message.
            const OptionRule* rule = nullptr;
            for (const OptionRule& candidate : kOptions)
                if (candidate.shortName != 0 && candidate.shortName == word[k])
                    rule = &candidate;
            if (rule == nullptr) {
                error = std::string("invalid option -- '") + word[k] + "'";
                return false;
            }
            // A flag applies and the bundle goes on, so "-il" sets both inPlace and list.
            if (rule->takes == Takes::Nothing) {
                Apply(*rule, {}, options);
                continue;
            }
            std::string value;
            // "-xs2t" reads 'x' at k=1 and takes "s2t" from the rest of the word. In "-ix s2t",
            // 'x' is the last character, so it takes the next word.
            if (k + 1 < word.size())
                value = word.substr(k + 1);
            else if (i + 1 < words.size())
                value = words[++i];
            else {
                error = std::string("option requires an argument -- '") + word[k] + "'";
                return false;
            }
            Apply(*rule, value, options);
            // The value used up the rest of the word, so no later characters are read as options.
            break;
        }
    }
    // Also true when no files were given; the caller reads that as standard input.
    return true;
}

} // namespace morvane
