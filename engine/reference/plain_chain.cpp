// SPDX-License-Identifier: Apache-2.0
// The chains written plainly: the glossary's list walk, then the mapping, then iconv.
#include "engine/reference/plain_chain.h"

#include "engine/chinese/chinese_map.h"
#include "engine/codepage/codepage.h"
#include "engine/codepage/codepage_iconv.h"
#include "engine/conversion.h"
#include "engine/glossary/glossary.h"

namespace morvane {

// Returns views into text and into the glossary's entry strings, so both must outlive the
// segments. For example, with copied at 0 and a 6-byte key matching at 4, it pushes text [0,4) as
// copied, then the replacement, and moves i and copied to 10.
std::vector<GlossarySegment> GlossarySegments(const CGlossary& glossary, std::string_view text,
                                              std::uint32_t direction) {
    std::vector<GlossarySegment> segments;
    std::size_t copied = 0; // start of the text not yet in a segment
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const GlossaryEntry* match = nullptr;
        // Linear scan in list order: the first entry that matches wins, even if a later one has a
        // longer key.
        for (std::size_t n = 0; n < glossary.Size() && match == nullptr; ++n) {
            const GlossaryEntry& entry = glossary.At(n);
            const std::string& key =
                direction == GLOSSARY_TO_TRADITIONAL ? entry.simplified : entry.traditional;
            // An empty key would match everywhere without moving i, so it is skipped.
            if ((entry.directions & direction) != 0 && !key.empty() &&
                text.substr(i).starts_with(key))
                match = &entry;
        }
        if (match == nullptr) {
            // Steps two bytes, or one when only one byte is left, so i never passes the text's
            // end.
            i += i + 1 < text.size() ? 2 : 1;
            continue;
        }
        // Flushes the copied run before the match only when it is non-empty.
        if (copied < i)
            segments.push_back({text.substr(copied, i - copied), false});
        const std::string& key =
            direction == GLOSSARY_TO_TRADITIONAL ? match->simplified : match->traditional;
        const std::string& replacement =
            direction == GLOSSARY_TO_TRADITIONAL ? match->traditional : match->simplified;
        segments.push_back({replacement, true});
        i += key.size();
        copied = i;
    }
    if (copied < text.size())
        segments.push_back({text.substr(copied), false});
    return segments;
}

namespace plain {
namespace {

// The mapping writes into a separate buffer, which then takes text's place by swap.
void Map(Bytes& text, bool toTraditional) {
    Bytes mapped;
    (toTraditional ? MapToTraditional : MapToSimplified)(text, mapped);
    text.swap(mapped);
}

// The glossary, then the mapping of each copied segment on its own; replacements as they are.
void GlossaryThenMap(Bytes& text, const CGlossary& glossary, bool toTraditional) {
    const std::uint32_t direction =
        toTraditional ? GLOSSARY_TO_TRADITIONAL : GLOSSARY_TO_SIMPLIFIED;
    // The segments view text itself, so the result is built apart and swapped in only after the
    // loop; writing into text during the loop would leave those views dangling.
    Bytes result;
    for (const GlossarySegment& segment : GlossarySegments(glossary, text, direction)) {
        Bytes piece(segment.bytes);
        if (!segment.fromGlossary)
            Map(piece, toTraditional);
        result += piece;
    }
    text.swap(result);
}

// Runs on already mapped output; both copied and replaced segments are kept as they are.
void GlossaryAfter(Bytes& text, const CGlossary& glossary) {
    Bytes result;
    for (const GlossarySegment& segment : GlossarySegments(glossary, text, GLOSSARY_TO_SIMPLIFIED))
        result += segment.bytes;
    text.swap(result);
}

} // namespace

void SimplifiedToTraditional(Bytes& text, const CGlossary& glossary, bool useGlossary) {
    if (useGlossary)
        GlossaryThenMap(text, glossary, true);
    else
        Map(text, true);
}

void TraditionalToSimplified(Bytes& text, const CGlossary& glossary, bool useGlossary,
                             bool glossaryFirst) {
    // With glossaryFirst, replacements skip the mapping; otherwise the glossary sees the mapped
    // text.
    if (useGlossary && glossaryFirst) {
        GlossaryThenMap(text, glossary, false);
        return;
    }
    Map(text, false);
    if (useGlossary)
        GlossaryAfter(text, glossary);
}

// Forms change while the text is still GBK; only then does iconv turn it into BIG5.
void GbToBig5(Bytes& text, const CGlossary& glossary, bool useGlossary) {
    plain::SimplifiedToTraditional(text, glossary, useGlossary);
    ConvertCodePageWithIconv(text, kCodePageGbk, kCodePageBig5);
}

void Big5ToGb(Bytes& text, const CGlossary& glossary, bool useGlossary, bool glossaryFirst) {
    // The reverse order: the code page changes first, so the mapping and glossary see GBK.
    ConvertCodePageWithIconv(text, kCodePageBig5, kCodePageGbk);
    plain::TraditionalToSimplified(text, glossary, useGlossary, glossaryFirst);
}

} // namespace plain
} // namespace morvane
