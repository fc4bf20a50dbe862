// SPDX-License-Identifier: Apache-2.0
// The heap asked for on large pages: a large buffer allocated afterwards lies in a region the
// system marks for them, and allocations still work. A test program of its own, since the
// allocator's settings last for the whole process.
#include "engine/platform/heap_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvane {
namespace {

// The system offers large pages on request unless they are switched off.
bool LargePagesOnRequest() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string setting;
    std::getline(file, setting);
    return setting.find("[always]") != std::string::npos ||
           setting.find("[madvise]") != std::string::npos;
}

// The flags of the mapping holding address, from /proc/self/smaps, and its name.
struct Mapping {
    std::string name;
    std::string flags;
};
Mapping MappingOf(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    Mapping found;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream words(line);
        if (words >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= at && at < end;
            if (inside) {
                std::string skip;
                words >> skip >> skip >> skip >> skip; // permissions, offset, device, inode
                words >> found.name;
            }
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            found.flags = line;
            return found;
        }
    }
    return found;
}

TEST(HeapPages, ALargeBufferAllocatedAfterwardsLiesOnTheHeapMarkedForLargePages) {
    BackHeapWithLargePages();
    std::vector<char> buffer(8 << 20, 'x');
    // Its start may lie in the room the heap had before, which stays on small pages.
    const Mapping mapping = MappingOf(buffer.data() + buffer.size() / 2);
    if (mapping.name != "[heap]")
        GTEST_SKIP() << "the allocator in use keeps its own heap (a sanitizer's, say)";
    if (!LargePagesOnRequest())
        GTEST_SKIP() << "large pages are switched off on this system";
    EXPECT_NE(mapping.flags.find(" hg"), std::string::npos) << mapping.flags;
}

// A buffer mapped on its own: the whole large pages inside it are marked, from wherever it
// starts; one smaller than a large page is left alone, and so is what lies around it.
TEST(HeapPages, ABufferAdvisedForLargePagesIsMarkedWhereWholeLargePagesFit) {
    if (!LargePagesOnRequest())
        GTEST_SKIP() << "large pages are switched off on this system";
    void* mapped =
        mmap(nullptr, 6 * kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* const region = static_cast<char*>(mapped);
    // A large page's start inside the region, with room on both sides.
    char* const aligned =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(region) + kLargePage - 1) &
                                ~std::uintptr_t{kLargePage - 1});
    AdviseLargePages(aligned + kLargePage - 100, kLargePage + 200); // holds one whole large page
    AdviseLargePages(aligned + 4 * kLargePage - 1, kLargePage);     // holds none
    EXPECT_NE(MappingOf(aligned + kLargePage).flags.find(" hg"), std::string::npos);
    EXPECT_NE(MappingOf(aligned + 2 * kLargePage - 1).flags.find(" hg"), std::string::npos);
    EXPECT_EQ(MappingOf(aligned + kLargePage - 1).flags.find(" hg"), std::string::npos);
    EXPECT_EQ(MappingOf(aligned + 2 * kLargePage).flags.find(" hg"), std::string::npos);
    EXPECT_EQ(MappingOf(aligned + 4 * kLargePage).flags.find(" hg"), std::string::npos);
    std::memset(region, 'x', 6 * kLargePage); // and it is written as any memory
    EXPECT_EQ(region[6 * kLargePage - 1], 'x');
    munmap(mapped, 6 * kLargePage);
}

TEST(HeapPages, AllocationsOfEverySizeKeepTheirContents) {
    BackHeapWithLargePages(); // a second call changes nothing
    std::vector<std::string> blocks;
    for (std::size_t size = 1; size <= (std::size_t{16} << 20); size *= 3)
        blocks.emplace_back(size, static_cast<char>('a' + blocks.size()));
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i], std::string(blocks[i].size(), static_cast<char>('a' + i)));
}

} // namespace
} // namespace morvane
