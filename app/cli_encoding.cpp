// SPDX-License-Identifier: Apache-2.0
// Encodings by name or number for the command line, on glibc's iconv.
#include "app/cli_encoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "engine/codepage/codepage_iconv.h"
#include "engine/loss/loss_report.h"
#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

bool IsNumber(const std::string& text) {
    if (text.empty() || text.size() > 6)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

bool FindCliEncoding(const std::string& name, CliEncoding& encoding) {
    std::string upper = UpperName(name);
    encoding.unitSize = 0;
    if (IsNumber(name)) {
        const CodePageName* page = FindCodePage(std::atoi(name.c_str()));
        if (page == nullptr)
            return false;
        upper = page->iconvName;
        encoding.unitSize = page->unitSize;
    }
    encoding.iconvName = upper;
    encoding.utf8 = upper == "UTF-8" || upper == "UTF8";
    if (encoding.unitSize == 0)
        encoding.unitSize = CodeUnitSize(upper);
    if (encoding.utf8)
        return true;
    const iconv_t there = iconv_open(upper.c_str(), "UTF-8");
    const iconv_t back = iconv_open("UTF-8", upper.c_str());
    const bool ok = there != reinterpret_cast<iconv_t>(-1) && back != reinterpret_cast<iconv_t>(-1);
    if (there != reinterpret_cast<iconv_t>(-1))
        iconv_close(there);
    if (back != reinterpret_cast<iconv_t>(-1))
        iconv_close(back);
    return ok;
}

std::string CliEncodingList() {
    std::string text = "Code page numbers and the encodings they stand for:\n";
    std::vector<CodePageName> pages(KnownCodePages().begin(), KnownCodePages().end());
    std::sort(pages.begin(), pages.end(),
              [](const CodePageName& a, const CodePageName& b) { return a.codePage < b.codePage; });
    for (const CodePageName& page : pages)
        text += "  " + std::to_string(page.codePage) + "\t" + page.iconvName + "\n";
    text += "Besides these, any name or alias that `iconv --list` shows, in any case "
            "(UTF-8, GBK, GB18030, BIG5, BIG5-HKSCS, SHIFT_JIS, EUC-JP, EUC-KR, CP1252, ...).\n";
    return text;
}

CliTranscoder::CliTranscoder(const CliEncoding& encoding, bool decode)
    : cd_(decode ? iconv_open("UTF-8", encoding.iconvName.c_str())
                 : iconv_open(encoding.iconvName.c_str(), "UTF-8")),
      decode_(decode), unitSize_(decode ? encoding.unitSize : 1) {
    if (decode && ok() && !DecoderKeepsState(encoding.iconvName, encoding.unitSize))
        probe_ = iconv_open("UTF-8", encoding.iconvName.c_str());
}

CliTranscoder::~CliTranscoder() {
    if (ok())
        iconv_close(cd_);
    if (probe_ != reinterpret_cast<iconv_t>(-1))
        iconv_close(probe_);
}

void CliTranscoder::Run(const char* in, std::size_t size, bool last, std::string& out,
                        std::size_t& used) {
    char* inPtr = const_cast<char*>(in);
    std::size_t inLeft = size;
    const char* kept = nullptr; // where an error was reported without a byte skipped
    char buffer[16384];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const char* const callStart = inPtr; // a pair taken in before an error lies after it
        const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (result != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (errno == EINVAL && !last)
            break; // a sequence cut by the end of the piece
        // A broken sequence (or one cut by the end of the text), or a character the target
        // lacks: skip a code unit of it, or the whole UTF-8 character, and write a replacement.
        std::size_t skip = static_cast<std::size_t>(unitSize_);
        const char* broken = inPtr; // where the broken sequence starts
        if (decode_ && errno == EILSEQ && inPtr != kept &&
            ReportedPastPair(probe_, callStart, inPtr)) {
            // The replacement is the pair's, before inPtr: nothing to skip here.
            skip = 0;
            kept = inPtr;
            broken = inPtr - kPairTakenIn;
        } else if (!decode_) {
            // A whole character the target lacks, or a broken sequence measured as the
            // converters measure it: a byte that cannot lead is one on its own, and a cut
            // sequence never swallows the byte that cut it.
            const auto* at = reinterpret_cast<const unsigned char*>(inPtr);
            char32_t cp;
            const int length = utf8::Decode(at, at + inLeft, cp);
            skip = static_cast<std::size_t>(length < 0 ? -length : length);
        }
        skip = std::min(skip, inLeft);
        if (losses_ != nullptr)
            CountLoss(offset_ + static_cast<std::size_t>(broken - in), broken,
                      static_cast<std::size_t>(inPtr - broken) + skip);
        inPtr += skip;
        inLeft -= skip;
        if (drop_)
            continue;
        if (decode_) {
            out.append("\xEF\xBF\xBD");
        } else {
            char question[] = "?";
            char* qPtr = question;
            std::size_t qLeft = 1;
            outPtr = buffer;
            outLeft = sizeof buffer;
            iconv(cd_, &qPtr, &qLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        }
    }
    used = size - inLeft;
    offset_ += used;
    if (last) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    }
}

void CliTranscoder::CountLoss(std::uint64_t offset, const char* at, std::size_t length) {
    if (decode_) {
        losses_->Invalid(offset, {at, length});
        return;
    }
    char32_t c = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    utf8::Decode(p, p + length, c);
    // U+FFFD stands for a broken sequence, counted where it was replaced.
    if (c != 0xFFFD)
        losses_->Unencodable(offset, c);
}

void CliTranscoder::Convert(std::string_view text, bool last, std::string& out) {
    std::size_t used = 0;
    if (carry_.empty()) {
        Run(text.data(), text.size(), last, out, used);
        carry_.assign(text.substr(used));
    } else {
        carry_.append(text);
        Run(carry_.data(), carry_.size(), last, out, used);
        carry_.erase(0, used);
    }
}

} // namespace morvane
