// SPDX-License-Identifier: Apache-2.0
// Decides from the detected encoding and converts through iconv via UTF-32, so that each
// character the code page lacks is one '?' and one count.
#include "engine/detect/fit_code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/codepage/codepage.h"
#include "engine/detect/encoding_detect.h"

namespace morvane {

namespace {

// Converts in from one encoding to another; each input unit of unitSize that cannot pass
// (invalid, or lacking in the target) becomes replacement and is counted. False when iconv
// lacks either encoding.
bool Iconv(std::string_view in, const char* from, const char* to, std::size_t unitSize,
           std::string_view replacement, std::string& out, std::size_t& lost) {
    const iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::array<char, 16384> buffer{};
    char* p = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* o = buffer.data();
        std::size_t oLeft = buffer.size();
        const std::size_t r = ::iconv(cd, &p, &left, &o, &oLeft);
        const int failure = r == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer.data(), buffer.size() - oLeft);
        if (failure == E2BIG || failure == 0)
            continue;
        // EILSEQ, or EINVAL for a sequence cut by the end: one unit becomes the replacement.
        const std::size_t skip = std::min(left, unitSize);
        p += skip;
        left -= skip;
        out += replacement;
        ++lost;
    }
    ::iconv_close(cd);
    return true;
}

constexpr char kReplacementUtf32[] = {'\xFD', '\xFF', '\0', '\0'}; // U+FFFD

} // namespace

std::optional<PageFit> FitIntoCodePage(std::string_view bytes, int codePage) {
    const char* page = IconvNameForCodePage(codePage);
    if (page == nullptr || bytes.starts_with("\xFF\xFE"))
        return std::nullopt;
    const std::vector<EncodingGuess> guesses = DetectEncoding(bytes);
    const EncodingGuess& top = guesses.front();
    constexpr double kSure = 0.99;
    if (TextConfidence(guesses) < kSure)
        return std::nullopt;
    // Only the encodings a Chinese text plainly comes in: a file broken in the pane's own code
    // page may read validly as some other page, and must still open byte for byte.
    const bool unicode = top.name == "UTF-8" || IsUtf16Name(top.name);
    const bool chinese = top.name == "GBK" || top.name == "GB18030" || top.name == "BIG5" ||
                         top.name == "BIG5-HKSCS";
    if (!chinese && !(unicode && PlainUnicodeEncoding(bytes, true) == top.name))
        return std::nullopt;
    const std::size_t unit = IsUtf16Name(top.name) ? 2 : 1;
    std::string asFound, asPage;
    std::size_t broken = 0, pageBroken = 0;
    if (!Iconv(bytes, top.name.c_str(), "UTF-32LE", unit, std::string_view(kReplacementUtf32, 4),
               asFound, broken) ||
        !Iconv(bytes, page, "UTF-32LE", 1, std::string_view(kReplacementUtf32, 4), asPage,
               pageBroken))
        return std::nullopt;
    if (asFound == asPage)
        return std::nullopt; // the code page reads the file as its encoding does
    PageFit fit;
    fit.from = top.name;
    fit.lost = broken;
    if (!Iconv(asFound, "UTF-32LE", page, 4, "?", fit.text, fit.lost))
        return std::nullopt;
    return fit;
}

} // namespace morvane
