// SPDX-License-Identifier: Apache-2.0
// Code page conversion through Unicode on iconv, with '?' for whatever cannot be carried.
#include "engine/codepage/codepage_iconv.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>

#include "engine/codepage/codepage.h"
#include "engine/loss/loss_report.h"

namespace morvane {
namespace {

constexpr wchar_t kReplacement = L'?';
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// Decodes bytes of one code page into Unicode (wchar_t is UCS-4 with glibc). A sequence
// iconv rejects, or one cut off at the end, becomes one '?' and is skipped by one unit.
bool Decode(const std::string& bytes, const CodePageName& page, std::wstring& unicode) {
    IconvDecoder decoder(page);
    if (!decoder.ok())
        return false;
    unicode.clear();
    decoder.Decode(bytes, /*last=*/true, unicode);
    return true;
}

// Puts the code page's own '?' through the same descriptor, so stateful encodings stay in
// step; returns the bytes written.
std::size_t WriteReplacement(iconv_t cd, char* out, std::size_t outLeft) {
    wchar_t replacement = kReplacement;
    char* in = reinterpret_cast<char*>(&replacement);
    std::size_t inLeft = sizeof(wchar_t);
    const std::size_t before = outLeft;
    iconv(cd, &in, &inLeft, &out, &outLeft);
    return before - outLeft;
}

// Encodes Unicode into a code page; a character the code page lacks becomes its '?'.
// With flush, ends with what a stateful encoding still holds (a shift back, say). The index of
// each character replaced goes to lostAt.
void EncodeInto(iconv_t cd, std::wstring_view unicode, bool flush, std::string& bytes,
                std::vector<std::size_t>* lostAt = nullptr) {
    std::size_t produced = bytes.size();
    bytes.resize(produced + unicode.size() * 2 + 16);
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(unicode.data()));
    std::size_t inLeft = unicode.size() * sizeof(wchar_t);
    while (true) {
        char* out = bytes.data() + produced;
        std::size_t outLeft = bytes.size() - produced;
        const std::size_t outBefore = outLeft;
        const bool flushing = inLeft == 0;
        if (flushing && !flush)
            break;
        const std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &out, &outLeft)
                                            : iconv(cd, &in, &inLeft, &out, &outLeft);
        produced += outBefore - outLeft;
        if (result != kFailed) {
            if (flushing)
                break;
            continue;
        }
        if (errno == E2BIG) {
            bytes.resize(bytes.size() * 2 + 16);
            continue;
        }
        if (bytes.size() - produced < 16) // room for the replacement
            bytes.resize(bytes.size() * 2 + 16);
        produced += WriteReplacement(cd, bytes.data() + produced, bytes.size() - produced);
        if (lostAt != nullptr)
            lostAt->push_back(
                static_cast<std::size_t>(reinterpret_cast<const wchar_t*>(in) - unicode.data()));
        in += sizeof(wchar_t);
        inLeft -= sizeof(wchar_t);
    }
    bytes.resize(produced);
}

bool Encode(const std::wstring& unicode, const CodePageName& page, std::string& bytes) {
    IconvEncoder encoder(page);
    if (!encoder.ok())
        return false;
    bytes.clear();
    encoder.Encode(unicode, true, bytes);
    return true;
}

} // namespace

IconvHandle::~IconvHandle() {
    if (ok())
        iconv_close(cd_);
}

bool ConvertCodePageWithIconv(Bytes& text, int fromCodePage, int toCodePage) {
    const CodePageName* from = FindCodePage(fromCodePage);
    const CodePageName* to = FindCodePage(toCodePage);
    if (from == nullptr || to == nullptr)
        return false;
    std::wstring unicode;
    std::string result;
    if (!Decode(text, *from, unicode) || !Encode(unicode, *to, result))
        return false;
    text.swap(result);
    return true;
}

bool DecodeLoadedTextWithIconv(Bytes& buffer, int codePage) {
    const CodePageName* to = FindCodePage(codePage);
    if (to == nullptr)
        return false;
    if (buffer.size() < 2 || static_cast<unsigned char>(buffer[0]) != 0xFF ||
        static_cast<unsigned char>(buffer[1]) != 0xFE)
        return true;
    static const CodePageName kUtf16Le = *FindCodePage(1200);
    std::wstring unicode;
    std::string result;
    if (!Decode(buffer.substr(2), kUtf16Le, unicode) || !Encode(unicode, *to, result))
        return false;
    buffer.swap(result);
    return true;
}

std::string UpperName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool DecoderKeepsState(std::string_view iconvName, int unitSize) {
    const std::string name = UpperName(iconvName);
    return unitSize > 1 || name.find("2022") != std::string::npos || name.starts_with("UTF-7") ||
           name.starts_with("UTF7") || name.starts_with("IBM93") || name.starts_with("IBM13");
}

bool ReportedPastPair(iconv_t probe, const char* callStart, const char* at) {
    if (probe == reinterpret_cast<iconv_t>(-1) || at - callStart < std::ptrdiff_t{kPairTakenIn})
        return false;
    iconv(probe, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(at - kPairTakenIn);
    std::size_t inLeft = kPairTakenIn;
    char out[64];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    const bool failed =
        iconv(probe, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
    return failed && errno == EILSEQ && inLeft == 0 && outPtr == out;
}

IconvDecoder::IconvDecoder(const CodePageName& page)
    : handle_("WCHAR_T", page.iconvName), probe_(DecoderKeepsState(page.iconvName, page.unitSize)
                                                     ? IconvHandle()
                                                     : IconvHandle("WCHAR_T", page.iconvName)),
      name_(page.iconvName), unitSize_(page.unitSize), byteByByte_(page.oneCharacterPerByte),
      // In UTF-8, and in UTF-16 and UTF-32 (the pages of wide code units) with their byte order
      // named, U+FEFF opening a text is its byte order mark, not a character of it; iconv drops
      // it only where the name leaves the order open.
      dropMark_(page.codePage == kCodePageUtf8 || page.unitSize > 1) {}

std::size_t IconvDecoder::Decode(std::string_view bytes, bool last, std::wstring& unicode,
                                 LossTarget losses) {
    const std::size_t start = unicode.size();
    std::size_t used = bytes.size();
    if (byteByByte_) {
        // Each byte ends a text of its own, so nothing waits to be composed with the next.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            DecodeRun(bytes.substr(i, 1), /*last=*/true, unicode,
                      {losses.report, losses.offset + i});
    } else {
        used = DecodeRun(bytes, last, unicode, losses);
    }
    // Until the first character is out, a mark cut by the end of bytes waits with the rest of
    // its sequence, so it is seen here whole whichever piece it came in.
    droppedMark_ = false;
    if (dropMark_ && unicode.size() > start) {
        if (unicode[start] == L'\uFEFF') {
            unicode.erase(start, 1);
            droppedMark_ = true;
        }
        dropMark_ = false;
    }
    return used;
}

std::vector<std::size_t> IconvDecoder::Offsets(std::string_view bytes,
                                               const std::vector<std::size_t>& characters) const {
    std::vector<std::size_t> offsets;
    if (byteByByte_) { // a character for each byte
        for (const std::size_t k : characters)
            offsets.push_back(std::min(k, bytes.size()));
        return offsets;
    }
    // A fresh descriptor, one character at a time: the text given to Decode started where a
    // character does, and only stateful encodings (which have no tables) can be off here.
    IconvHandle fresh("WCHAR_T", name_);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t made = 0;
    const char* kept = nullptr; // where an error was reported with no byte skipped
    std::vector<wchar_t> buffer(4096);
    for (std::size_t k : characters) {
        k += droppedMark_ ? 1 : 0; // the mark dropped was a character to iconv
        while (made < k && inLeft > 0 && fresh.ok()) {
            std::size_t room = std::min(k - made, buffer.size());
            char* out = reinterpret_cast<char*>(buffer.data());
            std::size_t outLeft = room * sizeof(wchar_t);
            const char* const callStart = in;
            std::size_t result = iconv(fresh.get(), &in, &inLeft, &out, &outLeft);
            if (result == kFailed && errno == E2BIG && outLeft == room * sizeof(wchar_t)) {
                // One sequence makes two characters (as in BIG5-HKSCS): take it whole.
                room = 2;
                out = reinterpret_cast<char*>(buffer.data());
                outLeft = room * sizeof(wchar_t);
                result = iconv(fresh.get(), &in, &inLeft, &out, &outLeft);
            }
            const std::size_t got = (room * sizeof(wchar_t) - outLeft) / sizeof(wchar_t);
            made += got;
            if (result != kFailed)
                continue;
            if (errno == E2BIG) {
                if (got == 0)
                    break;
                continue;
            }
            // Broken or cut off: one '?' for one unit, as DecodeRun does (nothing skipped where
            // the decoder reported a pair once past it).
            const int error = errno;
            const bool past =
                error == EILSEQ && in != kept && ReportedPastPair(probe_.get(), callStart, in);
            kept = past ? in : nullptr;
            const std::size_t skip = error == EINVAL ? inLeft
                                     : past          ? 0
                                                     : std::min<std::size_t>(unitSize_, inLeft);
            in += skip;
            inLeft -= skip;
            ++made;
        }
        offsets.push_back(bytes.size() - inLeft);
    }
    return offsets;
}

std::size_t IconvDecoder::DecodeRun(std::string_view bytes, bool last, std::wstring& unicode,
                                    LossTarget losses) {
    std::size_t produced = unicode.size();
    unicode.resize(produced + bytes.size() + 4);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    const char* kept = nullptr; // where an error was reported with no byte skipped
    while (true) {
        char* out = reinterpret_cast<char*>(unicode.data() + produced);
        std::size_t outLeft = (unicode.size() - produced) * sizeof(wchar_t);
        const std::size_t outBefore = outLeft;
        const bool flushing = inLeft == 0;
        if (flushing && !last)
            break;
        const char* const callStart = in; // a pair taken in before an error lies after it
        const std::size_t result = flushing ? iconv(handle_.get(), nullptr, nullptr, &out, &outLeft)
                                            : iconv(handle_.get(), &in, &inLeft, &out, &outLeft);
        produced += (outBefore - outLeft) / sizeof(wchar_t);
        if (result != kFailed) {
            if (flushing)
                break;
            continue;
        }
        if (errno == E2BIG) {
            unicode.resize(unicode.size() * 2 + 16);
            continue;
        }
        if (errno == EINVAL && !last)
            break; // the rest comes with the next piece
        if (produced == unicode.size())
            unicode.resize(unicode.size() * 2 + 16);
        unicode[produced++] = kReplacement;
        const std::size_t at = bytes.size() - inLeft;
        if (errno == EINVAL) { // cut off at the end
            if (losses.report != nullptr)
                losses.report->Invalid(losses.offset + at, bytes.substr(at));
            inLeft = 0;
            continue;
        }
        if (in != kept && ReportedPastPair(probe_.get(), callStart, in)) {
            // The '?' is the pair's, before in: nothing to skip here.
            if (losses.report != nullptr)
                losses.report->Invalid(losses.offset + at - kPairTakenIn,
                                       bytes.substr(at - kPairTakenIn, kPairTakenIn));
            kept = in;
            continue;
        }
        const std::size_t skip = std::min<std::size_t>(unitSize_, inLeft);
        if (losses.report != nullptr)
            losses.report->Invalid(losses.offset + at, bytes.substr(at, skip));
        in += skip;
        inLeft -= skip;
    }
    unicode.resize(produced);
    return bytes.size() - inLeft;
}

IconvEncoder::IconvEncoder(const CodePageName& page)
    : handle_(page.iconvName, "WCHAR_T"), byteByByte_(page.oneCharacterPerByte) {}

void IconvEncoder::Encode(std::wstring_view unicode, bool last, Bytes& bytes) {
    lostAt_.clear();
    if (!byteByByte_) {
        EncodeInto(handle_.get(), unicode, last, bytes, &lostAt_);
        return;
    }
    // A character that iconv can only write as a letter and its marks is one the code page
    // lacks; these code pages are ASCII below 0x80, so their '?' is the ASCII one.
    for (std::size_t i = 0; i < unicode.size(); ++i) {
        const std::size_t before = bytes.size();
        EncodeInto(handle_.get(), unicode.substr(i, 1), /*flush=*/true, bytes);
        if (bytes.size() - before > 1) {
            bytes.resize(before);
            bytes += '?';
            lostAt_.push_back(i);
        } else if (bytes.size() - before == 1 && bytes.back() == '?' && unicode[i] != L'?') {
            lostAt_.push_back(i);
        }
    }
}

} // namespace morvane
