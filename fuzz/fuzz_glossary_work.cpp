// SPDX-License-Identifier: Apache-2.0
// The glossary walks' work per byte: a glossary and a piece of text repeated to 32 KiB, through
// the fused walk of /B /T, the walk with the mapping alone and the plain replacement, each in
// two pieces. Fails when a case takes more steps (counted by the engine in fuzz builds, see
// engine/glossary/work_counter.h) than a fixed number per byte of text and output: whatever the
// glossary, the walks stay linear in the text. Input: a glossary file's bytes (up to a lone
// backslash), then the piece; its last byte picks the direction and where the text is cut.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/chinese/chinese_map.h"
#include "engine/chinese/fused_chain.h"
#include "engine/glossary/glossary.h"
#include "engine/glossary/work_counter.h"
#include "engine/streaming/stage.h"
#include "fuzz_support.h"

using namespace morvane;

namespace {

// Steps a byte may take: each walk looks at a place a bounded number of times, each look a
// bounded number of steps (the index's tables take at most 128 keys and 1,024 bytes of keys
// behind a prefix, about a hundred steps a byte; plain text takes one or two). The bytes are
// those of the text, of the output, and of the glossary, for the text held back at the cut
// and looked at again (no more than the longest key) and for the automaton's look past a
// stretch. A walk whose work grows with the keys exceeds it with a thousand keys behind one
// prefix or keys of a hundred characters.
constexpr std::uint64_t kStepsPerByte = 192;
constexpr std::uint64_t kFixedSteps = 1 << 16;

void Check(const char* walk, std::size_t bytes) {
    const std::uint64_t steps = g_glossaryWork.exchange(0);
    const std::uint64_t budget = kStepsPerByte * bytes + kFixedSteps;
    if (steps > budget) {
        std::fprintf(stderr, "%s: %llu steps for %zu bytes\n", walk,
                     static_cast<unsigned long long>(steps), bytes);
        fuzz::Violated("the glossary walk's work is not linear in the text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    CGlossary glossary;
    const std::string file = data.ConsumeRandomLengthString(1 << 16);
    glossary.LoadText(file);
    const auto choice = data.ConsumeIntegral<std::uint8_t>();
    const std::string piece = data.ConsumeRemainingBytesAsString();
    if (piece.empty())
        return 0;
    std::string text;
    while (text.size() < (32u << 10))
        text += piece;
    const std::uint32_t direction =
        (choice & 1) != 0 ? GLOSSARY_TO_TRADITIONAL : GLOSSARY_TO_SIMPLIFIED;
    const std::size_t cut = (choice >> 1) * text.size() / 128;
    const std::string_view whole = text;
    glossary.PreparedIndex(direction);
    g_glossaryWork = 0;

    for (const bool toBig5 : {true, false}) {
        if (toBig5 && direction != GLOSSARY_TO_TRADITIONAL)
            continue;
        const GbkMapTable& map =
            direction == GLOSSARY_TO_TRADITIONAL ? TraditionalTable() : SimplifiedTable();
        const std::unique_ptr<Stage> stage = MakeGlossaryMapStage(glossary, direction, map, toBig5);
        Bytes output;
        stage->Push(whole.substr(0, cut), false, output);
        stage->Push(whole.substr(cut), true, output);
        Check(toBig5 ? "the fused walk" : "the walk with the mapping",
              text.size() + output.size() + file.size());
    }
    Bytes output;
    const std::size_t used = glossary.ApplyPrefix(whole.substr(0, cut), false, direction, output);
    glossary.ApplyPrefix(whole.substr(used), true, direction, output);
    Check("the plain replacement", text.size() + output.size() + file.size());
    return 0;
}
