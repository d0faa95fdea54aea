// Lateness of a 1 ms periodic multimedia timer over 10 s: callback time minus deadline (median, p99,
// maximum, in microseconds). The baseline is a bare thread sleeping to the same absolute deadlines with
// clock_nanosleep at normal priority, measured in the same run.

#include "platform/mmtimer/MmTimer.h"
#include "platform/thread/Thread.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>
#include <time.h>
#include <vector>

namespace {

// Two ways of waking every millisecond are measured against the same kind of deadline grid, start
// plus a whole number of periods. Each benchmark fills a vector with wake times, from the timer's
// callback or from a sleeping thread, and passes it with its start to one function that turns it
// into lateness counters.
constexpr int kSeconds = 10;
constexpr LONGLONG kPeriodNs = 1000000;
constexpr size_t kTicks = kSeconds * 1000;

LONGLONG nowNs()
{
    // The raw count is used as nanoseconds and also as CLOCK_MONOTONIC time in the bare sleep, so
    // both results depend on the counter being that clock in that unit.
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

struct Ticks
{
    std::vector<LONGLONG> times = std::vector<LONGLONG>(kTicks);
    std::atomic<size_t> count{0};
};

void onTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* t = reinterpret_cast<Ticks*>(user);
    // Claims a slot; ticks past the end still count but store nothing.
    const size_t i = t->count.fetch_add(1);
    if (i < t->times.size())
        t->times[i] = nowNs();
}

void report(benchmark::State& state, const std::vector<LONGLONG>& times, size_t n, LONGLONG start)
{
    std::vector<double> late;
    // Slot k is due k + 1 periods after start: a first wake at start + 1,050,000 ns is 50 us late.
    for (size_t k = 0; k < n; ++k)
        late.push_back(double(times[k] - (start + LONGLONG(k + 1) * kPeriodNs)) / 1000.0);
    std::sort(late.begin(), late.end());
    if (late.empty())
        return;
    state.counters["median_us"] = late[late.size() / 2];
    state.counters["p99_us"] = late[late.size() * 99 / 100];
    state.counters["max_us"] = late.back();
    state.counters["ticks"] = double(n);
}

void BM_MmTimerLateness(benchmark::State& state)
{
    for (auto _ : state) {
        Ticks ticks;
        // The timer's grid starts on the next whole millisecond.
        const LONGLONG start = (nowNs() + kPeriodNs - 1) / kPeriodNs * kPeriodNs;
        const UINT id = timeSetEvent(1, 0, onTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
        if (!id) {
            state.SkipWithError("timeSetEvent failed");
            return;
        }
        while (ticks.count < kTicks)
            Sleep(10);
        timeKillEvent(id);
        report(state, ticks.times, kTicks, start);
        state.counters["realtime"] = vl::timerScheduling() == vl::TimerScheduling::RealTime;
    }
}
BENCHMARK(BM_MmTimerLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareAbsoluteSleepLateness(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<LONGLONG> times(kTicks);
        const LONGLONG start = nowNs();
        std::thread([&] {
            for (size_t k = 0; k < kTicks; ++k) {
                // Counted from start rather than the previous wake, so one late wake does not
                // shift later deadlines.
                const LONGLONG due = start + LONGLONG(k + 1) * kPeriodNs;
                timespec ts{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
                times[k] = nowNs();
            }
        }).join();
        report(state, times, kTicks, start);
    }
}
BENCHMARK(BM_BareAbsoluteSleepLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
