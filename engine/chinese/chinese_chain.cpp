// SPDX-License-Identifier: Apache-2.0
// The Simplified/Traditional chains over a whole text: the streaming steps run at once.
#include "engine/chinese/chinese_chain.h"

#include "engine/chinese/chinese_map.h"
#include "engine/codepage/codepage.h"
#include "engine/conversion.h"
#include "engine/glossary/glossary.h"

namespace morvane {
namespace {

// Builds a one-off Conversion for kind and runs its stage over the whole text; without useGlossary
// the glossary pointer is null. glossaryFirst defaults to true, so only the two
// Traditional-to-Simplified entries can pass false.
void Run(Bytes& text, ConversionKind kind, const CGlossary& glossary, bool useGlossary,
         bool glossaryFirst = true) {
    Conversion conversion;
    conversion.kind = kind;
    conversion.glossary = useGlossary ? &glossary : nullptr;
    conversion.glossaryFirst = glossaryFirst;
    // The stage lives only for this call, so no state carries from one text to the next.
    const std::unique_ptr<Stage> stage = MakeConversion(conversion);
    RunStage(*stage, text);
}

} // namespace

void SimplifiedToTraditional(Bytes& text, const CGlossary& glossary, bool useGlossary) {
    // No glossaryFirst is passed, so the default true puts the glossary before the mapping.
    Run(text, ConversionKind::SimplifiedToTraditional, glossary, useGlossary);
}

void TraditionalToSimplified(Bytes& text, const CGlossary& glossary, bool useGlossary,
                             bool glossaryFirst) {
    Run(text, ConversionKind::TraditionalToSimplified, glossary, useGlossary, glossaryFirst);
}

void GbToBig5(Bytes& text, const CGlossary& glossary, bool useGlossary) {
    Run(text, ConversionKind::GbToBig5, glossary, useGlossary);
}

void Big5ToGb(Bytes& text, const CGlossary& glossary, bool useGlossary, bool glossaryFirst) {
    Run(text, ConversionKind::Big5ToGb, glossary, useGlossary, glossaryFirst);
}

} // namespace morvane
