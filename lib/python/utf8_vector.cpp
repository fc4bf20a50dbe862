// SPDX-License-Identifier: Apache-2.0
// SSE2 is the build's baseline; the functions marked ssse3 are called only where the processor
// has it, as found once when the module loads.
#include "utf8_vector.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace morvane::python::vector {

namespace {

// Measure from at on: continuation bytes counted into continuations, highest raised.
void MeasureScalar(const unsigned char* at, const unsigned char* end, std::size_t& continuations,
                   unsigned& highest) {
    for (; at < end; ++at) {
        continuations += (*at & 0xC0) == 0x80;
        highest = *at > highest ? *at : highest;
    }
}

const std::uint16_t* FindLineFeedScalar(const std::uint16_t* at, const std::uint16_t* end,
                                        unsigned& ored) {
    for (; at < end && *at != '\n'; ++at)
        ored |= *at;
    return at;
}

} // namespace

#if defined(__x86_64__)

namespace {

const bool kSsse3 = [] {
    __builtin_cpu_init(); // may run before the constructor that would call it
    return __builtin_cpu_supports("ssse3") != 0;
}();

__m128i Bytes(int byte) {
    return _mm_set1_epi8(static_cast<char>(byte));
}
__m128i Units(int unit) {
    return _mm_set1_epi16(static_cast<short>(unit));
}

// Whether each unit is of U+0800 to U+FFFF but no surrogate (U+D800 to U+DFFF): its top five
// bits are neither 00000 nor 11011. Each unit's lane is all ones where it is not.
__m128i NotThreeBytes(__m128i units) {
    const __m128i top = _mm_and_si128(units, Units(0xF800));
    return _mm_or_si128(_mm_cmpeq_epi16(top, _mm_setzero_si128()),
                        _mm_cmpeq_epi16(top, Units(0xD800)));
}

// Eight units as 16-bit lanes; false where one is beyond U+FFFF.
bool Load(const std::uint16_t* in, __m128i& units) {
    units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    return true;
}
__attribute__((target("ssse3"))) bool Load(const std::uint32_t* in, __m128i& units) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4));
    const __m128i above = _mm_srli_epi32(_mm_or_si128(low, high), 16);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(above, _mm_setzero_si128())) != 0xFFFF)
        return false;
    const __m128i narrow = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    units = _mm_unpacklo_epi64(_mm_shuffle_epi8(low, narrow), _mm_shuffle_epi8(high, narrow));
    return true;
}

// Writes the UTF-8 of eight units of U+0800 to U+FFFF at at, 24 bytes.
__attribute__((target("ssse3"))) void WriteThreeBytes(__m128i units, char* at) {
    // 1110aaaa 10bbbbbb 10cccccc from aaaabbbbbbcccccc: each unit's three bytes are made in the
    // low three bytes of a 32-bit lane, and these twelve bytes are then packed together.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i first = _mm_or_si128(_mm_srli_epi16(units, 12), Units(0xE0));
    const __m128i second =
        _mm_or_si128(_mm_and_si128(_mm_srli_epi16(units, 6), Units(0x3F)), Units(0x80));
    const __m128i third = _mm_or_si128(_mm_and_si128(units, Units(0x3F)), Units(0x80));
    const __m128i firstTwo = _mm_or_si128(first, _mm_slli_epi16(second, 8));
    const __m128i low = _mm_shuffle_epi8(_mm_unpacklo_epi16(firstTwo, third), pack);
    const __m128i high = _mm_shuffle_epi8(_mm_unpackhi_epi16(firstTwo, third), pack);
    // The low four units' twelve bytes and the first four of the high ones', then the other
    // eight.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(low, _mm_slli_si128(high, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 16), _mm_srli_si128(high, 4));
}

template <class Unit>
__attribute__((target("ssse3"))) std::size_t WriteSsse3(const Unit* in, std::size_t count,
                                                        char*& out, std::size_t& lineFeeds) {
    std::size_t done = 0;
    char* at = out;
    for (; count - done >= kBlock; done += kBlock) {
        __m128i units;
        if (!Load(in + done, units))
            break;
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, Units(0xFF80)), Units(0));
        if (_mm_movemask_epi8(ascii) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(units, units));
            at += kBlock;
            // Two mask bits for each line feed.
            const int feeds = _mm_movemask_epi8(_mm_cmpeq_epi16(units, Units('\n')));
            lineFeeds += static_cast<std::size_t>(__builtin_popcount(feeds)) / 2;
            continue;
        }
        if (_mm_movemask_epi8(NotThreeBytes(units)) != 0)
            break;
        WriteThreeBytes(units, at);
        at += 3 * kBlock;
    }
    // The last few units, where they and the ones before them in the last eight are all
    // three-byte: those eight written, the ones written already again the same.
    const std::size_t tail = count - done;
    __m128i units;
    if (tail > 0 && tail < kBlock && count >= kBlock && Load(in + count - kBlock, units) &&
        _mm_movemask_epi8(NotThreeBytes(units)) == 0) {
        WriteThreeBytes(units, at - 3 * (kBlock - tail));
        at += 3 * tail;
        done = count;
    }
    out = at;
    return done;
}

// Stores eight 16-bit lanes as units.
void Store(std::uint16_t* out, __m128i units) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
}
void Store(std::uint32_t* out, __m128i units) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_unpacklo_epi16(units, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                     _mm_unpackhi_epi16(units, _mm_setzero_si128()));
}

// Sixteen bytes of three-byte sequences with one ASCII byte among them, where the k-th of six
// characters would start (a line feed between lines of Chinese): what goes where.
struct OneAscii {
    alignas(16) signed char lastTwo[16];    // each unit's second and third byte (the ASCII byte)
    alignas(16) signed char lead[16];       // each unit's first byte (none for the ASCII one)
    alignas(16) std::uint16_t asciiBits[8]; // the ASCII byte's bit 6, which lastTwo's mask drops
    unsigned leads, continuations;          // which bytes are which
    unsigned units;                         // the three-byte units' lanes in a movemask
};

constexpr OneAscii MakeOneAscii(int k) {
    OneAscii table{};
    for (int i = 0; i < 16; ++i)
        table.lastTwo[i] = table.lead[i] = -1;
    for (int unit = 0; unit < 6; ++unit) {
        if (unit == k) {
            table.lastTwo[2 * unit] = static_cast<signed char>(3 * k);
            table.asciiBits[unit] = 0x40;
            continue;
        }
        const int first = unit < k ? 3 * unit : 3 * unit - 2;
        table.lead[2 * unit] = static_cast<signed char>(first);
        table.lastTwo[2 * unit] = static_cast<signed char>(first + 2);
        table.lastTwo[2 * unit + 1] = static_cast<signed char>(first + 1);
        table.leads |= 1u << first;
        table.continuations |= 3u << (first + 1);
        table.units |= 3u << (2 * unit);
    }
    return table;
}

constexpr OneAscii kOneAscii[6] = {MakeOneAscii(0), MakeOneAscii(1), MakeOneAscii(2),
                                   MakeOneAscii(3), MakeOneAscii(4), MakeOneAscii(5)};

template <class Lane> __m128i Table(const Lane (&lanes)[16 / sizeof(Lane)]) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
}

// 1110aaaa 10bbbbbb 10cccccc to aaaabbbbbbcccccc, from each unit's first byte in its low byte
// (lead) and its second and third bytes as a little-endian pair (lastTwo).
__m128i ThreeByteUnits(__m128i lead, __m128i lastTwo) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(lead, 12),
                                     _mm_and_si128(_mm_srli_epi16(lastTwo, 2), Units(0x0FC0))),
                        _mm_and_si128(lastTwo, Units(0x3F)));
}

template <class Unit>
__attribute__((target("ssse3"))) std::size_t
DecodeSsse3(const unsigned char*& in, const unsigned char* end, Unit* out, std::size_t room) {
    // Five three-byte sequences fill fifteen of sixteen bytes: where each byte of a sequence
    // goes in its unit.
    constexpr unsigned kLeads = 0b001001001001001, kContinuations = 0b110110110110110;
    const __m128i lastTwo = _mm_setr_epi8(2, 1, 5, 4, 8, 7, 11, 10, 14, 13, -1, -1, -1, -1, -1, -1);
    const __m128i leadOnly =
        _mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, 12, -1, -1, -1, -1, -1, -1, -1);
    const unsigned char* at = in;
    std::size_t done = 0;
    // ASCII first: eight bytes widened, kept up to the first other.
    const auto asciiRun = [&](__m128i bytes, unsigned high) __attribute__((always_inline)) {
        Store(out + done, _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
        const unsigned run = (high & 0xFF) == 0 ? 8 : __builtin_ctz(high);
        at += run;
        done += run;
    };
    while (end - at >= 16 && room - done >= 8) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if ((high & 3) == 0) { // a run of ASCII
            asciiRun(bytes, high);
            continue;
        }
        const auto leads = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, Bytes(0xF0)), Bytes(0xE0))));
        const auto continuations = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, Bytes(0xC0)), Bytes(0x80))));
        const unsigned wrong = ((leads ^ kLeads) | (continuations ^ kContinuations)) & 0x7FFF;
        const __m128i units =
            ThreeByteUnits(_mm_shuffle_epi8(bytes, leadOnly), _mm_shuffle_epi8(bytes, lastTwo));
        // Overlong forms and surrogates are left to the caller, which refuses them.
        const auto refused = static_cast<unsigned>(_mm_movemask_epi8(NotThreeBytes(units))) & 0x3FF;
        Store(out + done, units);
        // Where the whole block is as expected, it moves on by a constant: the next load then
        // need not wait for this one's bytes to be counted.
        if ((wrong | refused) == 0) {
            at += 15;
            done += 5;
            continue;
        }
        // One ASCII byte (a line feed between lines, a space) where a character starts.
        const unsigned ascii = high ^ 0xFFFF;
        if (ascii != 0 && (ascii & (ascii - 1)) == 0 && __builtin_ctz(ascii) % 3 == 0) {
            const OneAscii& table = kOneAscii[__builtin_ctz(ascii) / 3];
            const __m128i pairs = _mm_shuffle_epi8(bytes, Table(table.lastTwo));
            const __m128i six =
                _mm_or_si128(ThreeByteUnits(_mm_shuffle_epi8(bytes, Table(table.lead)), pairs),
                             _mm_and_si128(pairs, Table(table.asciiBits)));
            if (leads == table.leads && continuations == table.continuations &&
                (static_cast<unsigned>(_mm_movemask_epi8(NotThreeBytes(six))) & table.units) == 0) {
                Store(out + done, six);
                at += 16;
                done += 6;
                continue;
            }
        }
        if ((high & 1) == 0) {
            asciiRun(bytes, high);
            continue;
        }
        // The sequences from the start made of a lead and two continuation bytes, and right.
        const unsigned sequences =
            std::min(__builtin_ctz(wrong | 1u << 15) / 3, __builtin_ctz(refused | 1u << 10) / 2);
        if (sequences == 0)
            break;
        at += 3 * sequences;
        done += sequences;
    }
    in = at;
    return done;
}

} // namespace

std::size_t WriteUtf8(const std::uint16_t* in, std::size_t count, char*& out,
                      std::size_t& lineFeeds) {
    return kSsse3 ? WriteSsse3(in, count, out, lineFeeds) : 0;
}

std::size_t WriteUtf8(const std::uint32_t* in, std::size_t count, char*& out,
                      std::size_t& lineFeeds) {
    return kSsse3 ? WriteSsse3(in, count, out, lineFeeds) : 0;
}

std::size_t DecodeUtf8(const unsigned char*& in, const unsigned char* end, std::uint16_t* out,
                       std::size_t room) {
    return kSsse3 ? DecodeSsse3(in, end, out, room) : 0;
}

std::size_t DecodeUtf8(const unsigned char*& in, const unsigned char* end, std::uint32_t* out,
                       std::size_t room) {
    return kSsse3 ? DecodeSsse3(in, end, out, room) : 0;
}

void Measure(const unsigned char* in, const unsigned char* end, std::size_t& codePoints,
             unsigned& highest) {
    // Sixteen bytes at a time: a continuation byte's lane (0x80 to 0xBF, below 0xC0 as a signed
    // byte) counts 1 into counted, and top keeps each lane's highest byte.
    __m128i top = _mm_setzero_si128(), counted = _mm_setzero_si128();
    const unsigned char* at = in;
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i marks = _mm_and_si128(_mm_cmplt_epi8(bytes, Bytes(0xC0)), Bytes(1));
        counted = _mm_add_epi64(counted, _mm_sad_epu8(marks, _mm_setzero_si128()));
        top = _mm_max_epu8(top, bytes);
    }
    top = _mm_max_epu8(top, _mm_srli_si128(top, 8));
    top = _mm_max_epu8(top, _mm_srli_si128(top, 4));
    top = _mm_max_epu8(top, _mm_srli_si128(top, 2));
    top = _mm_max_epu8(top, _mm_srli_si128(top, 1));
    highest = static_cast<unsigned>(_mm_cvtsi128_si32(top)) & 0xFF;
    std::size_t continuations =
        static_cast<std::size_t>(_mm_cvtsi128_si64(counted)) +
        static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(counted, counted)));
    MeasureScalar(at, end, continuations, highest);
    codePoints = static_cast<std::size_t>(end - in) - continuations;
}

const std::uint16_t* FindLineFeed(const std::uint16_t* in, const std::uint16_t* end,
                                  unsigned& ored) {
    __m128i bits = _mm_setzero_si128();
    for (; end - in >= 8; in += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const auto feeds =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, Units('\n'))));
        if (feeds != 0) {
            // Two mask bits a unit; the units from the line feed on are another line's.
            const unsigned before = static_cast<unsigned>(__builtin_ctz(feeds)) / 2;
            const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
            bits = _mm_or_si128(
                bits, _mm_and_si128(units, _mm_cmplt_epi16(lane, Units(static_cast<int>(before)))));
            in += before; // at the line feed, where the plain code below stops at once
            break;
        }
        bits = _mm_or_si128(bits, units);
    }
    bits = _mm_or_si128(bits, _mm_srli_si128(bits, 8));
    bits = _mm_or_si128(bits, _mm_srli_si128(bits, 4));
    bits = _mm_or_si128(bits, _mm_srli_si128(bits, 2));
    ored |= static_cast<unsigned>(_mm_cvtsi128_si32(bits)) & 0xFFFF;
    return FindLineFeedScalar(in, end, ored);
}

#else

std::size_t WriteUtf8(const std::uint16_t*, std::size_t, char*&, std::size_t&) {
    return 0;
}

std::size_t WriteUtf8(const std::uint32_t*, std::size_t, char*&, std::size_t&) {
    return 0;
}

std::size_t DecodeUtf8(const unsigned char*&, const unsigned char*, std::uint16_t*, std::size_t) {
    return 0;
}

std::size_t DecodeUtf8(const unsigned char*&, const unsigned char*, std::uint32_t*, std::size_t) {
    return 0;
}

void Measure(const unsigned char* in, const unsigned char* end, std::size_t& codePoints,
             unsigned& highest) {
    std::size_t continuations = 0;
    highest = 0;
    MeasureScalar(in, end, continuations, highest);
    codePoints = static_cast<std::size_t>(end - in) - continuations;
}

const std::uint16_t* FindLineFeed(const std::uint16_t* in, const std::uint16_t* end,
                                  unsigned& ored) {
    return FindLineFeedScalar(in, end, ored);
}

#endif

} // namespace morvane::python::vector
