// SPDX-License-Identifier: Apache-2.0
// Scanner of the batch command line. Every word must belong to a switch; a file name given as
// a word of its own is taken whole, so nothing it holds is ever read as grammar.
#include "app/batch_args.h"

#include <algorithm>
#include <initializer_list>

#include "lang/lang.h"
#include "lang/string_ids.h"

namespace morvane {
namespace {

int DigitValue(char c, int base) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

ParsedCommandLine Fail(std::uint32_t textId, std::initializer_list<std::string_view> args = {}) {
    ParsedCommandLine result;
    result.error = FormatLangString(textId, args);
    return result;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Walks the words as one text in which a word's end separates like a blank.
class Scanner {
  public:
    explicit Scanner(std::vector<std::string_view> words) : words_(std::move(words)) {}

    ParsedCommandLine Scan();

  private:
    // Moves to the next character that is not a blank, on into later words; false at the end.
    bool NextNonBlank();
    bool ReadCodePage(std::int32_t& codePage, ParsedCommandLine& failure);
    bool ReadName(std::string_view switchName, bool& given, std::string& name,
                  std::uint32_t missingId, ParsedCommandLine& failure);

    std::string_view Word() const { return words_[word_]; }

    std::vector<std::string_view> words_;
    std::size_t word_ = 0;
    std::size_t p_ = 0;
};

bool Scanner::NextNonBlank() {
    while (word_ < words_.size()) {
        p_ = SkipBlanks(Word(), p_);
        if (p_ < Word().size())
            return true;
        ++word_;
        p_ = 0;
    }
    return false;
}

bool Scanner::ReadCodePage(std::int32_t& codePage, ParsedCommandLine& failure) {
    if (!NextNonBlank())
        return true; // stays 0, which the checks after the scan refuse
    const std::size_t start = p_;
    std::int64_t value = 0;
    p_ = ParseNumberArg(Word(), p_, value);
    if (value > kLargestCodePage) {
        failure = Fail(IDS_BATCH_CODE_PAGE_TOO_LARGE, {Word().substr(start, p_ - start)});
        return false;
    }
    codePage = static_cast<std::int32_t>(value);
    return true;
}

bool Scanner::ReadName(std::string_view switchName, bool& given, std::string& name,
                       std::uint32_t missingId, ParsedCommandLine& failure) {
    if (given) {
        failure = Fail(IDS_BATCH_REPEATED_SWITCH, {switchName});
        return false;
    }
    given = true;
    if (p_ == Word().size() && word_ + 1 < words_.size()) {
        name.assign(words_[word_ + 1]);
        word_ += 2;
        p_ = 0;
        return true;
    }
    // Within this word only: a quote never pairs with one in a word of its own.
    const std::size_t quote = SkipBlanks(Word(), p_);
    if (quote >= Word().size() || Word()[quote] != '"') {
        failure = Fail(missingId);
        return false;
    }
    p_ = ParseQuotedArg(Word(), p_, name);
    return true;
}

ParsedCommandLine Scanner::Scan() {
    bool anything = false;
    for (const std::string_view word : words_)
        anything = anything || !word.empty();
    if (!anything)
        return Fail(IDS_BATCH_NO_ARGUMENTS);

    ParsedCommandLine result;
    BatchArguments& args = result.arguments;
    bool sourceGiven = false;
    bool destinationGiven = false;
    // Named once the rest is whole: a lone file name (a file dropped on the program) is told
    // that a mode is missing first.
    std::string_view stray;
    while (NextNonBlank()) {
        if (Word()[p_] != '/') {
            const std::size_t end = std::min(Word().find(' ', p_), Word().size());
            if (stray.empty())
                stray = Word().substr(p_, end - p_);
            p_ = end;
            continue;
        }
        if (p_ + 1 >= Word().size())
            return Fail(IDS_BATCH_SLASH_WITHOUT_SWITCH);
        const std::string_view switchName = Word().substr(p_, 2);
        const char letter = Lower(switchName[1]);
        p_ += 2;
        ParsedCommandLine failure;
        switch (letter) {
        case 'b':
        case 'g':
        case 'x':
            if (args.mode != BatchMode::None)
                return Fail(IDS_BATCH_SECOND_MODE, {switchName});
            args.mode = letter == 'b'   ? BatchMode::GbToBig5
                        : letter == 'g' ? BatchMode::Big5ToGb
                                        : BatchMode::CodePage;
            if (args.mode == BatchMode::CodePage &&
                !(ReadCodePage(args.sourceCodePage, failure) &&
                  ReadCodePage(args.destinationCodePage, failure)))
                return failure;
            break;
        case 't':
            args.useGlossary = true;
            break;
        case 's':
            if (!ReadName(switchName, sourceGiven, args.sourceName, IDS_BATCH_NO_SOURCE, failure))
                return failure;
            break;
        case 'd':
            if (!ReadName(switchName, destinationGiven, args.destinationName,
                          IDS_BATCH_NO_DESTINATION, failure))
                return failure;
            break;
        default:
            return Fail(IDS_BATCH_UNKNOWN_SWITCH, {switchName});
        }
    }
    if (args.mode == BatchMode::None)
        return Fail(IDS_BATCH_NO_MODE);
    if (args.sourceName.empty())
        return Fail(IDS_BATCH_NO_SOURCE);
    if (args.destinationName.empty())
        return Fail(IDS_BATCH_NO_DESTINATION);
    if (args.mode == BatchMode::CodePage &&
        (args.sourceCodePage == 0 || args.destinationCodePage == 0))
        return Fail(IDS_BATCH_CODE_PAGES_MISSING);
    if (!stray.empty())
        return Fail(IDS_BATCH_UNEXPECTED_WORD, {stray});
    result.ok = true;
    return result;
}

} // namespace

std::size_t SkipBlanks(std::string_view text, std::size_t p) {
    while (p < text.size() && text[p] == ' ')
        ++p;
    return p;
}

std::size_t ParseNumberArg(std::string_view text, std::size_t p, std::int64_t& value) {
    p = SkipBlanks(text, p);
    int base = 10;
    if (p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
        base = 16;
        p += 2;
    }
    std::int64_t number = 0;
    for (int digit; p < text.size() && (digit = DigitValue(text[p], base)) >= 0; ++p) {
        // Held just above the limit, so that no number of digits wraps back into range.
        number = std::min(number * base + digit, kLargestCodePage + 1);
    }
    value = number;
    return p;
}

std::size_t ParseQuotedArg(std::string_view text, std::size_t p, std::string& name) {
    p = SkipBlanks(text, p);
    if (p >= text.size() || text[p] != '"')
        return p;
    const std::size_t close = text.find('"', p + 1);
    if (close == std::string_view::npos) {
        name.clear();
        return text.size();
    }
    name.assign(text.substr(p + 1, close - p - 1));
    return close + 1;
}

ParsedCommandLine ParseCommandLine(std::string_view text) {
    return Scanner({text}).Scan();
}

ParsedCommandLine ParseCommandWords(const std::vector<std::string>& words) {
    return Scanner(std::vector<std::string_view>(words.begin(), words.end())).Scan();
}

} // namespace morvane
