// SPDX-License-Identifier: Apache-2.0
#include "line_strs.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/heap_pages.h"
#include "str_utf8.h"
#include "utf8_vector.h"

namespace morvane::python {

namespace {

// Bytes decoded at a time: their units are still in the nearer caches when they are copied.
constexpr std::size_t kPiece = 32 * 1024;

// The size in UTF-8 of units of U+0000 to U+FFFF but surrogates (which the decoder refuses).
std::size_t Utf8Size(const std::uint16_t* units, std::size_t count) {
    std::size_t size = count;
    for (std::size_t i = 0; i < count; ++i)
        size += static_cast<std::size_t>(units[i] >= 0x80) + (units[i] >= 0x800);
    return size;
}

// A new str of count units, all of them or-ed together in ored (which tells the str's width).
PyObject* StrOfUnits(const std::uint16_t* units, std::size_t count, unsigned ored) {
    const Py_UCS4 widest = ored < 0x80 ? 0x7F : ored < 0x100 ? 0xFF : 0xFFFF;
    PyObject* text = PyUnicode_New(static_cast<Py_ssize_t>(count), widest);
    if (text == nullptr)
        return nullptr;
    // A long str's memory is fresh from the system: faulting it in takes longer than copying.
    AdviseLargePages(PyUnicode_DATA(text), count * PyUnicode_KIND(text));
    if (widest == 0xFFFF) {
        std::memcpy(PyUnicode_2BYTE_DATA(text), units, count * sizeof(std::uint16_t));
    } else {
        Py_UCS1* const out = PyUnicode_1BYTE_DATA(text);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<Py_UCS1>(units[i]);
    }
    return text;
}

// The line feed after the held ones a line has itself, from from on; nullptr if there is none
// before end.
const char* LineFeedAfter(const char* from, const char* end, std::size_t held) {
    for (;; --held) {
        const auto* feed = static_cast<const char*>(std::memchr(from, '\n', end - from));
        if (feed == nullptr || held == 0)
            return feed;
        from = feed + 1;
    }
}

} // namespace

LineStrs::LineStrs(std::string_view utf8)
    : bytes_(reinterpret_cast<const unsigned char*>(utf8.data())), end_(bytes_ + utf8.size()) {}

PyObject* LineStrs::Next(std::size_t feeds) {
    for (;;) {
        const std::uint16_t* const start = units_.get() + taken_;
        const std::uint16_t* const decodedEnd = units_.get() + decoded_;
        const std::uint16_t* at = start;
        const std::uint16_t* feed = nullptr;
        unsigned ored = 0;
        for (std::size_t held = feeds;; --held) {
            feed = vector::FindLineFeed(at, decodedEnd, ored);
            if (feed == decodedEnd || held == 0)
                break;
            at = feed + 1;
        }
        if (feed != decodedEnd) {
            taken_ = static_cast<std::size_t>(feed + 1 - units_.get());
            return StrOfUnits(start, static_cast<std::size_t>(feed - start), ored);
        }
        // A line as long as a piece is made from its bytes, so that the units stay few.
        if (stopped_ || bytes_ == end_ || decoded_ - taken_ >= kPiece)
            return FromBytes(feeds);
        Decode();
    }
}

void LineStrs::Decode() {
    // The units of the line begun (shorter than a piece) stay, moved to the front.
    const std::size_t kept = decoded_ - taken_;
    if (units_ == nullptr)
        units_ = std::make_unique_for_overwrite<std::uint16_t[]>(2 * kPiece);
    std::copy_n(units_.get() + taken_, kept, units_.get());
    const unsigned char* limit =
        static_cast<std::size_t>(end_ - bytes_) <= kPiece ? end_ : bytes_ + kPiece;
    // Cut before a character, not inside one.
    for (int back = 0; back < 3 && limit < end_ && (*limit & 0xC0) == 0x80; ++back)
        --limit;
    // A byte becomes a unit at most.
    const auto room = static_cast<std::size_t>(limit - bytes_);
    decoded_ = kept + DecodeBmp(bytes_, limit, units_.get() + kept, room);
    taken_ = 0;
    stopped_ = bytes_ < limit;
}

PyObject* LineStrs::FromBytes(std::size_t feeds) {
    // The line starts as many bytes before the first one not decoded as its units take.
    const auto* start =
        reinterpret_cast<const char*>(bytes_ - Utf8Size(units_.get() + taken_, decoded_ - taken_));
    const char* feed = LineFeedAfter(start, reinterpret_cast<const char*>(end_), feeds);
    if (feed == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "convert(): the output lost a line feed");
        return nullptr;
    }
    bytes_ = reinterpret_cast<const unsigned char*>(feed) + 1;
    taken_ = decoded_ = 0;
    stopped_ = false;
    return NewStr({start, static_cast<std::size_t>(feed - start)});
}

} // namespace morvane::python
