// SPDX-License-Identifier: Apache-2.0
// The handler only reads plain memory and calls unlink and _exit, which are safe in a signal
// handler; it may run on any of the conversion's threads.
#include "app/batch_interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace morvane {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Free: a signal ends the process now. Deferring: a step that must finish runs, and a signal
// waits in g_pending. Ending: a handler is removing the temporary file and exiting.
enum State : int { kFree, kDeferring, kEnding };
std::atomic<int> g_state{kFree};
std::atomic<int> g_pending{0};
char g_temporary[8192];

[[noreturn]] void EndProcess(int signal) {
    if (g_temporary[0] != '\0')
        ::unlink(g_temporary);
    ::_exit(128 + signal);
}

void OnSignal(int signal) {
    while (true) {
        int expected = kFree;
        if (g_state.compare_exchange_strong(expected, kEnding))
            EndProcess(signal);
        if (expected == kEnding)
            return; // another thread is ending the process
        int none = 0;
        g_pending.compare_exchange_strong(none, signal);
        // Deferring may have ended before the signal was left for it: then end here.
        if (g_state.load() == kDeferring)
            return;
    }
}

struct sigaction g_previous[3];
bool g_installed[3];

} // namespace

InterruptExit::InterruptExit() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < 3; ++i) {
        g_installed[i] = false;
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0 ||
            g_previous[i].sa_handler == SIG_IGN) // nohup, a background job's SIGINT
            continue;
        g_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

InterruptExit::~InterruptExit() {
    for (int i = 0; i < 3; ++i)
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

DeferInterrupts::DeferInterrupts() {
    int expected = kFree;
    while (!g_state.compare_exchange_weak(expected, kDeferring)) {
        if (expected == kEnding)
            while (true)
                ::pause(); // the handler's thread exits the process
        expected = kFree;
    }
}

DeferInterrupts::~DeferInterrupts() {
    g_state.store(kFree);
    if (const int signal = g_pending.exchange(0); signal != 0) {
        int expected = kFree;
        if (g_state.compare_exchange_strong(expected, kEnding))
            EndProcess(signal);
        while (true)
            ::pause(); // a handler on another thread is ending the process
    }
}

void SetTemporaryToRemove(const char* path) {
    if (std::strlen(path) >= sizeof g_temporary)
        return; // too long to keep: made names are short, so never met
    std::strcpy(g_temporary, path);
}

} // namespace morvane
