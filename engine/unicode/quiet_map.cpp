// SPDX-License-Identifier: Apache-2.0
// The character map and the two filters of a quiet walk, made once per conversion step.
#include "engine/unicode/quiet_map.h"

#include "engine/platform/prefault.h"
#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

// A three-byte character's UTF-8, lowest byte first.
std::uint32_t ThreeBytes(char32_t cp) {
    return (0xE0u | cp >> 12) | (0x80u | ((cp >> 6) & 0x3F)) << 8 | (0x80u | (cp & 0x3F)) << 16;
}

} // namespace

QuietMap::QuietMap() {
    ReserveAtOnce(map_, 0x10000);
    map_.resize(0x10000);
    for (char32_t cp = 0; cp < 0x800; ++cp)
        map_[cp] = kCopy;
    for (char32_t cp = 0x800; cp < 0x10000; ++cp)
        map_[cp] = ThreeBytes(cp);
    ReserveAtOnce(changing_, (std::size_t{1} << kChangingBits) / 64);
    changing_.assign((std::size_t{1} << kChangingBits) / 64, 0);
    ReserveAtOnce(joined_, (std::size_t{1} << kJoinedBits) / 64);
    joined_.assign((std::size_t{1} << kJoinedBits) / 64, 0);
}

void QuietMap::SetCharacter(char32_t cp, std::string_view becomes) {
    const auto* b = reinterpret_cast<const unsigned char*>(becomes.data());
    char32_t only = 0;
    const bool one = !becomes.empty() &&
                     utf8::Decode(b, b + becomes.size(), only) == static_cast<int>(becomes.size());
    if (one && becomes.size() == 3) {
        map_[cp] = ThreeBytes(only);
    } else if (one && only == cp) {
        map_[cp] = kCopy;
    } else if (becomes.size() < 64 && others_.size() + becomes.size() <= kOffsetMask) {
        map_[cp] = kOther | static_cast<std::uint32_t>(others_.size()) |
                   static_cast<std::uint32_t>(becomes.size()) << kLengthShift;
        others_.append(becomes);
    } else {
        map_[cp] = kAsk;
    }
}

bool QuietMap::IsQuiet(std::string_view key, std::string_view value) const {
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* kEnd = k + key.size();
    std::string_view rest = value;
    while (k < kEnd) {
        char32_t cp = 0;
        const int length = utf8::Decode(k, kEnd, cp);
        if (length < 0 || cp >= 0x10000)
            return false; // not mapped here: the dictionaries decide
        const std::uint32_t entry = map_[cp] & ~kMayChange;
        std::string_view becomes;
        char three[3];
        if (entry == kCopy) {
            becomes = {reinterpret_cast<const char*>(k), static_cast<std::size_t>(length)};
        } else if (entry & kOther) {
            becomes = Other(entry);
        } else if ((entry & kFlags) == 0) {
            three[0] = static_cast<char>(entry);
            three[1] = static_cast<char>(entry >> 8);
            three[2] = static_cast<char>(entry >> 16);
            becomes = {three, 3};
        } else {
            return false;
        }
        if (rest.substr(0, becomes.size()) != becomes)
            return false;
        rest.remove_prefix(becomes.size());
        k += length;
    }
    return rest.empty();
}

void QuietMap::AddKey(std::string_view key, std::string_view value) {
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* kEnd = k + key.size();
    char32_t first = 0, before = 0;
    int count = 0;
    while (k < kEnd) {
        char32_t cp = 0;
        const int length = utf8::Decode(k, kEnd, cp);
        if (length < 0)
            return; // no whole text holds it
        if (count == 1 && !IsQuiet(key, value)) {
            Set(changing_, Slot(first, cp, kChangingBits));
            if (first < 0x10000 && map_[first] != kAsk)
                map_[first] |= kMayChange;
        }
        if (count == 0)
            first = cp;
        else
            Set(joined_, Slot(before, cp, kJoinedBits));
        before = cp;
        ++count;
        k += length;
    }
}

const unsigned char* QuietMap::AnchorBefore(const unsigned char* standing, const unsigned char* at,
                                            const unsigned char* end) const {
    const unsigned char* x = at;
    while (x > standing && x < end) {
        char32_t after = 0, before = 0;
        if (utf8::Decode(x, end, after) < 0)
            return x; // no key holds a broken sequence
        const unsigned char* y = x - 1;
        while (y > standing && (*y & 0xC0) == 0x80)
            --y;
        utf8::Decode(y, end, before);
        if (!Joined(before, after))
            return x;
        x = y;
    }
    return x;
}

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
