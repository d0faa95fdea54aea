#include "platform/core/Arithmetic.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

int ClampToInt(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int LeastCommonMultiple(int a, int b)
{
    if (a == 0 || b == 0)
        return 0;
    // Euclid on the larger and the smaller magnitude, in 64 bits so that INT_MIN has a magnitude.
    std::int64_t big = a < 0 ? -static_cast<std::int64_t>(a) : a;
    std::int64_t small = b < 0 ? -static_cast<std::int64_t>(b) : b;
    if (big < small)
        std::swap(big, small);
    while (small != 0) {
        const std::int64_t rest = big % small;
        big = small;
        small = rest;
    }
    return ClampToInt(static_cast<std::int64_t>(a) / big * b);
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // The product of two ints and half a divisor stay well inside 64 bits.
    const std::int64_t half = divisor / 2;
    const std::int64_t result = (product >= 0 ? product + half : product - half) / divisor;
    if (result > std::numeric_limits<int>::max() || result < -std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(result);
}
