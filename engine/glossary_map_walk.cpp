// The glossary walk: keys are looked for where the glossary walk stands (a byte below 0x80
// alone, any other with the next), a window of places at a time, a bit for the first four bytes
// and then one for the first six ruling out most of them. The mapping walks on its own: after
// a byte 0x80 or 0xFF it pairs bytes one place later than the glossary, so its lead byte then
// waits in pending_ until the glossary knows whether a replacement starts at the trail; if one
// does, the lead byte stays as it is. Such places, and bytes the decoder holds back, are walked
// one place at a time (Step).
#include "engine/glossary_map_walk.h"

#include <algorithm>
#include <cstring>

#include "engine/codepage_table.h"
#include "engine/fused_table.h"
#include "engine/glossary_index.h"
#include "engine/glossary_quiet_keys.h"
#include "engine/prefault.h"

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
    ReserveAtOnce(ready.bytes, index.LongKeyCount());
    ready.bytes.resize(index.LongKeyCount());
    ReserveAtOnce(ready.about, index.LongKeyCount());
    ready.about.resize(index.LongKeyCount());
    Bytes bytes;
    for (std::uint32_t key = 0; key < ready.bytes.size(); ++key) {
        const std::string_view keyBytes = index.LongKey(key);
        const std::uint8_t whole = EndsOnStep(keyBytes) ? ReadyReplacements::kWhole : 0;
        ready.about[key] = whole;
        const std::string_view replacement = index.LongKeyReplacement(key);
        const std::size_t limit = std::min(3 * keyBytes.size(), kReadyLimit);
        if (replacement.size() > limit)
            continue;
        bytes.resize(3 * replacement.size() + 8);
        auto* out = reinterpret_cast<unsigned char*>(bytes.data());
        std::size_t length = replacement.size();
        if (table != nullptr) {
            TableQueue queue;
            length = static_cast<std::size_t>(queue.PushAll(*table, replacement, out) - out);
            if (!queue.Empty())
                continue;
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
    // Before quick, four bytes can be read (see GlossaryIndex::MatchLong).
    const std::size_t quick = std::min(stop, size >= 3 ? size - 3 : 0);
    out_ = scratch_;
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
                Byte<kTable>(pendingLead_);
            Replacement<kTable>(replacement, output);
        } else if (pending_) {
            Mapped<kTable>(pendingLead_ * 256u + b);
        } else {
            Byte<kTable>(b); // a lone lead byte at the end is kept as it is
        }
        pending_ = false;
    }
    if (pending_) {
        Byte<kTable>(pendingLead_);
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
        const std::size_t span = quiet_.usable ? kQuietWindow : kWindow;
        const Window window = Look(text, i, std::min(end, i + span));
        bool inWindow = true; // i is a place where the window's walk stands
        for (std::size_t k = 0; k < window.matches && inWindow; ++k) {
            const WindowMatch& match = window.match[k];
            const std::size_t at = window.start + match.offset;
            if (at < i)
                continue; // inside the replacement before
            i = MapRun<kTable>(text, i, at);
            if (i != at)
                return i;
            bool whole = false;
            if (!Replace<kTable>(text, i, match, whole, output))
                return i;
            // A key that ends inside a pair of the window's walk, or past the window: look
            // again from where it ends.
            inWindow = whole && i < window.end;
        }
        if (!inWindow)
            continue;
        const std::size_t mapped = MapRun<kTable>(text, i, window.end);
        if (mapped != window.end)
            return mapped;
        i = mapped;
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
        Replacement<kTable>(std::string_view(match.replacement, match.replacementSize), output);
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
        Replacement<kTable>(index_.LongKeyReplacement(match.key), output);
    }
    return !kTable || queue_.Empty();
}

// The places from i before end where the walk stands and a key starts, but for those inside a
// key found before them. The index's lookups for all of them are asked for first, so that they
// come from memory at once.
GlossaryMapWalk::Window GlossaryMapWalk::Look(std::string_view text, std::size_t i,
                                              std::size_t end) const {
    if (quiet_.usable)
        return LookAroundChanges(text, i, end);
    return index_.HasShortKeys() ? Look<true>(text, i, end) : Look<false>(text, i, end);
}

template <bool kShortKeys>
GlossaryMapWalk::Window GlossaryMapWalk::Look(std::string_view text, std::size_t i,
                                              std::size_t end) const {
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    Window window;
    window.start = i;
    std::uint32_t candidate[kWindow / 2 + 1]; // offsets from i
    std::uint32_t hash[kWindow / 2 + 1];
    std::size_t candidates = 0;
    const GlossaryIndex::PrefixFilter filter = index_.Filter(); // kept in registers
    std::size_t p = i;
    while (p < end) {
        if (in[p] < 0x80) {
            std::uint64_t word;
            p += p + 8 <= end && IsAsciiWord(in + p, word) ? 8 : 1;
            continue;
        }
        const std::uint32_t h = GlossaryIndex::PrefixHash(in + p);
        candidate[candidates] = static_cast<std::uint32_t>(p - i);
        hash[candidates] = h;
        candidates += static_cast<unsigned>(filter.MayHold(h)) |
                      static_cast<unsigned>(kShortKeys && index_.ShortMayStart(in + p));
        p += 2;
    }
    window.end = p;
    // Then on six bytes, where there are six: most places whose prefix starts keys hold none.
    {
        const GlossaryIndex::StartFilter start = index_.StartFilterOf();
        const std::size_t sixBefore = text.size() >= 6 ? text.size() - 5 : 0;
        std::size_t kept = 0;
        for (std::size_t k = 0; k < candidates; ++k) {
            const std::size_t at = i + candidate[k];
            candidate[kept] = candidate[k];
            hash[kept] = hash[k];
            const bool keep = at >= sixBefore || start.MayStart(in + at, hash[k]) ||
                              (kShortKeys && index_.ShortMayStart(in + at));
            kept += static_cast<unsigned>(keep);
        }
        candidates = kept;
    }
    Decide<kShortKeys, false>(text, i, candidate, hash, candidates, window);
    return window;
}

template <bool kShortKeys, bool kFetchReady>
void GlossaryMapWalk::Decide(std::string_view text, std::size_t i, const std::uint32_t* candidate,
                             const std::uint32_t* hash, std::size_t candidates,
                             Window& window) const {
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t k = 0; k < candidates; ++k)
        index_.Prefetch(hash[k]);
    const GlossaryIndex::Buckets buckets = index_.BucketsOf(); // not read again through index_
    std::size_t covered = i; // the end of the last key found
    for (std::size_t k = 0; k < candidates; ++k) {
        const std::size_t at = i + candidate[k];
        if (at < covered)
            continue; // the walk steps over the key found before: no need to decide here
        WindowMatch& match = window.match[window.matches];
        match.offset = candidate[k];
        bool found = false;
        if (kShortKeys && index_.ShortMayStart(in + at)) {
            std::size_t length = 0;
            std::string_view replacement;
            found = index_.FindReplacement(text.substr(at), length, replacement);
            match.key = kShortKey;
            match.length = static_cast<std::uint32_t>(length);
            match.replacement = replacement.data();
            match.replacementSize = replacement.size();
        } else {
            const auto longKey = index_.MatchLong(in + at, text.size() - at, hash[k], buckets);
            match.key = longKey.key;
            match.length = static_cast<std::uint32_t>(longKey.length);
            found = longKey.key != GlossaryIndex::kNoKey;
            if constexpr (kFetchReady) {
                // The replacement is written after the whole window is mapped: by then it
                // is in the cache.
                const std::uint32_t key = found ? longKey.key : 0;
                __builtin_prefetch(ready_.about.data() + key);
                __builtin_prefetch(ready_.bytes.data() + key);
            }
        }
        covered = found ? at + match.length : covered;
        window.matches += found;
    }
}

GlossaryMapWalk::Window GlossaryMapWalk::LookAroundChanges(std::string_view text, std::size_t i,
                                                           std::size_t end) const {
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    Window window;
    window.start = i;
    // By offset from i: 1 where a place holds a two-byte character, 0 elsewhere (each byte is
    // written as the place is looked at, and sixteen more after the last).
    std::uint8_t pairAt[kQuietWindow + 2 + 16];
    constexpr std::uint64_t kNoPairs = 0;
    constexpr std::uint16_t kPair = 1; // 1 at the place, 0 at its second byte
    // The places where a changing key may start, by offset.
    std::uint32_t changing[kQuietWindow / 2 + 1];
    std::size_t changes = 0;
    const QuietKeys::Tests tests = quiet_.TestsOf(); // kept in registers
    bool anyPair = false;
    std::size_t p = i;
    while (p < end) {
        if (in[p] < 0x80) {
            std::uint64_t word;
            std::memcpy(pairAt + (p - i), &kNoPairs, sizeof kNoPairs);
            p += p + 8 <= end && IsAsciiWord(in + p, word) ? 8 : 1;
            continue;
        }
        const std::uint32_t h = GlossaryIndex::PrefixHash(in + p);
        const auto offset = static_cast<std::uint32_t>(p - i);
        std::memcpy(pairAt + offset, &kPair, sizeof kPair);
        anyPair = true;
        changing[changes] = offset;
        changes += QuietKeys::Tests::Changing(tests.Word(h), h);
        p += 2;
    }
    window.end = p;
    const std::size_t span = p - i; // the places looked at lie before span, the anchors up to it
    std::memset(pairAt + span, 0, 16);
    // Then on six bytes, where there are six: most places whose prefix starts changing keys
    // hold none.
    const std::size_t sixBefore = text.size() >= 6 ? text.size() - 5 : 0;
    {
        const GlossaryIndex::StartFilter start = quiet_.ChangingStart();
        std::size_t kept = 0;
        for (std::size_t k = 0; k < changes; ++k) {
            const std::size_t at = i + changing[k];
            changing[kept] = changing[k];
            kept += static_cast<unsigned>(
                at >= sixBefore || start.MayStart(in + at, GlossaryIndex::PrefixHash(in + at)));
        }
        changes = kept;
    }

    // Each of them is decided with the stretch around it, from the anchor before it (or where
    // the last stretch ended) to the anchor after it.
    std::uint32_t candidate[kQuietWindow / 2 + 1]; // offsets from i
    std::uint32_t hash[kQuietWindow / 2 + 1];
    std::size_t candidates = 0;
    const GlossaryIndex::PrefixFilter filter = index_.Filter();
    const GlossaryIndex::StartFilter start = index_.StartFilterOf();
    const auto decideStretch = [&](std::size_t from, std::size_t to) {
        for (std::size_t q = i + from; q < i + to;) {
            if (in[q] < 0x80) {
                std::uint64_t word;
                q += q + 8 <= i + to && IsAsciiWord(in + q, word) ? 8 : 1;
                continue;
            }
            const std::uint32_t h = GlossaryIndex::PrefixHash(in + q);
            candidate[candidates] = static_cast<std::uint32_t>(q - i);
            hash[candidates] = h;
            // Both tests, without a branch on either where six bytes can be read.
            candidates += static_cast<unsigned>(filter.MayHold(h)) &
                          static_cast<unsigned>(q >= sixBefore || start.MayStart(in + q, h));
            q += 2;
        }
    };
    // Anchors: a place holding a two-byte character after another, the two held side by side by
    // no key. Tested only near the places decided, there are few of them; the searches pass
    // over eight bytes without a two-byte character at a time (a text of ASCII has none).
    const auto anchorAfter = [&](std::size_t y) { // y: a place holding a two-byte character
        if (in[i + y + 2] < 0x80)
            return false;
        const std::uint32_t h = GlossaryIndex::PrefixHash(in + i + y);
        return QuietKeys::Tests::Inside(tests.Word(h), h) == 0;
    };
    const auto noPairIn = [&](std::size_t y) { // the eight offsets from y
        std::uint64_t eight;
        std::memcpy(&eight, pairAt + y, sizeof eight);
        return eight == 0;
    };
    // The first anchor after the place from, up to limit; else kNoAnchor.
    constexpr std::size_t kNoAnchor = ~std::size_t{0};
    const auto nextAnchor = [&](std::size_t from, std::size_t limit) {
        for (std::size_t y = from; y + 2 <= limit;) {
            if (noPairIn(y)) {
                y += 8;
            } else if (pairAt[y] != 0 && anchorAfter(y)) {
                return y + 2;
            } else {
                ++y;
            }
        }
        return kNoAnchor;
    };
    // The last anchor from floor up to x, or floor where there is none: the walk stands there.
    const auto lastAnchor = [&](std::size_t x, std::size_t floor) {
        for (auto y = static_cast<std::ptrdiff_t>(x) - 2;
             y >= static_cast<std::ptrdiff_t>(floor);) {
            const auto at = static_cast<std::size_t>(y);
            if (y >= 7 && noPairIn(at - 7))
                y -= 8;
            else if (pairAt[at] != 0 && anchorAfter(at))
                return at + 2;
            else
                --y;
        }
        return floor;
    };
    std::size_t done = 0; // where the last stretch ended: the walk stands there
    for (std::size_t k = 0; k < changes; ++k) {
        const std::size_t at = changing[k];
        if (at < done)
            continue;
        const std::size_t next = nextAnchor(at, span); // most places are followed by one
        const std::size_t from = lastAnchor(at, done);
        done = std::min(next, span);
        decideStretch(from, done);
    }
    if (done < span && anyPair) {
        // The rest is quiet: the window ends at its last anchor, unless that would leave most of
        // it to look at again.
        const std::size_t last = lastAnchor(span, done);
        if (last != 0 && 2 * last >= span)
            window.end = i + last;
        else
            decideStretch(done, span);
    }
    Decide<false, true>(text, i, candidate, hash, candidates, window);
    return window;
}

// Maps the text from i to end, where the walk stands, one lookup a place. Returns end, or the
// place where something else than that is to be done (see Step).
template <bool kTable>
std::size_t GlossaryMapWalk::MapRun(std::string_view text, std::size_t i, std::size_t end) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    unsigned char* out = out_;
    const bool asciiUnchanged = !kTable || table_->asciiUnchanged;
    while (i < end) {
        const std::uint8_t b = in[i];
        if (b < 0x80 && asciiUnchanged && CopyAsciiWord(in, i, end, out))
            continue;
        if (b < 0x80) {
            if constexpr (kTable) {
                const std::uint32_t entry = table_->single[b];
                if ((entry & packed::kFlag) != 0)
                    break;
                out = PutPacked(out, entry);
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
        if (kTable && PutFourPairs(in, i, end, direct_.data(), packed::kFlag, out))
            continue;
        const unsigned code = b * 256u + in[i + 1];
        if constexpr (kTable) {
            const std::uint32_t entry = direct_[code];
            if ((entry & packed::kFlag) != 0)
                break;
            out = PutPacked(out, entry);
        } else {
            const GbkCode mapped = map_[code];
            out[0] = static_cast<unsigned char>(mapped >> 8);
            out[1] = static_cast<unsigned char>(mapped & 0xFF);
            out += 2;
        }
        i += 2;
    }
    out_ = out;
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
            Mapped<kTable>(pendingLead_ * 256u + b);
            pending_ = false;
        } else {
            Byte<kTable>(b);
        }
        return i + 1;
    }
    const unsigned code = b * 256u + in[i + 1];
    std::size_t length = 0;
    std::string_view replacement;
    if (index_.MayStart(code) && index_.FindReplacement(text.substr(i), length, replacement)) {
        if (pending_) {
            Byte<kTable>(pendingLead_);
            pending_ = false;
        }
        Replacement<kTable>(replacement, output);
        return i + length;
    }
    if (pending_) {
        Mapped<kTable>(pendingLead_ * 256u + b);
        pending_ = false;
        AfterPair<kTable>(in[i + 1]);
    } else if (IsMapLead(b)) {
        Mapped<kTable>(code);
    } else {
        Byte<kTable>(b);
        AfterPair<kTable>(in[i + 1]);
    }
    return i + 2;
}

// The byte after a pair the glossary walk stepped over while the mapping took only its
// first byte: the mapping takes it alone or as the lead of the next pair.
template <bool kTable> void GlossaryMapWalk::AfterPair(std::uint8_t byte) {
    if (IsMapLead(byte)) {
        pending_ = true;
        pendingLead_ = byte;
    } else {
        Byte<kTable>(byte);
    }
}

// A pair of the mapping's input, mapped and passed on.
template <bool kTable> void GlossaryMapWalk::Mapped(unsigned code) {
    if constexpr (kTable) {
        const std::uint32_t entry = direct_[code];
        if (queue_.Empty() && (entry & packed::kFlag) == 0) {
            out_ = PutPacked(out_, entry);
            return;
        }
        out_ = queue_.Push(*table_, static_cast<std::uint8_t>(map_[code] >> 8), out_);
        out_ = queue_.Push(*table_, static_cast<std::uint8_t>(map_[code] & 0xFF), out_);
    } else {
        const GbkCode mapped = map_[code];
        out_[0] = static_cast<unsigned char>(mapped >> 8);
        out_[1] = static_cast<unsigned char>(mapped & 0xFF);
        out_ += 2;
    }
}

// A byte the mapping leaves as it is, passed on.
template <bool kTable> void GlossaryMapWalk::Byte(std::uint8_t byte) {
    if constexpr (kTable) {
        const std::uint32_t entry = table_->single[byte];
        if (queue_.Empty() && (entry & packed::kFlag) == 0)
            out_ = PutPacked(out_, entry);
        else
            out_ = queue_.Push(*table_, byte, out_);
    } else {
        *out_++ = byte;
    }
}

// A replacement, untouched by the mapping; a long one goes out in slices.
template <bool kTable> void GlossaryMapWalk::Replacement(std::string_view bytes, Bytes& output) {
    while (true) {
        const std::string_view piece = bytes.substr(0, kSlice);
        if (static_cast<std::size_t>(scratch_ + sizeof scratch_ - out_) <
            3 * piece.size() + kSliceRoom)
            Flush(output);
        if constexpr (kTable) {
            out_ = queue_.PushAll(*table_, piece, out_);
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

std::size_t GlossaryMapWalk::Run(std::string_view text, bool last, Bytes& output) {
    return table_ != nullptr ? Run<true>(text, last, output) : Run<false>(text, last, output);
}

} // namespace morvane
