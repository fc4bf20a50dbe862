// SPDX-License-Identifier: Apache-2.0
// Batch mode: stream the source through the conversion block by block into the destination,
// which is replaced in one step at the end.
#include "app/batch.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "app/batch_args.h"
#include "app/batch_files.h"
#include "app/batch_interrupt.h"
#include "app/batch_progress.h"
#include "app/batch_stream.h"
#include "engine/codepage/codepage.h"
#include "engine/conversion.h"
#include "engine/glossary/glossary.h"
#include "engine/glossary/glossary_location.h"
#include "lang/lang.h"
#include "lang/string_ids.h"

namespace morvane {
namespace {

BatchResult Failure(int exitCode, std::string message) { return {exitCode, std::move(message)}; }

// The conversion a command line asks for; a file's UTF-16LE mark is decoded first.
Conversion ConversionOf(const BatchArguments& args, const CGlossary& glossary)
{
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

bool UsesGlossary(const BatchArguments& args)
{
    return args.useGlossary && args.mode != BatchMode::CodePage;
}

BatchResult CheckCodePage(std::uint32_t unknownTextId, int codePage)
{
    if (IconvNameForCodePage(codePage) != nullptr)
        return {};
    return Failure(kExitUsage, FormatLangString(unknownTextId, {std::to_string(codePage)}));
}

} // namespace

std::string UsageText()
{
    std::string text = g_helpTexts[g_nLanguage];
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            plain += c;
    return plain;
}

bool UsesGlossary(std::string_view arguments)
{
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    return parsed.ok && UsesGlossary(parsed.arguments);
}

BatchResult LoadGlossaryFor(const BatchArguments& args, CGlossary& glossary)
{
    if (!UsesGlossary(args))
        return {};
    const std::string path = GlossaryReadPath();
    std::error_code missing;
    if (!std::filesystem::exists(path, missing))
        return {}; // neither the user's glossary nor a shipped one: no pairs to apply
    const Conversion conversion = ConversionOf(args, glossary);
    const std::jthread tables([&] {
        try {
            PrepareTables(conversion);
        } catch (...) {
            // Making the conversion builds them again, and reports what fails then.
        }
    });
    std::string error;
    if (!glossary.LoadFile(path, &error))
        return Failure(kExitFailure, FormatLangString(IDS_BATCH_CANNOT_READ_GLOSSARY, {error}));
    PrepareGlossaryIndex(conversion); // while the tables are still being built
    return {};
}

BatchResult RunCommandLine(std::string_view arguments, const CGlossary& glossary,
                           BatchProgress* progress)
{
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.ok)
        return Failure(kExitUsage, parsed.error);
    return RunBatch(parsed.arguments, glossary, progress);
}

BatchResult RunBatch(const BatchArguments& args, const CGlossary& glossary,
                     BatchProgress* progress)
{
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
    const std::unique_ptr<Stage> conversion = MakeConversion(ConversionOf(args, glossary));
    if (!conversion) // the C library lacks a table it names (HZ, say)
        return Failure(kExitUsage, FormatLangString(IDS_BATCH_ICONV_CANNOT_CONVERT,
                                                    {std::to_string(args.sourceCodePage),
                                                     std::to_string(args.destinationCodePage)}));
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
    if (!destination.Commit(error))
        return Failure(kExitFailure, FormatLangString(IDS_BATCH_CANNOT_WRITE_DESTINATION, {error}));
    return {};
}

} // namespace morvane
