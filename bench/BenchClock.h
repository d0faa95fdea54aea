#pragma once
// The wall clock the benchmarks time their parts with, each against another part of the same run.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace vl::bench {

inline double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The calling thread's processor time: on a shared machine the wall clock also counts the waits for a core.
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The middle sample (the upper of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

// The wall-clock and processor times of each run of one timed part; their medians pass over the odd run
// that a busy machine or a first use spoils.
class PartTimes
{
public:
    template <class Work> void time(Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadSeconds();
        work();
        m_wall.push_back(secondsSince(start));
        m_cpu.push_back(threadSeconds() - cpu);
    }
    double wallMedian() const { return median(m_wall); }
    double cpuMedian() const { return median(m_cpu); }
    // This part's median time over another's, by the wall clock and by processor time.
    double wallOver(const PartTimes& other) const { return wallMedian() / std::max(other.wallMedian(), 1e-9); }
    double cpuOver(const PartTimes& other) const { return cpuMedian() / std::max(other.cpuMedian(), 1e-9); }

private:
    std::vector<double> m_wall, m_cpu;
};

} // namespace vl::bench
