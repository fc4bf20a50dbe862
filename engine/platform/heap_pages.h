// SPDX-License-Identifier: Apache-2.0
// The heap on large pages, for a process that fills many megabytes at start.
#pragma once

#include <cstddef>

namespace morvane {

// Keeps the C library's allocations in one heap that grows in a single large step, and asks
// the system to back that heap with large pages where it offers them on request (Linux's
// transparent huge pages). On a virtual machine the first write to each small page costs a
// fault of several microseconds even after the page was asked for, and a large glossary's
// tables touch thousands of them; a large page takes one fault for 512 of them. Call once,
// early: the heap's room before the call stays on small pages. Does nothing where the system
// or the allocator in use does not allow it.
void BackHeapWithLargePages();

// The size of a large page where the system offers them (Linux on x86-64).
constexpr std::size_t kLargePage = 2 << 20;

// AdviseLargePages for a buffer that holds a whole large page.
void AdviseWholeLargePages(void* data, std::size_t size);

// Asks for large pages under the whole large pages of one buffer not yet written (a buffer of
// tens of megabytes that the allocator mapped on its own): its first writes then fault once
// for each 2 MiB instead of for each 4 KiB. Does nothing for a smaller buffer or where the
// system does not offer it. Inline: callers making many small strings ask for each.
inline void AdviseLargePages(void* data, std::size_t size) {
    if (size >= kLargePage)
        AdviseWholeLargePages(data, size);
}

} // namespace morvane
