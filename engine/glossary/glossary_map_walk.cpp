// SPDX-License-Identifier: Apache-2.0
// The glossary walk: keys are looked for where the glossary walk stands (a byte below 0x80
// alone, any other with the next), a window of places at a time (glossary_map_look.cpp), and
// the text between them is mapped. The mapping walks on its own: after a byte 0x80 or 0xFF it
// pairs bytes one place later than the glossary, so its lead byte then waits in pending_ until
// the glossary knows whether a replacement starts at the trail; if one does, the lead byte stays
// as it is. Such places, and bytes the decoder holds back, are walked one place at a time (Step).
#include "engine/glossary/glossary_map_walk.h"

#include <algorithm>
#include <cstring>

#include "engine/codepage/codepage_table.h"
#include "engine/codepage/fused_table.h"
#include "engine/glossary/glossary_index.h"
#include "engine/glossary/glossary_quiet_keys.h"
#include "engine/loss/loss_report.h"
#include "engine/platform/prefault.h"

namespace morvane {

namespace {

// True when the walk's steps over bytes (a byte below 0x80 alone, any other with the next)
// end at their end.
bool EndsOnStep(std::string_view bytes) {
    std::size_t p = 0;
    while (p < bytes.size())
        p += static_cast<std::uint8_t>(bytes[p]) < 0x80 ? 1 : 2;
    return p == bytes.size();
}

} // namespace

ReadyReplacements MakeReadyReplacements(const GlossaryIndex& index, const FusedTable* table) {
    ReadyReplacements ready;
    if (index.Robust())
        return ready; // its keys are not numbered as long keys
    const GlossaryProbe probe(index);
    ReserveAtOnce(ready.bytes, probe.LongKeyCount());
    ready.bytes.resize(probe.LongKeyCount());
    ReserveAtOnce(ready.about, probe.LongKeyCount());
    ready.about.resize(probe.LongKeyCount());
    Bytes bytes;
    // A replacement that loses a character goes the long way, which counts it.
    LossReport losses(1);
    for (std::uint32_t key = 0; key < ready.bytes.size(); ++key) {
        const std::string_view keyBytes = probe.LongKey(key);
        const std::uint8_t whole = EndsOnStep(keyBytes) ? ReadyReplacements::kWhole : 0;
        ready.about[key] = whole;
        const std::string_view replacement = probe.LongKeyReplacement(key);
        const std::size_t limit = std::min(3 * keyBytes.size(), kReadyLimit);
        if (replacement.size() > limit)
            continue;
        bytes.resize(3 * replacement.size() + 8);
        auto* out = reinterpret_cast<unsigned char*>(bytes.data());
        std::size_t length = replacement.size();
        if (table != nullptr) {
            TableQueue queue;
            queue.CountLosses(&losses);
            length = static_cast<std::size_t>(queue.PushAll(*table, replacement, out) - out);
            if (!queue.Empty() || !losses.Empty()) {
                losses.Clear();
                continue;
            }
        } else {
            std::memcpy(out, replacement.data(), length);
        }
        if (length > limit)
            continue;
        if (length <= sizeof(std::uint64_t)) {
            std::memcpy(&ready.bytes[key], out, length);
        } else {
            ready.bytes[key] = ready.pool.size();
            ready.pool.append(bytes.data(), length);
        }
        ready.about[key] = static_cast<std::uint8_t>(whole | (length + 1));
    }
    return ready;
}

template <bool kTable>
std::size_t GlossaryMapWalk::Run(std::string_view text, bool last, Bytes& output) {
    const std::size_t size = text.size();
    // Before stop, a pair's trail is there and so is the text of any key starting there.
    const std::size_t reach = std::max<std::size_t>(index_.LongestKey(), 2);
    const std::size_t stop =
        last ? (size == 0 ? 0 : size - 1) : (size >= reach ? size - reach + 1 : 0);
    // Before quick, four bytes can be read (see GlossaryProbe::MatchLong).
    const std::size_t quick = std::min(stop, size >= 3 ? size - 3 : 0);
    out_ = scratch_;
    walker_.Reset();
    std::size_t i = 0;
    while (i < stop) {
        const std::size_t end = std::min(stop, i + kSlice);
        while (i < end) {
            if (!pending_ && (!kTable || queue_.Empty())) {
                i = RunInStep<kTable>(text, i, std::min(end, quick), output);
                if (i >= end)
                    break;
            }
            i = Step<kTable>(text, i, output);
        }
        Flush(output);
    }
    if (!last)
        return i;
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    if (i < size) { // one byte left
        const std::uint8_t b = in[i];
        std::size_t length = 0;
        std::string_view replacement;
        if (b >= 0x80 && index_.FindReplacement(text.substr(i), length, replacement)) {
            if (pending_)
                Byte<kTable>(pendingLead_, i - 1);
            Replacement<kTable>(replacement, i, output);
        } else if (pending_) {
            Mapped<kTable>(pendingLead_ * 256u + b, i - 1);
        } else {
            Byte<kTable>(b, i); // a lone lead byte at the end is kept as it is
        }
        pending_ = false;
    }
    if (pending_) { // the lead byte just before the end
        Byte<kTable>(pendingLead_, i - 1);
        pending_ = false;
    }
    if constexpr (kTable)
        out_ = queue_.Finish(*table_, out_); // a lead byte cut off at the end
    Flush(output);
    return size;
}

// The common case, kept in local variables: the mapping and the decoder stand where the glossary
// walk stands. The walk looks a window ahead for the places where a key starts (Window), then
// maps the text between them one lookup a place (MapRun). Returns where it stopped: at end, or
// where Step must take over. Four bytes are readable before end.
template <bool kTable>
std::size_t GlossaryMapWalk::RunInStep(std::string_view text, std::size_t i, std::size_t end,
                                       Bytes& output) {
    while (i < end) {
        const Window window = Look(text, i, std::min(end, i + lookLimit_));
        // A window left early (a key that ends inside a character, a byte the mapping or the
        // decoder takes apart) makes the next no longer than twice the way made in this one,
        // so that however often that happens, no place is looked at many times over.
        const auto leftEarly = [&] {
            lookLimit_ = std::max<std::size_t>(kShortestLook, 2 * (i - window.start));
        };
        bool inWindow = true; // i is a place where the window's walk stands
        for (std::size_t k = 0; k < window.matches && inWindow; ++k) {
            const WindowMatch& match = window.match[k];
            const std::size_t at = window.start + match.offset;
            if (at < i)
                continue; // inside the replacement before
            i = MapRun<kTable>(text, i, at);
            if (i != at) {
                leftEarly();
                return i;
            }
            bool whole = false;
            if (!Replace<kTable>(text, i, match, whole, output)) {
                leftEarly();
                return i;
            }
            // A key that ends inside a pair of the window's walk, or past the window: look
            // again from where it ends.
            inWindow = whole && i < window.end;
        }
        if (!inWindow) {
            leftEarly();
            continue;
        }
        i = MapRun<kTable>(text, i, window.end);
        if (i != window.end) {
            leftEarly();
            return i;
        }
        lookLimit_ = std::min(kQuietWindow, 2 * lookLimit_);
    }
    return i;
}

// Writes the replacement of the key match found at i, moves i past the key and tells whether
// the key was whole steps of the walk. False where Step must take over after it: a byte waits
// in the decoder.
template <bool kTable>
bool GlossaryMapWalk::Replace(std::string_view text, std::size_t& i, const WindowMatch& match,
                              bool& whole, Bytes& output) {
    if (match.key == kShortKey) {
        whole = EndsOnStep(text.substr(i, match.length));
        Replacement<kTable>(std::string_view(match.replacement, match.replacementSize), i, output);
        i += match.length;
    } else {
        i += match.length;
        const std::uint8_t about = ready_.about[match.key];
        whole = (about & ReadyReplacements::kWhole) != 0;
        const unsigned length = (about & ~ReadyReplacements::kWhole) - 1u; // huge if not ready
        if (length <= kReadyLimit) {
            const std::uint64_t bytes = ready_.bytes[match.key];
            if (length <= sizeof bytes) [[likely]]
                std::memcpy(out_, &bytes, sizeof bytes);
            else
                std::memcpy(out_, ready_.pool.data() + bytes, length);
            out_ += length;
            return true;
        }
        Replacement<kTable>(probe_.LongKeyReplacement(match.key), i - match.length, output);
    }
    return !kTable || queue_.Empty();
}

// Maps the text from i to end, where the walk stands, one lookup a place. Returns end, or the
// place where something else than that is to be done (see Step).
template <bool kTable>
std::size_t GlossaryMapWalk::MapRun(std::string_view text, std::size_t i, std::size_t end) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    unsigned char* out = out_;
    const bool asciiUnchanged = !kTable || table_->asciiUnchanged;
    // A character the destination lacks is Step's to count while the report keeps them; once it
    // keeps no more, it goes on here and is counted in bulk. Stopping at each would leave the
    // window early, and a Simplified text loses one every few hundred bytes to BIG5.
    const std::uint32_t stop = packed::kFlag | QuickPathLossStop(losses_);
    std::uint64_t unencodable = 0;
    while (i < end) {
        const std::uint8_t b = in[i];
        if (b < 0x80 && asciiUnchanged && CopyAsciiWord(in, i, end, out))
            continue;
        if (b < 0x80) {
            if constexpr (kTable) {
                const std::uint32_t entry = table_->single[b];
                if ((entry & stop) != 0)
                    break;
                out = PutPacked(out, entry);
                unencodable += (entry & packed::kUnencodable) != 0;
            } else {
                *out++ = b;
            }
            ++i;
            continue;
        }
        // A byte the mapping takes alone pairs the next ones differently: Step's work. With a
        // table, its entries say so.
        if (!kTable && !IsMapLead(b))
            break;
        if (kTable && PutFourPairBytes(in, i, end, pairBytes_, out))
            continue;
        const unsigned code = b * 256u + in[i + 1];
        if constexpr (kTable) {
            const std::uint32_t entry = direct_[code];
            if ((entry & stop) != 0)
                break;
            out = PutPacked(out, entry);
            unencodable += (entry & packed::kUnencodable) != 0;
        } else {
            const GbkCode mapped = map_[code];
            out[0] = static_cast<unsigned char>(mapped >> 8);
            out[1] = static_cast<unsigned char>(mapped & 0xFF);
            out += 2;
        }
        i += 2;
    }
    out_ = out;
    if (losses_ != nullptr && unencodable != 0)
        losses_->CountMore(LossKind::Unencodable, unencodable);
    return i;
}

// One place of the walk in general: a byte below 0x80 or a pair, or a key starting there.
// Returns the place after it.
template <bool kTable>
std::size_t GlossaryMapWalk::Step(std::string_view text, std::size_t i, Bytes& output) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::uint8_t b = in[i];
    if (b < 0x80) {
        if (pending_) {
            Mapped<kTable>(pendingLead_ * 256u + b, i - 1);
            pending_ = false;
        } else {
            Byte<kTable>(b, i);
        }
        return i + 1;
    }
    const unsigned code = b * 256u + in[i + 1];
    std::size_t length = 0;
    std::string_view replacement;
    CountWork(1);
    std::uint32_t rank = 0;
    if (index_.Robust() ? walker_.Find(text, i, rank, length, replacement)
                        : probe_.MayStart(code) &&
                              index_.FindReplacement(text.substr(i), length, replacement)) {
        if (pending_) {
            Byte<kTable>(pendingLead_, i - 1);
            pending_ = false;
        }
        Replacement<kTable>(replacement, i, output);
        return i + length;
    }
    if (pending_) {
        Mapped<kTable>(pendingLead_ * 256u + b, i - 1);
        pending_ = false;
        AfterPair<kTable>(in[i + 1], i + 1);
    } else if (IsMapLead(b)) {
        Mapped<kTable>(code, i);
    } else {
        Byte<kTable>(b, i);
        AfterPair<kTable>(in[i + 1], i + 1);
    }
    return i + 2;
}

// The byte after a pair the glossary walk stepped over while the mapping took only its
// first byte: the mapping takes it alone or as the lead of the next pair.
template <bool kTable> void GlossaryMapWalk::AfterPair(std::uint8_t byte, std::size_t at) {
    if (IsMapLead(byte)) {
        pending_ = true;
        pendingLead_ = byte;
    } else {
        Byte<kTable>(byte, at);
    }
}

// A pair of the mapping's input, mapped and passed on.
template <bool kTable> void GlossaryMapWalk::Mapped(unsigned code, std::size_t at) {
    if constexpr (kTable) {
        const std::uint32_t entry = direct_[code];
        const std::uint8_t mapped[2] = {static_cast<std::uint8_t>(map_[code] >> 8),
                                        static_cast<std::uint8_t>(map_[code] & 0xFF)};
        if (queue_.Empty() && (entry & packed::kFlag) == 0) {
            out_ = PutPacked(out_, entry);
            if ((entry & packed::kLost) != 0) [[unlikely]]
                Lost(entry, mapped, 2, at); // the character lost is the mapped one
            return;
        }
        out_ = queue_.Push(*table_, mapped[0], out_, offset_ + at);
        out_ = queue_.Push(*table_, mapped[1], out_, offset_ + at + 1);
    } else {
        const GbkCode mapped = map_[code];
        out_[0] = static_cast<unsigned char>(mapped >> 8);
        out_[1] = static_cast<unsigned char>(mapped & 0xFF);
        out_ += 2;
    }
}

// A byte the mapping leaves as it is, passed on.
template <bool kTable> void GlossaryMapWalk::Byte(std::uint8_t byte, std::size_t at) {
    if constexpr (kTable) {
        const std::uint32_t entry = table_->single[byte];
        if (queue_.Empty() && (entry & packed::kFlag) == 0) {
            out_ = PutPacked(out_, entry);
            if ((entry & packed::kLost) != 0) [[unlikely]]
                Lost(entry, &byte, 1, at);
        } else {
            out_ = queue_.Push(*table_, byte, out_, offset_ + at);
        }
    } else {
        *out_++ = byte;
    }
}

// A replacement, untouched by the mapping; a long one goes out in slices.
template <bool kTable>
void GlossaryMapWalk::Replacement(std::string_view bytes, std::size_t at, Bytes& output) {
    while (true) {
        const std::string_view piece = bytes.substr(0, kSlice);
        if (static_cast<std::size_t>(scratch_ + sizeof scratch_ - out_) <
            3 * piece.size() + kSliceRoom)
            Flush(output);
        if constexpr (kTable) {
            out_ = queue_.PushAll(*table_, piece, out_, offset_ + at);
        } else {
            std::memcpy(out_, piece.data(), piece.size());
            out_ += piece.size();
        }
        if (piece.size() == bytes.size())
            return;
        bytes.remove_prefix(piece.size());
    }
}

// Moves what the walk wrote so far to output.
void GlossaryMapWalk::Flush(Bytes& output) {
    output.append(reinterpret_cast<const char*>(scratch_),
                  static_cast<std::size_t>(out_ - scratch_));
    out_ = scratch_;
}

void GlossaryMapWalk::Lost(std::uint32_t entry, const std::uint8_t* bytes, std::size_t used,
                           std::size_t at) {
    if (losses_ != nullptr)
        CountFusedLoss(*losses_, *table_, entry, bytes, used, offset_ + at);
}

void GlossaryMapWalk::CountLosses(LossReport* report) {
    losses_ = report;
    queue_.CountLosses(report);
}

std::size_t GlossaryMapWalk::Run(std::string_view text, bool last, Bytes& output,
                                 std::uint64_t offset) {
    offset_ = offset;
    return table_ != nullptr ? Run<true>(text, last, output) : Run<false>(text, last, output);
}

} // namespace morvane
