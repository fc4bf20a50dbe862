// SPDX-License-Identifier: Apache-2.0
// The progress line: written over itself with a carriage return, never to a file or a pipe.
#include "app/batch_progress.h"

#include <unistd.h>

namespace morvane {

using std::chrono::duration;
using std::chrono::steady_clock;

BatchProgress::BatchProgress(std::FILE* stream, bool enabled, Clock clock)
    : stream_(stream), enabled_(enabled), clock_(std::move(clock)) {}

BatchProgress BatchProgress::ForStandardError(Clock clock) {
    // The line is enabled only when standard error is a terminal, so output redirected to a file
    // or a pipe gets no progress line.
    return BatchProgress(stderr, ::isatty(STDERR_FILENO) == 1, std::move(clock));
}

steady_clock::time_point BatchProgress::Now() const {
    // Without a test clock, the steady clock gives the time.
    return clock_ ? clock_() : steady_clock::now();
}

void BatchProgress::Start(std::uint64_t totalBytes) {
    total_ = totalBytes;
    // Setting lastPrint_ to the start as well makes the first print depend only on the one-second
    // wait.
    start_ = lastPrint_ = Now();
    shown_ = false;
}

void BatchProgress::Update(std::uint64_t doneBytes) {
    if (!enabled_)
        return;
    const steady_clock::time_point now = Now();
    // For example, an Update 1.05 s after Start prints, because lastPrint_ is still the start; the
    // next print then comes no sooner than 1.15 s.
    if (now - start_ <= std::chrono::seconds(1) ||
        now - lastPrint_ < std::chrono::milliseconds(100))
        return;
    Print(doneBytes, now);
}

void BatchProgress::Print(std::uint64_t doneBytes, steady_clock::time_point now) {
    const double seconds = duration<double>(now - start_).count();
    // Printing happens only after more than a second, so seconds is never zero here.
    const double mibPerSecond = static_cast<double>(doneBytes) / (1 << 20) / seconds;
    if (total_ > 0) {
        const double percent = 100.0 * static_cast<double>(doneBytes) / static_cast<double>(total_);
        // The percentage is capped at 100 in case more bytes are done than the total announced at
        // Start.
        std::fprintf(stream_, "\rmorvane: %3.0f%%  %.1f MiB/s ", percent > 100 ? 100 : percent,
                     mibPerSecond);
    } else {
        std::fprintf(stream_, "\rmorvane: %.1f MiB  %.1f MiB/s ",
                     static_cast<double>(doneBytes) / (1 << 20), mibPerSecond);
    }
    std::fflush(stream_);
    lastPrint_ = now;
    shown_ = true;
}

void BatchProgress::Finish(std::uint64_t doneBytes) {
    // If the line never appeared, Finish writes nothing at all.
    if (!shown_)
        return;
    Print(doneBytes, Now());
    std::fputc('\n', stream_);
    std::fflush(stream_);
    shown_ = false;
}

} // namespace morvane
