// SPDX-License-Identifier: Apache-2.0
// The side thread: watches briefly, then sleeps until given a task, runs it, reports back.
#include "engine/streaming/side_thread.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace morvane {
namespace {

// Waits while waiting() holds, for at most 50 microseconds: long enough for the next block's
// task to come, short enough to cost nothing worth counting when none does.
template <class Condition> void WatchWhile(Condition waiting) {
    constexpr auto kWatch = std::chrono::microseconds(50);
    const auto end = std::chrono::steady_clock::now() + kWatch;
    while (waiting() && std::chrono::steady_clock::now() < end) {
#if defined(__x86_64__) || defined(__i386__)
        for (int i = 0; i < 16; ++i)
            __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
}

} // namespace

SideThread::~SideThread() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SideThread::Start(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        task_ = std::move(task);
        busy_ = true;
        error_ = nullptr;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            // No thread to be had (a limit on threads or on memory for their stacks): the
            // task runs here, and Wait finds it done.
            RunHere();
            return;
        }
    }
    changed_.notify_all();
}

void SideThread::RunHere() {
    std::exception_ptr error;
    try {
        task_();
    } catch (...) {
        error = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    task_ = nullptr;
    error_ = error;
    busy_ = false;
}

void SideThread::Wait() {
    WatchWhile([this] { return busy_.load(std::memory_order_relaxed); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
}

void SideThread::Loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (!busy_ && !stopping_) {
            lock.unlock();
            WatchWhile([this] {
                return !busy_.load(std::memory_order_relaxed) &&
                       !stopping_.load(std::memory_order_relaxed);
            });
            lock.lock();
        }
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        if (!busy_)
            return; // stopping with nothing left to do
        std::function<void()> task = std::move(task_);
        lock.unlock();
        std::exception_ptr error;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        error_ = error;
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace morvane
