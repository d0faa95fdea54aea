#pragma once
// The wall clock the benchmarks time their parts with, each against another part of the same run.

#include <chrono>

namespace vl::bench {

inline double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace vl::bench
