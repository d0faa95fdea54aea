#include "platform/core/Arithmetic.h"

#include <cstdint>
#include <limits>
#include <utility>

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
    const std::int64_t result = static_cast<std::int64_t>(a) / big * b;
    if (result > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (result < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(result);
}
