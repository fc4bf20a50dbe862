// SPDX-License-Identifier: Apache-2.0
// The filter: each input (files one after the other, or standard input) decoded to UTF-8,
// converted and encoded block by block, so memory stays bounded whatever the input's size.
#include "app/cli.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "app/batch.h"
#include "app/batch_files.h"
#include "app/cli_args.h"
#include "app/cli_encoding.h"
#include "app/loss_summary.h"
#include "engine/codepage/codepage.h"
#include "engine/detect/encoding_detect.h"
#include "engine/glossary/glossary.h"
#include "engine/glossary/glossary_text.h"
#include "engine/loss/loss_report.h"
#include "engine/platform/heap_pages.h"
#include "engine/streaming/side_thread.h"
#include "engine/unicode/script_converter.h"
#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

// Large enough that the converter's two halves of a block each outweigh handing one over.
constexpr std::size_t kBlockSize = 1024 * 1024;

// Where the converted text goes: standard output, or a file replaced once complete.
class Sink {
  public:
    virtual ~Sink() = default;
    // False on failure, with error set; a reader that has gone away sets closed instead.
    virtual bool Write(std::string_view data, std::string& error) = 0;
    bool closed = false;
};

class StandardOutput : public Sink {
  public:
    bool Write(std::string_view data, std::string& error) override {
        while (!data.empty()) {
            const ssize_t done = ::write(STDOUT_FILENO, data.data(), data.size());
            if (done < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EPIPE) {
                    closed = true;
                    return false;
                }
                error = std::string("standard output: ") + std::strerror(errno);
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(done));
        }
        return true;
    }
};

// Standard output held back in a temporary file until the whole run is known to be good.
class HeldOutput : public Sink {
  public:
    HeldOutput() : file_(std::tmpfile()) {}
    ~HeldOutput() override {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    bool Write(std::string_view data, std::string& error) override {
        if (file_ != nullptr && std::fwrite(data.data(), 1, data.size(), file_) == data.size())
            return true;
        error = std::string("temporary file: ") + std::strerror(errno);
        return false;
    }
    // Everything written, to standard output.
    bool Release(std::string& error) {
        StandardOutput out;
        std::rewind(file_);
        char buffer[1 << 16];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
            if (!out.Write({buffer, got}, error)) {
                closed = out.closed;
                return false;
            }
        }
        return true;
    }

  private:
    std::FILE* file_;
};

class FileSink : public Sink {
  public:
    DestinationFile file;
    bool Write(std::string_view data, std::string& error) override {
        return file.Write(data, error);
    }
};

// Decoding, conversion and encoding of one input.
class Pipeline {
  public:
    // sourceLosses: broken sequences, at source offsets; outputLosses (null: no encoding)
    // characters the output lacks, at offsets of the UTF-8 text they were encoded from.
    bool Make(const CliOptions& options, const std::string& userPairs, const CliEncoding& from,
              const CliEncoding* to, LossReport* sourceLosses = nullptr,
              LossReport* outputLosses = nullptr) {
        ScriptOptions scriptOptions;
        // OpenCC's phrase lists are the phrases shipped for the Unicode conversions.
        scriptOptions.phrases = options.phrases && options.shippedGlossary;
        scriptOptions.userPairs = userPairs;
        converter_ = ScriptConverter::Make(options.chinese, scriptOptions);
        if (!from.utf8)
            decoder_ = std::make_unique<CliTranscoder>(from, true);
        if (to != nullptr && !to->utf8)
            encoder_ = std::make_unique<CliTranscoder>(*to, false);
        if (!converter_ || (decoder_ && !decoder_->ok()) || (encoder_ && !encoder_->ok()))
            return false;
        // Whoever first reads the source counts what is broken in it.
        if (decoder_)
            decoder_->CountLosses(sourceLosses);
        else
            converter_->CountLosses(sourceLosses);
        if (encoder_)
            encoder_->CountLosses(outputLosses);
        if (options.drop) {
            if (decoder_)
                decoder_->DropLosses();
            if (encoder_)
                encoder_->DropLosses();
        }
        return true;
    }

    // Whether blocks can go through as they are (UTF-8 in and out, nothing converted), each
    // only checked: they should then end at a character's end.
    bool MayPassThrough() const { return !decoder_ && !encoder_ && converter_->ChecksOnly(); }
    // Where it can, the next block (not the last) in out as it is: swapped in, not copied.
    // block takes out's old buffer as it is, full: reading into it later needs no zeros first.
    bool PassThrough(std::string& block, bool last, std::string& out) {
        if (last || !MayPassThrough() || !converter_->PassesWhole(block))
            return false;
        out.swap(block);
        return true;
    }

    // The converted text of the next block in out (emptied first).
    void Run(std::string_view block, bool last, std::string& out) {
        out.clear();
        std::string_view text = block;
        if (decoder_) {
            decoded_.clear();
            decoder_->Convert(block, last, decoded_);
            text = decoded_;
        }
        if (!encoder_) {
            converter_->Push(text, last, out);
            return;
        }
        converted_.clear();
        converter_->Push(text, last, converted_);
        encoder_->Convert(converted_, last, out);
    }

  private:
    std::unique_ptr<ScriptConverter> converter_;
    std::unique_ptr<CliTranscoder> decoder_, encoder_;
    std::string decoded_, converted_;
};

// Text through iconv at once, with the command line's replacements.
std::string Transcode(const std::string& text, const char* encoding, bool decode) {
    CliEncoding gb18030;
    gb18030.iconvName = encoding;
    CliTranscoder transcoder(gb18030, decode);
    std::string out;
    if (transcoder.ok())
        transcoder.Convert(text, true, out);
    return out;
}

// The user's own glossary as pairs for a conversion, matched before OpenCC's dictionaries,
// which stand for the shipped phrases here (the shipped GBK list, made from them, would only
// move the conversions away from OpenCC's answers): Simplified keys for s2*, Traditional keys
// for *2s and *2sp, none for the variant conversions. Empty when there is no such file. A file
// in UTF-8 (IsUtf8Glossary) goes through GB18030, which holds every character and which the
// glossary reader steps through as it steps through GBK; its byte order mark is no character.
bool UserPairs(const std::string& conversion, std::string& pairs, std::string& error) {
    const bool toTraditional = conversion.rfind("s2", 0) == 0;
    const bool toSimplified =
        conversion.size() > 2 && (conversion.ends_with("2s") || conversion.ends_with("2sp"));
    if (!toTraditional && !toSimplified)
        return true;
    const std::string path = GlossaryPath();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return true;
    if (!S_ISREG(info.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    const bool utf8 = IsUtf8Glossary(bytes);
    CGlossary glossary;
    glossary.LoadGbkText(utf8 ? Transcode(std::string(WithoutUtf8Mark(bytes)), "GB18030", false)
                              : bytes);
    std::string text;
    const std::uint32_t direction =
        toTraditional ? GLOSSARY_TO_TRADITIONAL : GLOSSARY_TO_SIMPLIFIED;
    for (std::size_t i = 0; i < glossary.Size(); ++i) {
        const GlossaryEntry& entry = glossary.At(i);
        const std::string& key = toTraditional ? entry.simplified : entry.traditional;
        const std::string& value = toTraditional ? entry.traditional : entry.simplified;
        if ((entry.directions & direction) == 0 || key.empty() ||
            key.find_first_of("\t\r\n") != std::string::npos ||
            value.find_first_of("\t\r\n") != std::string::npos)
            continue;
        text += key;
        text += '\t';
        text += value;
        text += '\n';
    }
    if (utf8)
        pairs = Transcode(text, "GB18030", true);
    else
        pairs = (ConvertCodePage(text, kCodePageGbk, kCodePageUtf8), text);
    return true;
}

void UsageError(const std::string& message) {
    std::fprintf(stderr, "morvane: %s\nTry 'morvane --help' for more information.\n",
                 message.c_str());
}

// What one input lost: broken sequences at source offsets, characters the output lacks at
// offsets of the UTF-8 text before encoding.
struct InputLosses {
    explicit InputLosses(std::size_t keep) : source(keep), output(keep) {}
    LossReport source, output;
    bool Empty() const { return source.Empty() && output.Empty(); }
};

// Lines and columns for the losses of one input, by reading it again: the source's own, and
// the converted text's (made again without the encoding) for the characters the output lacks.
void FindPositions(SourceFile& source, const CliOptions& options, const std::string& userPairs,
                   const CliEncoding& from, InputLosses& losses) {
    std::string error;
    FindLossPositions(losses.source, source, from.iconvName.c_str(), error);
    if (losses.output.Kept().empty() || !source.CanReadAgain())
        return;
    Pipeline again;
    if (!again.Make(options, userPairs, from, nullptr))
        return;
    {
        LossPositions positions(losses.output, "UTF-8");
        std::string block, out;
        for (std::uint64_t at = 0; !positions.Done();) {
            if (!source.ReadAgain(at, block, kBlockSize, error))
                return;
            at += block.size();
            again.Run(block, block.empty(), out);
            positions.Feed(out);
            if (block.empty())
                break;
        }
    }
    // The offsets were the converted text's: the source's are at the same places.
    LossOffsets offsets(losses.output, from.iconvName.c_str());
    std::string block;
    for (std::uint64_t at = 0; !offsets.Done();) {
        if (!source.ReadAgain(at, block, kBlockSize, error))
            return;
        at += block.size();
        offsets.Feed(block);
        if (block.empty())
            return;
    }
}

bool IsAuto(const std::string& name) {
    return name.size() == 4 && (name[0] | 0x20) == 'a' && (name[1] | 0x20) == 'u' &&
           (name[2] | 0x20) == 't' && (name[3] | 0x20) == 'o';
}

// The guesses for the start of source, which its reads then give again.
bool Guess(SourceFile& source, std::vector<EncodingGuess>& guesses, std::string& prefix,
           std::string& error) {
    bool complete = false;
    if (!source.Peek(prefix, kDetectPrefixBytes, complete, error))
        return false;
    guesses = DetectEncoding(prefix, complete);
    return true;
}

// The encoding to decode source from: the guess for its start. ASCII reads as UTF-8, its
// superset; UTF-16 with a byte order mark as iconv's UTF-16, which drops the mark.
bool AutoEncoding(SourceFile& source, CliEncoding& from, std::string& error) {
    std::vector<EncodingGuess> guesses;
    std::string prefix;
    if (!Guess(source, guesses, prefix, error))
        return false;
    std::string name = guesses.front().name;
    if (name == "ASCII")
        name = "UTF-8";
    else if (IsUtf16Name(name) && ByteOrderMarkLength(prefix, name) > 0)
        name = "UTF-16";
    if (!FindCliEncoding(name, from)) {
        error = "cannot convert from " + name + ", the encoding detected";
        return false;
    }
    return true;
}

// Prints "FILE: NAME (0.97; GB18030 0.02, BIG5 0.01)" for each file. False when one could
// not be read.
bool DetectFiles(const std::vector<std::string>& files) {
    bool ok = true;
    for (const std::string& path : files) {
        SourceFile source;
        std::string error, prefix;
        std::vector<EncodingGuess> guesses;
        if (!source.Open(path, error) || !Guess(source, guesses, prefix, error)) {
            std::fprintf(stderr, "morvane: %s\n", error.c_str());
            ok = false;
            continue;
        }
        std::string line = path + ": " + guesses.front().name;
        char number[32];
        std::snprintf(number, sizeof number, " (%.2f", guesses.front().confidence);
        line += number;
        const char* separator = "; ";
        for (std::size_t i = 1; i < guesses.size(); ++i) {
            if (guesses[i].confidence < 0.005)
                break; // the rest round to nothing
            std::snprintf(number, sizeof number, " %.2f", guesses[i].confidence);
            line += separator + guesses[i].name + number;
            separator = ", ";
        }
        line += ")\n";
        std::fputs(line.c_str(), stdout);
    }
    return ok;
}

// Converts source into sink block by block. From a file, side threads write the block before
// and read the one after while this one converts: they would otherwise leave the second
// processor idle for a fifth of the time. A pipe's blocks are written as soon as converted,
// not held back until the next one arrives.
bool Stream(SourceFile& source, Pipeline& pipeline, Sink& sink, std::string& error) {
    std::string block, out;
    if (!source.CanReadAgain()) {
        for (;;) {
            if (!source.Read(block, kBlockSize, error))
                return false;
            const bool last = block.empty();
            pipeline.Run(block, last, out);
            if (!out.empty() && !sink.Write(out, error))
                return false;
            if (last)
                return true;
        }
    }
    // Where blocks may go through as they are, a full block gives back the start of a
    // character it cuts, so that each ends whole (the file goes on after a full block).
    const bool whole = pipeline.MayPassThrough();
    const auto read = [&source, whole](std::string& into, std::string& why) {
        if (!source.Read(into, kBlockSize, why))
            return false;
        if (whole && into.size() == kBlockSize) {
            if (const std::size_t cut = utf8::CutAtEnd(into); cut != 0) {
                source.PutBack(std::string_view(into).substr(kBlockSize - cut));
                into.resize(kBlockSize - cut);
            }
        }
        return true;
    };
    if (!read(block, error))
        return false;
    std::string next, written, readError, writeError;
    bool readOk = true, writeOk = true;
    // Reading and writing each on a thread of its own: where a block only needs checking,
    // the system's copies of them take longer than the check.
    SideThread reader, writer;
    for (;;) {
        const bool last = block.empty();
        // last by value: should converting throw, this scope ends before the tasks do.
        if (!last)
            reader.Start([&] { readOk = read(next, readError); });
        if (!written.empty())
            writer.Start([&] { writeOk = sink.Write(written, writeError); });
        if (!pipeline.PassThrough(block, last, out))
            pipeline.Run(block, last, out);
        if (!last)
            reader.Wait();
        if (!written.empty())
            writer.Wait();
        if (!writeOk || !readOk) {
            error = writeOk ? readError : writeError;
            return false;
        }
        std::swap(written, out);
        if (last)
            break;
        std::swap(block, next);
    }
    return written.empty() || sink.Write(written, error);
}

// Converts one input into sink, counting its losses. False on failure, with error set (empty
// when the reader of standard output went away).
bool ConvertOne(const std::string& path, const CliOptions& options, const std::string& userPairs,
                const CliEncoding& given, const CliEncoding& to, Sink& sink, InputLosses& losses,
                std::string& error) {
    // "-" is standard input: SourceFile reads it from where it stands.
    SourceFile source;
    if (!source.Open(path, error))
        return false;
    CliEncoding detected;
    if (IsAuto(options.from) && !AutoEncoding(source, detected, error))
        return false;
    const CliEncoding& from = IsAuto(options.from) ? detected : given;
    Pipeline pipeline;
    if (!pipeline.Make(options, userPairs, from, &to, &losses.source, &losses.output)) {
        error = "cannot convert from " + from.iconvName + " to " + to.iconvName;
        return false;
    }
    if (!Stream(source, pipeline, sink, error))
        return false;
    if (!losses.Empty())
        FindPositions(source, options, userPairs, from, losses);
    return true;
}

// Tells standard error and the report what one input lost; true when nothing was.
bool TellLosses(const std::string& path, bool named, const CliOptions& options,
                const CliEncoding& from, const CliEncoding& to, const InputLosses& losses,
                std::string& report) {
    if (losses.Empty())
        return true;
    LossReport all;
    all.Merge(losses.output);
    all.Merge(losses.source);
    std::string summary = LossSummary(all, from.iconvName, to.iconvName, options.drop);
    if (named) // "morvane: a.txt: 3 characters ..."
        for (std::size_t at = 0; (at = summary.find("morvane: ", at)) != std::string::npos; at += 9)
            summary.insert(at + 9, path + ": ");
    std::fputs(summary.c_str(), stderr);
    if (!options.report.empty()) {
        if (named)
            report += "# " + path + "\n";
        LossReport ordered(static_cast<std::size_t>(-1));
        ordered.Merge(losses.source);
        ordered.Merge(losses.output);
        std::stable_sort(ordered.Kept().begin(), ordered.Kept().end(),
                         [](const Loss& a, const Loss& b) {
                             return a.line < b.line || (a.line == b.line && a.column < b.column);
                         });
        report += LossReportText(ordered);
    }
    return false;
}

} // namespace

std::string CliUsageText() {
    std::string text =
        "Usage: morvane [OPTION...] [FILE...]\n"
        "Converts text between encodings and between Simplified and Traditional Chinese.\n"
        "With no FILE, or when FILE is -, reads standard input.\n"
        "\n"
        "  -f, --from=ENCODING     encoding of the input; default UTF-8; auto: each input's\n"
        "                          own, as --detect names it\n"
        "  -t, --to=ENCODING       encoding of the output; default UTF-8\n"
        "  -x, --chinese=NAME      s2t, t2s, s2tw, tw2s, s2twp, tw2sp, s2hk, hk2s, t2tw, tw2t,\n"
        "                          t2hk, hk2t (OpenCC's conversions of the same names)\n"
        "      --no-phrases        characters only, no phrase list\n"
        "      --no-glossary       leave the user's glossary (GB-BIG5.txt) out\n"
        "      --no-shipped-glossary\n"
        "                          the user's glossary without the phrases shipped with\n"
        "                          Morvane (with -x, OpenCC's phrase lists: as --no-phrases)\n"
        "  -o, --output=FILE       write to FILE (replaced only when complete); default standard\n"
        "                          output\n"
        "  -i, --in-place          convert each FILE onto itself\n"
        "  -c, --drop              leave out what cannot be converted instead of writing '?'\n"
        "                          (or U+FFFD), as iconv -c does\n"
        "      --strict            fail (status 1) when anything is lost, leaving the output\n"
        "                          as it was\n"
        "      --report=FILE       write every loss to FILE, one a line, tab-separated: kind\n"
        "                          (unencodable or invalid), line, column, byte offset, U+XXXX\n"
        "                          or the bytes in hex\n"
        "  -l, --list              list the encodings: names, aliases and code page numbers\n"
        "      --detect            name each FILE's encoding, the likeliest first, then the\n"
        "                          other candidates with their confidence; converts nothing\n"
        "  -h, --help              show this help\n"
        "  -V, --version           show the version\n"
        "\n"
        "An ENCODING is a name as iconv knows it, in any case (UTF-8, GBK, BIG5, ...), or a code\n"
        "page number (936, 950, 65001). A character the output encoding lacks becomes '?'; a\n"
        "broken input sequence becomes U+FFFD. After the conversion, standard error says how\n"
        "many of each there were and where the first ones are.\n"
        "Examples:\n"
        "  cat a.txt | morvane -x s2tw | less\n"
        "  morvane -f GBK -t BIG5 -x s2tw in.txt -o out.txt\n"
        "\n"
        "Morvane also reads the older grammar of words starting with '/', as follows; with no\n"
        "arguments at all it opens its window.\n\n";
    return text + UsageText();
}

int RunCli(const std::vector<std::string>& words) {
    CliOptions options;
    std::string error;
    if (!ParseCliArguments(words, options, error)) {
        UsageError(error);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(CliUsageText().c_str(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::puts("morvane " MORVANE_VERSION);
        return kExitOk;
    }
    if (options.list) {
        std::fputs(CliEncodingList().c_str(), stdout);
        return kExitOk;
    }
    if (options.detect) {
        if (options.files.empty())
            options.files.push_back("-");
        return DetectFiles(options.files) ? kExitOk : kExitFailure;
    }
    CliEncoding from, to;
    if (!IsAuto(options.from) && !FindCliEncoding(options.from, from)) {
        UsageError("unknown encoding '" + options.from + "'; see --list");
        return kExitUsage;
    }
    if (!FindCliEncoding(options.to, to)) {
        UsageError("unknown encoding '" + options.to + "'; see --list");
        return kExitUsage;
    }
    const std::vector<std::string>& names = ScriptConversionNames();
    // By name alone: building a converter to check it would cost its tables twice.
    if (!options.chinese.empty() &&
        std::find(names.begin(), names.end(), options.chinese) == names.end()) {
        UsageError("unknown conversion '" + options.chinese +
                   "'; one of s2t, t2s, s2tw, tw2s, "
                   "s2twp, tw2sp, s2hk, hk2s, t2tw, tw2t, t2hk, hk2t");
        return kExitUsage;
    }
    if (options.inPlace && !options.output.empty()) {
        UsageError("--in-place and --output cannot go together");
        return kExitUsage;
    }
    if (options.files.empty()) {
        if (options.inPlace) {
            UsageError("--in-place needs a FILE");
            return kExitUsage;
        }
        options.files.push_back("-");
    }
    // Before the glossary and the conversion's tables and buffers fill it.
    BackHeapWithLargePages();
    std::string userPairs;
    if (options.glossary && !options.chinese.empty() &&
        !UserPairs(options.chinese, userPairs, error)) {
        std::fprintf(stderr, "morvane: %s\n", error.c_str());
        return kExitFailure;
    }
    // A reader that goes away shows as EPIPE on write, which ends the run quietly.
    std::signal(SIGPIPE, SIG_IGN);

    // Every loss is kept for a report file; a hundred of each kind for the summary otherwise.
    const std::size_t keep =
        options.report.empty() ? LossReport::kKeptByDefault : static_cast<std::size_t>(-1);
    const bool named = options.files.size() > 1;
    std::string report;
    bool lost = false;
    const auto tell = [&](const std::string& path, const InputLosses& losses) {
        lost = !TellLosses(path, named, options, from, to, losses, report) || lost;
    };
    const auto strictRefusal = [&](const std::string& what) {
        std::fprintf(stderr,
                     "morvane: --strict: %s left as it was, since the conversion lost "
                     "what is listed above\n",
                     what.c_str());
    };
    // The report is written whatever else fails; false when it cannot be.
    const auto writeReport = [&]() {
        if (options.report.empty())
            return true;
        std::string reportError;
        if (WriteFileReplacing(options.report, report, reportError))
            return true;
        std::fprintf(stderr, "morvane: %s\n", reportError.c_str());
        return false;
    };

    if (options.inPlace) {
        int status = kExitOk;
        for (const std::string& path : options.files) {
            FileSink sink;
            InputLosses losses(keep);
            if (path == "-" || !sink.file.Open(path, error) ||
                !ConvertOne(path, options, userPairs, from, to, sink, losses, error)) {
                std::fprintf(stderr, "morvane: %s\n",
                             path == "-" ? "--in-place needs a FILE, not standard input"
                                         : error.c_str());
                status = kExitFailure;
                continue;
            }
            tell(path, losses);
            if (options.strict && !losses.Empty()) {
                strictRefusal(path);
                status = kExitFailure;
                continue;
            }
            if (!sink.file.Commit(error)) {
                std::fprintf(stderr, "morvane: %s\n", error.c_str());
                status = kExitFailure;
            }
        }
        return writeReport() ? status : kExitFailure;
    }
    std::unique_ptr<Sink> sink;
    FileSink* file = nullptr;
    HeldOutput* held = nullptr;
    if ((options.output.empty() || options.output == "-") && options.strict) {
        auto heldOutput = std::make_unique<HeldOutput>();
        held = heldOutput.get();
        sink = std::move(heldOutput);
    } else if (options.output.empty() || options.output == "-") {
        sink = std::make_unique<StandardOutput>();
    } else {
        auto fileSink = std::make_unique<FileSink>();
        if (!fileSink->file.Open(options.output, error)) {
            std::fprintf(stderr, "morvane: %s\n", error.c_str());
            return kExitFailure;
        }
        file = fileSink.get();
        sink = std::move(fileSink);
    }
    for (const std::string& path : options.files) {
        InputLosses losses(keep);
        if (!ConvertOne(path, options, userPairs, from, to, *sink, losses, error)) {
            if (sink->closed)
                return kExitOk;
            std::fprintf(stderr, "morvane: %s\n", error.c_str());
            return kExitFailure; // the output file, if any, stays as it was
        }
        tell(path, losses);
    }
    if (!writeReport())
        return kExitFailure;
    if (options.strict && lost) {
        strictRefusal(file != nullptr ? options.output : "standard output");
        return kExitFailure;
    }
    if (file != nullptr && !file->file.Commit(error)) {
        std::fprintf(stderr, "morvane: %s\n", error.c_str());
        return kExitFailure;
    }
    if (held != nullptr && !held->Release(error)) {
        if (held->closed)
            return kExitOk;
        std::fprintf(stderr, "morvane: %s\n", error.c_str());
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace morvane
