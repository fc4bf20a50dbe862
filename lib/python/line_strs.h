// SPDX-License-Identifier: Apache-2.0
// The strs of a list's conversion, cut from its output at the line feeds that ended each str. The
// output is decoded a piece at a time into two-byte units, many lines in one run of the vector
// decoder, and each str is then a copy of its units: faster for short strs than measuring and
// decoding each line on its own. A line with a character beyond U+FFFF, or as long as a piece, is
// made from its bytes.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace morvane::python {

class LineStrs {
  public:
    // utf8 is a conversion's output; it must outlive this object.
    explicit LineStrs(std::string_view utf8);

    // A new str of the next line, which holds feeds line feeds of its own before the one that
    // ends it; nullptr with the interpreter's error set (no memory, or no such line feed).
    PyObject* Next(std::size_t feeds);

  private:
    // Decodes the next piece of the bytes after the units not yet taken, moved to the front.
    void Decode();
    // The next line from its bytes, where decoding stopped inside it.
    PyObject* FromBytes(std::size_t feeds);

    const unsigned char* bytes_; // the first byte not decoded
    const unsigned char* end_;
    std::unique_ptr<std::uint16_t[]> units_; // two pieces' worth, made at the first
    std::size_t taken_ = 0, decoded_ = 0;    // units made into strs, units decoded
    bool stopped_ = false; // decoding stopped at bytes_ before a character it cannot decode
};

} // namespace morvane::python
