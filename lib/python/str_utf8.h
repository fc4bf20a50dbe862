// SPDX-License-Identifier: Apache-2.0
// The UTF-8 of Python strs, written from the code points as the interpreter stores them, without
// the copy that PyUnicode_AsUTF8AndSize makes and keeps in each str: for a list of a hundred
// thousand short strs that copy is an allocation each and memory that stays as long as the strs
// do, and for a large str a copy as large as its text.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvane::python {

// Makes text ready to be read (strs made by old interfaces of Python before 3.12 may not be);
// false with the interpreter's error set when that fails (no memory). Inline: it is called once
// for each str of a list.
inline bool Ready(PyObject* text) {
#if PY_VERSION_HEX < 0x030C0000
    return PyUnicode_READY(text) == 0;
#else
    (void)text;
    return true;
#endif
}

// The str's UTF-8 where it holds it already (all ASCII, or made before by the interpreter);
// false otherwise.
bool HeldUtf8(PyObject* text, std::string_view& utf8);

// Whether text holds a lone surrogate, which UTF-8 cannot hold; if so, sets the interpreter's
// own error for it, as str.encode() raises it. Called with the lock held.
bool RefuseLoneSurrogate(PyObject* text);

// At most how many bytes the UTF-8 of count code points of text takes.
std::size_t Utf8Bound(PyObject* text, std::size_t count);

// Writes the UTF-8 of text's code points from from to to at out and returns its end, adding the
// line feeds among them to lineFeeds; nullptr at a lone surrogate (the error not set: that needs
// the lock; RefuseLoneSurrogate sets it). Needs no lock itself: a str never changes while a
// reference to it is held.
char* WriteUtf8(PyObject* text, std::size_t from, std::size_t to, char* out,
                std::size_t& lineFeeds);

// A new str of the UTF-8 utf8 (a conversion's output, always valid), made at its final size and
// width where it is short: the interpreter's own decoder makes it as wide and as long as the
// bytes and then shrinks it, a reallocation for each str of a list. Whatever that decoder refuses
// (bytes cut short, out of place or never in UTF-8, overlong forms, surrogates) gets its own
// error (nullptr, the error set), as does running out of memory.
PyObject* NewStr(std::string_view utf8);

// Decodes the UTF-8 from in while it holds characters of U+0000 to U+FFFF, into at most room
// units at out; moves in past what it read and returns how many units it wrote. It stops at end,
// where the room is full, and before a character beyond U+FFFF or anything the interpreter's
// decoder refuses (see NewStr).
std::size_t DecodeBmp(const unsigned char*& in, const unsigned char* end, std::uint16_t* out,
                      std::size_t room);

} // namespace morvane::python
