#include "platform/core/Arithmetic.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LeastCommonMultiple, DividesFirstAndSaturates)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct
    {
        int a, b, expected;
    } cases[] = {
        {4, 6, 12},
        {6, 4, 12},
        {3, 0, 0},
        {0, 3, 0},
        {7, 7, 7},
        {1, 172032, 172032},
        {96, 172032, 172032},
        {12, 18, 36},
        // The product of these overflows 32 bits while the multiple does not.
        {65536 * 3, 65536 * 5, 65536 * 15},
        {kMax, kMax - 1, kMax},
        {46341, 46343, kMax},
        {std::numeric_limits<int>::min(), 3, std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeastCommonMultiple(c.a, c.b), c.expected) << c.a << ", " << c.b;
}
