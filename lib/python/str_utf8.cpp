// SPDX-License-Identifier: Apache-2.0
// Reads a str's code points in the width the interpreter stores them (one, two or four bytes).
#include "str_utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/platform/heap_pages.h"
#include "utf8_vector.h"

namespace morvane::python {

namespace {

// nullptr at a lone surrogate.
template <class Unit>
char* Write(const Unit* in, std::size_t count, char* out, std::size_t& lineFeeds) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t cp = in[i];
        if (cp < 0x80) {
            lineFeeds += cp == '\n';
            *out++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out++ = static_cast<char>(0xC0 | cp >> 6);
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            if (cp - 0xD800u < 0x800u)
                return nullptr;
            *out++ = static_cast<char>(0xE0 | cp >> 12);
            *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | cp >> 18);
            *out++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Without a branch each, so that the compiler may test many at once.
template <class Unit> bool AnySurrogate(const Unit* in, std::size_t count) {
    unsigned found = 0;
    for (std::size_t i = 0; i < count; ++i)
        found |= static_cast<std::uint32_t>(in[i]) - 0xD800u < 0x800u;
    return found != 0;
}

// Two- and four-byte units: the blocks that are all ASCII or all three-byte sequences go to the
// vector code, each other block to Write.
template <class Unit>
char* WriteWide(const Unit* in, std::size_t count, char* out, std::size_t& lineFeeds) {
    for (std::size_t i = 0; i < count;) {
        i += vector::WriteUtf8(in + i, count - i, out, lineFeeds);
        const std::size_t block = std::min(count - i, vector::kBlock);
        if ((out = Write(in + i, block, out, lineFeeds)) == nullptr)
            return nullptr;
        i += block;
    }
    return out;
}

// Decodes up to count code points of UTF-8 from in into out and moves in past them; returns how
// many, stopping at end and at what the interpreter's decoder refuses: a sequence cut short by
// end, a byte out of place or never in UTF-8, an overlong form, a surrogate or a code point above
// U+10FFFF (or above U+FFFF, for two-byte units).
template <class Unit>
std::size_t DecodeScalar(const unsigned char*& in, const unsigned char* end, Unit* out,
                         std::size_t count) {
    std::size_t i = 0;
    for (; i < count && in < end; ++i) {
        const unsigned lead = in[0];
        if (lead < 0x80) {
            out[i] = static_cast<Unit>(lead);
            ++in;
            continue;
        }
        // Most of Chinese text: E1 to EF but ED start three bytes that can be neither overlong
        // nor a surrogate.
        if (lead - 0xE1u < 0x0Fu && lead != 0xED && end - in >= 3) {
            const unsigned second = in[1] ^ 0x80u, third = in[2] ^ 0x80u;
            if ((second | third) >= 0x40)
                break;
            out[i] = static_cast<Unit>((lead & 0x0F) << 12 | second << 6 | third);
            in += 3;
            continue;
        }
        // The sequence's length and the least code point that needs it.
        std::size_t length = 0;
        std::uint32_t least = 0;
        if (lead < 0xC2 || lead >= 0xF5) // a continuation byte, or never a first byte
            break;
        if (lead < 0xE0)
            length = 2, least = 0x80;
        else if (lead < 0xF0)
            length = 3, least = 0x800;
        else if (sizeof(Unit) > 2)
            length = 4, least = 0x10000;
        else
            break;
        if (static_cast<std::size_t>(end - in) < length)
            break;
        std::uint32_t cp = lead & (0x7F >> length);
        unsigned wrong = 0;
        for (std::size_t k = 1; k < length; ++k) {
            // b ^ 0x80 is below 0x40 exactly when b is a continuation byte, and is then its bits.
            const unsigned bits = in[k] ^ 0x80u;
            wrong |= bits;
            cp = cp << 6 | (bits & 0x3F);
        }
        if (wrong >= 0x40 || cp < least || cp - 0xD800u < 0x800u || cp > 0x10FFFF)
            break;
        out[i] = static_cast<Unit>(cp);
        in += length;
    }
    return i;
}

// Code points DecodeScalar takes at a time between the vector code's runs.
constexpr std::size_t kAtOnce = 8;

// Decodes the count code points of the UTF-8 from in to end into out; false where the text is
// not valid UTF-8. Units of two and four bytes take what they can from the vector code, a few at a
// time in between from DecodeScalar.
template <class Unit>
bool Decode(const unsigned char* in, const unsigned char* end, Unit* out, std::size_t count) {
    for (std::size_t i = 0; i < count;) {
        if constexpr (sizeof(Unit) > 1)
            i += vector::DecodeUtf8(in, end, out + i, count - i);
        const std::size_t some = std::min(count - i, kAtOnce);
        if (DecodeScalar(in, end, out + i, some) != some)
            return false;
        i += some;
    }
    return in == end;
}

} // namespace

std::size_t DecodeBmp(const unsigned char*& in, const unsigned char* end, std::uint16_t* out,
                      std::size_t room) {
    std::size_t done = 0;
    while (in < end && done < room) {
        done += vector::DecodeUtf8(in, end, out + done, room - done);
        const std::size_t some = std::min(room - done, kAtOnce);
        const std::size_t decoded = DecodeScalar(in, end, out + done, some);
        done += decoded;
        if (decoded < some)
            break;
    }
    return done;
}

bool HeldUtf8(PyObject* text, std::string_view& utf8) {
    if (PyUnicode_IS_ASCII(text)) {
        utf8 = {static_cast<const char*>(PyUnicode_DATA(text)),
                static_cast<std::size_t>(PyUnicode_GET_LENGTH(text))};
        return true;
    }
    if (!PyUnicode_IS_COMPACT(text))
        return false;
    const auto* compact = reinterpret_cast<const PyCompactUnicodeObject*>(text);
    if (compact->utf8 == nullptr)
        return false;
    utf8 = {compact->utf8, static_cast<std::size_t>(compact->utf8_length)};
    return true;
}

bool RefuseLoneSurrogate(PyObject* text) {
    const auto count = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    bool found = false;
    switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND:
        return false;
    case PyUnicode_2BYTE_KIND:
        found = AnySurrogate(PyUnicode_2BYTE_DATA(text), count);
        break;
    default:
        found = AnySurrogate(PyUnicode_4BYTE_DATA(text), count);
        break;
    }
    if (found)
        PyUnicode_AsUTF8AndSize(text, nullptr); // fails, with the error str.encode() gives
    return found;
}

std::size_t Utf8Bound(PyObject* text, std::size_t count) {
    switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND:
        return count * 2;
    case PyUnicode_2BYTE_KIND:
        return count * 3;
    default:
        return count * 4;
    }
}

char* WriteUtf8(PyObject* text, std::size_t from, std::size_t to, char* out,
                std::size_t& lineFeeds) {
    char* end = nullptr;
    switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND:
        end = Write(PyUnicode_1BYTE_DATA(text) + from, to - from, out, lineFeeds);
        break;
    case PyUnicode_2BYTE_KIND:
        end = WriteWide(PyUnicode_2BYTE_DATA(text) + from, to - from, out, lineFeeds);
        break;
    default:
        end = WriteWide(PyUnicode_4BYTE_DATA(text) + from, to - from, out, lineFeeds);
        break;
    }
    return end;
}

PyObject* NewStr(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = bytes + utf8.size();
    std::size_t count = 0;
    unsigned highest = 0;
    vector::Measure(bytes, end, count, highest);
    // The highest first byte tells the width the str needs (C2 and C3 start U+0080 to U+00FF,
    // F0 and above the other planes).
    if (highest >= 0xF5 || (highest >= 0x80 && highest < 0xC2)) // never the first of a sequence
        return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr);
    const Py_UCS4 widest = highest < 0x80   ? 0x7F
                           : highest < 0xC4 ? 0xFF
                           : highest < 0xF0 ? 0xFFFF
                                            : 0x10FFFF;
    PyObject* text = PyUnicode_New(static_cast<Py_ssize_t>(count), widest);
    if (text == nullptr)
        return nullptr;
    // A long str's memory is fresh from the system: faulting it in takes longer than decoding.
    AdviseLargePages(PyUnicode_DATA(text), count * PyUnicode_KIND(text));
    bool decoded = true;
    switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND:
        if (highest < 0x80)
            std::memcpy(PyUnicode_1BYTE_DATA(text), bytes, count);
        else
            decoded = Decode(bytes, end, PyUnicode_1BYTE_DATA(text), count);
        break;
    case PyUnicode_2BYTE_KIND:
        decoded = Decode(bytes, end, PyUnicode_2BYTE_DATA(text), count);
        break;
    default:
        decoded = Decode(bytes, end, PyUnicode_4BYTE_DATA(text), count);
        break;
    }
    if (decoded)
        return text;
    // Not valid UTF-8: the interpreter's decoder says where and why.
    Py_DECREF(text);
    return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr);
}

} // namespace morvane::python
