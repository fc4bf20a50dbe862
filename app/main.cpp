// Morvane's entry: a first word starting with '-' is the iconv-like command line, any other
// argument batch mode's `/` grammar (neither needs a display), none the window, which runs as a
// program of its own.
#include <cstdio>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/batch_progress.h"
#include "app/cli.h"
#include "app/window_launch.h"
#include "engine/glossary.h"
#include "engine/heap_pages.h"
#include "lang/lang.h"

namespace {

bool IsHelpRequest(const std::vector<std::string>& words)
{
    return words.size() == 1 && words[0] == "/?";
}

int RunBatchMode(const std::vector<std::string>& words)
{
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
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (!words[0].empty() && words[0][0] == '-')
        return morvane::RunCli(words);
    return RunBatchMode(words);
}
