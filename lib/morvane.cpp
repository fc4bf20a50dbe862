// SPDX-License-Identifier: Apache-2.0
// The library's conversions: the command line's pipeline (decode to UTF-8 with iconv, the
// Simplified/Traditional conversion, encode with iconv) behind a small exported surface, with
// exceptions in place of the engine's return codes.
#include "morvane/morvane.h"

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>

#include "app/cli_encoding.h"
#include "engine/loss/loss_report.h"
#include "engine/unicode/script_converter.h"
#include "engine/unicode/utf8.h"
#include "lib/strict_transcoder.h"

namespace morvane {
inline namespace abi1 {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

CliEncoding FindEncoding(const std::string& name) {
    CliEncoding encoding;
    if (name.empty() || !FindCliEncoding(name, encoding))
        throw Error(Error::Kind::UnknownEncoding, "unknown encoding '" + name + "'");
    return encoding;
}

bool SameOptions(const Options& a, const Options& b) {
    return a.from == b.from && a.to == b.to && a.chinese == b.chinese && a.phrases == b.phrases &&
           a.strict == b.strict && a.pairs == b.pairs;
}

} // namespace

Error::Error(Kind kind, const std::string& message, std::int64_t position)
    : std::runtime_error(message), kind_(kind), position_(position) {}

struct Converter::Impl {
    Options options;
    CliEncoding from, to;
    std::unique_ptr<ScriptConverter> script;
    // Each side is either the command line's transcoder, which writes replacements, or, in strict
    // mode, one that stops at the first loss.
    std::unique_ptr<CliTranscoder> decoder, encoder;
    std::unique_ptr<StrictTranscoder> strictDecoder, strictEncoder;
    Utf8Checker utf8Checker; // strict mode with a UTF-8 source
    Losses loss;
    // Not strict: what the steps replaced, the first of each kind kept. The transcoders count
    // from where they were made, so each text's offsets are taken from where it started.
    LossReport sourceLosses{1}, outputLosses{1};
    std::uint64_t sourceSeen = 0, convertedSeen = 0, sourceBase = 0, convertedBase = 0;
    bool ended = true; // the next piece starts a new text
    unsigned threads = 2;
    std::string decoded, converted;

    void MakeSteps() {
        ScriptOptions scriptOptions;
        scriptOptions.phrases = options.phrases;
        scriptOptions.userPairs = options.pairs;
        script = ScriptConverter::Make(options.chinese, scriptOptions);
        if (!script)
            throw Error(Error::Kind::UnknownConversion,
                        "unknown conversion '" + options.chinese + "'");
        script->SetThreads(threads);
        decoder.reset();
        encoder.reset();
        strictDecoder.reset();
        strictEncoder.reset();
        utf8Checker = Utf8Checker();
        if (options.strict) {
            if (!from.utf8)
                strictDecoder = std::make_unique<StrictTranscoder>(from.iconvName, true);
            if (!to.utf8)
                strictEncoder = std::make_unique<StrictTranscoder>(to.iconvName, false);
        } else {
            if (!from.utf8)
                decoder = std::make_unique<CliTranscoder>(from, true);
            if (!to.utf8)
                encoder = std::make_unique<CliTranscoder>(to, false);
        }
        sourceLosses.Clear();
        outputLosses.Clear();
        sourceSeen = convertedSeen = sourceBase = convertedBase = 0;
        if (!options.strict) {
            if (decoder)
                decoder->CountLosses(&sourceLosses);
            else
                script->CountLosses(&sourceLosses);
            if (encoder)
                encoder->CountLosses(&outputLosses);
        }
        if ((decoder && !decoder->ok()) || (encoder && !encoder->ok()) ||
            (strictDecoder && !strictDecoder->ok()) || (strictEncoder && !strictEncoder->ok()))
            throw Error(Error::Kind::UnknownEncoding,
                        "cannot convert from " + from.iconvName + " to " + to.iconvName);
    }

    void PushPiece(std::string_view piece, bool last, std::string& out) {
        std::string_view text = piece;
        sourceSeen += piece.size();
        if (options.strict && from.utf8) {
            const std::int64_t bad = utf8Checker.Check(piece, last);
            if (bad >= 0)
                Lose(true, bad);
        }
        if (decoder || strictDecoder) {
            decoded.clear();
            if (decoder) {
                decoder->Convert(piece, last, decoded);
            } else if (!strictDecoder->Convert(piece, last, decoded)) {
                Lose(true, strictDecoder->failedAt());
            }
            text = decoded;
        }
        if (!encoder && !strictEncoder) {
            script->Push(text, last, out);
            return;
        }
        converted.clear();
        script->Push(text, last, converted);
        convertedSeen += converted.size();
        if (encoder)
            encoder->Convert(converted, last, out);
        else if (!strictEncoder->Convert(converted, last, out))
            Lose(false, strictEncoder->failedAt());
    }

    // The counts so far of a conversion that is not strict.
    void TakeCounts() {
        const auto first = [](const LossReport& report, LossKind kind, std::uint64_t base) {
            for (const Loss& kept : report.Kept())
                if (kept.kind == kind)
                    return static_cast<std::int64_t>(kept.offset - base);
            return std::int64_t{-1};
        };
        loss.invalid = sourceLosses.CountOf(LossKind::Invalid);
        loss.firstInvalid = first(sourceLosses, LossKind::Invalid, sourceBase);
        loss.unmappable = outputLosses.CountOf(LossKind::Unencodable);
        loss.firstUnmappable = first(outputLosses, LossKind::Unencodable, convertedBase);
    }

    [[noreturn]] void Lose(bool invalid, std::int64_t position) {
        if (invalid) {
            loss.invalid = 1;
            loss.firstInvalid = position;
        } else {
            loss.unmappable = 1;
            loss.firstUnmappable = position;
        }
        throw Error(Error::Kind::Loss,
                    invalid ? "invalid " + from.iconvName + " sequence at byte " +
                                  std::to_string(position)
                            : "a character " + to.iconvName + " cannot hold, at byte " +
                                  std::to_string(position) + " of the converted text",
                    position);
    }
};

Converter::Converter(const Options& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->from = FindEncoding(options.from);
    impl_->to = FindEncoding(options.to);
    impl_->MakeSteps();
}

Converter::~Converter() = default;
Converter::Converter(Converter&&) noexcept = default;
Converter& Converter::operator=(Converter&&) noexcept = default;

void Converter::SetThreads(unsigned threads) {
    impl_->threads = threads;
    impl_->script->SetThreads(threads);
}

void Converter::Push(std::string_view piece, bool last, std::string& out) {
    Impl& impl = *impl_;
    if (impl.ended) {
        impl.loss = Losses();
        impl.sourceLosses.Clear();
        impl.outputLosses.Clear();
        impl.sourceBase = impl.sourceSeen;
        impl.convertedBase = impl.convertedSeen;
        impl.ended = false;
    }
    try {
        // A large piece goes through in blocks, as a file does: the room each step makes for
        // its output (std::string fills it with zeros) then stays in the nearest caches.
        constexpr std::size_t kLargePiece = 1 << 20;
        while (piece.size() > kLargePiece) {
            impl.PushPiece(piece.substr(0, kLargePiece), false, out);
            piece.remove_prefix(kLargePiece);
        }
        impl.PushPiece(piece, last, out);
        if (!impl.options.strict)
            impl.TakeCounts();
    } catch (...) {
        // Half a text is held in the steps: start afresh, so that the next text is whole.
        impl.ended = true;
        impl.MakeSteps();
        throw;
    }
    impl.ended = last;
}

std::string Converter::Convert(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 16);
    Push(text, true, out);
    return out;
}

void Converter::Convert(std::istream& in, std::ostream& out) {
    std::string block(kBlockSize, '\0'), converted;
    for (;;) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.bad())
            throw Error(Error::Kind::Io, "cannot read the input stream");
        const auto got = static_cast<std::size_t>(in.gcount());
        const bool last = got < block.size();
        converted.clear();
        Push(std::string_view(block.data(), got), last, converted);
        out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
        if (!out)
            throw Error(Error::Kind::Io, "cannot write the output stream");
        if (last)
            return;
    }
}

const Losses& Converter::loss() const noexcept {
    return impl_->loss;
}

const Options& Converter::options() const noexcept {
    return impl_->options;
}

std::string Convert(std::string_view text, const Options& options, Losses* loss) {
    // Setting up a conversion's tables costs far more than a short text: each thread keeps the
    // converters of the last few option sets it used.
    constexpr std::size_t kKept = 4;
    thread_local std::vector<std::unique_ptr<Converter>> kept;
    auto found = std::find_if(kept.begin(), kept.end(), [&options](const auto& converter) {
        return SameOptions(converter->options(), options);
    });
    if (found == kept.end()) {
        if (kept.size() == kKept)
            kept.pop_back();
        kept.insert(kept.begin(), std::make_unique<Converter>(options));
        found = kept.begin();
    } else if (found != kept.begin()) {
        std::rotate(kept.begin(), found, found + 1);
        found = kept.begin();
    }
    Converter& converter = **found;
    try {
        std::string out = converter.Convert(text);
        if (loss != nullptr)
            *loss = converter.loss();
        return out;
    } catch (const Error&) {
        if (loss != nullptr)
            *loss = converter.loss();
        throw;
    }
}

std::vector<std::string> ConversionNames() {
    return ScriptConversionNames();
}

const char* Version() {
    return MORVANE_LIBRARY_VERSION;
}

} // namespace abi1
} // namespace morvane
