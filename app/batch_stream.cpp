// SPDX-License-Identifier: Apache-2.0
// Three threads joined by short queues of recycled buffers: memory stays a few blocks whatever
// the file's size. A conversion that works on two threads of its own reads and writes between
// its pieces instead: on a machine of two processors, a reading or writing thread would only
// take turns with the conversion's.
#include "app/batch_stream.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "app/batch_files.h"
#include "engine/streaming/stage.h"

namespace morvane {
namespace {

// A block on its way, and whether it is the last one.
struct Block {
    std::string bytes;
    bool last = false;
};

// A queue between two threads; closing it wakes and releases both sides.
class Channel {
  public:
    void Push(Block block) {
        {
            const std::lock_guard lock(mutex_);
            if (closed_)
                return;
            items_.push_back(std::move(block));
        }
        changed_.notify_all();
    }
    std::optional<Block> Pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (items_.empty())
            return std::nullopt;
        Block block = std::move(items_.front());
        items_.pop_front();
        return block;
    }
    void Close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> items_;
    bool closed_ = false;
};

// Blocks in flight each way: enough to keep every thread busy, few enough to keep memory flat.
constexpr int kBuffers = 2;

// Reads, converts and writes block after block on the calling thread alone.
StreamOutcome StreamOneThread(SourceFile& source, Stage& conversion, DestinationFile& destination,
                              const std::function<void(std::uint64_t)>& progress,
                              std::size_t blockSize) {
    StreamOutcome outcome;
    std::string input, output;
    std::uint64_t done = 0;
    for (;;) {
        if (!source.Read(input, blockSize, outcome.error)) {
            outcome.status = StreamOutcome::Status::ReadFailed;
            return outcome;
        }
        const bool last = input.empty();
        output.clear();
        conversion.Push(input, last, output);
        if (!destination.Write(output, outcome.error)) {
            outcome.status = StreamOutcome::Status::WriteFailed;
            return outcome;
        }
        done += input.size();
        if (progress)
            progress(done);
        if (last)
            return outcome;
    }
}

// Reads the next block and writes the previous one while the conversion's other thread
// converts the current one.
StreamOutcome StreamAlongside(SourceFile& source, Stage& conversion, DestinationFile& destination,
                              const std::function<void(std::uint64_t)>& progress,
                              std::size_t blockSize) {
    StreamOutcome outcome;
    Block input, next;
    std::string output, converted; // converted: the previous block's, not yet written
    if (!source.Read(input.bytes, blockSize, outcome.error)) {
        outcome.status = StreamOutcome::Status::ReadFailed;
        return outcome;
    }
    input.last = input.bytes.empty();
    std::uint64_t done = 0;
    while (true) {
        output.clear();
        bool wrote = true;
        bool read = true;
        conversion.PushAlongside(input.bytes, input.last, output, [&] {
            wrote = destination.Write(converted, outcome.error);
            if (wrote && !input.last) {
                read = source.Read(next.bytes, blockSize, outcome.error);
                next.last = next.bytes.empty();
            }
        });
        if (!wrote) {
            outcome.status = StreamOutcome::Status::WriteFailed;
            return outcome;
        }
        if (!read) {
            outcome.status = StreamOutcome::Status::ReadFailed;
            return outcome;
        }
        done += input.bytes.size();
        if (progress)
            progress(done);
        std::swap(converted, output);
        if (input.last)
            break;
        std::swap(input, next);
    }
    if (!destination.Write(converted, outcome.error))
        outcome.status = StreamOutcome::Status::WriteFailed;
    return outcome;
}

} // namespace

StreamOutcome StreamFile(SourceFile& source, Stage& conversion, DestinationFile& destination,
                         const std::function<void(std::uint64_t)>& progress,
                         std::size_t blockSize) {
    if (conversion.ConvertsOnTwoThreads())
        return StreamAlongside(source, conversion, destination, progress, blockSize);
    // Full buffers travel forward; emptied ones come back to be filled again.
    Channel toConvert, emptyInput, toWrite, emptyOutput;
    for (int i = 0; i < kBuffers; ++i) {
        emptyInput.Push({});
        emptyOutput.Push({});
    }
    StreamOutcome readOutcome, writeOutcome;

    // The writer first: until the reader runs it waits on an empty queue, so that where no
    // reader can be started nothing is read yet and the file goes through on this thread.
    std::thread writer;
    std::thread reader;
    const auto writing = [&] {
        while (std::optional<Block> block = toWrite.Pop()) {
            if (!destination.Write(block->bytes, writeOutcome.error)) {
                writeOutcome.status = StreamOutcome::Status::WriteFailed;
                toConvert.Close(); // nothing more is worth converting
                emptyOutput.Close();
                return;
            }
            if (block->last)
                return;
            emptyOutput.Push(std::move(*block));
        }
    };
    const auto reading = [&] {
        while (std::optional<Block> block = emptyInput.Pop()) {
            if (!source.Read(block->bytes, blockSize, readOutcome.error)) {
                readOutcome.status = StreamOutcome::Status::ReadFailed;
                block->bytes.clear();
            }
            block->last = block->bytes.empty();
            toConvert.Push(std::move(*block));
            if (block->last)
                return;
        }
    };
    try {
        writer = std::thread(writing);
        reader = std::thread(reading);
    } catch (const std::system_error&) { // no threads to be had: a limit on them or on memory
        toWrite.Close();
        if (writer.joinable())
            writer.join();
        return StreamOneThread(source, conversion, destination, progress, blockSize);
    }

    std::uint64_t done = 0;
    while (std::optional<Block> input = toConvert.Pop()) {
        std::optional<Block> output = emptyOutput.Pop();
        if (!output)
            break;
        output->bytes.clear();
        // A failed read ends the text here; the result is thrown away below.
        conversion.Push(input->bytes, input->last, output->bytes);
        output->last = input->last;
        done += input->bytes.size();
        toWrite.Push(std::move(*output));
        if (progress)
            progress(done);
        if (input->last)
            break;
        emptyInput.Push(std::move(*input));
    }
    // Let the reader stop wherever it is; the writer still takes what was queued.
    emptyInput.Close();
    toWrite.Close();
    reader.join();
    writer.join();
    if (readOutcome.status != StreamOutcome::Status::Done)
        return readOutcome;
    return writeOutcome;
}

} // namespace morvane
