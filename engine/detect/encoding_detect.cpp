// SPDX-License-Identifier: Apache-2.0
// Every candidate encoding decodes the bytes; one that fails is out. Each valid decoding is
// charged the cost of its characters (-log2 of how common each is, from rime-essay's Chinese
// words, as Simplified text for the GB pages, Traditional for the BIG5 pages, either for
// Unicode; set costs for other scripts) plus a small prior per encoding; the cheapest is the
// likeliest, and 2^-cost gives the shares. libuchardet names the single-byte pages, which then
// compete on the same costs.
#include "engine/detect/encoding_detect.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace morvane {

namespace {

constexpr std::uint8_t kCosts[] = {
#include "engine/detect/data/detect_costs.inc"
};
// The ideographs' costs in text of one script, from kScriptStart up to kLowEnd.
constexpr std::uint8_t kSimplifiedCosts[] = {
#include "engine/detect/data/detect_costs_simplified.inc"
};
constexpr std::uint8_t kTraditionalCosts[] = {
#include "engine/detect/data/detect_costs_traditional.inc"
};
constexpr std::uint32_t kScriptStart = 0x3400;
constexpr std::uint32_t kLowEnd = 0xA000;
static_assert(sizeof(kSimplifiedCosts) == kLowEnd - kScriptStart);
static_assert(sizeof(kTraditionalCosts) == kLowEnd - kScriptStart);
constexpr std::uint32_t kHangulStart = 0xAC00;
constexpr std::uint32_t kHangulEnd = 0xD7A4;
constexpr std::uint32_t kHighStart = 0xF900;
static_assert(sizeof(kCosts) == kLowEnd + (kHangulEnd - kHangulStart) + (0x10000 - kHighStart));

// What text a decoding would be: the GB pages write Simplified Chinese, the BIG5 pages
// Traditional, and the other encodings anything.
// Korean text (EUC-KR) writes Hangul, and ideographs (Hanja) only now and then.
enum class TextKind : std::uint8_t { Any, Simplified, Traditional, Korean };

// Kana, Greek and Cyrillic letters: the Chinese pages hold them for the odd quotation, and
// Chinese text uses them far less than text at large, where their set costs come from.
// Bytes of one Chinese page read in the other often give them.
constexpr unsigned kForeignInChinese = 2 * 4; // half bits
constexpr unsigned kHanjaInKorean = kForeignInChinese;

// Korean writes a space between words, which are seldom longer than five syllables: a longer
// unbroken run of Hangul is what Chinese bytes read as UTF-16 or EUC-KR give. Each syllable
// past the fifth costs more.
constexpr unsigned kLongestKoreanWord = 5;
constexpr unsigned kPastLongestKoreanWord = 2 * 4; // half bits

bool IsForeignInChinese(std::uint32_t c) {
    return (c >= 0x0370 && c < 0x0530) || (c >= 0x3040 && c < 0x3100);
}

// Cost of one character, in half bits.
unsigned CharacterCost(std::uint32_t c, TextKind kind = TextKind::Any) {
    if (kind == TextKind::Korean) {
        if ((c >= kScriptStart && c < kLowEnd) || (c >= kHighStart && c < 0xFB00))
            return kHanjaInKorean + CharacterCost(c);
    } else if (kind != TextKind::Any) {
        if (c >= kScriptStart && c < kLowEnd)
            return (kind == TextKind::Simplified ? kSimplifiedCosts
                                                 : kTraditionalCosts)[c - kScriptStart];
        if (IsForeignInChinese(c))
            return kForeignInChinese + kCosts[c];
    }
    if (c < kLowEnd)
        return kCosts[c];
    if (c >= kHangulStart && c < kHangulEnd)
        return kCosts[kLowEnd + (c - kHangulStart)];
    if (c >= kHighStart && c < 0x10000)
        return kCosts[kLowEnd + (kHangulEnd - kHangulStart) + (c - kHighStart)];
    if (c >= 0xE000 && c < 0xF900)
        return 52; // private use
    if (c >= 0x20000 && c <= 0x3FFFF)
        return 50; // rare ideographs
    return 48;
}

struct Candidate {
    const char* name;
    unsigned prior; // half bits
    TextKind kind = TextKind::Any;
};

// The multi-byte pages, Chinese first. GB18030 and BIG5-HKSCS decode everything GBK and BIG5
// do, mostly alike, so their priors keep them behind unless only they are valid.
constexpr Candidate kLegacy[] = {
    {"GBK", 0, TextKind::Simplified},
    {"BIG5", 2, TextKind::Traditional},
    {"GB18030", 12, TextKind::Simplified},
    {"BIG5-HKSCS", 12, TextKind::Traditional},
    {"SHIFT_JIS", 6},
    {"EUC-JP", 7},
    {"EUC-KR", 10, TextKind::Korean},
};
constexpr unsigned kUtf16Prior = 4;
constexpr unsigned kSingleBytePrior = 8;

// Decodes bytes as UTF-8 into code points; nullopt when invalid. A sequence cut at the end is
// accepted unless complete.
std::optional<std::vector<std::uint32_t>> DecodeUtf8(std::string_view bytes, bool complete,
                                                     std::size_t* multiByte = nullptr) {
    std::vector<std::uint32_t> out;
    std::size_t multi = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t c = 0, low = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, c = b & 0x1F, low = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, c = b & 0x0F, low = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, c = b & 0x07, low = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + len > n) {
            for (std::size_t k = i + 1; k < n; ++k)
                if ((s[k] & 0xC0) != 0x80)
                    return std::nullopt;
            if (complete)
                return std::nullopt;
            break;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (c < low || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        out.push_back(c);
        ++multi;
        i += len;
    }
    if (multiByte != nullptr)
        *multiByte = multi;
    return out;
}

std::optional<std::vector<std::uint32_t>> DecodeUtf16(std::string_view bytes, bool little,
                                                      bool complete) {
    if (bytes.size() % 2 != 0 && complete)
        return std::nullopt;
    std::vector<std::uint32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t k) -> std::uint32_t {
        return little ? (s[2 * k] | (s[2 * k + 1] << 8)) : ((s[2 * k] << 8) | s[2 * k + 1]);
    };
    for (std::size_t k = 0; k < units; ++k) {
        const std::uint32_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (k + 1 == units) {
                if (complete)
                    return std::nullopt;
                break;
            }
            const std::uint32_t v = unit(k + 1);
            if (v < 0xDC00 || v > 0xDFFF)
                return std::nullopt;
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
            ++k;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

// Decodes bytes with iconv into code points; nullopt when iconv lacks the encoding or the
// bytes are invalid in it.
std::optional<std::vector<std::uint32_t>> DecodeIconv(std::string_view bytes, const char* name,
                                                      bool complete) {
    const iconv_t cd = ::iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::vector<std::uint32_t> out;
    std::array<char, 4096> buffer{};
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    bool ok = true;
    while (inLeft > 0) {
        char* o = buffer.data();
        std::size_t oLeft = buffer.size();
        const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
        const int failure = r == static_cast<std::size_t>(-1) ? errno : 0;
        const std::size_t got = (buffer.size() - oLeft) / 4;
        for (std::size_t k = 0; k < got; ++k) {
            std::uint32_t c = 0;
            std::memcpy(&c, buffer.data() + 4 * k, 4);
            out.push_back(c); // x86 and the like are little-endian; see the check below
        }
        if (failure == E2BIG)
            continue;
        if (failure == EINVAL) {
            ok = !complete;
            break;
        }
        if (failure != 0) {
            ok = false;
            break;
        }
    }
    ::iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

unsigned TotalCost(const std::vector<std::uint32_t>& text, TextKind kind = TextKind::Any) {
    unsigned total = 0;
    unsigned hangulRun = 0;
    for (const std::uint32_t c : text) {
        total += CharacterCost(c, kind);
        const bool hangul = c >= kHangulStart && c < kHangulEnd;
        hangulRun = hangul ? hangulRun + 1 : 0;
        if (hangulRun > kLongestKoreanWord)
            total += kPastLongestKoreanWord;
    }
    return total;
}

// libuchardet's name for bytes, in upper case; empty when it has none.
std::string UchardetName(std::string_view bytes) {
    const uchardet_t ud = ::uchardet_new();
    if (ud == nullptr)
        return {};
    std::string name;
    if (::uchardet_handle_data(ud, bytes.data(), bytes.size()) == 0) {
        ::uchardet_data_end(ud);
        if (const char* n = ::uchardet_get_charset(ud); n != nullptr)
            name = n;
    }
    ::uchardet_delete(ud);
    for (char& ch : name)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return name;
}

struct Scored {
    std::string name;
    unsigned cost; // half bits
};

std::vector<EncodingGuess> Shares(std::vector<Scored> scored) {
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.cost < b.cost; });
    std::vector<EncodingGuess> guesses;
    double sum = 0;
    for (const Scored& s : scored) {
        const double w = std::exp2(-0.5 * static_cast<double>(s.cost - scored.front().cost));
        guesses.push_back({s.name, w});
        sum += w;
    }
    for (EncodingGuess& g : guesses)
        g.confidence /= sum;
    return guesses;
}

bool IsChineseOrUnicode(std::string_view name) {
    for (const Candidate& c : kLegacy)
        if (name == c.name)
            return true;
    return name.starts_with("UTF") || name == "ASCII" || name == "GB2312" || name == "UHC" ||
           name == "HZ-GB-2312" || name == "EUC-TW" || name == "ISO-2022-CN";
}

std::vector<EncodingGuess> Detect(std::string_view bytes, bool complete, bool singleBytePages);

} // namespace

bool IsValidUtf8(std::string_view bytes, bool complete) {
    return DecodeUtf8(bytes, complete).has_value();
}

double TextConfidence(const std::vector<EncodingGuess>& guesses) {
    if (guesses.empty())
        return 0;
    const std::string& top = guesses.front().name;
    const char* superset = top == "GBK" ? "GB18030" : top == "BIG5" ? "BIG5-HKSCS" : nullptr;
    double sure = guesses.front().confidence;
    for (std::size_t i = 1; superset != nullptr && i < guesses.size(); ++i)
        if (guesses[i].name == superset)
            sure += guesses[i].confidence;
    return sure;
}

bool IsUtf16Name(std::string_view name) {
    return name == "UTF-16LE" || name == "UTF-16BE";
}

std::size_t ByteOrderMarkLength(std::string_view bytes, std::string_view encoding) {
    if (encoding == "UTF-8" && bytes.starts_with("\xEF\xBB\xBF"))
        return 3;
    if (encoding == "UTF-16LE" && bytes.starts_with("\xFF\xFE"))
        return 2;
    if (encoding == "UTF-16BE" && bytes.starts_with("\xFE\xFF"))
        return 2;
    return 0;
}

std::vector<EncodingGuess> DetectEncoding(std::string_view bytes, bool complete) {
    return Detect(bytes, complete, true);
}

namespace {

// singleBytePages: whether libuchardet's single-byte page competes too.
std::vector<EncodingGuess> Detect(std::string_view bytes, bool complete, bool singleBytePages) {
    static_assert(std::endian::native == std::endian::little,
                  "DecodeIconv reads UTF-32LE as native integers");
    if (bytes.size() > kDetectPrefixBytes) {
        bytes = bytes.substr(0, kDetectPrefixBytes);
        complete = false;
    }
    // A byte order mark followed by valid text settles it.
    for (const char* name : {"UTF-8", "UTF-16LE", "UTF-16BE"}) {
        const std::size_t mark = ByteOrderMarkLength(bytes, name);
        if (mark == 0)
            continue;
        const std::string_view rest = bytes.substr(mark);
        const bool valid = name[4] == '8' ? DecodeUtf8(rest, complete).has_value()
                                          : DecodeUtf16(rest, name[6] == 'L', complete).has_value();
        if (valid)
            return {{name, 1.0}};
    }

    const bool ascii = std::none_of(bytes.begin(), bytes.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const bool hasNul = bytes.find('\0') != std::string_view::npos;
    if (ascii && !hasNul)
        return {{"ASCII", 1.0}};

    std::vector<Scored> scored;
    if (ascii) {
        std::vector<std::uint32_t> text(bytes.begin(), bytes.end());
        scored.push_back({"ASCII", TotalCost(text)});
    }
    if (!ascii) {
        if (const auto text = DecodeUtf8(bytes, complete))
            scored.push_back({"UTF-8", TotalCost(*text)});
    }
    for (const bool little : {true, false})
        if (const auto text = DecodeUtf16(bytes, little, complete))
            scored.push_back({little ? "UTF-16LE" : "UTF-16BE", kUtf16Prior + TotalCost(*text)});
    if (!ascii) {
        for (const Candidate& c : kLegacy)
            if (const auto text = DecodeIconv(bytes, c.name, complete))
                scored.push_back({c.name, c.prior + TotalCost(*text, c.kind)});
        // The single-byte pages (and any other encoding libuchardet knows) compete on the
        // same costs; libuchardet picks which one.
        const std::string other = singleBytePages ? UchardetName(bytes) : std::string();
        if (!other.empty() && !IsChineseOrUnicode(other))
            if (const auto text = DecodeIconv(bytes, other.c_str(), complete))
                scored.push_back({other, kSingleBytePrior + TotalCost(*text)});
        if (scored.empty()) // nothing decodes: a single-byte page takes every byte
            if (const auto text = DecodeIconv(bytes, "ISO-8859-1", complete))
                scored.push_back({"ISO-8859-1", kSingleBytePrior + TotalCost(*text)});
    }
    if (scored.empty())
        return {{"ISO-8859-1", 1.0}};
    return Shares(std::move(scored));
}

} // namespace

std::string PlainUnicodeEncoding(std::string_view bytes, bool complete) {
    if (bytes.size() > kDetectPrefixBytes) {
        bytes = bytes.substr(0, kDetectPrefixBytes);
        complete = false;
    }
    // A few multi-byte characters that all happen to be valid UTF-8 are rare in other
    // encodings; fewer could be chance.
    constexpr std::size_t kFewest = 4;
    constexpr double kSure = 0.999;
    std::size_t multi = 0;
    if (!bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF")) {
        const auto utf8 = DecodeUtf8(bytes, complete, &multi);
        if (!utf8 || multi < kFewest) {
            multi = 0;
        }
    }
    // A single-byte page never outweighs valid UTF-8 or UTF-16's zero bytes: leaving
    // libuchardet out halves the cost of the check.
    const std::vector<EncodingGuess> guesses = Detect(bytes, complete, false);
    const EncodingGuess& top = guesses.front();
    if (top.confidence < kSure)
        return {};
    if (top.name == "UTF-8" && multi >= kFewest)
        return top.name;
    if (!IsUtf16Name(top.name))
        return {};
    if (ByteOrderMarkLength(bytes, top.name) > 0)
        return top.name;
    // Without a mark: enough characters, and all of them what text is made of (no control
    // characters, common ones on average), so that a table of bytes or other binary data that
    // merely decodes as UTF-16 is never taken for text.
    const auto text = DecodeUtf16(bytes, top.name == "UTF-16LE", complete);
    constexpr std::size_t kFewestUnits = 8;
    constexpr unsigned kMostAverageCost = 2 * 14; // half bits
    if (!text || text->size() < kFewestUnits)
        return {};
    for (const std::uint32_t c : *text)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c < 0xA0))
            return {};
    if (TotalCost(*text) > kMostAverageCost * text->size())
        return {};
    return top.name;
}

} // namespace morvane
