// SPDX-License-Identifier: Apache-2.0
// The fast glossary walk's view of an index: the rarer lookups, kept out of line.
#include "engine/glossary/glossary_probe.h"

#include "engine/glossary/glossary_index.h"

namespace morvane {

using namespace glossary_tables;

// Keeps raw pointers into the index's tables, keys and byte stores, so the index must outlive the
// probe; the lookups below read through them without calling back into the index.
GlossaryProbe::GlossaryProbe(const GlossaryIndex& index)
    : tables_(&index.tables_), tailKeys_(index.tables_.tailKeys.data()), keys_(index.keys_.data()),
      keyBytes_(index.keyBytes_), replacementBytes_(index.replacementBytes_.data()) {}

// A long key's number goes through tailKeys_ to its entry in keys_, whose offset and length pick
// its bytes out of keyBytes_.
std::string_view GlossaryProbe::LongKey(std::uint32_t key) const {
    const Key& entry = keys_[tailKeys_[key]];
    return {keyBytes_.data() + entry.offset, entry.length};
}

std::string_view GlossaryProbe::LongKeyReplacement(std::uint32_t key) const {
    const Key& entry = keys_[tailKeys_[key]];
    return {replacementBytes_ + entry.replacementOffset, entry.replacementLength};
}

// With a bucket, slot s already holds the prefix; without one, FindPrefix searches further and a
// miss returns the default match: kNoKey, length 0.
GlossaryProbe::LongMatch GlossaryProbe::MatchLongFurther(const Bucket* bucket, unsigned s,
                                                         std::uint32_t four,
                                                         const std::uint8_t* bytes,
                                                         std::size_t size) const {
    LongMatch match;
    PrefixSlot entry;
    if (bucket != nullptr)
        entry = {bucket->first[s], bucket->nextMask[s]};
    else if (!FindPrefix(*tables_, four, entry))
        return match;
    // The tail is matched on the bytes after the four-byte prefix, and MatchTail writes the
    // matched length into match.length.
    match.key = MatchTail(*tables_, keyBytes_, entry, bytes + 4, size - 4, match.length);
    return match;
}

} // namespace morvane
