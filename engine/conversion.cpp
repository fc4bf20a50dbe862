// SPDX-License-Identifier: Apache-2.0
// Putting the steps of each conversion in order, and running one over a text in chunks.
#include "engine/conversion.h"

#include <algorithm>
#include <vector>

#include "engine/chinese/chinese_map.h"
#include "engine/chinese/fused_chain.h"
#include "engine/codepage/codepage.h"
#include "engine/codepage/codepage_stream.h"
#include "engine/glossary/glossary.h"
#include "engine/loss/loss_report.h"

namespace morvane {
namespace {

// The glossary as a step: text where a key could still run on waits for the next piece.
class GlossaryStage : public CarryingStage {
  public:
    GlossaryStage(const CGlossary& glossary, std::uint32_t direction)
        : glossary_(glossary), direction_(direction) {}

  protected:
    std::size_t Convert(std::string_view text, bool last, Bytes& output) override {
        return glossary_.ApplyPrefix(text, last, direction_, output);
    }

  private:
    const CGlossary& glossary_;
    std::uint32_t direction_;
};

std::unique_ptr<Stage> Glossary(const CGlossary& glossary, std::uint32_t direction) {
    return std::make_unique<GlossaryStage>(glossary, direction);
}

// The direction in which a Chinese conversion replaces the glossary's keys.
std::uint32_t GlossaryDirection(ConversionKind kind) {
    return kind == ConversionKind::GbToBig5 || kind == ConversionKind::SimplifiedToTraditional
               ? GLOSSARY_TO_TRADITIONAL
               : GLOSSARY_TO_SIMPLIFIED;
}

// The steps after any UTF-16 decoding, in the order the chain runs them.
std::vector<std::unique_ptr<Stage>> Steps(const Conversion& c) {
    std::vector<std::unique_ptr<Stage>> steps;
    const std::uint32_t direction = GlossaryDirection(c.kind);
    switch (c.kind) {
    case ConversionKind::CodePage:
        steps.push_back(MakeCodePageStage(c.fromCodePage, c.toCodePage));
        break;
    case ConversionKind::GbToBig5:
        if (c.glossary != nullptr)
            steps.push_back(MakeGlossaryMapStage(*c.glossary, direction, TraditionalTable(), true));
        else
            steps.push_back(MakeGbToBig5Stage());
        break;
    case ConversionKind::Big5ToGb:
        if (c.glossary != nullptr && c.glossaryFirst) {
            // The glossary sits between the code page step and the mapping.
            steps.push_back(MakeCodePageStage(kCodePageBig5, kCodePageGbk));
            steps.push_back(MakeGlossaryMapStage(*c.glossary, direction, SimplifiedTable(), false));
        } else {
            steps.push_back(MakeBig5ToGbStage());
            if (c.glossary != nullptr)
                steps.push_back(Glossary(*c.glossary, direction));
        }
        break;
    case ConversionKind::SimplifiedToTraditional:
        if (c.glossary != nullptr)
            steps.push_back(
                MakeGlossaryMapStage(*c.glossary, direction, TraditionalTable(), false));
        else
            steps.push_back(MakeMapStage(TraditionalTable()));
        break;
    case ConversionKind::TraditionalToSimplified:
        if (c.glossary != nullptr && c.glossaryFirst) {
            steps.push_back(MakeGlossaryMapStage(*c.glossary, direction, SimplifiedTable(), false));
            break;
        }
        steps.push_back(MakeMapStage(SimplifiedTable()));
        if (c.glossary != nullptr)
            steps.push_back(Glossary(*c.glossary, direction));
        break;
    }
    return steps;
}

// The steps as one.
std::unique_ptr<Stage> Combined(const Conversion& c) {
    std::vector<std::unique_ptr<Stage>> steps = Steps(c);
    if (std::any_of(steps.begin(), steps.end(), [](const auto& step) { return !step; }))
        return nullptr;
    if (steps.size() == 1)
        return std::move(steps.front());
    return std::make_unique<StageChain>(std::move(steps));
}

// The code page a UTF-16 text is decoded into: the one the chain reads.
int SourceCodePage(const Conversion& c) {
    switch (c.kind) {
    case ConversionKind::CodePage:
        return c.fromCodePage;
    case ConversionKind::Big5ToGb:
        return kCodePageBig5;
    default:
        return kCodePageGbk;
    }
}

} // namespace

std::unique_ptr<Stage> MakeConversion(const Conversion& conversion) {
    std::unique_ptr<Stage> steps = Combined(conversion);
    if (!steps || !conversion.decodeUtf16Mark)
        return steps;
    std::unique_ptr<Stage> decode = MakeLoadedTextStage(SourceCodePage(conversion));
    if (!decode)
        return nullptr;
    std::vector<std::unique_ptr<Stage>> chain;
    chain.push_back(std::move(decode));
    chain.push_back(std::move(steps));
    return std::make_unique<StageChain>(std::move(chain));
}

void PrepareTables(Conversion conversion) {
    const CGlossary noPairs; // the same steps, with no glossary to index
    if (conversion.glossary != nullptr)
        conversion.glossary = &noPairs;
    MakeConversion(conversion);
}

void PrepareGlossaryIndex(const Conversion& conversion) {
    if (conversion.glossary != nullptr && conversion.kind != ConversionKind::CodePage)
        conversion.glossary->PreparedIndex(GlossaryDirection(conversion.kind));
}

const char* SourceEncoding(const Conversion& conversion, std::string_view start) {
    if (conversion.decodeUtf16Mark && start.starts_with("\xFF\xFE"))
        return "UTF-16LE";
    return IconvNameForCodePage(SourceCodePage(conversion));
}

bool ConvertWithProgress(Bytes& text, const Conversion& conversion,
                         const std::function<bool(double)>& progress, LossReport* losses) {
    constexpr std::size_t kChunk = 1 << 20;
    const std::unique_ptr<Stage> stage = MakeConversion(conversion);
    if (!stage)
        return false;
    stage->CountLosses(losses);
    Bytes result;
    result.reserve(text.size());
    const std::string_view whole = text;
    std::size_t done = 0;
    do {
        const std::string_view chunk = whole.substr(done, kChunk);
        done += chunk.size();
        stage->Push(chunk, done == whole.size(), result);
        const double share = whole.empty() ? 1.0 : static_cast<double>(done) / whole.size();
        if (progress && !progress(share))
            return false;
    } while (done < whole.size());
    if (losses != nullptr && !losses->Kept().empty())
        ResolveLossPositions(*losses, SourceEncoding(conversion, whole), whole);
    text.swap(result);
    return true;
}

} // namespace morvane
