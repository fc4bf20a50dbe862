// SPDX-License-Identifier: Apache-2.0
// The Python module `morvane` over the C++ library: str and bytes conversions, a streaming
// converter for files, a guess at an encoding. The interpreter's lock is let go while text is
// converted, so threads (and Dask's threaded workers) convert side by side; each conversion
// runs on its caller's thread alone unless asked for two (threads=2), since a module used on a
// cluster runs one conversion on each processor already and a second thread would only compete.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/heap_pages.h"
#include "line_strs.h"
#include "morvane/morvane.h"
#include "str_utf8.h"

namespace py = pybind11;

namespace {

// Below this many bytes, converting takes less time than handing the lock over and back.
constexpr std::size_t kReleaseAbove = 4096;
constexpr std::size_t kFileBlock = 1 << 20;

morvane::Options MakeOptions(const std::string& from, const std::string& to,
                             const std::optional<std::string>& chinese, bool strict, bool phrases) {
    morvane::Options options;
    options.from = from;
    options.to = to;
    options.chinese = chinese.value_or("");
    options.strict = strict;
    options.phrases = phrases;
    return options;
}

// The UTF-8 of a list's strs one after the other in one buffer, each followed by a line feed,
// to be converted in one piece rather than with a conversion's start and end for each str. No
// dictionary key holds a line feed, so no phrase reaches across one and each str converts as it
// would alone; the output is cut again at the line feeds, counting those the strs hold.
class JoinedStrs {
  public:
    // Takes the items of a list or tuple (all strs, else TypeError); throws the interpreter's
    // error where a str holds a lone surrogate. Everything is copied with the lock held, so
    // another thread may change the list once the lock is let go.
    explicit JoinedStrs(PyObject* sequence) {
        namespace python = morvane::python;
        PyObject** const items = PySequence_Fast_ITEMS(sequence);
        const auto count = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence));
        feeds_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // The strs lie apart in memory, rarely in a cache: asked for a dozen ahead (both
            // cache lines of a short one), each arrives while the ones before are copied.
            constexpr std::size_t kAhead = 12;
            if (i + kAhead < count) {
                __builtin_prefetch(items[i + kAhead]);
                __builtin_prefetch(reinterpret_cast<const char*>(items[i + kAhead]) + 64);
            }
            PyObject* text = items[i];
            if (!PyUnicode_Check(text))
                throw py::type_error("convert() takes a str or a list of str");
            if (!python::Ready(text))
                throw py::error_already_set();
            std::string_view held;
            const bool isHeld = python::HeldUtf8(text, held);
            const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
            char* at = Room(isHeld ? held.size() : python::Utf8Bound(text, length));
            char* end = at + held.size();
            std::size_t feeds = 0;
            if (isHeld) {
                std::memcpy(at, held.data(), held.size());
                for (const char* feed = at; (feed = static_cast<const char*>(
                                                 std::memchr(feed, '\n', end - feed))) != nullptr;)
                    ++feed, ++feeds;
            } else if ((end = python::WriteUtf8(text, 0, length, at, feeds)) == nullptr) {
                python::RefuseLoneSurrogate(text); // sets the error
                throw py::error_already_set();
            }
            *end++ = '\n';
            size_ = static_cast<std::size_t>(end - buffer_.get());
            feeds_.push_back(feeds);
        }
    }
    std::string_view text() const { return {buffer_.get(), size_}; }
    std::size_t size() const { return feeds_.size(); }
    // The line feeds the i-th str holds.
    std::size_t feeds(std::size_t i) const { return feeds_[i]; }

  private:
    // Room for bytes more and the line feed after them, at the end of what is written.
    char* Room(std::size_t bytes) {
        if (size_ + bytes + 1 > capacity_) {
            // Grown in place where it can be (a large buffer is moved by the kernel's page
            // tables, not copied); filled only where written.
            capacity_ = std::max(2 * capacity_, size_ + bytes + 1 + 4096);
            void* larger = std::realloc(buffer_.get(), capacity_);
            if (larger == nullptr)
                throw std::bad_alloc();
            (void)buffer_.release();
            buffer_.reset(static_cast<char*>(larger));
        }
        return buffer_.get() + size_;
    }
    struct Free {
        void operator()(char* memory) const { std::free(memory); }
    };
    std::unique_ptr<char, Free> buffer_;
    std::size_t size_ = 0, capacity_ = 0;
    std::vector<std::size_t> feeds_;
};

py::str StrOf(std::string_view utf8) {
    PyObject* text = morvane::python::NewStr(utf8);
    if (text == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// Room for the conversion of size bytes of UTF-8: a step asks for half as much again as what
// it has left to convert (up to a block), so that the buffer is never moved while it fills.
std::size_t RoomFor(std::size_t size) {
    return size + size / 2 + 128;
}

// out with room for the conversion of size bytes, on large pages where it is large.
void MakeRoom(std::string& out, std::size_t size) {
    out.reserve(RoomFor(size));
    morvane::AdviseLargePages(out.data(), out.capacity());
}

// The converter of a conversion for convert(), one per thread and conversion, kept: setting one
// up costs far more than converting a short text.
morvane::Converter& TextConverter(const std::optional<std::string>& chinese, bool phrases,
                                  unsigned threads) {
    thread_local std::vector<std::unique_ptr<morvane::Converter>> kept;
    const std::string name = chinese.value_or("");
    for (const auto& converter : kept) {
        if (converter->options().chinese == name && converter->options().phrases == phrases) {
            converter->SetThreads(threads);
            return *converter;
        }
    }
    kept.push_back(std::make_unique<morvane::Converter>(
        MakeOptions("UTF-8", "UTF-8", chinese, false, phrases)));
    kept.back()->SetThreads(threads);
    return *kept.back();
}

// Runs work without the lock where size bytes are enough to pay for handing it over and back.
template <class Work> void UnlockedIfLarge(std::size_t size, const Work& work) {
    if (size <= kReleaseAbove) {
        work();
        return;
    }
    py::gil_scoped_release unlocked;
    work();
}

// Converts one str into out: as it is where it holds its UTF-8; otherwise written as UTF-8 a
// block at a time (without the lock when long), each block converted while it is in the caches.
void ConvertOneStr(PyObject* text, morvane::Converter& converter, std::string& out) {
    namespace python = morvane::python;
    if (!python::Ready(text))
        throw py::error_already_set();
    std::string_view held;
    if (python::HeldUtf8(text, held)) {
        MakeRoom(out, held.size());
        UnlockedIfLarge(held.size(), [&] { converter.Push(held, true, out); });
        return;
    }
    const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    constexpr std::size_t kCodePointsAtOnce = 64 * 1024;
    const std::size_t block = std::min(length, kCodePointsAtOnce);
    std::unique_ptr<char[]> utf8(new char[python::Utf8Bound(text, block)]);
    const std::size_t bound = python::Utf8Bound(text, length);
    MakeRoom(out, bound);
    bool lone = false; // a lone surrogate, found while writing
    UnlockedIfLarge(bound, [&] {
        for (std::size_t from = 0; from < length; from += block) {
            const std::size_t to = std::min(length, from + block);
            std::size_t lineFeeds = 0; // not needed here
            const char* end = python::WriteUtf8(text, from, to, utf8.get(), lineFeeds);
            if (end == nullptr) {
                // The text is ended, so that the converter starts the next one afresh.
                lone = true;
                converter.Push({}, true, out);
                return;
            }
            converter.Push({utf8.get(), static_cast<std::size_t>(end - utf8.get())}, to == length,
                           out);
        }
    });
    if (lone) {
        python::RefuseLoneSurrogate(text); // sets the error, now that the lock is held
        throw py::error_already_set();
    }
}

// convert(text, chinese="s2t"): a str, or a list of them converted under one release of the lock
// into one buffer.
py::object ConvertStr(const py::object& text, const std::optional<std::string>& chinese,
                      bool phrases, unsigned threads) {
    morvane::Converter& converter = TextConverter(chinese, phrases, threads);
    std::string out;
    if (py::isinstance<py::str>(text)) {
        ConvertOneStr(text.ptr(), converter, out);
        return StrOf(out);
    }
    if (!py::isinstance<py::list>(text) && !py::isinstance<py::tuple>(text))
        throw py::type_error("convert() takes a str or a list of str");
    const JoinedStrs joined(text.ptr());
    MakeRoom(out, joined.text().size());
    UnlockedIfLarge(joined.text().size(), [&] { converter.Push(joined.text(), true, out); });
    py::list result(joined.size());
    morvane::python::LineStrs lines(out);
    for (std::size_t i = 0; i < joined.size(); ++i) {
        PyObject* item = lines.Next(joined.feeds(i));
        if (item == nullptr)
            throw py::error_already_set();
        PyList_SET_ITEM(result.ptr(), static_cast<Py_ssize_t>(i), item);
    }
    return result;
}

py::bytes ConvertBytes(const py::buffer& data, const std::string& from, const std::string& to,
                       const std::optional<std::string>& chinese, bool strict, bool phrases,
                       unsigned threads) {
    const py::buffer_info info = data.request();
    const std::string_view bytes(static_cast<const char*>(info.ptr),
                                 static_cast<std::size_t>(info.size * info.itemsize));
    std::string out;
    morvane::Converter converter(MakeOptions(from, to, chinese, strict, phrases));
    converter.SetThreads(threads);
    {
        py::gil_scoped_release unlocked;
        out = converter.Convert(bytes);
    }
    return py::bytes(out);
}

std::optional<std::string> Detect(const py::buffer& data) {
    const py::buffer_info info = data.request();
    std::string found = morvane::Detect(std::string_view(
        static_cast<const char*>(info.ptr), static_cast<std::size_t>(info.size * info.itemsize)));
    if (found.empty())
        return std::nullopt;
    return found;
}

// A conversion fed piece by piece: for files and streams of any size.
class PyConverter {
  public:
    PyConverter(const std::string& from, const std::string& to,
                const std::optional<std::string>& chinese, bool strict, bool phrases,
                unsigned threads)
        : converter_(MakeOptions(from, to, chinese, strict, phrases)) {
        converter_.SetThreads(threads);
    }

    py::bytes Push(const py::buffer& data, bool last) {
        const py::buffer_info info = data.request();
        const std::string_view piece(static_cast<const char*>(info.ptr),
                                     static_cast<std::size_t>(info.size * info.itemsize));
        std::string out;
        {
            // Taken without the interpreter's lock, so that two threads sharing a converter wait
            // for each other instead of for the lock the other one needs back.
            py::gil_scoped_release unlocked;
            const std::lock_guard<std::mutex> hold(busy_);
            converter_.Push(piece, last, out);
        }
        return py::bytes(out);
    }

    // Paths are read and written without the lock, the destination replaced only once whole;
    // objects with read() and write() (binary files) go block by block.
    void ConvertFile(const py::object& source, const py::object& destination) {
        const py::module_ os = py::module_::import("os");
        const bool sourcePath =
            py::isinstance(source, os.attr("PathLike")) || py::isinstance<py::str>(source);
        const bool destinationPath = py::isinstance(destination, os.attr("PathLike")) ||
                                     py::isinstance<py::str>(destination);
        if (sourcePath && destinationPath) {
            const std::string from = py::str(os.attr("fspath")(source));
            const std::string to = py::str(os.attr("fspath")(destination));
            py::gil_scoped_release unlocked;
            const std::lock_guard<std::mutex> hold(busy_);
            ConvertPaths(from, to);
            return;
        }
        py::object file = source, target = destination;
        if (sourcePath)
            file = py::module_::import("builtins").attr("open")(source, "rb");
        if (destinationPath)
            throw py::type_error("convert_file() writes to a path only from a path; "
                                 "give a binary file object for both or a path for both");
        try {
            const py::object read = file.attr("read"), write = target.attr("write");
            for (;;) {
                const py::bytes block = read(kFileBlock);
                const bool last = py::len(block) == 0;
                const py::bytes out = Push(block, last);
                if (py::len(out) > 0)
                    write(out);
                if (last)
                    break;
            }
        } catch (...) {
            if (sourcePath)
                file.attr("close")();
            throw;
        }
        if (sourcePath)
            file.attr("close")();
    }

    py::dict Loss() const {
        const morvane::Losses& loss = converter_.loss();
        py::dict report;
        report["invalid"] = loss.invalid;
        report["unmappable"] = loss.unmappable;
        report["first_invalid"] =
            loss.firstInvalid < 0 ? py::object(py::none()) : py::int_(loss.firstInvalid);
        report["first_unmappable"] =
            loss.firstUnmappable < 0 ? py::object(py::none()) : py::int_(loss.firstUnmappable);
        return report;
    }

  private:
    void ConvertPaths(const std::string& from, const std::string& to) {
        std::ifstream in(from, std::ios::binary);
        if (!in)
            throw morvane::Error(morvane::Error::Kind::Io, from + ": cannot open");
        // Written beside the destination and renamed over it, so a failure leaves it as it was.
        const std::string temporary = to + ".morvane-part";
        try {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                throw morvane::Error(morvane::Error::Kind::Io, temporary + ": cannot create");
            converter_.Convert(in, out);
            out.close();
            if (!out)
                throw morvane::Error(morvane::Error::Kind::Io, temporary + ": cannot write");
            if (std::rename(temporary.c_str(), to.c_str()) != 0)
                throw morvane::Error(morvane::Error::Kind::Io, to + ": cannot replace");
        } catch (...) {
            std::remove(temporary.c_str());
            throw;
        }
    }

    morvane::Converter converter_;
    std::mutex busy_;
};

} // namespace

PYBIND11_MODULE(morvane, m) {
    m.doc() = "Conversion of Chinese text between encodings and between Simplified and "
              "Traditional Chinese (OpenCC's conversions), with the interpreter's lock let go "
              "while converting.";
    m.attr("__version__") = morvane::Version();

    static py::exception<morvane::Error> error(m, "Error", PyExc_ValueError);
    static py::exception<morvane::Error> unknownEncoding(m, "UnknownEncodingError", error.ptr());
    static py::exception<morvane::Error> unknownConversion(m, "UnknownConversionError",
                                                           error.ptr());
    static py::exception<morvane::Error> loss(m, "LossError", error.ptr());
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown)
                std::rethrow_exception(thrown);
        } catch (const morvane::Error& e) {
            switch (e.kind()) {
            case morvane::Error::Kind::UnknownEncoding:
                unknownEncoding(e.what());
                return;
            case morvane::Error::Kind::UnknownConversion:
                unknownConversion(e.what());
                return;
            case morvane::Error::Kind::Loss: {
                loss(e.what());
                // The offset, for a caller that wants to show or skip the bad bytes.
                PyObject *type, *value, *trace;
                PyErr_Fetch(&type, &value, &trace);
                PyErr_NormalizeException(&type, &value, &trace);
                PyObject_SetAttrString(value, "position", py::int_(e.position()).ptr());
                PyErr_Restore(type, value, trace);
                return;
            }
            case morvane::Error::Kind::Io:
                PyErr_SetString(PyExc_OSError, e.what());
                return;
            }
        }
    });

    m.def("convert", &ConvertStr, py::arg("text"), py::arg("chinese") = "s2t",
          py::arg("phrases") = true, py::arg("threads") = 1,
          "Converts a str (or a list of str) between Simplified and Traditional Chinese with "
          "OpenCC's conversion of that name (s2t, t2s, s2tw, tw2s, s2twp, tw2sp, s2hk, hk2s, "
          "t2tw, tw2t, t2hk, hk2t). threads=2 lets a long text be split with a second thread.");
    m.def("convert_bytes", &ConvertBytes, py::arg("data"), py::arg("from_") = "GBK",
          py::arg("to") = "UTF-8", py::arg("chinese") = py::none(), py::arg("strict") = false,
          py::arg("phrases") = true, py::arg("threads") = 1,
          "Converts bytes between encodings (names as iconv knows them, or code page numbers), "
          "with an optional Chinese conversion on the way. strict=True raises LossError at the "
          "first broken sequence or character the destination lacks instead of writing U+FFFD "
          "or '?'. threads as for convert().");
    m.def("detect", &Detect, py::arg("data"),
          "The encoding the bytes are most likely in, by its iconv name (UTF-8, UTF-16LE, GBK, "
          "GB18030, BIG5, BIG5-HKSCS, ...); UTF-8 for ASCII.");
    m.def("conversions", &morvane::ConversionNames, "The names convert() takes.");

    py::class_<PyConverter>(m, "Converter",
                            "A conversion fed piece by piece; its output is that of the whole "
                            "text at once. One converter serves many texts, one after the other.")
        .def(py::init<const std::string&, const std::string&, const std::optional<std::string>&,
                      bool, bool, unsigned>(),
             py::arg("from_") = "UTF-8", py::arg("to") = "UTF-8", py::arg("chinese") = py::none(),
             py::arg("strict") = false, py::arg("phrases") = true, py::arg("threads") = 1)
        .def("push", &PyConverter::Push, py::arg("data"), py::arg("last") = false,
             "Converts the next piece; last=True ends the text. Returns the bytes now final.")
        .def(
            "finish", [](PyConverter& self) { return self.Push(py::bytes(), true); },
            "Ends the text, returning what was held back.")
        .def("convert_file", &PyConverter::ConvertFile, py::arg("source"), py::arg("destination"),
             "Converts a file: two paths (the destination replaced once complete) or two binary "
             "file objects.")
        .def_property_readonly(
            "loss", &PyConverter::Loss,
            "The losses of the current or last text: for now only strict mode's first "
            "loss; zeros otherwise.");
}
