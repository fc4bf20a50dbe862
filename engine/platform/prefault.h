// SPDX-License-Identifier: Apache-2.0
// Large buffers filled once at start, their pages asked for in one go.
#pragma once

#include <cstddef>

namespace morvane {

// Asks the system for the pages under bytes at data at once, ready to be written: pages first
// touched one by one cost a fault each (about 10 microseconds on a virtual machine), and a
// large glossary's tables take thousands of them. Does nothing for a small buffer or where the
// system cannot.
void PrefaultForWriting(const void* data, std::size_t bytes);

// Reserves room for count elements in container, its new pages asked for at once.
template <class Container> void ReserveAtOnce(Container& container, std::size_t count) {
    container.reserve(count);
    PrefaultForWriting(container.data() + container.size(),
                       (container.capacity() - container.size()) * sizeof(*container.data()));
}

// Makes container count zeros, their pages asked for at once.
template <class Container> void ZerosAtOnce(Container& container, std::size_t count) {
    ReserveAtOnce(container, count);
    container.assign(count, 0);
}

} // namespace morvane
