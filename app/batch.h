// SPDX-License-Identifier: Apache-2.0
// Batch mode: converts one file as the command line says, without any window.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

struct BatchArguments;
class BatchProgress;
class CGlossary;

// Exit statuses of batch mode.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // a file or conversion failure
constexpr int kExitUsage = 2;   // a command line that cannot be used

// What a batch run came to: its exit status and, on failure, one line saying why.
struct BatchResult {
    int exitCode = kExitOk;
    std::string message;
    // After a conversion that had to replace something: lines that say what and where, for
    // standard error; the run still succeeds.
    std::string losses{};
};

// Converts the source file of args into its destination file, block by block, reporting to
// progress when given. The destination is replaced only once the whole result is written.
BatchResult RunBatch(const BatchArguments& args, const CGlossary& glossary,
                     BatchProgress* progress = nullptr);

// Parses the argument string (a command line given as one word) and runs it as RunBatch does;
// a command line that cannot be used gives kExitUsage and the reason.
BatchResult RunCommandLine(std::string_view arguments, const CGlossary& glossary,
                           BatchProgress* progress = nullptr);

// True when the conversion that arguments ask for uses the glossary, which then needs loading.
bool UsesGlossary(std::string_view arguments);

// Loads glossary when the conversion that args ask for uses it, and meanwhile builds the
// conversion's other tables on another thread. No glossary file at all (neither the user's nor
// a shipped one) is an empty glossary; one that is there but cannot be read fails the run.
BatchResult LoadGlossaryFor(const BatchArguments& args, CGlossary& glossary);

// The usage text of the current language, with plain line feeds.
std::string UsageText();

} // namespace morvane
