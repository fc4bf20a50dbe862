// SPDX-License-Identifier: Apache-2.0
// The iconv-like command line: its option grammar on any words, and its transcoding between an
// encoding and UTF-8 on any bytes. Words: an accepted line is read the same way twice, a refused
// one says why, and everything after a leading "--" is a file. Transcoding: decoding gives
// valid UTF-8 whose size is linear in the input (each byte at most one U+FFFD or a character's
// share); the bytes pushed in pieces, cut anywhere or in small steps, give the output of the
// whole (for UTF-7, when it is valid); and encoding the decoded text back runs to its end, linear
// too, cut or not. Input: a byte choosing the encoding, three bytes of cuts, the words (separated
// by NUL) up to a lone backslash, then the bytes to transcode.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli_args.h"
#include "app/cli_encoding.h"
#include "engine/unicode/utf8.h"
#include "fuzz_support.h"

using namespace morvane;

namespace {

// Encodings of every shape iconv has: single bytes, double bytes, four-byte GB18030, stateful
// and wide ones, by name and by code page number.
constexpr const char* kEncodings[] = {
    "UTF-8",  "GBK",         "gb18030", "BIG5", "BIG5-HKSCS", "SHIFT_JIS", "EUC-JP",
    "EUC-KR", "CP1252",      "936",     "950",  "65001",      "UTF-16LE",  "UTF-16BE",
    "UTF-32", "ISO-2022-JP", "UTF-7",   "1200", "KOI8-R",     "CP949",
};

std::string Describe(const CliOptions& o) {
    std::string text = o.from + '\n' + o.to + '\n' + o.chinese + '\n' + o.output + '\n';
    text += std::to_string(o.phrases) + std::to_string(o.glossary) +
            std::to_string(o.shippedGlossary) + std::to_string(o.inPlace) + std::to_string(o.list) +
            std::to_string(o.help) + std::to_string(o.version);
    for (const std::string& file : o.files)
        text += '\n' + file;
    return text;
}

void CheckWords(const std::vector<std::string>& words) {
    CliOptions first, second;
    std::string error;
    if (!ParseCliArguments(words, first, error)) {
        if (error.empty())
            fuzz::Violated("a refused command line gives no reason");
        return;
    }
    std::string again;
    if (!ParseCliArguments(words, second, again))
        fuzz::Violated("a command line accepted once is refused the second time");
    fuzz::ExpectSame("the same words read twice", Describe(first), Describe(second));
    // "--" ends the options only where no option takes it as its value: as the first word.
    if (!words.empty() && words[0] == "--" &&
        first.files != std::vector<std::string>(words.begin() + 1, words.end()))
        fuzz::Violated("a word after a leading -- is not a file");
}

std::string Transcode(const CliEncoding& encoding, bool decode, std::string_view text,
                      std::size_t a, std::size_t b) {
    CliTranscoder transcoder(encoding, decode);
    if (!transcoder.ok())
        fuzz::Violated("an encoding found cannot be opened");
    std::string out;
    transcoder.Convert(text.substr(0, a), false, out);
    transcoder.Convert(text.substr(a, b - a), false, out);
    transcoder.Convert(text.substr(b), true, out);
    return out;
}

std::string InSteps(const CliEncoding& encoding, bool decode, std::string_view text,
                    std::size_t step) {
    CliTranscoder transcoder(encoding, decode);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += step)
        transcoder.Convert(text.substr(at, step), false, out);
    transcoder.Convert({}, true, out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const char* name = kEncodings[data.ConsumeIntegral<std::uint8_t>() % std::size(kEncodings)];
    const auto cut1 = data.ConsumeIntegral<std::uint8_t>();
    const auto cut2 = data.ConsumeIntegral<std::uint8_t>();
    const auto step = static_cast<std::size_t>(data.ConsumeIntegralInRange<int>(1, 9));
    const std::string line = data.ConsumeRandomLengthString(4096);
    const std::string input = data.ConsumeRemainingBytesAsString();

    std::vector<std::string> words;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(line.find('\0', start), line.size());
        words.push_back(line.substr(start, end - start));
        if (end == line.size())
            break;
        start = end + 1;
    }
    CheckWords(words);

    CliEncoding encoding;
    // UTF-8 input is never decoded: the conversion repairs it (fuzz_script_converter).
    if (!FindCliEncoding(name, encoding) || encoding.utf8)
        return 0; // or a C library without this converter
    const auto cuts = [](std::string_view text, std::uint8_t x, std::uint8_t y) {
        const std::size_t a = x * text.size() / 255;
        return std::pair(a, std::max(a, y * text.size() / 255));
    };

    // Decoding: valid UTF-8, at most a U+FFFD per byte, the same however it is cut.
    const auto [a, b] = cuts(input, cut1, cut2);
    const std::string decoded = Transcode(encoding, true, input, input.size(), input.size());
    if (!utf8::IsWhole(decoded))
        fuzz::Violated("decoding gives broken UTF-8");
    if (decoded.size() > 3 * input.size() + 3)
        fuzz::Violated("decoding gives more than three bytes a byte");
    // glibc's UTF-7 decoder takes base64 bytes into its state as they come, so where it reports
    // a broken character, and what it keeps of the bytes around it, depends on where the input
    // was cut; valid UTF-7 decodes the same however it is cut.
    const bool cutsMatter = encoding.iconvName.starts_with("UTF-7") &&
                            decoded.find("\xEF\xBF\xBD") != std::string::npos;
    if (!cutsMatter) {
        fuzz::ExpectSame("decoding cut in three", Transcode(encoding, true, input, a, b), decoded);
        fuzz::ExpectSame("decoding in steps", InSteps(encoding, true, input, step), decoded);
    }

    // Encoding back: every character at most a '?' or a character's bytes, however it is cut.
    const auto [c, d] = cuts(decoded, cut2, cut1);
    const std::string encoded = Transcode(encoding, false, decoded, decoded.size(), decoded.size());
    if (encoded.size() > 8 * decoded.size() + 16)
        fuzz::Violated("encoding gives more than a bounded number of bytes a byte");
    fuzz::ExpectSame("encoding cut in three", Transcode(encoding, false, decoded, c, d), encoded);
    fuzz::ExpectSame("encoding in steps", InSteps(encoding, false, decoded, step), encoded);
    return 0;
}
