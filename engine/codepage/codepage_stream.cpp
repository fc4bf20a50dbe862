// SPDX-License-Identifier: Apache-2.0
// Code page steps built from tables where they exist and iconv everywhere else.
#include "engine/codepage/codepage_stream.h"

#include <algorithm>
#include <string>

#include "engine/codepage/codepage_iconv.h"
#include "engine/codepage/codepage_table.h"
#include "engine/codepage/fused_table.h"
#include "engine/loss/loss_report.h"

namespace morvane {
namespace {

// The code page that LoadedTextStage decodes from when a text starts with the mark FF FE.
constexpr int kCodePageUtf16Le = 1200;

// Decodes through a decode table, as IconvDecoder would.
class TableDecoder {
  public:
    // Keeps a reference, so the table must outlive the decoder.
    explicit TableDecoder(const DecodeTable& table) : table_(table) {}
    // Returns how many bytes it used; each call of Next adds exactly one character, so characters
    // and sequences stay one to one, which Offsets relies on.
    std::size_t Decode(std::string_view bytes, bool last, std::wstring& unicode,
                       LossTarget losses = {}) {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t size = bytes.size();
        std::size_t i = 0;
        while (i < size) {
            std::size_t used;
            const char32_t c = Next(in, i, size, last, used);
            // Only a lead byte that is the last byte of a call that is not last gives 0; it is not
            // counted in the returned length, so the caller hands it over again with the next
            // text.
            if (used == 0)
                break;
            if (c == DecodeTable::kInvalid) {
                unicode.push_back(L'?');
                // With kSwallow the loss covers both bytes of the pair, since used is 2 for it.
                if (losses.report != nullptr)
                    losses.report->Invalid(losses.offset + i, bytes.substr(i, used));
            } else {
                unicode.push_back(static_cast<wchar_t>(c));
            }
            i += used;
        }
        return i;
    }

    // Where each of characters (sorted indexes into what Decode made of bytes) starts.
    std::vector<std::size_t> Offsets(std::string_view bytes,
                                     const std::vector<std::size_t>& characters) const {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        std::vector<std::size_t> offsets;
        std::size_t i = 0, made = 0;
        // The characters are sorted, so one walk from the start serves them all; with last set,
        // Next never returns 0 bytes and the walk always moves on. Example: "A", a two-byte pair,
        // "B" with characters {0, 2} gives offsets {0, 3}.
        for (const std::size_t k : characters) {
            for (; made < k && i < bytes.size(); ++made) {
                std::size_t used;
                Next(in, i, bytes.size(), true, used);
                i += used;
            }
            offsets.push_back(i);
        }
        return offsets;
    }

  private:
    // The character at i and the bytes it takes (0: wait for more text).
    char32_t Next(const unsigned char* in, std::size_t i, std::size_t size, bool last,
                  std::size_t& used) const {
        // Single-byte characters and invalid bytes end here with one byte used.
        char32_t c = table_.single[in[i]];
        used = 1;
        if (c != DecodeTable::kLead)
            return c;
        if (i + 1 == size) {
            used = last ? 1 : 0;
            // With last, the lone lead byte becomes one '?'; otherwise used 0 stops Decode.
            return DecodeTable::kInvalid; // cut off at the end
        }
        c = table_.pair[in[i] * 256u + in[i + 1]];
        // An invalid pair uses only its lead byte, so the byte after it is read again as the start
        // of a sequence of its own.
        used = c == DecodeTable::kInvalid ? 1 : 2;
        if (c == DecodeTable::kSwallow)
            c = DecodeTable::kInvalid; // the pair is the broken sequence: both bytes used
        return c;
    }

    const DecodeTable& table_;
};

// Encodes through an encode table, with iconv for characters beyond the table's plane.
class TableEncoder {
  public:
    // The page is kept for the iconv encoder made on the first character above the Basic
    // Multilingual Plane.
    TableEncoder(const EncodeTable& table, const CodePageName& page) : table_(table), page_(page) {}
    // The table holds no state, so last matters only to the iconv encoder, which gets last set for
    // every character.
    void Encode(std::wstring_view unicode, bool, Bytes& bytes) {
        lostAt_.clear();
        std::size_t produced = bytes.size();
        // A table entry holds at most three bytes, so this room covers every character taken from
        // the table.
        bytes.resize(produced + unicode.size() * 3 + 1);
        auto* out = reinterpret_cast<unsigned char*>(bytes.data()) + produced;
        for (std::size_t k = 0; k < unicode.size(); ++k) {
            const wchar_t c = unicode[k];
            if (static_cast<std::uint32_t>(c) <= 0xFFFF) {
                const std::uint32_t entry = table_.bmp[static_cast<std::uint32_t>(c)];
                out = PutPacked(out, entry);
                if ((entry & packed::kUnencodable) != 0) [[unlikely]]
                    lostAt_.push_back(k);
                continue;
            }
            // The buffer is cut to the bytes written so the iconv encoder appends right after
            // them; out is then found again from data(), because resizing may move the buffer.
            produced =
                static_cast<std::size_t>(out - reinterpret_cast<unsigned char*>(bytes.data()));
            bytes.resize(produced);
            if (!wide_)
                wide_ = std::make_unique<IconvEncoder>(page_);
            // Passing last flushes whatever a stateful encoding holds, so each character stands
            // alone.
            wide_->Encode(std::wstring_view(&c, 1), true, bytes);
            if (!wide_->LostAt().empty())
                lostAt_.push_back(k);
            produced = bytes.size();
            bytes.resize(produced + unicode.size() * 3 + 1);
            out = reinterpret_cast<unsigned char*>(bytes.data()) + produced;
        }
        bytes.resize(
            static_cast<std::size_t>(out - reinterpret_cast<unsigned char*>(bytes.data())));
    }

    const std::vector<std::size_t>& LostAt() const { return lostAt_; }

  private:
    const EncodeTable& table_;
    const CodePageName& page_;
    std::unique_ptr<IconvEncoder> wide_;
    std::vector<std::size_t> lostAt_; // see IconvEncoder::LostAt
};

// Decoder into Unicode, then encoder out of it, a slice at a time to keep Unicode small.
template <typename Decoder, typename Encoder> class TranscodeStage : public CarryingStage {
  public:
    // The stage owns both halves; unicode_ is reused from slice to slice.
    TranscodeStage(Decoder decoder, Encoder encoder)
        : decoder_(std::move(decoder)), encoder_(std::move(encoder)) {}

  protected:
    std::size_t Convert(std::string_view text, bool last, Bytes& output) override {
        std::size_t done = 0;
        std::size_t slice = kSlice;
        while (true) {
            const std::string_view piece = text.substr(done, slice);
            const bool reachesEnd = done + piece.size() == text.size();
            // Only the slice that reaches the end of the last text is final, so only it may finish
            // a cut sequence or flush the encoder.
            const bool final = last && reachesEnd;
            unicode_.clear();
            const std::size_t used =
                decoder_.Decode(piece, final, unicode_, {Losses(), TextOffset() + done});
            encoder_.Encode(unicode_, final, output);
            if (!encoder_.LostAt().empty() && Losses() != nullptr) [[unlikely]]
                CountUnencodable(piece.substr(0, used), TextOffset() + done);
            done += used;
            if (final)
                return text.size();
            if (reachesEnd)
                return done; // what the decoder left waits for more text
            // A slice that ended inside a sequence is read again with what follows it.
            slice = used == 0 ? slice * 2 : kSlice;
        }
    }

  private:
    // The characters the encoder replaced, found in the bytes they were decoded from only for
    // those the report keeps.
    void CountUnencodable(std::string_view bytes, std::uint64_t offset) {
        std::vector<std::size_t> kept;
        for (const std::size_t k : encoder_.LostAt())
            if (Losses()->Count(LossKind::Unencodable))
                kept.push_back(k);
        const std::vector<std::size_t> offsets = decoder_.Offsets(bytes, kept);
        for (std::size_t n = 0; n < kept.size(); ++n) {
            Loss loss;
            loss.kind = LossKind::Unencodable;
            loss.offset = offset + offsets[n];
            // unicode_ still holds this slice's characters, so the index of the replaced character
            // gives its code point.
            loss.codePoint = static_cast<char32_t>(unicode_[kept[n]]);
            Losses()->Keep(loss);
        }
    }

    // Bounds unicode_: a table decoder makes at most one character per byte, so at most this many
    // characters.
    static constexpr std::size_t kSlice = 64 * 1024;
    Decoder decoder_;
    Encoder encoder_;
    std::wstring unicode_;
};

template <typename Decoder>
std::unique_ptr<Stage> WithEncoder(Decoder decoder, const CodePageName& to) {
    // An encode table is taken whenever the target page has one; otherwise an iconv encoder is
    // used, and null is returned when iconv cannot open the conversion.
    if (const EncodeTable* table = EncodeTableFor(to.codePage))
        return std::make_unique<TranscodeStage<Decoder, TableEncoder>>(std::move(decoder),
                                                                       TableEncoder(*table, to));
    IconvEncoder encoder(to);
    if (!encoder.ok())
        return nullptr;
    return std::make_unique<TranscodeStage<Decoder, IconvEncoder>>(std::move(decoder),
                                                                   std::move(encoder));
}

std::unique_ptr<Stage> Transcode(const CodePageName& from, const CodePageName& to) {
    // The decoding side is chosen on its own, so a table decoder can pair with an iconv encoder
    // and the reverse.
    if (const DecodeTable* table = DecodeTableFor(from.codePage))
        return WithEncoder(TableDecoder(*table), to);
    IconvDecoder decoder(from);
    if (!decoder.ok())
        return nullptr;
    return WithEncoder(std::move(decoder), to);
}

// Waits for the first two bytes, then either decodes UTF-16LE or passes everything through.
class LoadedTextStage : public Stage {
  public:
    explicit LoadedTextStage(const CodePageName& page) : page_(page) {}

    void Push(std::string_view input, bool last, Bytes& output) override {
        if (mode_ == Mode::Undecided) {
            const std::size_t take = std::min(input.size(), 2 - head_.size());
            head_.append(input.substr(0, take));
            input.remove_prefix(take);
            // With last set, one byte or none is enough to decide, and it passes through.
            if (head_.size() < 2 && !last)
                return;
            if (head_ == "\xFF\xFE") {
                mode_ = Mode::Decode;
                decode_ = Transcode(*FindCodePage(kCodePageUtf16Le), page_);
                if (decode_)
                    decode_->CountLosses(losses_, 2); // after the mark
            } else {
                mode_ = Mode::Pass;
                // The bytes held while waiting go out first, ahead of the rest of the input.
                output.append(head_);
            }
        }
        if (mode_ == Mode::Pass)
            output.append(input);
        else if (decode_)
            decode_->Push(input, last, output);
    }

    bool PassesThrough() const override { return mode_ == Mode::Pass; }
    // The report is kept for a decoder that is made later, once the first two bytes are seen.
    void CountLosses(LossReport* report, std::uint64_t) override {
        losses_ = report;
        if (decode_)
            decode_->CountLosses(report, 2);
    }

  private:
    LossReport* losses_ = nullptr;
    enum class Mode { Undecided, Decode, Pass };
    const CodePageName& page_;
    Mode mode_ = Mode::Undecided;
    Bytes head_;
    std::unique_ptr<Stage> decode_;
};

} // namespace

std::unique_ptr<Stage> MakeCodePageStage(int fromCodePage, int toCodePage) {
    const CodePageName* from = FindCodePage(fromCodePage);
    const CodePageName* to = FindCodePage(toCodePage);
    if (from == nullptr || to == nullptr)
        return nullptr;
    // A fused table for the pair of pages comes first and goes straight from byte to byte;
    // otherwise the text goes through Unicode, and the result is null when iconv cannot open a
    // side.
    if (const FusedTable* table = FusedTableFor(fromCodePage, toCodePage))
        return MakeFusedTableStage(*table);
    return Transcode(*from, *to);
}

std::unique_ptr<Stage> MakeLoadedTextStage(int codePage) {
    const CodePageName* page = FindCodePage(codePage);
    if (page == nullptr)
        return nullptr;
    return std::make_unique<LoadedTextStage>(*page);
}

} // namespace morvane
