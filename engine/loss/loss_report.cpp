// SPDX-License-Identifier: Apache-2.0
// Counting losses, and finding their lines and columns afterwards by decoding the source up to
// the last kept one.
#include "engine/loss/loss_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace morvane {

void LossReport::Unencodable(std::uint64_t offset, char32_t codePoint) {
    if (!Count(LossKind::Unencodable))
        return;
    Loss loss;
    loss.kind = LossKind::Unencodable;
    loss.offset = offset;
    loss.codePoint = codePoint;
    Keep(loss);
}

void LossReport::Invalid(std::uint64_t offset, std::string_view bytes) {
    if (!Count(LossKind::Invalid))
        return;
    Loss loss;
    loss.kind = LossKind::Invalid;
    loss.offset = offset;
    loss.byteCount = static_cast<std::uint8_t>(std::min(bytes.size(), loss.bytes.size()));
    std::copy_n(bytes.begin(), loss.byteCount, loss.bytes.begin());
    Keep(loss);
}

void LossReport::Merge(const LossReport& other) {
    std::array<std::size_t, 2> kept{};
    for (const Loss& loss : kept_)
        ++kept[Index(loss.kind)];
    for (const Loss& loss : other.kept_) {
        if (kept[Index(loss.kind)] < keep_[Index(loss.kind)]) {
            kept_.push_back(loss);
            ++kept[Index(loss.kind)];
        }
    }
    counts_[0] += other.counts_[0];
    counts_[1] += other.counts_[1];
}

void LossReport::MergeByOffset(const LossReport& other) {
    kept_.insert(kept_.end(), other.kept_.begin(), other.kept_.end());
    std::stable_sort(kept_.begin(), kept_.end(),
                     [](const Loss& a, const Loss& b) { return a.offset < b.offset; });
    std::array<std::size_t, 2> kept{};
    std::erase_if(kept_, [&](const Loss& loss) {
        return ++kept[Index(loss.kind)] > keep_[Index(loss.kind)];
    });
    counts_[0] += other.counts_[0];
    counts_[1] += other.counts_[1];
}

void LossReport::Clear() {
    counts_ = {};
    kept_.clear();
}

struct LossPositions::State {
    std::vector<Loss*> order; // kept losses by offset
    std::size_t next = 0;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    int unitSize = 1;
    std::string held; // bytes not decoded yet, from used on
    std::size_t used = 0;
    std::uint64_t at = 0; // the source offset of held[used]
    std::uint64_t line = 1;
    std::uint64_t column = 1;

    // Decodes held up to length bytes (fewer when a sequence is cut there and more may come),
    // counting lines and characters; returns the bytes used.
    std::size_t Decode(std::size_t length, bool cutIsEnd) {
        char* in = held.data() + used;
        std::size_t inLeft = length;
        wchar_t buffer[1024];
        while (inLeft > 0) {
            char* out = reinterpret_cast<char*>(buffer);
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
            const auto* end = reinterpret_cast<wchar_t*>(out);
            for (const wchar_t* c = buffer; c < end; ++c) {
                if (*c == L'\n') {
                    ++line;
                    column = 1;
                } else if (!(*c == L'\uFEFF' && at == 0 && c == buffer && line == 1 &&
                             column == 1)) {
                    ++column; // a mark opening the text is dropped by the conversion
                }
            }
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
                continue;
            if (errno == EINVAL && !cutIsEnd)
                break;
            // A broken sequence: one character, one unit skipped, as the conversion does.
            const std::size_t skip = std::min<std::size_t>(unitSize, inLeft);
            in += skip;
            inLeft -= skip;
            ++column;
        }
        return length - inLeft;
    }

    void Consume(std::size_t length) {
        used += length;
        at += length;
    }
};

int CodeUnitSize(std::string_view name) {
    const bool unicode = name.starts_with("UTF") || name.starts_with("UCS");
    if ((unicode && name.find("32") != std::string_view::npos) || name.starts_with("UCS-4") ||
        name == "WCHAR_T")
        return 4;
    if (name.starts_with("UTF-16") || name.starts_with("UTF16") || name.starts_with("UCS-2") ||
        name.starts_with("UCS2"))
        return 2;
    return 1;
}

LossPositions::LossPositions(LossReport& report, const char* encoding) : state_(new State) {
    // Steps count as they go, a decoder's broken sequences before an encoder's characters.
    std::stable_sort(report.Kept().begin(), report.Kept().end(),
                     [](const Loss& a, const Loss& b) { return a.offset < b.offset; });
    for (Loss& loss : report.Kept())
        state_->order.push_back(&loss);
    state_->cd = iconv_open("WCHAR_T", encoding);
    state_->unitSize = CodeUnitSize(encoding);
}

LossPositions::~LossPositions() {
    if (state_->cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(state_->cd);
    delete state_;
}

bool LossPositions::Done() const {
    return state_->next == state_->order.size();
}

void LossPositions::Feed(std::string_view piece) {
    State& s = *state_;
    if (Done() || s.cd == reinterpret_cast<iconv_t>(-1))
        return;
    s.held.erase(0, s.used); // a sequence cut at the end of the last piece
    s.used = 0;
    s.held.append(piece);
    while (!Done() && s.order[s.next]->offset <= s.at + (s.held.size() - s.used)) {
        Loss& loss = *s.order[s.next];
        if (loss.offset > s.at) {
            // Losses start where a character does, so everything before one decodes whole.
            s.Consume(s.Decode(static_cast<std::size_t>(loss.offset - s.at), true));
        }
        loss.line = s.line;
        loss.column = s.column;
        ++s.next;
    }
    if (!Done())
        s.Consume(s.Decode(s.held.size() - s.used, false));
}

struct LossOffsets::State {
    std::vector<Loss*> order; // kept losses by line and column
    std::size_t next = 0;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    int unitSize = 1;
    std::string held;
    std::uint64_t at = 0; // the source offset of held's first byte
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    bool pastMark = false; // a mark opening the text is skipped: line 1 column 1 is after it

    // Skips a mark at the start of held; false while the first character is not all there.
    bool SkipMark(bool end) {
        if (held.empty() && !end)
            return false;
        char* in = held.data();
        std::size_t inLeft = held.size();
        wchar_t c;
        char* out = reinterpret_cast<char*>(&c);
        std::size_t outLeft = sizeof c;
        const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        const bool made = outLeft == 0;
        if (!made && result == static_cast<std::size_t>(-1) && errno == EINVAL && !end)
            return false;
        // A decoder that takes the mark itself makes nothing of it.
        const bool mark = (made && c == L'\uFEFF') || (!made && in != held.data());
        if (mark) {
            const auto length = static_cast<std::size_t>(in - held.data());
            held.erase(0, length);
            at += length;
        } else {
            iconv(cd, nullptr, nullptr, nullptr, nullptr); // as if nothing was read
        }
        pastMark = true;
        return true;
    }

    bool Reached(const Loss& loss) const {
        return line > loss.line || (line == loss.line && column >= loss.column);
    }
};

LossOffsets::LossOffsets(LossReport& report, const char* encoding) : state_(new State) {
    std::stable_sort(report.Kept().begin(), report.Kept().end(), [](const Loss& a, const Loss& b) {
        return a.line < b.line || (a.line == b.line && a.column < b.column);
    });
    for (Loss& loss : report.Kept())
        state_->order.push_back(&loss);
    state_->cd = iconv_open("WCHAR_T", encoding);
    state_->unitSize = CodeUnitSize(encoding);
}

LossOffsets::~LossOffsets() {
    if (state_->cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(state_->cd);
    delete state_;
}

bool LossOffsets::Done() const {
    return state_->next == state_->order.size();
}

void LossOffsets::Feed(std::string_view piece) {
    State& s = *state_;
    if (s.cd == reinterpret_cast<iconv_t>(-1))
        return;
    s.held.append(piece);
    const bool end = piece.empty(); // an empty piece ends the source
    if (!s.pastMark && !s.SkipMark(end))
        return;
    std::size_t used = 0;
    while (!Done()) {
        if (s.Reached(*s.order[s.next])) {
            s.order[s.next++]->offset = s.at + used;
            continue;
        }
        if (used == s.held.size()) {
            if (end) // past the end: the rest are there
                s.order[s.next++]->offset = s.at + used;
            if (end)
                continue;
            break;
        }
        // One character at a time: the next place may be right after it.
        char* in = s.held.data() + used;
        std::size_t inLeft = s.held.size() - used;
        wchar_t c[2];
        char* out = reinterpret_cast<char*>(c);
        std::size_t outLeft = sizeof c[0];
        std::size_t result = iconv(s.cd, &in, &inLeft, &out, &outLeft);
        if (outLeft == sizeof c[0] && result == static_cast<std::size_t>(-1) && errno == E2BIG) {
            outLeft = sizeof c; // one sequence, two characters
            result = iconv(s.cd, &in, &inLeft, &out, &outLeft);
        }
        const std::size_t made = (reinterpret_cast<wchar_t*>(out) - c);
        if (made == 0 && result == static_cast<std::size_t>(-1) && errno == EINVAL && !end)
            break; // the rest of the sequence comes with the next piece
        if (made == 0 && result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            in += std::min<std::size_t>(s.unitSize, inLeft); // broken: one character
            ++s.column;
        }
        for (std::size_t k = 0; k < made; ++k) {
            if (c[k] == L'\n') {
                ++s.line;
                s.column = 1;
            } else {
                ++s.column;
            }
        }
        const std::size_t step = static_cast<std::size_t>(in - (s.held.data() + used));
        if (step == 0 && made == 0)
            break; // nothing to be done with what is here
        used += step;
    }
    s.held.erase(0, used);
    s.at += used;
}

void ResolveLossPositions(LossReport& report, const char* encoding, std::string_view source) {
    LossPositions positions(report, encoding);
    positions.Feed(source);
}

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string CodePointName(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::string HexBytes(std::string_view bytes) {
    std::string text;
    for (const char b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(b));
        if (!text.empty())
            text += ' ';
        text += hex;
    }
    return text;
}

} // namespace

std::string DescribeLoss(const Loss& loss) {
    std::string text = loss.line == 0 ? "byte " + std::to_string(loss.offset) + ' '
                                      : "line " + std::to_string(loss.line) + " column " +
                                            std::to_string(loss.column) + ' ';
    if (loss.kind == LossKind::Invalid)
        return text + "bytes " + HexBytes(loss.BadBytes());
    // A control character or surrogate would garble the message: the number alone then.
    if (loss.codePoint >= 0x20 && loss.codePoint != 0x7F &&
        !(loss.codePoint >= 0x80 && loss.codePoint < 0xA0) &&
        !(loss.codePoint >= 0xD800 && loss.codePoint < 0xE000) && loss.codePoint <= 0x10FFFF) {
        AppendUtf8(text, loss.codePoint);
        text += ' ';
    }
    return text + CodePointName(loss.codePoint);
}

std::string LossReportLine(const Loss& loss) {
    const bool invalid = loss.kind == LossKind::Invalid;
    return std::string(invalid ? "invalid" : "unencodable") + '\t' + std::to_string(loss.line) +
           '\t' + std::to_string(loss.column) + '\t' + std::to_string(loss.offset) + '\t' +
           (invalid ? HexBytes(loss.BadBytes()) : CodePointName(loss.codePoint));
}

} // namespace morvane
