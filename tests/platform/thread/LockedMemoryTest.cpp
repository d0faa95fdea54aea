#include "platform/thread/LockedMemory.h"

#include <gtest/gtest.h>

namespace {

TEST(LockedMemory, AllocatesZeroedPagesAndFreesByAddress)
{
    const size_t size = 100000;
    auto* p = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[size - 1], 0);
    p[size - 1] = 7;
    // Locking may be refused by the system's limit; the memory is usable either way.
    if (VirtualLock(p, size)) {
        EXPECT_TRUE(VirtualUnlock(p, size));
    }
    EXPECT_FALSE(VirtualFree(p, size, MEM_RELEASE)) << "only whole blocks are released";
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
}

} // namespace
