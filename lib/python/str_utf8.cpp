// SPDX-License-Identifier: Apache-2.0
// Reads a str's code points in the width the interpreter stores them (one, two or four bytes).
#include "str_utf8.h"

#include <cstdint>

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

} // namespace

bool Ready(PyObject* text) {
#if PY_VERSION_HEX < 0x030C0000
    return PyUnicode_READY(text) == 0;
#else
    (void)text;
    return true;
#endif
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

} // namespace morvane::python
