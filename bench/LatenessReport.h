#pragma once
// Lateness counters shared by the timing benchmarks: each message's lateness against its due time,
// measured from the earliest one (the start offset is reported on its own).

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace vl::bench {

inline void ReportLateness(benchmark::State& state, std::vector<double> late)
{
    if (late.empty())
        return;
    std::sort(late.begin(), late.end());
    const double offset = late.front();
    for (double& l : late)
        l -= offset;
    state.counters["start_us"] = offset;
    state.counters["median_us"] = late[late.size() / 2];
    state.counters["p99_us"] = late[late.size() * 99 / 100];
    state.counters["max_us"] = late.back();
    state.counters["messages"] = double(late.size());
}

} // namespace vl::bench
