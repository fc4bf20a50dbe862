// SPDX-License-Identifier: Apache-2.0
// The filter: each input (files one after the other, or standard input) decoded to UTF-8,
// converted and encoded block by block, so memory stays bounded whatever the input's size.
#include "app/cli.h"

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
#include "engine/codepage/codepage.h"
#include "engine/glossary/glossary.h"
#include "engine/unicode/script_converter.h"
#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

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
    bool Write(std::string_view data, std::string& error) override
    {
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

class FileSink : public Sink {
  public:
    DestinationFile file;
    bool Write(std::string_view data, std::string& error) override
    {
        return file.Write(data, error);
    }
};

// Decoding, conversion and encoding of one input.
class Pipeline {
  public:
    bool Make(const CliOptions& options, const std::string& userPairs, const CliEncoding& from,
              const CliEncoding& to)
    {
        ScriptOptions scriptOptions;
        scriptOptions.phrases = options.phrases;
        scriptOptions.userPairs = userPairs;
        converter_ = ScriptConverter::Make(options.chinese, scriptOptions);
        if (!from.utf8)
            decoder_ = std::make_unique<CliTranscoder>(from, true);
        if (!to.utf8)
            encoder_ = std::make_unique<CliTranscoder>(to, false);
        return converter_ && (!decoder_ || decoder_->ok()) && (!encoder_ || encoder_->ok());
    }

    // The converted text of the next block in out (emptied first).
    void Run(std::string_view block, bool last, std::string& out)
    {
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

// Whether text is whole UTF-8 with some character beyond ASCII: a glossary written that way.
bool LooksLikeUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    bool wide = false;
    while (p < end) {
        char32_t cp = 0;
        const int n = utf8::Decode(p, end, cp);
        if (n < 0)
            return false;
        wide = wide || n > 1;
        p += n;
    }
    return wide;
}

// Text through iconv at once, with the command line's replacements.
std::string Transcode(const std::string& text, const char* encoding, bool decode)
{
    CliEncoding gb18030;
    gb18030.iconvName = encoding;
    CliTranscoder transcoder(gb18030, decode);
    std::string out;
    if (transcoder.ok())
        transcoder.Convert(text, true, out);
    return out;
}

// The user's own glossary (never the shipped one, which would move the conversions away from
// OpenCC's answers) as pairs for a conversion: Simplified keys for s2*, Traditional keys for
// *2s and *2sp, none for the variant conversions. Empty when there is no such file. A file in
// UTF-8 goes through GB18030, which holds every character and which the glossary reader steps
// through as it steps through GBK.
bool UserPairs(const std::string& conversion, std::string& pairs, std::string& error)
{
    const bool toTraditional = conversion.rfind("s2", 0) == 0;
    const bool toSimplified = conversion.size() > 2 &&
                              (conversion.ends_with("2s") || conversion.ends_with("2sp"));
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
    const bool utf8 = LooksLikeUtf8(bytes);
    CGlossary glossary;
    glossary.LoadText(utf8 ? Transcode(bytes, "GB18030", false) : bytes);
    std::string text;
    const std::uint32_t direction = toTraditional ? GLOSSARY_TO_TRADITIONAL : GLOSSARY_TO_SIMPLIFIED;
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

void UsageError(const std::string& message)
{
    std::fprintf(stderr, "morvane: %s\nTry 'morvane --help' for more information.\n",
                 message.c_str());
}

// Converts one input into sink. False on failure, with error set (empty when the reader of
// standard output went away).
bool ConvertOne(const std::string& path, const CliOptions& options, const std::string& userPairs,
                const CliEncoding& from, const CliEncoding& to, Sink& sink, std::string& error)
{
    // "-" is standard input: SourceFile reads it from where it stands.
    SourceFile source;
    if (!source.Open(path, error))
        return false;
    Pipeline pipeline;
    if (!pipeline.Make(options, userPairs, from, to)) {
        error = "cannot convert from " + from.iconvName + " to " + to.iconvName;
        return false;
    }
    std::string block, out;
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

} // namespace

std::string CliUsageText()
{
    std::string text =
        "Usage: morvane [OPTION...] [FILE...]\n"
        "Converts text between encodings and between Simplified and Traditional Chinese.\n"
        "With no FILE, or when FILE is -, reads standard input.\n"
        "\n"
        "  -f, --from=ENCODING     encoding of the input; default UTF-8\n"
        "  -t, --to=ENCODING       encoding of the output; default UTF-8\n"
        "  -x, --chinese=NAME      s2t, t2s, s2tw, tw2s, s2twp, tw2sp, s2hk, hk2s, t2tw, tw2t,\n"
        "                          t2hk, hk2t (OpenCC's conversions of the same names)\n"
        "      --no-phrases        characters only, no phrase list\n"
        "      --no-glossary       leave the user's glossary (GB-BIG5.txt) out\n"
        "  -o, --output=FILE       write to FILE (replaced only when complete); default standard\n"
        "                          output\n"
        "  -i, --in-place          convert each FILE onto itself\n"
        "  -l, --list              list the encodings: names, aliases and code page numbers\n"
        "  -h, --help              show this help\n"
        "  -V, --version           show the version\n"
        "\n"
        "An ENCODING is a name as iconv knows it, in any case (UTF-8, GBK, BIG5, ...), or a code\n"
        "page number (936, 950, 65001). A character the output encoding lacks becomes '?'; a\n"
        "broken input sequence becomes U+FFFD.\n"
        "Examples:\n"
        "  cat a.txt | morvane -x s2tw | less\n"
        "  morvane -f GBK -t BIG5 -x s2tw in.txt -o out.txt\n"
        "\n"
        "Morvane also reads the older grammar of words starting with '/', as follows; with no\n"
        "arguments at all it opens its window.\n\n";
    return text + UsageText();
}

int RunCli(const std::vector<std::string>& words)
{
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
    CliEncoding from, to;
    if (!FindCliEncoding(options.from, from)) {
        UsageError("unknown encoding '" + options.from + "'; see --list");
        return kExitUsage;
    }
    if (!FindCliEncoding(options.to, to)) {
        UsageError("unknown encoding '" + options.to + "'; see --list");
        return kExitUsage;
    }
    if (!options.chinese.empty() && !ScriptConverter::Make(options.chinese)) {
        UsageError("unknown conversion '" + options.chinese + "'; one of s2t, t2s, s2tw, tw2s, "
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
    std::string userPairs;
    if (options.glossary && !options.chinese.empty() &&
        !UserPairs(options.chinese, userPairs, error)) {
        std::fprintf(stderr, "morvane: %s\n", error.c_str());
        return kExitFailure;
    }
    // A reader that goes away shows as EPIPE on write, which ends the run quietly.
    std::signal(SIGPIPE, SIG_IGN);

    if (options.inPlace) {
        int status = kExitOk;
        for (const std::string& path : options.files) {
            FileSink sink;
            if (path == "-" || !sink.file.Open(path, error) ||
                !ConvertOne(path, options, userPairs, from, to, sink, error) || !sink.file.Commit(error)) {
                std::fprintf(stderr, "morvane: %s\n",
                             path == "-" ? "--in-place needs a FILE, not standard input"
                                         : error.c_str());
                status = kExitFailure;
            }
        }
        return status;
    }
    std::unique_ptr<Sink> sink;
    FileSink* file = nullptr;
    if (options.output.empty() || options.output == "-") {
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
        if (!ConvertOne(path, options, userPairs, from, to, *sink, error)) {
            if (sink->closed)
                return kExitOk;
            std::fprintf(stderr, "morvane: %s\n", error.c_str());
            return kExitFailure; // the output file, if any, stays as it was
        }
    }
    if (file != nullptr && !file->file.Commit(error)) {
        std::fprintf(stderr, "morvane: %s\n", error.c_str());
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace morvane
