#pragma once
// The largest single allocation made while an object of this class lives, seen through the sanitizers'
// allocation hook: it shows that a reader refuses a claimed size or count before allocating for it.

#include <cstddef>

namespace vl::test {

class LargestAllocation
{
public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    // The largest allocation so far, in bytes; 0 in a build without a sanitizer, where allocations
    // cannot be watched.
    std::size_t bytes() const;
};

// What a reader may allocate for a small damaged file, whatever it claims.
constexpr std::size_t kSmallAllocation = std::size_t(4) << 20;

} // namespace vl::test
