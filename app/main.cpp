// Morvane's entry: any argument means batch mode (no display needed), none the window, which
// runs as a program of its own.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/batch_progress.h"
#include "app/window_launch.h"
#include "engine/glossary.h"
#include "engine/heap_pages.h"
#include "lang/lang.h"

namespace {

bool IsVersionRequest(const std::vector<std::string>& words)
{
    return words.size() == 1 && words[0] == "--version";
}

bool IsHelpRequest(const std::vector<std::string>& words)
{
    return words.size() == 1 && (words[0] == "-h" || words[0] == "--help" || words[0] == "/?");
}

int RunBatchMode(const std::vector<std::string>& words)
{
    if (IsVersionRequest(words)) {
        std::puts("morvane " MORVANE_VERSION);
        return morvane::kExitOk;
    }
    if (IsHelpRequest(words)) {
        std::fputs(morvane::UsageText().c_str(), stdout);
        return morvane::kExitOk;
    }
    // Before the glossary and the conversion's tables and buffers fill it.
    morvane::BackHeapWithLargePages();
    const std::string arguments = morvane::JoinArguments(words);
    // Reading the glossary costs time a code page step does not need.
    morvane::LoadGlossaryFor(arguments, morvane::g_glossary);
    // A progress line on a terminal only; never in pipes or logs.
    morvane::BatchProgress progress = morvane::BatchProgress::ForStandardError();
    const morvane::BatchResult result =
        morvane::RunCommandLine(arguments, morvane::g_glossary, &progress);
    if (result.exitCode != morvane::kExitOk) {
        std::fprintf(stderr, "morvane: %s\n\n%s", result.message.c_str(),
                     morvane::UsageText().c_str());
    }
    return result.exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc <= 1)
        return morvane::LaunchWindowProgram(argv);
    morvane::g_nLanguage = morvane::GetDefaultLanguage();
    // Memory that cannot be had (a glossary too large for a limit, say) ends the run with a
    // message, the destination untouched, rather than an abort.
    try {
        return RunBatchMode(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::fputs("morvane: out of memory\n", stderr);
        return morvane::kExitFailure;
    }
}
