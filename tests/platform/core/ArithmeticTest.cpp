/*
 * Checks two integer helpers against tables of operands and expected results, with most weight on
 * the limits of 32 bits. Each row is independent, and a failing one prints its operands.
 */
#include "platform/core/Arithmetic.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LeastCommonMultiple, DividesFirstAndSaturates)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    // 65536 * 3 and 65536 * 5 share 65536, so dividing first gives 3 * 327680 = 983040 without
    // overflow. 46341 and 46343 share no factor; their multiple 2147580963 is past the limit and
    // becomes kMax.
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

TEST(MulDiv, RoundsHalvesAwayFromZeroAndGivesMinusOneWhenItCannot)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // The smallest int may be an operand but not a result: kMin * -1 / 2 fits, while kMin * 1 / 1
    // gives -1.
    const struct
    {
        int a, b, c, expected;
    } cases[] = {
        {10, 3, 4, 8},   // 7.5 up
        {10, 3, 5, 6},
        {-10, 3, 4, -8}, // -7.5 away from zero
        {10, -3, 4, -8},
        {10, 3, -4, -8},
        {-10, -3, -4, -8},
        {7, 1, 3, 2},    // 2.33 down
        {8, 1, 3, 3},    // 2.67 up
        {-8, 1, 3, -3},
        {0, 5, 7, 0},
        {5, 7, 0, -1},   // no divisor
        {kMax, kMax, 1, -1},
        {kMax, 2, 2, kMax},
        {kMin, 1, 1, -1}, // beyond the symmetric range
        {kMin, 1, -1, -1},
        {kMin, -1, 2, 1073741824},
        {65536, 65536, 65536, 65536}, // the product leaves 32 bits, the result does not
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}
