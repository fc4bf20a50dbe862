// SPDX-License-Identifier: Apache-2.0
// Batch mode: stream the source through the conversion block by block into the destination,
// which is replaced in one step at the end.
#include "app/batch.h"

#include <system_error>
#include <thread>

#include "app/batch_args.h"
#include "app/batch_files.h"
#include "app/batch_interrupt.h"
#include "app/batch_progress.h"
#include "app/batch_stream.h"
#include "app/loss_summary.h"
#include "engine/codepage/codepage.h"
#include "engine/conversion.h"
#include "engine/detect/encoding_detect.h"
#include "engine/glossary/glossary.h"
#include "engine/glossary/glossary_location.h"
#include "engine/loss/loss_report.h"
#include "lang/lang.h"
#include "lang/string_ids.h"
#include "settings/shipped_glossary_setting.h"

namespace morvane {
namespace {

BatchResult Failure(int exitCode, std::string message) {
    return {exitCode, std::move(message)};
}

// The conversion a command line asks for; a file's UTF-16LE mark is decoded first.
Conversion ConversionOf(const BatchArguments& args, const CGlossary& glossary) {
    Conversion conversion;
    conversion.decodeUtf16Mark = true;
    conversion.glossary = args.useGlossary ? &glossary : nullptr;
    conversion.glossaryFirst = true;
    switch (args.mode) {
    case BatchMode::CodePage:
        conversion.kind = ConversionKind::CodePage;
        conversion.fromCodePage = args.sourceCodePage;
        conversion.toCodePage = args.destinationCodePage;
        conversion.glossary = nullptr;
        break;
    case BatchMode::Big5ToGb:
        conversion.kind = ConversionKind::Big5ToGb;
        break;
    case BatchMode::GbToBig5:
    case BatchMode::None:
        conversion.kind = ConversionKind::GbToBig5;
        break;
    }
    return conversion;
}

// How much of the source the encoding check reads: enough to tell, and a fixed cost however
// large the file.
constexpr std::size_t kCheckedPrefixBytes = 4 * 1024;

// name quoted for a POSIX shell.
std::string ShellQuoted(const std::string& name) {
    std::string quoted = "'";
    for (const char c : name) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

int CodePageOfUnicode(const std::string& name) {
    return name == "UTF-8" ? kCodePageUtf8 : name == "UTF-16LE" ? 1200 : 1201;
}

// The command that converts a source in encoding (plain) as args meant to.
std::string CommandFor(const BatchArguments& args, const std::string& encoding) {
    const std::string files =
        args.sourceName == args.destinationName
            ? "-i " + ShellQuoted(args.sourceName)
            : ShellQuoted(args.sourceName) + " -o " + ShellQuoted(args.destinationName);
    switch (args.mode) {
    case BatchMode::GbToBig5:
    case BatchMode::None:
        return "morvane -f " + encoding + " -t 950 -x s2t " + files;
    case BatchMode::Big5ToGb:
        return "morvane -f " + encoding + " -t 936 -x t2s " + files;
    case BatchMode::CodePage:
        break;
    }
    return "morvane /X " + std::to_string(CodePageOfUnicode(encoding)) + " " +
           std::to_string(args.destinationCodePage) + " /S \"" + args.sourceName + "\" /D \"" +
           args.destinationName + "\"";
}

// A source plainly in another encoding than the command says (UTF-8 given as GBK, say) is
// refused before anything is written: converted, it would come out as garbage. Short or
// ambiguous text passes. A UTF-16LE text with its mark passes too: the conversion decodes it.
BatchResult CheckSourceEncoding(const BatchArguments& args, SourceFile& source) {
    const int declared = args.mode == BatchMode::CodePage   ? args.sourceCodePage
                         : args.mode == BatchMode::Big5ToGb ? kCodePageBig5
                                                            : kCodePageGbk;
    // UTF-32 and UTF-7 have no other encoding's bytes to be taken for.
    if (declared == 12000 || declared == 12001 || declared == 65000)
        return {};
    std::string prefix, error;
    bool complete = false;
    if (!source.Peek(prefix, kCheckedPrefixBytes, complete, error))
        return Failure(kExitFailure, FormatLangString(IDS_BATCH_CANNOT_READ_SOURCE, {error}));
    // Valid UTF-8 given as UTF-8 is what it says, whatever else it could be read as.
    if (declared == kCodePageUtf8 && IsValidUtf8(prefix, complete))
        return {};
    const std::string plain = PlainUnicodeEncoding(prefix, complete);
    if (plain.empty() || CodePageOfUnicode(plain) == declared ||
        (plain == "UTF-16LE" && ByteOrderMarkLength(prefix, plain) > 0))
        return {};
    return Failure(kExitFailure, FormatLangString(IDS_BATCH_SOURCE_IN_OTHER_ENCODING,
                                                  {args.sourceName, plain, std::to_string(declared),
                                                   CommandFor(args, plain)}));
}

bool UsesGlossary(const BatchArguments& args) {
    return args.useGlossary && args.mode != BatchMode::CodePage;
}

// The code pages a conversion reads and writes.
std::pair<int, int> CodePagesOf(const BatchArguments& args) {
    switch (args.mode) {
    case BatchMode::CodePage:
        return {args.sourceCodePage, args.destinationCodePage};
    case BatchMode::Big5ToGb:
        return {kCodePageBig5, kCodePageGbk};
    default:
        return {kCodePageGbk, kCodePageBig5};
    }
}

// A code page as people call it in a message.
std::string PageName(int codePage) {
    if (codePage == kCodePageGbk)
        return "GBK";
    if (codePage == kCodePageBig5)
        return "BIG5";
    const char* name = IconvNameForCodePage(codePage);
    return name != nullptr ? name : std::to_string(codePage);
}

BatchResult CheckCodePage(std::uint32_t unknownTextId, int codePage) {
    if (IconvNameForCodePage(codePage) != nullptr)
        return {};
    return Failure(kExitUsage, FormatLangString(unknownTextId, {std::to_string(codePage)}));
}

} // namespace

std::string UsageText() {
    std::string text = g_helpTexts[g_nLanguage];
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            plain += c;
    return plain;
}

bool UsesGlossary(std::string_view arguments) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    return parsed.ok && UsesGlossary(parsed.arguments);
}

BatchResult LoadGlossaryFor(const BatchArguments& args, CGlossary& glossary) {
    if (!UsesGlossary(args))
        return {};
    // The user's pairs over the shipped ones, unless the settings leave the shipped ones out.
    const bool withShipped = ReadShippedGlossarySwitch();
    if (GlossaryReadPaths(withShipped).empty())
        return {}; // no glossary at all: no pairs to apply
    const Conversion conversion = ConversionOf(args, glossary);
    // Built beside the glossary's reading; where no thread can be had, making the conversion
    // builds them.
    std::jthread tables;
    try {
        tables = std::jthread([&] {
            try {
                PrepareTables(conversion);
            } catch (...) {
                // Making the conversion builds them again, and reports what fails then.
            }
        });
    } catch (const std::system_error&) {
    }
    std::string error;
    if (!glossary.Load(withShipped, &error))
        return Failure(kExitFailure, FormatLangString(IDS_BATCH_CANNOT_READ_GLOSSARY, {error}));
    PrepareGlossaryIndex(conversion); // while the tables are still being built
    return {};
}

BatchResult RunCommandLine(std::string_view arguments, const CGlossary& glossary,
                           BatchProgress* progress) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.ok)
        return Failure(kExitUsage, parsed.error);
    return RunBatch(parsed.arguments, glossary, progress);
}

BatchResult RunBatch(const BatchArguments& args, const CGlossary& glossary,
                     BatchProgress* progress) {
    if (args.mode == BatchMode::CodePage) {
        if (BatchResult bad = CheckCodePage(IDS_BATCH_UNKNOWN_SOURCE_PAGE, args.sourceCodePage);
            bad.exitCode != 0)
            return bad;
        if (BatchResult bad =
                CheckCodePage(IDS_BATCH_UNKNOWN_DESTINATION_PAGE, args.destinationCodePage);
            bad.exitCode != 0)
            return bad;
    }

    std::string error;
    SourceFile source;
    if (!source.Open(args.sourceName, error))
        return Failure(kExitFailure, FormatLangString(IDS_BATCH_CANNOT_READ_SOURCE, {error}));
    if (BatchResult wrong = CheckSourceEncoding(args, source); wrong.exitCode != 0)
        return wrong;
    const std::unique_ptr<Stage> conversion = MakeConversion(ConversionOf(args, glossary));
    if (!conversion) // the C library lacks a table it names (HZ, say)
        return Failure(kExitUsage, FormatLangString(IDS_BATCH_ICONV_CANNOT_CONVERT,
                                                    {std::to_string(args.sourceCodePage),
                                                     std::to_string(args.destinationCodePage)}));
    LossReport losses;
    conversion->CountLosses(&losses);
    // An interruption from here on leaves the destination as it was and no temporary file.
    const InterruptExit interrupts;
    DestinationFile destination;
    if (!destination.Open(args.destinationName, error, &source))
        return Failure(kExitFailure, FormatLangString(IDS_BATCH_CANNOT_WRITE_DESTINATION, {error}));

    if (progress != nullptr)
        progress->Start(source.Size());
    std::uint64_t converted = 0;
    const StreamOutcome outcome =
        StreamFile(source, *conversion, destination, [&](std::uint64_t done) {
            converted = done;
            if (progress != nullptr)
                progress->Update(done);
        });
    if (progress != nullptr)
        progress->Finish(converted); // a shown line is ended before any message
    if (outcome.status == StreamOutcome::Status::ReadFailed)
        return Failure(kExitFailure,
                       FormatLangString(IDS_BATCH_CANNOT_READ_SOURCE, {outcome.error}));
    if (outcome.status == StreamOutcome::Status::WriteFailed)
        return Failure(kExitFailure,
                       FormatLangString(IDS_BATCH_CANNOT_WRITE_DESTINATION, {outcome.error}));
    BatchResult result;
    if (!losses.Empty()) {
        // Read again before the destination (perhaps the source itself) is replaced; a source
        // that cannot be read again keeps byte offsets.
        const auto [from, to] = CodePagesOf(args);
        if (source.CanReadAgain()) {
            PlaceLosses(losses, ConversionOf(args, glossary),
                        [&](std::uint64_t at, std::string& block) {
                            std::string unread;
                            return source.ReadAgain(at, block, 1 << 20, unread);
                        });
        }
        result.losses = LossSummary(losses, PageName(from), PageName(to));
    }
    if (!destination.Commit(error))
        return Failure(kExitFailure, FormatLangString(IDS_BATCH_CANNOT_WRITE_DESTINATION, {error}));
    return result;
}

} // namespace morvane
