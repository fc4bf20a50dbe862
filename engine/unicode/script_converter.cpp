// SPDX-License-Identifier: Apache-2.0
// A conversion as OpenCC runs it: the text is cut into segments by maximum forward matching on
// the segmentation dictionary (each match a segment, the text between matches one segment), then
// each step of the chain rewrites every segment on its own, at each place taking the longest key
// of the first dictionary of its group that has one there. Here each step is a stage that streams
// its output, with the segment boundaries as offsets, into the next one. Where the segmentation
// dictionary leads the first step's group, its matches are that step's own matches, so the
// two run as one stage.
#include "engine/unicode/script_converter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/loss/loss_report.h"
#include "engine/platform/prefault.h"
#include "engine/streaming/side_thread.h"
#include "engine/unicode/opencc_data.h"
#include "engine/unicode/quiet_map.h"
#include "engine/unicode/script_dictionary.h"
#include "engine/unicode/table_image.h"
#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

using opencc_data::kOpenCCConfigurations;
using opencc_data::kOpenCCDictionaries;
using opencc_data::UnicodeConfigurationText;
using opencc_data::UnicodeDictionaryText;

constexpr std::size_t kDictionaryCount = std::size(kOpenCCDictionaries);

// Each shipped dictionary is made once per process, on first use (its lines read later, when
// something asks for them).
const ScriptDictionary* ShippedDictionary(std::string_view name) {
    static std::array<std::once_flag, kDictionaryCount> once;
    static std::array<std::unique_ptr<ScriptDictionary>, kDictionaryCount> built;
    for (std::size_t i = 0; i < kDictionaryCount; ++i) {
        if (name != kOpenCCDictionaries[i].name)
            continue;
        std::call_once(once[i], [i] {
            const UnicodeDictionaryText& shipped = kOpenCCDictionaries[i];
            built[i] = std::make_unique<ScriptDictionary>(
                std::string_view(shipped.text, shipped.size),
                ScriptDictionary::Summary{shipped.maxKeyBytes, shipped.hasLongKeys,
                                          shipped.asciiFirst});
        });
        return built[i].get();
    }
    return nullptr;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool IsPhraseList(std::string_view name) {
    return name.find("Phrases") != std::string_view::npos;
}

inline std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether two short runs of bytes are equal, without a call for the usual few bytes.
inline bool SameBytes(const unsigned char* a, const unsigned char* b, std::size_t size) {
    while (size >= 8) {
        if (Load64(a) != Load64(b))
            return false;
        a += 8;
        b += 8;
        size -= 8;
    }
    for (std::size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Most copies are a character or two: overlapping fixed-size moves instead of a call.
inline void CopySmall(char* to, const char* from, std::size_t size) {
    if (size >= 8 && size <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4 && size < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, size);
    }
}

} // namespace

const std::vector<std::string>& ScriptConversionNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const UnicodeConfigurationText& config : kOpenCCConfigurations)
            all.emplace_back(config.name);
        return all;
    }();
    return names;
}

struct ScriptConverter::Stage {
    std::vector<const ScriptDictionary*> dictionaries; // a group, in order
    std::vector<std::string_view> names;               // theirs, where all are shipped
    std::uint32_t marking = 0;  // bit d: dictionary d's matches are segments of their own
    std::uint32_t identity = 0; // bit d: dictionary d only segments, its matches stay as they are
    bool bounded = false;       // matches stay inside the segments of the input
    bool asciiKeys = false;
    std::size_t holdBytes = utf8::kMaxSequence;

    // What each BMP character needs, so that most characters cost one look-up: nothing (0), a
    // fixed replacement (kSingle, packed with its place in singles), or the full match (kFull,
    // when a longer key starts with it) unless no key starts with it and the next character.
    static constexpr std::uint32_t kFull = 1u << 31;
    static constexpr std::uint32_t kSingle = 1u << 30;
    static constexpr std::uint32_t kMarks = 1u << 29;    // the replacement is a segment
    static constexpr std::uint32_t kNoFilter = 1u << 28; // the full match every time
    static constexpr int kLengthShift = 22;
    static constexpr std::uint32_t kOffsetMask = (1u << kLengthShift) - 1;
    static constexpr int kPairBits = 20;
    // The tables' sizes in elements, as made and as an image must hold them.
    static constexpr std::size_t kBmpEntries = 0x10000;
    static constexpr std::size_t kPairsWords = (std::size_t{1} << kPairBits) / 64;
    static constexpr std::size_t kFirstBitsWords = (0x110000 + 63) / 64;
    // The tables Prepare makes, read only afterwards: the twin's copy of the step shares them
    // (a copy of a Stage copies the pointer, and its references name the same tables).
    // The walk reads them through views, into the stores as Prepare makes them or into the
    // step's image.
    struct Tables {
        std::span<const std::uint32_t> bmp;
        std::string_view singles;
        std::span<const std::uint64_t> pairs;
        std::span<const std::uint64_t> firstBits;
        std::span<const std::uint64_t> pairTable;
        std::string_view candidates;

        std::vector<std::uint32_t> bmpStore;
        std::string singlesStore;
        std::vector<std::uint64_t> pairsStore, firstBitsStore, pairTableStore;
        std::string candidatesStore;
        std::shared_ptr<const TableImage> image;
    };
    std::shared_ptr<Tables> tables = std::make_shared<Tables>();
    const std::span<const std::uint32_t>& bmp = tables->bmp;
    const std::string_view& singles = tables->singles;
    // A filter over the first two characters of long keys; the characters that start a key.
    const std::span<const std::uint64_t>& pairs = tables->pairs;
    const std::span<const std::uint64_t>& firstBits = tables->firstBits;
    // Every key of two characters or more by its first two BMP-led characters: an open-addressed
    // table of (first, second) to the place in candidates where their keys lie together, in the
    // order the group tries them (dictionary by dictionary, longest first, then that dictionary's
    // one-character key, which ends the list). A match is then a compare of bytes in one or two
    // cache lines rather than a trie walk with a probe per character.
    //   a slot: bits 0-41 the pair's key + 1, 42-63 its place in candidates
    //   a candidate: info, tail length, value length, the key's bytes after the pair, the value
    static constexpr int kPlaceShift = 42;
    static constexpr std::uint64_t kPairKeyMask = (std::uint64_t{1} << kPlaceShift) - 1;
    static constexpr unsigned kCandidateSingle = 0x40; // the one-character key: always matches
    static constexpr unsigned kCandidateEnd = 0x80;
    const std::span<const std::uint64_t>& pairTable = tables->pairTable;
    const std::string_view& candidates = tables->candidates;
    bool copyOnly = false; // no dictionary: the text is only checked and repaired
    // Where no later step needs this one's segments, text that no key beyond its characters'
    // mapping may start in is mapped character by character (shared with the twin).
    bool quietAllowed = false;
    std::shared_ptr<const QuietMap> quiet;

    // Streaming state: the input not yet converted and the boundaries ahead in it, as offsets
    // into the whole input of this stage; the output so far.
    std::string pending;
    std::uint64_t pendingStart = 0;
    std::deque<std::uint64_t> boundaries;
    std::string out;
    std::uint64_t outDone = 0; // bytes of output handed on before out

    static std::size_t PairSlot(char32_t first, char32_t second) {
        const std::uint64_t key = (std::uint64_t{first} << 21) | second;
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kPairBits));
    }
    bool PairMaybe(char32_t first, char32_t second) const {
        const std::size_t slot = PairSlot(first, second);
        return (pairs[slot >> 6] >> (slot & 63)) & 1;
    }
    bool StartsKey(char32_t cp) const { return (firstBits[cp >> 6] >> (cp & 63)) & 1; }
    static std::uint64_t PairKey(char32_t first, char32_t second) {
        return (std::uint64_t{first} << 21 | second) + 1;
    }
    static std::size_t PairTableSlot(std::uint64_t key, std::size_t mask) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 24) & mask;
    }
    // The candidates of keys that start with first and second, nullptr when none.
    const unsigned char* PairCandidates(char32_t first, char32_t second) const {
        const std::uint64_t key = PairKey(first, second);
        const std::size_t mask = pairTable.size() - 1;
        for (std::size_t slot = PairTableSlot(key, mask);; slot = (slot + 1) & mask) {
            const std::uint64_t entry = pairTable[slot];
            if ((entry & kPairKeyMask) == key) // a place outside: a damaged image
                return (entry >> kPlaceShift) < candidates.size()
                           ? reinterpret_cast<const unsigned char*>(candidates.data()) +
                                 (entry >> kPlaceShift)
                           : nullptr;
            if (entry == 0)
                return nullptr;
        }
    }

    // Where the quiet walk stopped at at (having stood at standing): asks for the filter words
    // and table slots of the pairs there (the character at at with the next, and with the one
    // before, where the anchor usually is), which the walk will look up next; the lookups of a
    // stop otherwise wait for memory one after another.
    void PrefetchPair(const unsigned char* standing, const unsigned char* at,
                      const unsigned char* end) const {
        char32_t first, second;
        if (pairTable.empty() || !utf8::DecodeThree(at, end, first) ||
            !utf8::DecodeThree(at + 3, end, second))
            return;
        const std::size_t slot = PairSlot(first, second);
        __builtin_prefetch(&pairs[slot >> 6]);
        __builtin_prefetch(&pairTable[PairTableSlot(PairKey(first, second), pairTable.size() - 1)]);
        char32_t before;
        if (at - standing >= 3 && utf8::DecodeThree(at - 3, end, before)) {
            quiet->PrefetchJoined(before, first);
            const std::size_t beforeSlot = PairSlot(before, first);
            __builtin_prefetch(&pairs[beforeSlot >> 6]);
            __builtin_prefetch(
                &pairTable[PairTableSlot(PairKey(before, first), pairTable.size() - 1)]);
        }
    }

    // Builds pairTable and candidates; false when they would not fit, which leaves the trie walk.
    bool PreparePairs() {
        std::vector<std::uint64_t>& table = tables->pairTableStore;
        std::string& lists = tables->candidatesStore;
        // A key of two characters or more: its pair, dictionary, length and line.
        struct Long {
            std::uint64_t pair;
            std::uint32_t line;
            std::uint16_t d;
            std::uint16_t keySize;
        };
        std::vector<Long> longs;
        std::size_t entryCount = 0, entryBytes = 0;
        for (const ScriptDictionary* dictionary : dictionaries) {
            entryCount += dictionary->Entries().size();
            for (const auto& [key, value] : dictionary->Entries())
                entryBytes += key.size() + value.size() + 3;
        }
        if (dictionaries.size() > 63)
            return false;
        ReserveAtOnce(longs, entryCount);
        std::vector<std::vector<std::pair<char32_t, std::string_view>>> singlesOf(
            dictionaries.size());
        for (std::size_t d = 0; d < dictionaries.size(); ++d) {
            const auto& entries = dictionaries[d]->Entries();
            for (std::size_t line = 0; line < entries.size(); ++line) {
                const auto& [key, value] = entries[line];
                const auto* k = reinterpret_cast<const unsigned char*>(key.data());
                char32_t first = 0, second = 0;
                const int length = utf8::Decode(k, k + key.size(), first);
                if (first >= 0x10000)
                    continue;
                if (static_cast<std::size_t>(length) == key.size()) {
                    singlesOf[d].emplace_back(first, value);
                    continue;
                }
                if (key.size() > 0xFFFF || line > 0xFFFFFFFFu)
                    return false;
                utf8::Decode(k + length, k + key.size(), second);
                longs.push_back({PairKey(first, second), static_cast<std::uint32_t>(line),
                                 static_cast<std::uint16_t>(d),
                                 static_cast<std::uint16_t>(key.size())});
            }
            std::stable_sort(singlesOf[d].begin(), singlesOf[d].end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        // Of equal keys the first line comes first and wins. The shipped dictionaries come in
        // this order already, so that a group of one of them needs no sorting.
        const auto before = [](const Long& a, const Long& b) {
            if (a.pair != b.pair)
                return a.pair < b.pair;
            if (a.d != b.d)
                return a.d < b.d;
            if (a.keySize != b.keySize)
                return a.keySize > b.keySize;
            return a.line < b.line;
        };
        if (!std::is_sorted(longs.begin(), longs.end(), before))
            std::sort(longs.begin(), longs.end(), before);
        std::size_t pairCount = 0;
        for (std::size_t i = 0; i < longs.size(); ++i)
            pairCount += i == 0 || longs[i].pair != longs[i - 1].pair;
        std::size_t size = 16;
        while (size < pairCount * 2)
            size *= 2;
        ZerosAtOnce(table, size);
        // Written through a pointer into room for every entry, cut to size at the end.
        // Each pair's list ends in one key of a single character or an end mark.
        std::size_t longestSingle = 0;
        for (const auto& ones : singlesOf)
            for (const auto& one : ones)
                longestSingle = std::max(longestSingle, one.second.size());
        const std::size_t room = entryBytes + pairCount * (3 + longestSingle);
        ReserveAtOnce(lists, room);
        lists.resize(room);
        char* written = lists.data();
        const auto put = [&written](unsigned info, std::string_view tail, std::string_view value) {
            written[0] = static_cast<char>(info);
            written[1] = static_cast<char>(tail.size());
            written[2] = static_cast<char>(value.size());
            CopySmall(written + 3, tail.data(), tail.size());
            CopySmall(written + 3 + tail.size(), value.data(), value.size());
            written += 3 + tail.size() + value.size();
        };
        std::vector<std::vector<std::pair<char32_t, std::string_view>>::const_iterator> singleAt;
        for (const auto& ones : singlesOf)
            singleAt.push_back(ones.begin());
        // Each pair with its place, put in the table afterwards (below).
        std::vector<std::uint64_t> placed;
        ReserveAtOnce(placed, pairCount);
        for (std::size_t i = 0; i < longs.size();) {
            const std::uint64_t pair = longs[i].pair;
            const auto place = static_cast<std::size_t>(written - lists.data());
            if (place >= (std::size_t{1} << (64 - kPlaceShift)))
                return false;
            const char32_t first = static_cast<char32_t>((pair - 1) >> 21);
            std::size_t j = i;
            bool ended = false;
            for (std::uint32_t d = 0; d < dictionaries.size() && !ended; ++d) {
                const bool same = (identity >> d) & 1;
                for (; j < longs.size() && longs[j].pair == pair && longs[j].d == d; ++j) {
                    const auto& [key, keyValue] = dictionaries[d]->Entries()[longs[j].line];
                    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
                    const std::size_t prefix = static_cast<std::size_t>(
                        utf8::LengthFromLead(k[0]) +
                        utf8::LengthFromLead(k[utf8::LengthFromLead(k[0])]));
                    const std::string_view tail = key.substr(prefix);
                    const std::string_view value = same ? std::string_view() : keyValue;
                    if (tail.size() > 255 || value.size() > 255)
                        return false;
                    put(d, tail, value);
                }
                // The pairs come in the order of their first character: each dictionary's
                // one-character keys are passed through once.
                const auto& ones = singlesOf[d];
                auto& it = singleAt[d];
                while (it != ones.end() && it->first < first)
                    ++it;
                if (it != ones.end() && it->first == first) {
                    const std::string_view value = same ? std::string_view() : it->second;
                    if (value.size() > 255)
                        return false;
                    put(d | kCandidateSingle, {}, value);
                    ended = true;
                }
            }
            if (!ended)
                put(kCandidateEnd, {}, {});
            while (j < longs.size() && longs[j].pair == pair)
                ++j;
            i = j;
            placed.push_back(pair | std::uint64_t{place} << kPlaceShift);
        }
        // The slots lie all over a table larger than the nearest caches: each is asked for a
        // few pairs ahead, so that the waits overlap.
        const std::size_t mask = table.size() - 1;
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (i + kAhead < placed.size())
                __builtin_prefetch(&table[PairTableSlot(placed[i + kAhead] & kPairKeyMask, mask)],
                                   1);
            std::size_t slot = PairTableSlot(placed[i] & kPairKeyMask, mask);
            while (table[slot] != 0)
                slot = (slot + 1) & mask;
            table[slot] = placed[i];
        }
        lists.resize(static_cast<std::size_t>(written - lists.data()));
        return true;
    }

    // Makes the tables, or maps them from the step's image in imageDir where there is one.
    void Prepare(const std::string& imageDir) {
        copyOnly = dictionaries.empty();
        if (copyOnly)
            return; // no tables to look in
        for (const ScriptDictionary* dictionary : dictionaries) {
            holdBytes = std::max(holdBytes, dictionary->MaxKeyBytes());
            asciiKeys = asciiKeys || dictionary->HasAsciiFirst();
        }
        if (const std::string key = ImageKey(); !key.empty()) {
            if (std::shared_ptr<const TableImage> image = TableImage::Map(imageDir, key);
                image != nullptr && Load(std::move(image)))
                return;
        }
        Build();
    }

    // The name of the image of this step's tables: its dictionaries and what they do; empty
    // where the user's pairs take part (their tables are made every time).
    std::string ImageKey() const {
        if (names.size() != dictionaries.size())
            return {};
        std::string key;
        for (const std::string_view name : names) {
            key += key.empty() ? "" : "+";
            key += name;
        }
        return key + "-m" + std::to_string(marking) + "-i" + std::to_string(identity) +
               (QuietToMake() ? "-q" : "");
    }

    bool QuietToMake() const { return quietAllowed && identity == 0 && !asciiKeys; }

    void Save(const std::string& dir) const {
        TableImageWriter writer;
        writer.Add(kBmpBlob, bmp);
        writer.AddBytes(kSinglesBlob, singles);
        writer.Add(kPairsBlob, pairs);
        writer.Add(kFirstBitsBlob, firstBits);
        writer.Add(kPairTableBlob, pairTable);
        writer.AddBytes(kCandidatesBlob, candidates);
        if (quiet)
            quiet->Save(writer);
        if (!writer.Write(dir, ImageKey()))
            throw std::system_error(errno, std::generic_category(),
                                    dir + "/" + TableImageFileName(ImageKey()));
    }

    // Reads the tables where image holds them, each place they point to checked to lie inside
    // them (the pair lists' as the walk reads them); false (nothing changed) when they are not
    // whole.
    bool Load(std::shared_ptr<const TableImage> image) {
        const auto bmpBlob = image->Blob<std::uint32_t>(kBmpBlob);
        const auto singlesBlob = image->Bytes(kSinglesBlob);
        const auto pairsBlob = image->Blob<std::uint64_t>(kPairsBlob);
        const auto firstBitsBlob = image->Blob<std::uint64_t>(kFirstBitsBlob);
        const auto pairTableBlob = image->Blob<std::uint64_t>(kPairTableBlob);
        const auto candidatesBlob = image->Bytes(kCandidatesBlob);
        if (!bmpBlob || !singlesBlob || !pairsBlob || !firstBitsBlob || !pairTableBlob ||
            !candidatesBlob || bmpBlob->size() != kBmpEntries || pairsBlob->size() != kPairsWords ||
            firstBitsBlob->size() != kFirstBitsWords)
            return false;
        for (const std::uint32_t entry : *bmpBlob)
            if ((entry & kSingle) != 0 &&
                (entry & kOffsetMask) + ((entry >> kLengthShift) & 63) > singlesBlob->size())
                return false;
        if (!PairSearchesEnd(*pairTableBlob))
            return false;
        std::shared_ptr<const QuietMap> quietMap;
        if (QuietToMake() && (quietMap = QuietMap::FromImage(image)) == nullptr)
            return false;
        tables->bmp = *bmpBlob;
        tables->singles = *singlesBlob;
        tables->pairs = *pairsBlob;
        tables->firstBits = *firstBitsBlob;
        tables->pairTable = *pairTableBlob;
        tables->candidates = *candidatesBlob;
        tables->image = std::move(image);
        quiet = std::move(quietMap);
        return true;
    }

    // Whether a search of the pair table ends: its size is a power of two and a slot is free.
    // The lists its slots point to are checked as the walk reads them (a check of every list at
    // start took longer than converting a line).
    static bool PairSearchesEnd(std::span<const std::uint64_t> table) {
        if (table.empty())
            return true;
        if ((table.size() & (table.size() - 1)) != 0)
            return false;
        return std::find(table.begin(), table.end(), std::uint64_t{0}) != table.end();
    }

    void Build() {
        std::vector<std::uint32_t>& bmpStore = tables->bmpStore;
        std::string& singlesStore = tables->singlesStore;
        std::vector<std::uint64_t>& pairsStore = tables->pairsStore;
        std::vector<std::uint64_t>& firstBitsStore = tables->firstBitsStore;
        ZerosAtOnce(firstBitsStore, kFirstBitsWords);
        ZerosAtOnce(pairsStore, kPairsWords);
        ZerosAtOnce(bmpStore, kBmpEntries);
        for (std::size_t d = 0; d < dictionaries.size(); ++d) {
            const ScriptDictionary& dictionary = *dictionaries[d];
            for (char32_t cp : dictionary.FirstCharacters())
                firstBitsStore[cp >> 6] |= std::uint64_t{1} << (cp & 63);
            for (const auto& [key, value] : dictionary.Entries()) {
                const auto* k = reinterpret_cast<const unsigned char*>(key.data());
                char32_t first = 0, second = 0;
                const int length = utf8::Decode(k, k + key.size(), first);
                if (first >= 0x10000)
                    continue; // the full match, through firstBits
                std::uint32_t& entry = bmpStore[first];
                if (static_cast<std::size_t>(length) < key.size()) {
                    utf8::Decode(k + length, k + key.size(), second);
                    const std::size_t slot = PairSlot(first, second);
                    pairsStore[slot >> 6] |= std::uint64_t{1} << (slot & 63);
                    entry |= kFull;
                    continue;
                }
                if (entry & kSingle)
                    continue; // an earlier dictionary of the group has it
                const std::string_view result = (identity >> d) & 1 ? key : value;
                if (result.size() >= 64 || singlesStore.size() + result.size() > kOffsetMask) {
                    entry |= kFull | kNoFilter;
                    continue;
                }
                entry |= kSingle | static_cast<std::uint32_t>(singlesStore.size()) |
                         static_cast<std::uint32_t>(result.size()) << kLengthShift;
                if ((marking >> d) & 1)
                    entry |= kMarks;
                singlesStore.append(result);
            }
        }
        tables->bmp = bmpStore;
        tables->singles = singlesStore;
        tables->pairs = pairsStore;
        tables->firstBits = firstBitsStore;
        // The quiet map is made beside the pair tables: each takes about half of the start.
        // The side thread throws here what failed there, and runs it here if no thread can be
        // had; leaving this scope early waits for it.
        SideThread quietMaker;
        const bool quietToMake = QuietToMake();
        if (quietToMake)
            quietMaker.Start([this] { quiet = MakeQuietMap(); });
        if (!PreparePairs()) {
            tables->pairTableStore.clear();
            tables->candidatesStore.clear();
        }
        tables->pairTable = tables->pairTableStore;
        tables->candidates = tables->candidatesStore;
        if (quietToMake)
            quietMaker.Wait();
    }

    std::shared_ptr<const QuietMap> MakeQuietMap() const {
        auto map = std::make_shared<QuietMap>();
        for (char32_t cp = 0; cp < 0x10000; ++cp) {
            const std::uint32_t entry = bmp[cp];
            if (entry & kSingle)
                map->SetCharacter(cp, std::string_view(singles).substr(
                                          entry & kOffsetMask, (entry >> kLengthShift) & 63));
            else if (entry & kNoFilter)
                map->Ask(cp);
        }
        for (const ScriptDictionary* dictionary : dictionaries)
            for (const auto& [key, value] : dictionary->Entries())
                map->AddKey(key, value);
        return map;
    }

    // Where the first stage counts the broken sequences of the source (nullptr: nowhere).
    LossReport* losses = nullptr;
    void CountBroken(const unsigned char* b, std::size_t p, int length) const {
        if (losses != nullptr) // b is the input from pendingStart on
            losses->Invalid(pendingStart + p, {reinterpret_cast<const char*>(b) + p,
                                               static_cast<std::size_t>(length)});
    }

    // A span checked for broken UTF-8 and copied: runs of whole characters in one move.
    std::size_t CopySpan(const unsigned char* b, std::size_t p, std::size_t stop, std::size_t end,
                         std::string& output) {
        while (p < stop) {
            const unsigned char* const whole = utf8::SkipWhole(b + p, b + stop, b + end);
            const std::size_t upTo = static_cast<std::size_t>(whole - b);
            output.append(reinterpret_cast<const char*>(b) + p, upTo - p);
            p = upTo;
            if (p >= stop)
                break;
            const std::size_t used = output.size();
            output.resize(used + utf8::kReplacementSize);
            const std::size_t broken = utf8::ReplaceBroken(b + p, b + end, output.data() + used);
            CountBroken(b, p, static_cast<int>(broken));
            p += broken;
        }
        return p;
    }

    // Back to the start of a text, the tables kept.
    void Restart() {
        pending.clear();
        pendingStart = 0;
        boundaries.clear();
        out.clear();
        outDone = 0;
    }

    void AddBoundary(std::uint64_t at) {
        if (boundaries.empty() || boundaries.back() != at)
            boundaries.push_back(at);
    }

    // Converts b[p, end) into output, where end is a segment's end when hard (or the text's),
    // and otherwise only as far as a match cannot reach beyond end. Returns where it stopped.
    std::size_t ConvertSpan(const unsigned char* b, std::size_t p, std::size_t end, bool hard,
                            std::string& output, Stage* next) {
        const std::size_t stop = hard ? end : (end > holdBytes ? end - holdBytes : 0);
        if (p >= stop)
            return p;
        if (copyOnly)
            return CopySpan(b, p, stop, end, output);
        // The output is written through a pointer; room is made before each write.
        std::size_t used = output.size();
        output.resize(used + (stop - p) * 3 / 2 + 128);
        char* o = output.data() + used;
        char* oEnd = output.data() + output.size();
        const auto room = [&](std::size_t size) {
            if (static_cast<std::size_t>(oEnd - o) >= size)
                return;
            used = static_cast<std::size_t>(o - output.data());
            output.resize(output.size() * 2 + size);
            o = output.data() + used;
            oEnd = output.data() + output.size();
        };
        const auto put = [&](const char* data, std::size_t size) __attribute__((always_inline)) {
            room(size);
            CopySmall(o, data, size);
            o += size;
        };
        const auto boundary = [&] {
            next->AddBoundary(outDone + static_cast<std::uint64_t>(o - output.data()));
        };
        std::size_t run = p; // start of the bytes that pass as they are
        const auto flush = [&](std::size_t upTo) {
            put(reinterpret_cast<const char*>(b) + run, upTo - run);
        };
        const unsigned char* const bEnd = b + end;
        const auto* const listsEnd =
            reinterpret_cast<const unsigned char*>(candidates.data()) + candidates.size();
        // The character after a possible key's first, decoded to look for a pair, is the next
        // one to read unless a match took it.
        std::size_t knownAt = end;
        char32_t knownCp = 0;
        std::size_t askUntil = p; // the dictionaries decide every place before this
        while (p < stop) {
            if (quiet && p >= askUntil) {
                flush(p);
                const unsigned char* const standing = b + p;
                const unsigned char* at = standing;
                for (;;) {
                    room(static_cast<std::size_t>(b + stop - at) * 3 / 2 + 128);
                    const unsigned char* const from = at;
                    at = quiet->Map(at, b + stop, bEnd, o, oEnd);
                    // Short of stop, it stopped at a place to decide or where its room ran out.
                    if (at >= b + stop || at == from || oEnd - o >= 64 + (b + stop - at) * 3 / 2)
                        break;
                }
                p = run = static_cast<std::size_t>(at - b);
                if (p >= stop && hard)
                    break; // the walk stands at a segment's or the text's end
                PrefetchPair(standing, at, bEnd);
                // Where a key that is not quiet may start (or where the next call takes on),
                // the dictionaries decide from the last place the walk is sure to stand on.
                const unsigned char* const anchor = quiet->AnchorBefore(standing, at, bEnd);
                o -= quiet->MappedSize(anchor, at);
                askUntil = p + 1;
                p = run = static_cast<std::size_t>(anchor - b);
                continue;
            }
            const unsigned c = b[p];
            if (c < 0x80 && !asciiKeys) {
                ++p;
                while (p + 8 <= stop && (Load64(b + p) & 0x8080808080808080ULL) == 0)
                    p += 8;
                while (p < stop && b[p] < 0x80)
                    ++p;
                continue;
            }
            char32_t cp;
            int length;
            // The three-byte characters of CJK text first, without the general decoder.
            if (p == knownAt) {
                cp = knownCp;
                length = 3;
            } else if (utf8::DecodeThree(b + p, bEnd, cp)) {
                length = 3;
            } else {
                length = utf8::Decode(b + p, bEnd, cp);
                if (length < 0) {
                    flush(p);
                    room(utf8::kReplacementSize);
                    const std::size_t broken = utf8::ReplaceBroken(b + p, bEnd, o);
                    CountBroken(b, p, static_cast<int>(broken));
                    p += broken;
                    o += utf8::kReplacementSize;
                    run = p;
                    continue;
                }
            }
            const std::uint32_t entry =
                cp < 0x10000 ? bmp[cp] : (StartsKey(cp) ? kFull | kNoFilter : 0);
            if (entry == 0) {
                p += static_cast<std::size_t>(length);
                continue;
            }
            if (entry & kFull) {
                const char* at = reinterpret_cast<const char*>(b) + p;
                const std::size_t after = p + static_cast<std::size_t>(length);
                // A match of dictionary d, matched bytes long, replaced by value.
                const auto emit = [&](std::size_t d, std::size_t matched, std::string_view value) {
                    flush(p);
                    const bool segment = next != nullptr && ((marking >> d) & 1);
                    if (segment)
                        boundary();
                    if ((identity >> d) & 1)
                        put(at, matched);
                    else
                        put(value.data(), value.size());
                    if (segment)
                        boundary();
                    p += matched;
                    run = p;
                };
                if ((entry & kNoFilter) != 0 || pairTable.empty()) {
                    bool full = (entry & kNoFilter) != 0;
                    if (!full && after < end) {
                        char32_t second;
                        full = utf8::Decode(b + after, bEnd, second) > 0 && PairMaybe(cp, second);
                    }
                    if (full) {
                        const char* limit = reinterpret_cast<const char*>(bEnd);
                        std::size_t matched = 0;
                        std::size_t d = 0;
                        std::string_view value;
                        for (; d < dictionaries.size() && matched == 0; ++d)
                            matched = dictionaries[d]->Match(at, static_cast<std::size_t>(length),
                                                             cp, limit, value);
                        if (matched != 0)
                            emit(d - 1, matched, value);
                        else
                            p = after;
                        continue;
                    }
                } else if (after < end) {
                    char32_t second;
                    int length2;
                    if (utf8::DecodeThree(b + after, bEnd, second)) {
                        length2 = 3;
                        knownAt = after;
                        knownCp = second;
                    } else {
                        length2 = utf8::Decode(b + after, bEnd, second);
                    }
                    const unsigned char* candidate =
                        length2 > 0 && PairMaybe(cp, second) ? PairCandidates(cp, second) : nullptr;
                    if (candidate != nullptr) {
                        const std::size_t tailAt = after + static_cast<std::size_t>(length2);
                        for (;;) {
                            // A candidate not whole inside the lists, or of a dictionary this
                            // step lacks (a damaged image), ends the search.
                            if (listsEnd - candidate < 3)
                                break;
                            const unsigned info = candidate[0];
                            if (info & kCandidateEnd)
                                break;
                            const std::size_t tail = candidate[1];
                            if (listsEnd - candidate <
                                    static_cast<std::ptrdiff_t>(3 + tail) + candidate[2] ||
                                (info & 0x3F) >= dictionaries.size())
                                break;
                            const std::string_view value(
                                reinterpret_cast<const char*>(candidate) + 3 + tail, candidate[2]);
                            if (info & kCandidateSingle) {
                                emit(info & 0x3F, static_cast<std::size_t>(length), value);
                                break;
                            }
                            if (tailAt + tail <= end &&
                                SameBytes(b + tailAt, candidate + 3, tail)) {
                                emit(info, tailAt + tail - p, value);
                                break;
                            }
                            candidate += 3 + tail + candidate[2];
                        }
                        // Without a match no dictionary of the group has a key here.
                        if (p < after)
                            p = after;
                        continue;
                    }
                }
            }
            if (entry & kSingle) {
                flush(p);
                const bool segment = next != nullptr && (entry & kMarks) != 0;
                if (segment)
                    boundary();
                put(singles.data() + (entry & kOffsetMask), (entry >> kLengthShift) & 63);
                if (segment)
                    boundary();
                p += static_cast<std::size_t>(length);
                run = p;
                continue;
            }
            p += static_cast<std::size_t>(length);
        }
        flush(p);
        output.resize(static_cast<std::size_t>(o - output.data()));
        return p;
    }

    // Converts a prefix of b[0, n) (which starts at pendingStart) segment by segment; returns
    // its length.
    std::size_t Process(const unsigned char* b, std::size_t n, bool last, std::string& output,
                        Stage* next) {
        std::size_t p = 0;
        for (;;) {
            std::size_t end = n;
            bool hard = last;
            bool atBoundary = false;
            if (bounded && !boundaries.empty() && boundaries.front() - pendingStart <= n) {
                end = static_cast<std::size_t>(boundaries.front() - pendingStart);
                hard = true;
                atBoundary = true;
            }
            p = ConvertSpan(b, p, end, hard, output, next);
            if (p < end || !atBoundary)
                return p;
            boundaries.pop_front();
            if (next != nullptr)
                next->AddBoundary(outDone + output.size());
        }
    }

    // Takes the next piece of this stage's input; the output lands in output.
    void Push(std::string_view text, bool last, std::string& output, Stage* next) {
        if (!bounded)
            boundaries.clear();
        if (!pending.empty()) {
            // What is held back goes on with only as much of the new text as a match could
            // need, so that the rest of the block is read where it lies instead of copied.
            const std::size_t held = pending.size();
            const std::size_t head = std::min(text.size(), 2 * holdBytes + 16);
            const bool whole = head == text.size();
            pending.append(text.substr(0, head));
            const std::size_t done = Process(reinterpret_cast<const unsigned char*>(pending.data()),
                                             pending.size(), last && whole, output, next);
            Consumed(done);
            if (whole || done < held) {
                pending.erase(0, done);
                pending.append(text.substr(head));
                return;
            }
            pending.clear();
            text.remove_prefix(done - held);
        }
        const std::size_t done = Process(reinterpret_cast<const unsigned char*>(text.data()),
                                         text.size(), last, output, next);
        pending.assign(text.substr(done));
        Consumed(done);
    }

    void Consumed(std::size_t done) {
        pendingStart += done;
        while (!boundaries.empty() && boundaries.front() < pendingStart)
            boundaries.pop_front();
    }
};

ScriptConverter::ScriptConverter() = default;
ScriptConverter::~ScriptConverter() = default;

std::unique_ptr<ScriptConverter> ScriptConverter::Make(std::string_view name,
                                                       const ScriptOptions& options) {
    std::unique_ptr<ScriptConverter> converter(new ScriptConverter());
    std::string_view chain;
    if (!name.empty()) {
        for (const UnicodeConfigurationText& config : kOpenCCConfigurations) {
            if (name == config.name)
                chain = config.chain;
        }
        if (chain.empty())
            return nullptr;
    }
    // The segmentation dictionary, then the steps, each a group of dictionaries.
    std::vector<std::pair<const ScriptDictionary*, std::string_view>> shippedNames;
    const auto Shipped = [&shippedNames](std::string_view dictionaryName) {
        const ScriptDictionary* dictionary = ShippedDictionary(dictionaryName);
        shippedNames.emplace_back(dictionary, dictionaryName);
        return dictionary;
    };
    const ScriptDictionary* segmentation = nullptr;
    std::vector<std::vector<const ScriptDictionary*>> steps;
    if (!chain.empty()) {
        const std::vector<std::string_view> parts = Split(chain, ';');
        if (options.phrases || !IsPhraseList(parts[0]))
            segmentation = Shipped(parts[0]);
        for (std::size_t i = 1; i < parts.size(); ++i) {
            std::vector<const ScriptDictionary*> group;
            for (std::string_view dictionary : Split(parts[i], ',')) {
                if (options.phrases || !IsPhraseList(dictionary))
                    group.push_back(Shipped(dictionary));
            }
            if (!group.empty())
                steps.push_back(std::move(group));
        }
    }
    const auto add = [&converter](std::vector<const ScriptDictionary*> group) {
        converter->stages_.push_back(std::make_unique<Stage>());
        converter->stages_.back()->dictionaries = std::move(group);
        return converter->stages_.back().get();
    };
    if (steps.empty()) {
        add({});
    } else if (segmentation == nullptr) {
        for (auto& group : steps)
            add(group);
    } else {
        // The segmentation runs inside the first step when it leads its group and no other
        // dictionary there has a key that could reach across a segment's end.
        bool fused = steps[0][0] == segmentation;
        for (std::size_t d = 1; d < steps[0].size(); ++d)
            fused = fused && !steps[0][d]->HasLongKeys();
        Stage* first;
        if (fused) {
            first = add(steps[0]);
        } else {
            first = add({segmentation});
            first->identity = 1;
        }
        first->marking = 1;
        for (std::size_t i = fused ? 1 : 0; i < steps.size(); ++i)
            add(steps[i])->bounded = true;
    }
    // The user's pairs come first in the first step, each replacement a segment of its own so
    // that no later phrase reaches into it.
    if (!options.userPairs.empty()) {
        converter->user_ = ScriptDictionary::Owning(options.userPairs);
        Stage& first = *converter->stages_.front();
        first.dictionaries.insert(first.dictionaries.begin(), converter->user_.get());
        first.marking = first.marking << 1 | 1;
        first.identity <<= 1;
        for (std::size_t i = 1; i < converter->stages_.size(); ++i)
            converter->stages_[i]->bounded = true;
    }
    // A step's segments matter only to a later step with keys of two characters or more.
    bool laterLongKeys = false;
    for (std::size_t i = converter->stages_.size(); i-- > 0;) {
        Stage& stage = *converter->stages_[i];
        stage.quietAllowed = options.mapQuietly && !laterLongKeys;
        for (const ScriptDictionary* dictionary : stage.dictionaries)
            laterLongKeys = laterLongKeys || dictionary->HasLongKeys();
    }
    // A step of shipped dictionaries alone has its tables' image under their names.
    for (auto& stage : converter->stages_)
        for (const ScriptDictionary* dictionary : stage->dictionaries)
            for (const auto& [shipped, shippedName] : shippedNames)
                if (shipped == dictionary) {
                    stage->names.push_back(shippedName);
                    break;
                }
    const std::string& imageDir =
        options.tableImageDir ? *options.tableImageDir : DefaultTableImageDir();
    for (auto& stage : converter->stages_)
        stage->Prepare(imageDir);
    return converter;
}

bool ScriptConverter::UsesTableImages() const {
    for (const auto& stage : stages_)
        if (!stage->copyOnly && stage->tables->image == nullptr)
            return false;
    return true;
}

void ScriptConverter::WriteTableImages(std::string_view name, const std::string& dir) {
    ScriptOptions options;
    options.tableImageDir = ""; // made here, not read
    const std::unique_ptr<ScriptConverter> converter = Make(name, options);
    if (!converter)
        throw std::invalid_argument("no conversion " + std::string(name));
    for (const auto& stage : converter->stages_)
        if (!stage->copyOnly)
            stage->Save(dir);
}

void ScriptConverter::Push(std::string_view text, bool last, std::string& out) {
    // Below this a second thread costs more than it saves.
    constexpr std::size_t kTwoThreadPiece = 64 * 1024;
    static const bool twoProcessors = std::thread::hardware_concurrency() >= 2;
    const std::size_t middle =
        text.size() - static_cast<std::size_t>(static_cast<double>(text.size()) * twinShare_);
    const void* feed = text.size() >= kTwoThreadPiece && twoProcessors && secondThread_
                           ? std::memchr(text.data() + middle, '\n', text.size() - middle - 1)
                           : nullptr;
    if (feed == nullptr) {
        PushHere(text, last, out);
        pushed_ += text.size(); // offsets run on from text to text, as the steps' own do
        return;
    }
    // No key or replacement holds a line feed, so no match of any step reaches across one: the
    // text after it converts the same from a fresh start. The twin converts the second half
    // while this converter ends the first as a whole text; then they swap steps, so that this
    // one holds what the next piece continues.
    const std::size_t cut =
        static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1;
    if (!side_) {
        side_ = std::make_unique<SideThread>();
        // Copied here, before this thread goes on changing its steps' state.
        twin_.reset(new ScriptConverter());
        for (const auto& stage : stages_)
            twin_->stages_.push_back(std::make_unique<Stage>(*stage));
    }
    twinOut_.clear();
    // The twin counts the second half's losses apart, at their offsets in the whole source,
    // and they follow the first half's.
    LossReport* const losses = stages_.front()->losses;
    if (losses != nullptr && !twinLosses_)
        twinLosses_ = std::make_unique<LossReport>(losses->KeepLimit());
    const std::uint64_t secondStart = pushed_ + cut;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point twinDone;
    side_->Start([this, second = text.substr(cut), last, losses, secondStart, &twinDone] {
        for (const auto& stage : twin_->stages_)
            stage->Restart();
        Stage& lead = *twin_->stages_.front();
        lead.pendingStart = secondStart;
        lead.losses = losses != nullptr ? twinLosses_.get() : nullptr;
        twin_->PushHere(second, last, twinOut_);
        twinDone = Clock::now();
    });
    PushHere(text.substr(0, cut), true, out);
    const Clock::time_point done = Clock::now();
    side_->Wait();
    const Clock::time_point joining = Clock::now();
    out.append(twinOut_);
    // This thread's time: its half and the join; the twin's: from when it was asked.
    const std::chrono::duration<double> here = done - start + (Clock::now() - joining);
    const std::chrono::duration<double> there = twinDone - start;
    Rebalance(static_cast<double>(text.size() - cut) / static_cast<double>(text.size()),
              here.count(), there.count());
    std::swap(stages_, twin_->stages_);
    stages_.front()->losses = losses;
    if (losses != nullptr) {
        losses->Merge(*twinLosses_);
        twinLosses_->Clear();
    }
    pushed_ += text.size();
}

void ScriptConverter::Rebalance(double share, double here, double there) {
    if (here <= 0 || there <= 0)
        return;
    // The share at which both would have taken as long, at this piece's rates; half of the way
    // there, so that one slow piece (a thread kept waiting) does not throw it far.
    const double hereRate = (1 - share) / here, thereRate = share / there;
    const double even = thereRate / (hereRate + thereRate);
    twinShare_ = std::clamp((twinShare_ + even) / 2, 0.25, 0.75);
}

bool ScriptConverter::ChecksOnly() const {
    return stages_.size() == 1 && stages_.front()->copyOnly;
}

bool ScriptConverter::PassesWhole(std::string_view text) {
    Stage& only = *stages_.front();
    if (!ChecksOnly() || !only.pending.empty())
        return false;
    if (!utf8::IsWhole(text))
        return false;
    only.Consumed(text.size()); // the offsets of later losses run on past it
    pushed_ += text.size();
    return true;
}

void ScriptConverter::PushHere(std::string_view text, bool last, std::string& out) {
    std::string_view input = text;
    for (std::size_t i = 0; i < stages_.size(); ++i) {
        Stage& stage = *stages_[i];
        Stage* next = i + 1 < stages_.size() ? stages_[i + 1].get() : nullptr;
        if (next == nullptr) {
            stage.Push(input, last, out, nullptr);
            break;
        }
        stage.outDone += stage.out.size();
        stage.out.clear();
        stage.Push(input, last, stage.out, next);
        input = stage.out;
    }
}

void ScriptConverter::CountLosses(LossReport* report) {
    stages_.front()->losses = report; // the later stages are given whole UTF-8
}

std::string ScriptConverter::Convert(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 16);
    Push(text, true, out);
    return out;
}

} // namespace morvane
