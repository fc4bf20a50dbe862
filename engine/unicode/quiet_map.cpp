// SPDX-License-Identifier: Apache-2.0
// The character map and the two filters of a quiet walk, made once per conversion step.
#include "engine/unicode/quiet_map.h"

#include <cstring>

#include "engine/platform/prefault.h"
#include "engine/unicode/table_image.h"
#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

// A three-byte character's UTF-8, lowest byte first.
std::uint32_t ThreeBytes(char32_t cp) {
    // Only for U+0800 to U+FFFF. For U+4E2D the bytes E4 B8 AD become 0x00ADB8E4; the top byte
    // stays zero, so the entry carries no flags and MapWith can copy its four bytes and advance
    // three.
    return (0xE0u | cp >> 12) | (0x80u | ((cp >> 6) & 0x3F)) << 8 | (0x80u | (cp & 0x3F)) << 16;
}

} // namespace

QuietMap::QuietMap() {
    ReserveAtOnce(mapStore_, kMapEntries);
    mapStore_.resize(kMapEntries);
    // Characters below U+0800 take one or two bytes and cannot be held as three, so their identity
    // is kCopy; from U+0800 on, the identity entry is the character's own bytes.
    for (char32_t cp = 0; cp < 0x800; ++cp)
        mapStore_[cp] = kCopy;
    for (char32_t cp = 0x800; cp < 0x10000; ++cp)
        mapStore_[cp] = ThreeBytes(cp);
    ZerosAtOnce(startsStore_, kStartsWords);
    ZerosAtOnce(nearStartsStore_, kNearStartsWords);
    ZerosAtOnce(triplesStore_, kTriplesWords);
    ZerosAtOnce(joinedStore_, kJoinedWords);
    // The stores keep their sizes from here on (but others, which Other's view follows).
    map_ = mapStore_;
    starts_ = startsStore_;
    nearStarts_ = nearStartsStore_;
    triples_ = triplesStore_;
    joined_ = joinedStore_;
}

void QuietMap::Save(TableImageWriter& writer) const {
    writer.Add(kQuietMapBlob, map_);
    writer.AddBytes(kQuietOthersBlob, others_);
    writer.Add(kQuietStartsBlob, starts_);
    writer.Add(kQuietNearStartsBlob, nearStarts_);
    writer.Add(kQuietTriplesBlob, triples_);
    writer.Add(kQuietJoinedBlob, joined_);
    // The writer takes spans, so the count goes in as a one-element blob, and FromImage requires
    // exactly one.
    const std::uint32_t starters = static_cast<std::uint32_t>(starters_);
    writer.Add(kQuietStartersBlob, std::span<const std::uint32_t>(&starters, 1));
}

std::shared_ptr<const QuietMap> QuietMap::FromImage(std::shared_ptr<const TableImage> image) {
    const auto map = image->Blob<std::uint32_t>(kQuietMapBlob);
    const auto others = image->Bytes(kQuietOthersBlob);
    const auto starts = image->Blob<std::uint64_t>(kQuietStartsBlob);
    const auto nearStarts = image->Blob<std::uint64_t>(kQuietNearStartsBlob);
    const auto triples = image->Blob<std::uint64_t>(kQuietTriplesBlob);
    const auto joined = image->Blob<std::uint64_t>(kQuietJoinedBlob);
    const auto starters = image->Blob<std::uint32_t>(kQuietStartersBlob);
    // The filters are read by hashed slot (any bits are safe); the map's entries point into
    // others, which each must stay inside.
    if (!map || !others || !starts || !nearStarts || !triples || !joined || !starters ||
        map->size() != kMapEntries || starts->size() != kStartsWords ||
        nearStarts->size() != kNearStartsWords || triples->size() != kTriplesWords ||
        joined->size() != kJoinedWords || starters->size() != 1)
        return nullptr;
    // Each kOther entry's offset plus length must lie within others: an entry at offset 100 with
    // length 6 needs at least 106 bytes.
    for (const std::uint32_t entry : *map)
        if ((entry & kOther) != 0 &&
            (entry & kOffsetMask) + ((entry >> kLengthShift) & 63) > others->size())
            return nullptr;
    // The private Empty constructor leaves every store empty, so the spans set below point only
    // into the image, which image_ keeps alive as long as this map.
    std::shared_ptr<QuietMap> quiet(new QuietMap(Empty{}));
    quiet->map_ = *map;
    quiet->others_ = *others;
    quiet->starts_ = *starts;
    quiet->nearStarts_ = *nearStarts;
    quiet->triples_ = *triples;
    quiet->joined_ = *joined;
    quiet->starters_ = static_cast<int>((*starters)[0]);
    quiet->image_ = std::move(image);
    return quiet;
}

void QuietMap::SetCharacter(char32_t cp, std::string_view becomes) {
    const auto* b = reinterpret_cast<const unsigned char*>(becomes.data());
    char32_t only = 0;
    // one holds only when becomes decodes as exactly one whole character.
    const bool one = !becomes.empty() &&
                     utf8::Decode(b, b + becomes.size(), only) == static_cast<int>(becomes.size());
    if (one && becomes.size() == 3) {
        mapStore_[cp] = ThreeBytes(only);
    } else if (one && only == cp) {
        mapStore_[cp] = kCopy;
    } else if (becomes.size() < 64 && othersStore_.size() + becomes.size() <= kOffsetMask) {
        mapStore_[cp] = kOther | static_cast<std::uint32_t>(othersStore_.size()) |
                        static_cast<std::uint32_t>(becomes.size()) << kLengthShift;
        othersStore_.append(becomes);
        // append may move the string's buffer, so the view is taken again after every append.
        others_ = othersStore_;
    } else {
        mapStore_[cp] = kAsk;
    }
}

bool QuietMap::MapsTo(char32_t cp, const unsigned char* at, int length, const unsigned char*& value,
                      const unsigned char* valueEnd) const {
    if (cp >= 0x10000)
        return false; // not mapped here: the dictionaries decide
    // kMayChange is cleared so that a three-byte entry which also starts a changing key still
    // compares as plain bytes.
    const std::uint32_t entry = map_[cp] & ~kMayChange;
    if ((entry & kFlags) == 0) {
        if (valueEnd - value < 3 || value[0] != (entry & 0xFF) ||
            value[1] != ((entry >> 8) & 0xFF) || value[2] != ((entry >> 16) & 0xFF))
            return false;
        value += 3;
        return true;
    }
    // A kAsk character has no fixed mapping, so no key holding it counts as quiet.
    if ((entry & kAsk) != 0)
        return false;
    const std::string_view becomes = Becomes(at, length, entry);
    if (static_cast<std::size_t>(valueEnd - value) < becomes.size() ||
        std::memcmp(value, becomes.data(), becomes.size()) != 0)
        return false;
    value += becomes.size();
    return true;
}

void QuietMap::AddKey(std::string_view key, std::string_view value) {
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* kEnd = k + key.size();
    const auto* v = reinterpret_cast<const unsigned char*>(value.data());
    const auto* vEnd = v + value.size();
    char32_t first = 0, second = 0, third = 0, before = 0;
    bool quiet = true;
    int count = 0;
    while (k < kEnd) {
        char32_t cp = 0;
        const int length = utf8::Decode(k, kEnd, cp);
        if (length < 0)
            return; // no whole text holds it
        if (count == 0)
            first = cp;
        else
            Set(joinedStore_, Slot(before, cp, kJoinedBits));
        if (count == 1)
            second = cp;
        if (count == 2)
            third = cp;
        quiet = quiet && MapsTo(cp, k, length, v, vEnd);
        before = cp;
        ++count;
        k += length;
    }
    // A key needs at least two characters to mark a start pair, and a quiet key must use up its
    // value exactly; a value that goes on past the mapped characters makes the key not quiet.
    if (count < 2 || (quiet && v == vEnd))
        return;
    const std::size_t slot = Slot(first, second, kStartBits);
    const std::uint64_t kind = count == 2 ? kTwo : kLonger;
    // Two bits a slot, 32 slots a word: slot 70 lands in word 2, bits 12 and 13, and its near slot
    // 8 in word 0, bits 16 and 17. ORing makes a near slot marked whenever any of its eight slots
    // is.
    startsStore_[slot >> 5] |= kind << ((slot & 31) * 2);
    const std::size_t nearSlot = slot >> kNearFold;
    nearStartsStore_[nearSlot >> 5] |= kind << ((nearSlot & 31) * 2);
    if (count > 2)
        Set(triplesStore_, Slot(first, second, third, kTripleBits));
    // Each first character is counted once, for Map's choice against kManyStarters; kAsk
    // characters are left out, as Map stops before them anyway.
    if (first < 0x10000 && map_[first] != kAsk && (map_[first] & kMayChange) == 0) {
        mapStore_[first] |= kMayChange;
        ++starters_;
    }
}

bool QuietMap::ThirdMayChange(char32_t first, char32_t second, const unsigned char* third,
                              const unsigned char* end) const {
    char32_t cp = 0;
    if (third >= end || utf8::Decode(third, end, cp) < 0)
        return false;
    return Test(triples_, Slot(first, second, cp, kTripleBits));
}

const unsigned char* QuietMap::AnchorBefore(const unsigned char* standing, const unsigned char* at,
                                            const unsigned char* end) const {
    const unsigned char* x = at;
    // At standing there is nothing to walk back over; at end no character follows to pair with.
    if (x <= standing || x >= end)
        return x;
    char32_t after = 0;
    if (utf8::Decode(x, end, after) < 0)
        return x; // no key holds a broken sequence
    while (x > standing) {
        // The characters before at were mapped: whole, and three bytes long but for a few.
        const unsigned char* y = x - 3;
        if (y < standing || (*y & 0xF0) != 0xE0) {
            y = x - 1;
            while (y > standing && (*y & 0xC0) == 0x80)
                --y;
        }
        char32_t before = 0;
        utf8::Decode(y, x, before);
        // For 甲乙 before at: if 乙 and the character at at may be joined, x moves back to 乙; if 甲
        // and 乙 are never joined, the place between them is returned.
        if (!Joined(before, after))
            return x;
        x = y;
        after = before;
    }
    return x;
}

// Mirrors the widths Map writes, so from and to must bound characters Map itself wrote: no broken
// sequences, kAsk entries or characters beyond the BMP.
std::size_t QuietMap::MappedSize(const unsigned char* from, const unsigned char* to) const {
    std::size_t size = 0;
    while (from < to) {
        if (*from < 0x80) {
            ++size;
            ++from;
            continue;
        }
        char32_t cp = 0;
        const int length = utf8::Decode(from, to, cp);
        const std::uint32_t entry = map_[cp] & ~kMayChange;
        size += (entry & kFlags) == 0 ? 3 : Becomes(from, length, entry).size();
        from += length;
    }
    return size;
}

} // namespace morvane
