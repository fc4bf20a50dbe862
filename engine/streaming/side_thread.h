// SPDX-License-Identifier: Apache-2.0
// A thread kept beside its owner to run one task at a time, so that work cut in two pieces
// again and again does not pay for starting a thread each time. Between tasks, and while its
// owner waits for one, each side watches for the other a few tens of microseconds before it
// sleeps: work given block after block comes sooner than a sleeping thread wakes (on a virtual
// machine, about a hundred microseconds).
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace morvane {

class SideThread {
  public:
    SideThread() = default;
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;
    ~SideThread();

    // Runs task on the side thread (started at the first call). One task at a time: call Wait
    // before the next Start. Where no thread can be started, the task runs within Start.
    void Start(std::function<void()> task);
    // Waits for the task to end; an exception it threw is thrown here.
    void Wait();

  private:
    void Loop();
    // Runs the task on the caller's thread, where no side thread could be started.
    void RunHere();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    // Changed under mutex_; read without it only while watching.
    std::atomic<bool> busy_{false};
    std::atomic<bool> stopping_{false};
    std::exception_ptr error_;
    std::thread thread_;
};

} // namespace morvane
