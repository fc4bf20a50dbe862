// SPDX-License-Identifier: Apache-2.0
// The glossary walk's look-ahead: over a window of places, where a key starts and which one.
// Bit filters on the first four and six bytes rule out most places; the index's lookups for
// the rest are asked for at once, so that they come from memory together. Where most keys are
// quiet (see glossary_quiet_keys.h), only the places around a key that changes the text are
// decided at all.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/bytes.h"
#include "engine/codepage/fused_table.h"
#include "engine/glossary/glossary_index.h"
#include "engine/glossary/glossary_map_walk.h"
#include "engine/glossary/glossary_probe.h"
#include "engine/glossary/glossary_quiet_keys.h"

namespace morvane {

// The places from i, in a window before end, where the walk stands and a key starts, but for
// those inside a key found before them. The index's lookups for all of them are asked for first,
// so that they come from memory at once.
GlossaryMapWalk::Window GlossaryMapWalk::Look(std::string_view text, std::size_t i,
                                              std::size_t end) const {
    if (index_.Robust())
        return LookThroughWalker(text, i, std::min(end, i + kWindow));
    if (quiet_.usable)
        return LookAroundChanges(text, i, std::min(end, i + kQuietWindow));
    end = std::min(end, i + kWindow);
    return probe_.HasShortKeys() ? Look<true>(text, i, end) : Look<false>(text, i, end);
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
    const BitFilterView filter = probe_.Filter(); // kept in registers
    std::size_t p = i;
    while (p < end) {
        if (in[p] < 0x80) {
            std::uint64_t word;
            p += p + 8 <= end && IsAsciiWord(in + p, word) ? 8 : 1;
            continue;
        }
        const std::uint32_t h = GlossaryProbe::PrefixHash(in + p);
        candidate[candidates] = static_cast<std::uint32_t>(p - i);
        hash[candidates] = h;
        candidates += static_cast<unsigned>(filter.MayHold(h)) |
                      static_cast<unsigned>(kShortKeys && probe_.ShortMayStart(in + p));
        p += 2;
    }
    window.end = p;
    CountWork(p - i + candidates);
    // Then on six bytes, where there are six: most places whose prefix starts keys hold none.
    {
        const GlossaryProbe::StartFilter start = probe_.StartFilterOf();
        const std::size_t sixBefore = text.size() >= 6 ? text.size() - 5 : 0;
        std::size_t kept = 0;
        for (std::size_t k = 0; k < candidates; ++k) {
            const std::size_t at = i + candidate[k];
            candidate[kept] = candidate[k];
            hash[kept] = hash[k];
            const bool keep = at >= sixBefore || start.MayStart(in + at, hash[k]) ||
                              (kShortKeys && probe_.ShortMayStart(in + at));
            kept += static_cast<unsigned>(keep);
        }
        candidates = kept;
    }
    Decide<kShortKeys, false>(text, i, candidate, hash, candidates, window);
    return window;
}

GlossaryMapWalk::Window GlossaryMapWalk::LookThroughWalker(std::string_view text, std::size_t i,
                                                           std::size_t end) const {
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    Window window;
    window.start = i;
    std::size_t covered = i; // the end of the last key found
    std::size_t p = i;
    while (p < end) {
        if (in[p] < 0x80) {
            ++p;
            continue;
        }
        std::uint32_t rank = 0;
        std::size_t length = 0;
        std::string_view replacement;
        if (p >= covered && walker_.Find(text, p, rank, length, replacement)) {
            window.match[window.matches++] = {static_cast<std::uint32_t>(p - i), kShortKey,
                                              static_cast<std::uint32_t>(length),
                                              replacement.data(), replacement.size()};
            covered = p + length;
        }
        p += 2;
    }
    window.end = p;
    CountWork(p - i);
    return window;
}

template <bool kShortKeys, bool kFetchReady>
void GlossaryMapWalk::Decide(std::string_view text, std::size_t i, const std::uint32_t* candidate,
                             const std::uint32_t* hash, std::size_t candidates,
                             Window& window) const {
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    CountWork(candidates);
    for (std::size_t k = 0; k < candidates; ++k)
        probe_.Prefetch(hash[k]);
    const GlossaryProbe::Buckets buckets = probe_.BucketsOf(); // not read again through probe_
    std::size_t covered = i;                                   // the end of the last key found
    for (std::size_t k = 0; k < candidates; ++k) {
        const std::size_t at = i + candidate[k];
        if (at < covered)
            continue; // the walk steps over the key found before: no need to decide here
        WindowMatch& match = window.match[window.matches];
        match.offset = candidate[k];
        bool found = false;
        if (kShortKeys && probe_.ShortMayStart(in + at)) {
            std::size_t length = 0;
            std::string_view replacement;
            found = index_.FindReplacement(text.substr(at), length, replacement);
            match.key = kShortKey;
            match.length = static_cast<std::uint32_t>(length);
            match.replacement = replacement.data();
            match.replacementSize = replacement.size();
        } else {
            const auto longKey = probe_.MatchLong(in + at, text.size() - at, hash[k], buckets);
            match.key = longKey.key;
            match.length = static_cast<std::uint32_t>(longKey.length);
            found = longKey.key != GlossaryProbe::kNoKey;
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

// Why mapping the rest gives the walk's own bytes. From a place where it stands, the walk stands
// only at the places of plain steps (a byte below 0x80 alone, any other with the next) as long
// as the keys it takes end on such a step; one that does not is never quiet, so it lies in a
// stretch, and the walk looks again from its end. A key taken across a place would hold the
// characters on both sides of it, so the walk stands at every anchor. Between the stretches it
// takes only quiet keys, which write what mapping their characters writes; and where the mapping
// stops there (a byte it takes alone), no key taken holds that place, since such a key is never
// quiet: the walk stands there, and Step goes on from it.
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
        const std::uint32_t h = GlossaryProbe::PrefixHash(in + p);
        const auto offset = static_cast<std::uint32_t>(p - i);
        std::memcpy(pairAt + offset, &kPair, sizeof kPair);
        anyPair = true;
        changing[changes] = offset;
        changes += QuietKeys::Tests::Changing(tests.Word(h), h);
        p += 2;
    }
    window.end = p;
    CountWork(p - i);
    const std::size_t span = p - i; // the places looked at lie before span, the anchors up to it
    std::memset(pairAt + span, 0, 16);
    // Then on six bytes, where there are six: most places whose prefix starts changing keys
    // hold none.
    const std::size_t sixBefore = text.size() >= 6 ? text.size() - 5 : 0;
    {
        const GlossaryProbe::StartFilter start = quiet_.ChangingStart();
        std::size_t kept = 0;
        for (std::size_t k = 0; k < changes; ++k) {
            const std::size_t at = i + changing[k];
            changing[kept] = changing[k];
            kept += static_cast<unsigned>(
                at >= sixBefore || start.MayStart(in + at, GlossaryProbe::PrefixHash(in + at)));
        }
        changes = kept;
    }

    // Each of them is decided with the stretch around it, from the anchor before it (or where
    // the last stretch ended) to the anchor after it.
    std::uint32_t candidate[kQuietWindow / 2 + 1]; // offsets from i
    std::uint32_t hash[kQuietWindow / 2 + 1];
    std::size_t candidates = 0;
    const BitFilterView filter = probe_.Filter();
    const GlossaryProbe::StartFilter start = probe_.StartFilterOf();
    const auto decideStretch = [&](std::size_t from, std::size_t to) {
        for (std::size_t q = i + from; q < i + to;) {
            if (in[q] < 0x80) {
                std::uint64_t word;
                q += q + 8 <= i + to && IsAsciiWord(in + q, word) ? 8 : 1;
                continue;
            }
            const std::uint32_t h = GlossaryProbe::PrefixHash(in + q);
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
        const std::uint32_t h = GlossaryProbe::PrefixHash(in + i + y);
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

} // namespace morvane
