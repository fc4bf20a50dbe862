// SPDX-License-Identifier: Apache-2.0
// Reads a str's code points in the width the interpreter stores them (one, two or four bytes).
#include "str_utf8.h"

#include <cstdint>
#include <cstring>

namespace morvane::python {

namespace {

// nullptr at a lone surrogate.
template <class Unit> char* Write(const Unit* in, std::size_t count, char* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t cp = in[i];
        if (cp < 0x80) {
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

// Decodes count code points of UTF-8 from in into out; false where a sequence does not fit in
// [in, end) or a byte is not where a sequence would put it (then the text is not valid UTF-8).
template <class Unit>
bool Decode(const unsigned char* in, const unsigned char* end, Unit* out, std::size_t count) {
    // b ^ 0x80 is below 0x40 exactly when b is a continuation byte, and is then its six bits.
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned lead = in[0];
        if (lead < 0x80) {
            out[i] = static_cast<Unit>(lead);
            ++in;
            continue;
        }
        if (lead >= 0xE0 && lead < 0xF0 && end - in >= 3) { // most of Chinese text
            const unsigned second = in[1] ^ 0x80u, third = in[2] ^ 0x80u;
            if ((second | third) >= 0x40)
                return false;
            out[i] = static_cast<Unit>((lead & 0x0F) << 12 | second << 6 | third);
            in += 3;
            continue;
        }
        const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (static_cast<std::size_t>(end - in) < length)
            return false;
        std::uint32_t cp = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned bits = in[k] ^ 0x80u;
            if (bits >= 0x40)
                return false;
            cp = cp << 6 | bits;
        }
        out[i] = static_cast<Unit>(cp);
        in += length;
    }
    return in == end;
}

} // namespace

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

char* WriteUtf8(PyObject* text, std::size_t from, std::size_t to, char* out) {
    char* end = nullptr;
    switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND:
        end = Write(PyUnicode_1BYTE_DATA(text) + from, to - from, out);
        break;
    case PyUnicode_2BYTE_KIND:
        end = Write(PyUnicode_2BYTE_DATA(text) + from, to - from, out);
        break;
    default:
        end = Write(PyUnicode_4BYTE_DATA(text) + from, to - from, out);
        break;
    }
    return end;
}

PyObject* NewStr(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = bytes + utf8.size();
    // Every byte but a continuation byte starts a code point; the highest first byte tells the
    // width the str needs (C2 and C3 start U+0080 to U+00FF, F0 and above the other planes).
    std::size_t continuations = 0;
    unsigned highest = 0;
    for (const unsigned char* at = bytes; at < end; ++at) {
        continuations += (*at & 0xC0) == 0x80;
        highest = *at > highest ? *at : highest;
    }
    if (highest >= 0xF5 || (highest >= 0x80 && highest < 0xC2)) // never the first of a sequence
        return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr);
    const std::size_t count = utf8.size() - continuations;
    const Py_UCS4 widest = highest < 0x80   ? 0x7F
                           : highest < 0xC4 ? 0xFF
                           : highest < 0xF0 ? 0xFFFF
                                            : 0x10FFFF;
    PyObject* text = PyUnicode_New(static_cast<Py_ssize_t>(count), widest);
    if (text == nullptr)
        return nullptr;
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
