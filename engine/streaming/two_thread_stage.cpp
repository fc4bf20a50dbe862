// SPDX-License-Identifier: Apache-2.0
// Sharing pieces between two threads: converting a piece costs far more than finding a cut, so
// a large piece is cut into short ones that both threads take in turn until none is left. Each
// thread stays busy to the end even when the other is held up, and the output keeps its order:
// a finished piece joins the output as soon as every piece before it has, so that copying the
// output is shared too and not left to one thread at the end. The caller's own work (reading
// and writing a file) can run on the first thread between its pieces.
// Small pieces stay on one thread, where handing work to the other would cost more than it saves.
#include "engine/streaming/two_thread_stage.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/loss/loss_report.h"
#include "engine/streaming/side_thread.h"

namespace morvane {
namespace {

constexpr std::size_t kSplitMinimum = 128 * 1024;
constexpr std::size_t kShare = 16 * 1024; // about the length of one shared piece

// Right after the first two bytes below 0x80 in a row from position from on; 0 if none.
std::size_t FindCut(std::string_view text, std::size_t from) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t i = std::max<std::size_t>(from, 2); i < text.size(); ++i) {
        if (bytes[i - 1] < 0x80 && bytes[i - 2] < 0x80)
            return i;
    }
    return 0;
}

class TwoThreadStage : public Stage {
  public:
    TwoThreadStage(std::unique_ptr<Stage> first, std::unique_ptr<Stage> second)
        : step_(std::move(first)), spare_(std::move(second)) {}

    void Push(std::string_view input, bool last, Bytes& output) override {
        PushAlongside(input, last, output, [] {});
    }

    bool ConvertsOnTwoThreads() const override { return true; }

    void PushAlongside(std::string_view input, bool last, Bytes& output,
                       const std::function<void()>& alongside) override {
        Cut(input);
        if (cuts_.size() <= 2) {
            alongside();
            step_->Push(input, last, output);
            Counted(input.size());
            return;
        }
        input_ = input;
        last_ = last;
        output_ = &output;
        next_.store(1, std::memory_order_relaxed);
        if (outputs_.size() < cuts_.size() - 1)
            outputs_.resize(cuts_.size() - 1);
        finished_.assign(cuts_.size() - 1, false);
        joined_ = 0;
        // The first piece goes on from what the step holds, so it is the step's; every other
        // piece starts at a cut, where either copy stands clean. The copy that converts the
        // last piece holds what it leaves and becomes the step.
        bool spareTookLast = false;
        side_.Start([&] { spareTookLast = TakePieces(*spare_, spareLosses_.get()); });
        try {
            step_->Push(Piece(0), true, output);
            Finished(0);
            // After the first piece, so that the other thread's pieces join as they finish.
            alongside();
            TakePieces(*step_, stepLosses_.get());
        } catch (...) {
            next_.store(cuts_.size(), std::memory_order_relaxed); // the side thread stops soon
            side_.Wait();
            throw;
        }
        side_.Wait();
        if (spareTookLast) {
            std::swap(step_, spare_);
            std::swap(stepLosses_, spareLosses_);
        }
        Counted(input.size());
    }

    bool PassesThrough() const override { return step_->PassesThrough(); }

    // Each copy counts into a report of its own, the pieces it takes at their offsets; after
    // each input both join report in the source's order.
    void CountLosses(LossReport* report, std::uint64_t startOffset) override {
        report_ = report;
        at_ = startOffset;
        if (report != nullptr) {
            stepLosses_ = std::make_unique<LossReport>(report->KeepLimit());
            spareLosses_ = std::make_unique<LossReport>(report->KeepLimit());
        }
        step_->CountLosses(stepLosses_.get(), startOffset);
        spare_->CountLosses(spareLosses_.get(), 0);
    }

  private:
    // cuts_: where the pieces start, and the input's end; a single piece for a small input.
    void Cut(std::string_view input) {
        cuts_.assign(1, 0);
        if (input.size() >= kSplitMinimum) {
            for (std::size_t cut = FindCut(input, kShare); cut != 0;
                 cut = FindCut(input, cut + kShare))
                cuts_.push_back(cut);
        }
        cuts_.push_back(input.size());
    }

    std::string_view Piece(std::size_t k) const {
        return input_.substr(cuts_[k], cuts_[k + 1] - cuts_[k]);
    }

    // Converts pieces with step, which counts into losses, until none is left; true when it
    // took the last one.
    bool TakePieces(Stage& step, LossReport* losses) {
        const std::size_t pieces = cuts_.size() - 1;
        bool tookLast = false;
        for (std::size_t k = next_.fetch_add(1, std::memory_order_relaxed); k < pieces;
             k = next_.fetch_add(1, std::memory_order_relaxed)) {
            outputs_[k].clear();
            tookLast = k + 1 == pieces;
            if (losses != nullptr) // the copy stands clean at a cut
                step.CountLosses(losses, at_ + cuts_[k]);
            step.Push(Piece(k), tookLast ? last_ : true, outputs_[k]);
            Finished(k);
        }
        return tookLast;
    }

    // Piece k is converted: joins it, and the finished pieces after it, to the output once
    // every piece before it has joined. The first piece is converted into the output itself.
    void Finished(std::size_t k) {
        const std::lock_guard lock(joining_);
        finished_[k] = true;
        for (; joined_ < finished_.size() && finished_[joined_]; ++joined_) {
            if (joined_ != 0)
                *output_ += outputs_[joined_];
        }
    }

    // An input of size is converted: what both copies counted joins the report.
    void Counted(std::size_t size) {
        at_ += size;
        if (report_ == nullptr)
            return;
        for (LossReport* losses : {stepLosses_.get(), spareLosses_.get()}) {
            if (!losses->Empty()) [[unlikely]] {
                report_->MergeByOffset(*losses);
                losses->Clear();
            }
        }
        // Where the report keeps no more of a kind, neither need the copies: the steps then only
        // count those, which is quicker than keeping a hundred again in every input.
        for (const LossKind kind : {LossKind::Unencodable, LossKind::Invalid}) {
            if (!report_->Keeps(kind)) {
                stepLosses_->KeepNoMore(kind);
                spareLosses_->KeepNoMore(kind);
            }
        }
    }

    std::unique_ptr<Stage> step_;
    std::unique_ptr<Stage> spare_;
    LossReport* report_ = nullptr;
    std::unique_ptr<LossReport> stepLosses_; // what step_ counts, and spare_
    std::unique_ptr<LossReport> spareLosses_;
    std::uint64_t at_ = 0; // the source offset of the next input's first byte
    std::string_view input_;
    bool last_ = false;
    std::vector<std::size_t> cuts_;
    std::atomic<std::size_t> next_{0}; // the next piece to take
    std::vector<Bytes> outputs_;       // by piece, their memory kept from input to input
    Bytes* output_ = nullptr;
    std::mutex joining_;         // guards the two below and the output while pieces run
    std::vector<bool> finished_; // by piece
    std::size_t joined_ = 0;     // the pieces before it are in the output
    SideThread side_;
};

} // namespace

std::unique_ptr<Stage> MakeTwoThreadStage(const std::function<std::unique_ptr<Stage>()>& makeStep) {
    if (std::thread::hardware_concurrency() < 2)
        return makeStep();
    return std::make_unique<TwoThreadStage>(makeStep(), makeStep());
}

} // namespace morvane
