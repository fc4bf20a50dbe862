// SPDX-License-Identifier: Apache-2.0
// Prefaulting a buffer's pages leaves every byte of it, and of its neighbours, as it was.
#include "engine/platform/prefault.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(Prefault, KeepsTheContentsOfTheBufferAndTheBytesAroundIt) {
    // Pages shared with the bytes before and after the range are asked for too.
    std::string bytes(4 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 % 251);
    const std::string before = bytes;
    PrefaultForWriting(bytes.data() + 1000, 3 << 20);
    PrefaultForWriting(bytes.data() + 7, 100); // too small to ask for
    EXPECT_TRUE(bytes == before);
}

TEST(Prefault, ReservedRoomIsThereAndEmptyUntilFilled) {
    std::vector<int> values = {1, 2, 3};
    ReserveAtOnce(values, 1 << 20);
    EXPECT_GE(values.capacity(), std::size_t{1} << 20);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    values.resize(1 << 20, 7);
    EXPECT_EQ(values[3], 7);
    EXPECT_EQ(values.back(), 7);
}

} // namespace
} // namespace morvane
