// SPDX-License-Identifier: Apache-2.0
// A count of the glossary walk's steps, kept only in fuzz builds (MORVANE_COUNT_WORK): a fuzz
// target bounds the work per byte of text with it, a number that does not move with the
// machine's load as a time would.
#pragma once

#include <cstdint>

#ifdef MORVANE_COUNT_WORK
#include <atomic>
#endif

namespace morvane {

#ifdef MORVANE_COUNT_WORK
inline std::atomic<std::uint64_t> g_glossaryWork{0};
inline void CountWork(std::uint64_t steps) {
    g_glossaryWork.fetch_add(steps, std::memory_order_relaxed);
}
#else
inline void CountWork(std::uint64_t) {}
#endif

} // namespace morvane
