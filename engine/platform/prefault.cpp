// SPDX-License-Identifier: Apache-2.0
// Prefaulting with madvise(MADV_POPULATE_WRITE), Linux 5.14 and later.
#include "engine/platform/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace morvane {

void PrefaultForWriting(const void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t kWorthASystemCall = 64 << 10;
    if (bytes < kWorthASystemCall)
        return;
    // Contents stay as they are, so a page shared with other data may be included. An old
    // kernel refuses (EINVAL): the pages then come one by one as before.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace morvane
