// SPDX-License-Identifier: Apache-2.0
// Morvane's entry: no word, or `--open FILE` (a file manager's "Open with"), starts the window,
// which runs as a program of its own; any other first word starting with '-' is the iconv-like
// command line, any other argument batch mode's `/` grammar (neither needs a display).
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/batch_args.h"
#include "app/batch_files.h"
#include "app/batch_progress.h"
#include "app/cli.h"
#include "app/window_launch.h"
#include "engine/glossary/glossary.h"
#include "engine/platform/heap_pages.h"
#include "lang/lang.h"

namespace {

bool IsHelpRequest(const std::vector<std::string>& words) {
    return words.size() == 1 && words[0] == "/?";
}

// One line saying what was wrong, then the usage text, on standard error.
int Fail(const morvane::BatchResult& result) {
    std::fprintf(stderr, "morvane: %s\n\n%s", result.message.c_str(), morvane::UsageText().c_str());
    return result.exitCode;
}

int RunBatchMode(const std::vector<std::string>& words) {
    if (IsHelpRequest(words)) {
        std::fputs(morvane::UsageText().c_str(), stdout);
        return morvane::kExitOk;
    }
    const morvane::ParsedCommandLine parsed = morvane::ParseCommandWords(words);
    if (!parsed.ok)
        return Fail({morvane::kExitUsage, parsed.error});
    // Before the glossary and the conversion's tables and buffers fill it.
    morvane::BackHeapWithLargePages();
    // Reading the glossary costs time a code page step does not need.
    if (const morvane::BatchResult loaded =
            morvane::LoadGlossaryFor(parsed.arguments, morvane::g_glossary);
        loaded.exitCode != morvane::kExitOk)
        return Fail(loaded);
    // A progress line on a terminal only; never in pipes or logs.
    morvane::BatchProgress progress = morvane::BatchProgress::ForStandardError();
    const morvane::BatchResult result =
        morvane::RunBatch(parsed.arguments, morvane::g_glossary, &progress);
    std::fputs(result.losses.c_str(), stderr);
    return result.exitCode == morvane::kExitOk ? result.exitCode : Fail(result);
}

} // namespace

int main(int argc, char** argv) {
    // Before any file is opened, so none takes the number of a closed standard descriptor.
    morvane::KeepStandardDescriptorsOpen();
    morvane::g_nLanguage = morvane::GetDefaultLanguage();
    if (argc <= 1 || morvane::IsWindowOpenRequest(argc, argv))
        return morvane::LaunchWindowProgram(argv);
    // Memory that cannot be had (a glossary too large for a limit, say) ends the run with a
    // message, the destination untouched, rather than an abort.
    try {
        const std::vector<std::string> words(argv + 1, argv + argc);
        if (!words[0].empty() && words[0][0] == '-')
            return morvane::RunCli(words);
        return RunBatchMode(words);
    } catch (const std::bad_alloc&) {
        std::fputs("morvane: out of memory\n", stderr);
        return morvane::kExitFailure;
    }
}
