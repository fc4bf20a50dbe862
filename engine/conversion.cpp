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

// A UTF-16LE text with its mark decoded, then the conversion's steps. What the steps lose has
// offsets in the decoded text: it joins the report marked so, to be placed in the source later
// (PlaceLosses), when the text was decoded.
class DecodedSourceStage : public Stage {
  public:
    DecodedSourceStage(std::unique_ptr<Stage> decode, std::unique_ptr<Stage> steps)
        : decode_(decode.get()), steps_(steps.get()), chain_([&] {
              std::vector<std::unique_ptr<Stage>> chain;
              chain.push_back(std::move(decode));
              chain.push_back(std::move(steps));
              return chain;
          }()) {}

    void Push(std::string_view input, bool last, Bytes& output) override {
        chain_.Push(input, last, output);
        Fold();
    }
    bool ConvertsOnTwoThreads() const override { return chain_.ConvertsOnTwoThreads(); }
    void PushAlongside(std::string_view input, bool last, Bytes& output,
                       const std::function<void()>& alongside) override {
        chain_.PushAlongside(input, last, output, alongside);
        Fold();
    }
    void CountLosses(LossReport* report, std::uint64_t startOffset) override {
        report_ = report;
        decode_->CountLosses(report, startOffset);
        steps_->CountLosses(report != nullptr ? &stepLosses_ : nullptr, 0);
    }

  private:
    void Fold() {
        if (report_ == nullptr || stepLosses_.Empty()) [[likely]]
            return;
        // Until the mark is seen the decoder passes nothing on; then it decodes, or passes the
        // text through as it is, offsets and all.
        const bool decoded = !decode_->PassesThrough();
        for (Loss& loss : stepLosses_.Kept())
            loss.decoded = decoded;
        report_->Merge(stepLosses_);
        stepLosses_.Clear();
    }

    Stage* decode_;
    Stage* steps_;
    StageChain chain_;
    LossReport* report_ = nullptr;
    LossReport stepLosses_;
};

// Reads the source from the start, each block to visit, until visit says it has what it needs
// (true) or the source ends. False when the source could not be read.
template <class Visit> bool ReadThrough(const SourceReader& read, Visit visit) {
    std::string block;
    for (std::uint64_t at = 0;; at += block.size()) {
        if (!read(at, block))
            return false;
        if (visit(std::string_view(block)) || block.empty())
            return true;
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
    return std::make_unique<DecodedSourceStage>(std::move(decode), std::move(steps));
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
        PlaceLosses(*losses, conversion, [&](std::uint64_t at, std::string& block) {
            block = whole.substr(std::min<std::size_t>(at, whole.size()), kChunk);
            return true;
        });
    text.swap(result);
    return true;
}

bool PlaceLosses(LossReport& losses, const Conversion& conversion, const SourceReader& read) {
    if (losses.Kept().empty())
        return true;
    std::string start;
    if (!read(0, start))
        return false;
    const char* encoding = SourceEncoding(conversion, start);
    // The losses at offsets in the decoded text, and those at the source's own.
    LossReport decoded(losses.KeepLimit()), own(losses.KeepLimit());
    for (const Loss& loss : losses.Kept())
        (loss.decoded ? decoded : own).Keep(loss);
    if (!decoded.Kept().empty()) {
        // Every character of the source is one of the decoded text, so a loss has the same line
        // and column in both: found in the text decoded again, then in the source.
        const int page = SourceCodePage(conversion);
        const std::unique_ptr<Stage> decode = MakeLoadedTextStage(page);
        if (!decode)
            return false;
        LossPositions positions(decoded, IconvNameForCodePage(page));
        Bytes text;
        if (!ReadThrough(read, [&](std::string_view block) {
                text.clear();
                decode->Push(block, block.empty(), text);
                positions.Feed(text);
                return positions.Done();
            }))
            return false;
        LossOffsets offsets(decoded, encoding);
        if (!ReadThrough(read, [&](std::string_view block) {
                offsets.Feed(block);
                return offsets.Done();
            }))
            return false;
    }
    if (!own.Kept().empty()) {
        LossPositions positions(own, encoding);
        if (!ReadThrough(read, [&](std::string_view block) {
                positions.Feed(block);
                return positions.Done();
            }))
            return false;
    }
    std::vector<Loss>& kept = losses.Kept();
    kept = own.Kept();
    for (Loss loss : decoded.Kept()) {
        loss.decoded = false;
        kept.push_back(loss);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Loss& a, const Loss& b) { return a.offset < b.offset; });
    return true;
}

} // namespace morvane
