// SPDX-License-Identifier: Apache-2.0
// glibc's allocator tuned with mallopt; the heap's bounds from sbrk(0), which only reads them.
#include "engine/platform/heap_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace morvane {

void AdviseWholeLargePages(void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + size) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void BackHeapWithLargePages() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr int kHeapStep = 64 << 20;
    // Large buffers would otherwise get mappings of their own, which are not aligned to
    // large pages, and freed room would go back to the system and be faulted in again.
    ::mallopt(M_MMAP_THRESHOLD, kHeapStep);
    ::mallopt(M_TRIM_THRESHOLD, 2 * kHeapStep);
    ::mallopt(M_TOP_PAD, kHeapStep);
    char* const before = static_cast<char*>(::sbrk(0));
    // Grows the heap by more than a step now, whatever room it has left; volatile, so that the
    // compiler keeps the pair.
    void* volatile grow = std::malloc(kHeapStep / 2);
    std::free(grow);
    char* const after = static_cast<char*>(::sbrk(0));
    if (after > before) // not where another allocator (a sanitizer's, say) leaves it alone
        AdviseLargePages(before, static_cast<std::size_t>(after - before));
#endif
}

} // namespace morvane
