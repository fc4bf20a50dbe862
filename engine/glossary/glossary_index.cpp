// SPDX-License-Identifier: Apache-2.0
// The glossary index: bit filters on the first two and four bytes rule out most places at once;
// the rest is one probe for the four-byte prefix, whose slot tells which longer keys can follow
// it, and where needed a short list of those keys.
#include "engine/glossary/glossary_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <utility>

#include "engine/glossary/bit_filter.h"
#include "engine/platform/prefault.h"

namespace morvane {

using namespace glossary_tables;

namespace {

std::uint64_t RandomOdd() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32 | device()) | 1;
}

__extension__ typedef unsigned __int128 Wide;

// A key's bytes as a polynomial in a random point modulo the prime 2^61 - 1: equal keys collide
// always, two different ones of n bytes with a chance of n in 2^61 whatever they hold.
struct KeyHash {
    std::uint64_t point = RandomOdd() % ((1ull << 61) - 1);
    std::size_t operator()(std::string_view bytes) const {
        constexpr std::uint64_t kPrime = (1ull << 61) - 1;
        std::uint64_t h = 0;
        for (const char c : bytes) {
            const Wide product = static_cast<Wide>(h) * point;
            h = static_cast<std::uint64_t>(product & kPrime) +
                static_cast<std::uint64_t>(product >> 61);
            h = (h >= kPrime ? h - kPrime : h) + static_cast<std::uint8_t>(c) + 1;
            h = h >= kPrime ? h - kPrime : h;
        }
        return static_cast<std::size_t>(h);
    }
};

// Where the tables answer in a bounded number of steps a place: a prefix's longer keys are
// compared one by one, so no prefix may hold many, nor many bytes of them; and a probe passes
// over a run of full buckets. Past these the automaton takes the keys. (The bench's glossary of
// 49,038 pairs has at most 83 keys and 466 bytes of tails a prefix; with more keys than these
// bounds allow at every place, the tables still decide a place in a few hundred nanoseconds.)
constexpr std::size_t kFastTails = 128;
constexpr std::size_t kFastTailBytes = 1024;
constexpr std::size_t kFastFullRun = 8;

std::uint32_t Load(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, count);
    return value;
}

// True when candidate outranks best; kNone is the largest value, so "no key" is ruled out first.
bool Outranks(std::uint32_t candidate, std::uint32_t best) {
    return candidate != 0xFFFFFFFF && (best == 0xFFFFFFFF || candidate > best);
}

// A key of four bytes or more on its way into the index: its first four bytes (the prefix)
// above its rank inverted, so that in ascending order keys come grouped by prefix with the
// highest rank first; and its number in keys_.
struct LongerKey {
    std::uint64_t order;
    std::uint32_t number;
    std::uint32_t Prefix() const { return static_cast<std::uint32_t>(order >> 32); }
};

// Sorts keys by order, keeping the order of equal ones: a radix sort, a byte a pass, passing
// over bytes that every key shares. A glossary of many pairs is sorted at every start, and this
// takes a tenth of the time of a comparison sort.
void SortByOrder(std::vector<LongerKey>& keys) {
    std::vector<LongerKey> sorted(keys.size());
    for (unsigned shift = 0; shift < 64 && !keys.empty(); shift += 8) {
        std::array<std::size_t, 256> start{};
        for (const LongerKey& key : keys)
            ++start[(key.order >> shift) & 0xFF];
        if (start[(keys.front().order >> shift) & 0xFF] == keys.size())
            continue;
        std::size_t sum = 0;
        for (std::size_t& count : start)
            sum += std::exchange(count, sum);
        for (const LongerKey& key : keys)
            sorted[start[(key.order >> shift) & 0xFF]++] = key;
        keys.swap(sorted);
    }
}

} // namespace

const std::uint64_t glossary_tables::g_prefixHashMultiplier = RandomOdd();

GlossaryIndex::GlossaryIndex(const GlossaryIndex& other)
    : keys_(other.keys_), keyBytes_(other.keyBytes_), replacementBytes_(other.replacementBytes_),
      longest_(other.longest_), asciiPair_(other.asciiPair_) {}

GlossaryIndex& GlossaryIndex::operator=(const GlossaryIndex& other) {
    if (this != &other) {
        keys_ = other.keys_;
        keyBytes_ = other.keyBytes_;
        replacementBytes_ = other.replacementBytes_;
        longest_ = other.longest_;
        asciiPair_ = other.asciiPair_;
        prepared_ = false;
    }
    return *this;
}

void GlossaryIndex::Clear() {
    keys_.clear();
    keyBytes_.clear();
    replacementBytes_.clear();
    longest_ = 0;
    asciiPair_ = false;
    prepared_ = false;
}

void GlossaryIndex::Reserve(std::size_t keys, std::size_t bytes) {
    ReserveAtOnce(keys_, keys_.size() + keys);
    ReserveAtOnce(keyBytes_, keyBytes_.size() + bytes);
    ReserveAtOnce(replacementBytes_, replacementBytes_.size() + bytes);
}

void GlossaryIndex::Add(std::string_view key, std::uint32_t rank, std::string_view replacement) {
    if (key.empty())
        return;
    keys_.push_back({static_cast<std::uint32_t>(keyBytes_.size()),
                     static_cast<std::uint32_t>(key.size()), rank,
                     static_cast<std::uint32_t>(replacementBytes_.size()),
                     static_cast<std::uint32_t>(replacement.size())});
    keyBytes_.append(key);
    replacementBytes_.append(replacement);
    longest_ = std::max(longest_, key.size());
    for (std::size_t i = 1; i < key.size() && !asciiPair_; ++i)
        asciiPair_ = static_cast<std::uint8_t>(key[i - 1]) < 0x80 &&
                     static_cast<std::uint8_t>(key[i]) < 0x80;
    prepared_ = false;
}

void GlossaryIndex::Prepare() const {
    if (prepared_.load(std::memory_order_acquire))
        return;
    const std::lock_guard lock(mutex_);
    if (prepared_.load(std::memory_order_relaxed))
        return;
    Tables tables;
    Build(tables);
    tables_ = std::move(tables);
    prepared_.store(true, std::memory_order_release);
}

void GlossaryIndex::Build(Tables& t) const {
    t.rankOfOne.fill(kNone);
    t.shortTwo.assign(1024, 0);
    t.mayStart.assign(1024, 0);
    // Longer keys grouped by their first four bytes, rank order kept inside each group.
    const std::vector<std::uint32_t> winners = DistinctKeys();
    std::vector<LongerKey> longer;
    ReserveAtOnce(longer, winners.size());
    for (const std::uint32_t number : winners) {
        const Key& key = keys_[number];
        const std::string_view keyBytes(keyBytes_.data() + key.offset, key.length);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(keyBytes.data());
        const std::size_t size = keyBytes.size();
        t.hasShort = t.hasShort || size < 4;
        if (size < 4)
            t.shortReplacements.push_back({key.rank, key.replacementOffset, key.replacementLength});
        if (size == 1) {
            std::uint32_t& rank = t.rankOfOne[bytes[0]];
            rank = rank == kNone ? key.rank : std::max(rank, key.rank);
            for (std::uint32_t next = 0; next < 256; ++next) {
                SetBit(t.mayStart, bytes[0] * 256u + next);
                SetBit(t.shortTwo, bytes[0] * 256u + next);
            }
            continue;
        }
        const std::uint32_t two = bytes[0] * 256u + bytes[1];
        SetBit(t.mayStart, two);
        if (size == 2) {
            SetBit(t.shortTwo, two);
            if (t.rankOfTwo.empty())
                t.rankOfTwo.assign(65536, kNone);
            std::uint32_t& rank = t.rankOfTwo[two];
            rank = rank == kNone ? key.rank : std::max(rank, key.rank);
        } else if (size == 3) {
            SetBit(t.shortTwo, two);
            t.threes.push_back(static_cast<std::uint64_t>(Load(bytes, 3)) << 32 | key.rank);
        } else {
            longer.push_back(
                {static_cast<std::uint64_t>(Load(bytes, 4)) << 32 | ~key.rank, number});
        }
    }
    std::sort(t.threes.begin(), t.threes.end());
    bool fast = true;
    std::sort(t.shortReplacements.begin(), t.shortReplacements.end(),
              [](const auto& a, const auto& b) { return a.rank < b.rank; });
    // Grouped by the first four bytes, highest rank first in each group, so that the first
    // tail that matches is the one to take.
    SortByOrder(longer);

    // A key shorter than four bytes matches wherever a longer key whose first four bytes hold
    // it does, so such a longer key counts only where it outranks every such shorter one.
    std::erase_if(longer, [&](const auto& entry) {
        std::uint8_t prefix[4];
        const std::uint32_t four = entry.Prefix();
        std::memcpy(prefix, &four, sizeof prefix);
        return !Outranks(keys_[entry.number].rank, FindBestShort(t, prefix, 4).rank);
    });

    // The prefix alone always matches, so that no tail after it in rank order can.
    std::size_t kept = 0;
    bool afterWhole = false;
    for (std::size_t i = 0; i < longer.size(); ++i) {
        if (i == 0 || longer[i].Prefix() != longer[i - 1].Prefix())
            afterWhole = false;
        if (afterWhole)
            continue;
        afterWhole = keys_[longer[i].number].length == 4;
        longer[kept++] = longer[i];
    }
    longer.resize(kept);

    std::size_t distinct = 0;
    for (std::size_t i = 0; i < longer.size(); ++i)
        distinct += i == 0 || longer[i].Prefix() != longer[i - 1].Prefix();
    // Two prefixes a bucket of five on average: few buckets overflow.
    const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(distinct / 2 + 1, 16));
    ReserveAtOnce(t.buckets, buckets + 2);
    t.buckets.assign(buckets + 1, Bucket{});
    t.bucketShift = 32 - static_cast<unsigned>(std::countr_zero(buckets));
    // About one bit in thirty-two set: few places get past the filter without a key. A place
    // that does costs a probe into buckets, most likely a cache miss; thirty-two bits a prefix
    // are still few enough to stay in the cache.
    t.longFilterShift = EmptyFilter(t.longFilter, distinct * 32);

    // Sixteen bits a key: tested only where the prefix filter lets a place through.
    t.startFilterShift = EmptyFilter(t.startFilter, longer.size() * 16);
    for (const auto& entry : longer) {
        const Key& key = keys_[entry.number];
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(keyBytes_.data()) + key.offset;
        const std::uint32_t hash = key.length < 6 ? Hash(entry.Prefix()) : SixHash(bytes);
        SetBit(t.startFilter, hash >> t.startFilterShift);
    }

    ReserveAtOnce(t.tails, longer.size());
    ReserveAtOnce(t.tailKeys, longer.size());
    const auto addTail = [&](std::uint32_t number) {
        const Key& key = keys_[number];
        const std::string_view tail(keyBytes_.data() + key.offset + 4, key.length - 4);
        Tail tailEntry;
        if (tail.size() <= sizeof tailEntry.bytes) {
            std::memcpy(&tailEntry.bytes, tail.data(), tail.size());
            tailEntry.info = static_cast<std::uint32_t>(tail.size());
        } else {
            std::memcpy(&tailEntry.bytes, tail.data(), sizeof tailEntry.bytes);
            t.longTailOf.resize(t.tails.size() + 1);
            t.longTailOf.back() = static_cast<std::uint32_t>(t.longTails.size());
            t.longTails.push_back({key.offset + 4, static_cast<std::uint32_t>(tail.size())});
            tailEntry.info = Tail::kLong;
        }
        t.tails.push_back(tailEntry);
        t.tailKeys.push_back(number);
    };
    for (std::size_t i = 0; i < longer.size();) {
        const std::uint32_t prefix = longer[i].Prefix();
        const std::uint32_t hash = Hash(prefix);
        SetBit(t.longFilter, hash >> t.longFilterShift);
        const std::size_t home = HomeBucket(hash, t);
        std::size_t slot = home * Bucket::kSlots;
        while (t.buckets[slot / Bucket::kSlots].first[slot % Bucket::kSlots] != kNone)
            ++slot;
        if (slot / Bucket::kSlots != home)
            t.buckets[home].overflowed = 1;
        if (slot + 1 == t.buckets.size() * Bucket::kSlots)
            t.buckets.emplace_back(); // a free slot always ends a search
        Bucket& bucket = t.buckets[slot / Bucket::kSlots];
        const unsigned s = slot % Bucket::kSlots;
        std::size_t end = i;
        while (end < longer.size() && longer[end].Prefix() == prefix)
            ++end;
        // The prefix alone, last in rank order when a key, goes before the other tails.
        std::uint32_t whole = 0;
        if (keys_[longer[end - 1].number].length == 4) {
            addTail(longer[end - 1].number);
            whole = kWhole;
        }
        bucket.prefix[s] = prefix;
        bucket.first[s] = static_cast<std::uint32_t>(t.tails.size()) | whole;
        std::uint32_t nextMask = 0;
        std::size_t tailBytes = 0;
        fast = fast && end - i <= kFastTails;
        for (std::size_t k = i; k < end - (whole != 0 ? 1 : 0); ++k) {
            const std::uint32_t number = longer[k].number;
            addTail(number);
            const Key& key = keys_[number];
            tailBytes += key.length - 4;
            const auto* tail =
                reinterpret_cast<const std::uint8_t*>(keyBytes_.data()) + key.offset + 4;
            nextMask |=
                key.length == 5 ? ~0u : 1u << NextBit(static_cast<std::uint16_t>(Load(tail, 2)));
        }
        if (nextMask != 0)
            t.tails.back().info |= Tail::kLast;
        bucket.nextMask[s] = nextMask;
        fast = fast && tailBytes <= kFastTailBytes;
        i = end;
    }
    // A lookup passes over the full buckets after its own.
    std::size_t fullRun = 0;
    for (const Bucket& bucket : t.buckets) {
        fullRun = bucket.first[Bucket::kSlots - 1] != kNone ? fullRun + 1 : 0;
        fast = fast && fullRun <= kFastFullRun;
    }
    if (fast)
        return;
    Tables robust;
    robust.robust = true;
    robust.automatonKeys = winners;
    std::vector<GlossaryAutomaton::Key> keys;
    ReserveAtOnce(keys, winners.size());
    for (const std::uint32_t number : winners) {
        const Key& key = keys_[number];
        keys.push_back({std::string_view(keyBytes_).substr(key.offset, key.length), key.rank});
    }
    robust.automaton.Build(keys);
    t = std::move(robust);
}

std::vector<std::uint32_t> GlossaryIndex::DistinctKeys() const {
    // Open addressing over numbers in distinct: four bytes a slot, half of them free.
    const KeyHash hash;
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(2 * keys_.size(), 16));
    std::vector<std::uint32_t> table;
    ReserveAtOnce(table, slots);
    table.assign(slots, kNone);
    std::vector<std::uint32_t> distinct;
    ReserveAtOnce(distinct, keys_.size());
    const auto bytesOf = [this](const Key& key) {
        return std::string_view(keyBytes_).substr(key.offset, key.length);
    };
    for (std::uint32_t number = 0; number < keys_.size(); ++number) {
        const Key& key = keys_[number];
        const std::string_view bytes = bytesOf(key);
        for (std::size_t slot = hash(bytes) & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
            if (table[slot] == kNone) {
                table[slot] = static_cast<std::uint32_t>(distinct.size());
                distinct.push_back(number);
                break;
            }
            std::uint32_t& same = distinct[table[slot]];
            if (bytesOf(keys_[same]) == bytes) {
                if (key.rank > keys_[same].rank)
                    same = number;
                break;
            }
        }
    }
    return distinct;
}

GlossaryIndex::Match GlossaryIndex::Scan(std::string_view text, std::size_t from,
                                         std::size_t decidable) const {
    Walker walker(*this);
    return Scan(text, from, decidable, &walker);
}

GlossaryIndex::Match GlossaryIndex::Scan(std::string_view text, std::size_t from,
                                         std::size_t decidable, Walker* walker) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = from;
    while (i < size) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        if (i >= decidable)
            break;
        Match match;
        CountWork(1);
        std::string_view replacement;
        if (tables_.robust ? walker->Find(text, i, match.rank, match.length, replacement)
                           : Find(text.substr(i), match.rank, match.length)) {
            match.position = i;
            match.found = true;
            return match;
        }
        i += i + 1 < size ? 2 : 1;
    }
    Match none;
    none.position = i;
    return none;
}

GlossaryIndex::Best GlossaryIndex::FindBest(const std::uint8_t* bytes, std::size_t size) const {
    if (size == 0 || keys_.empty())
        return {kNone, 0, kNone};
    if (tables_.robust) {
        // One place: the automaton over the bytes a key can reach from it.
        std::uint32_t key = GlossaryAutomaton::kNone;
        tables_.automaton.Decide(std::string_view(reinterpret_cast<const char*>(bytes), size), 0, 1,
                                 &key);
        if (key == GlossaryAutomaton::kNone)
            return {kNone, 0, kNone};
        const GlossaryAutomaton::Key& found = tables_.automaton.KeyAt(key);
        return {key, found.bytes.size(), kNone}; // rank: the automaton's key number
    }
    // A longer key left in the index outranks every shorter key it holds (see Build).
    if (size >= 4) {
        if (PrefixSlot entry; FindPrefix(tables_, Load(bytes, 4), entry)) {
            Best best{0, 0, kNone}; // the rank is looked up by Find, which needs it
            best.tail = MatchTail(tables_, keyBytes_, entry, bytes + 4, size - 4, best.length);
            if (best.tail != kNone)
                return best;
        }
    }
    return FindBestShort(tables_, bytes, size);
}

// The best key of one to three bytes that the size (at least one) bytes start with.
GlossaryIndex::Best GlossaryIndex::FindBestShort(const Tables& t, const std::uint8_t* bytes,
                                                 std::size_t size) {
    Best best{t.rankOfOne[bytes[0]], 1, kNone};
    const std::uint32_t two = size >= 2 ? bytes[0] * 256u + bytes[1] : 0;
    if (size >= 2 && TestBit(t.shortTwo, two)) {
        if (!t.rankOfTwo.empty() && Outranks(t.rankOfTwo[two], best.rank))
            best = {t.rankOfTwo[two], 2, kNone};
        if (size >= 3) {
            const std::uint64_t three = static_cast<std::uint64_t>(Load(bytes, 3)) << 32;
            for (auto it = std::lower_bound(t.threes.begin(), t.threes.end(), three);
                 it != t.threes.end() && (*it >> 32) == (three >> 32); ++it) {
                CountWork(1);
                if (Outranks(static_cast<std::uint32_t>(*it), best.rank))
                    best = {static_cast<std::uint32_t>(*it), 3, kNone};
            }
        }
    }
    return best;
}

bool GlossaryIndex::Find(std::string_view text, std::uint32_t& rank, std::size_t& length) const {
    const Best best = FindBest(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (best.rank == kNone)
        return false;
    if (tables_.robust) {
        std::string_view replacement;
        return RobustAnswer(best.rank, rank, length, replacement);
    }
    rank = best.tail != kNone ? keys_[tables_.tailKeys[best.tail]].rank : best.rank;
    length = best.length;
    return true;
}

bool GlossaryIndex::FindReplacement(std::string_view text, std::size_t& length,
                                    std::string_view& replacement) const {
    const Best best = FindBest(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (best.rank == kNone)
        return false;
    if (tables_.robust) {
        std::uint32_t rank = 0;
        return RobustAnswer(best.rank, rank, length, replacement);
    }
    length = best.length;
    if (best.tail != kNone) {
        replacement = ReplacementOf(keys_[tables_.tailKeys[best.tail]]);
        return true;
    }
    const auto& shorts = tables_.shortReplacements;
    const auto it = std::lower_bound(shorts.begin(), shorts.end(), best.rank,
                                     [](const auto& a, std::uint32_t r) { return a.rank < r; });
    replacement = std::string_view(replacementBytes_).substr(it->offset, it->length);
    return true;
}

bool GlossaryIndex::RobustAnswer(std::uint32_t key, std::uint32_t& rank, std::size_t& length,
                                 std::string_view& replacement) const {
    if (key == GlossaryAutomaton::kNone)
        return false;
    const Key& entry = keys_[tables_.automatonKeys[key]];
    rank = entry.rank;
    length = entry.length;
    replacement = ReplacementOf(entry);
    return true;
}

bool GlossaryIndex::Walker::Find(std::string_view text, std::size_t position, std::uint32_t& rank,
                                 std::size_t& length, std::string_view& replacement) {
    if (!index_.tables_.robust) {
        return index_.FindReplacement(text.substr(position), length, replacement) &&
               index_.Find(text.substr(position), rank, length);
    }
    return index_.RobustAnswer(cursor_.At(text, position), rank, length, replacement);
}

} // namespace morvane
