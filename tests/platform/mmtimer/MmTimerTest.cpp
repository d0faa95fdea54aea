#include "platform/mmtimer/MmTimer.h"

#include "platform/thread/Thread.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

LONGLONG nowNs()
{
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

// Callback times of one timer, written by the timer thread into room reserved up front.
struct Recorder
{
    explicit Recorder(size_t capacity) : times(capacity) {}
    std::vector<LONGLONG> times;
    std::atomic<size_t> count{0};
    std::atomic<UINT> lastId{0};
};

void record(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* r = reinterpret_cast<Recorder*>(user);
    const size_t i = r->count.fetch_add(1);
    if (i < r->times.size())
        r->times[i] = nowNs();
    r->lastId = id;
}

void waitFor(const std::function<bool()>& done, DWORD limitMs = 5000)
{
    const DWORD start = timeGetTime();
    while (!done() && timeGetTime() - start < limitMs)
        Sleep(1);
}

LONGLONG median(std::vector<LONGLONG> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

TEST(MmTimer, PeriodicMillisecondTimerKeepsItsCountAndDoesNotDrift)
{
    Recorder r(4000);
    const LONGLONG set = nowNs();
    const UINT id = timeSetEvent(1, 0, record, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    Sleep(2000);
    const LONGLONG killAt = nowNs();
    ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    // Ticks may still come while the kill waits for the timer thread: the upper bound counts to its end.
    const LONGLONG killed = nowNs();
    const size_t n = r.count;
    EXPECT_EQ(r.lastId, id);

    // Every tick between start and kill, give or take the stalls of a shared, loaded machine; a timer
    // that loses time shows in the drift check below.
    const double expected = static_cast<double>(killAt - set) / 1e6;
    EXPECT_GE(static_cast<double>(n), expected * 0.9);
    EXPECT_LE(static_cast<double>(n), static_cast<double>(killed - set) / 1e6 + 2);

    // Lateness of tick k against the grid set + (k + 1) ms: a timer that sleeps relative to its last
    // callback falls further behind with every tick; an absolute one stays where it started.
    ASSERT_GE(n, 1000u);
    std::vector<LONGLONG> first, last;
    for (size_t k = 0; k < 200; ++k) {
        first.push_back(r.times[k] - (set + static_cast<LONGLONG>(k + 1) * 1000000));
        const size_t j = n - 200 + k;
        last.push_back(r.times[j] - (set + static_cast<LONGLONG>(j + 1) * 1000000));
    }
    EXPECT_GE(median(first), 0);
    EXPECT_LT(median(last) - median(first), 20 * 1000000LL);
    EXPECT_NE(vl::timerScheduling(), vl::TimerScheduling::None);
}

TEST(MmTimer, OneShotFiresOnceAfterItsDelayAndThenExpires)
{
    Recorder r(4);
    const LONGLONG set = nowNs();
    const UINT id = timeSetEvent(30, 1, record, reinterpret_cast<DWORD_PTR>(&r), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    waitFor([&] { return r.lastId != 0; }); // stored after the time
    Sleep(100);
    ASSERT_EQ(r.count, 1u);
    EXPECT_GE(r.times[0] - set, 30 * 1000000LL);
    EXPECT_EQ(r.lastId, id);
    waitFor([&] { return timeKillEvent(id) == MMSYSERR_INVALPARAM; });
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MmTimer, KillBeforeTheFirstTickSuppressesIt)
{
    Recorder r(4);
    const UINT id = timeSetEvent(200, 1, record, reinterpret_cast<DWORD_PTR>(&r), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    const DWORD start = timeGetTime();
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_LT(timeGetTime() - start, 150u); // a kill wakes the sleeping thread
    Sleep(300);
    EXPECT_EQ(r.count, 0u);
}

struct SelfKill
{
    std::atomic<int> calls{0};
    std::atomic<UINT> id{0};
    std::atomic<MMRESULT> result{0xFFFF};
};

void killOnFifth(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* s = reinterpret_cast<SelfKill*>(user);
    if (++s->calls == 5)
        s->result = timeKillEvent(id);
}

TEST(MmTimer, KillFromInsideTheCallbackStopsWithoutDeadlock)
{
    SelfKill s;
    const UINT id = timeSetEvent(1, 0, killOnFifth, reinterpret_cast<DWORD_PTR>(&s), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    waitFor([&] { return s.result != 0xFFFF; });
    Sleep(50);
    EXPECT_EQ(s.result, TIMERR_NOERROR);
    EXPECT_EQ(s.calls, 5);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

struct SlowCallback
{
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
};

void slow(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* s = reinterpret_cast<SlowCallback*>(user);
    ++s->calls;
    s->inside = true;
    Sleep(100);
    s->finished = true;
}

TEST(MmTimer, KillFromOutsideWaitsForTheRunningCallback)
{
    SlowCallback s;
    const UINT id = timeSetEvent(5, 0, slow, reinterpret_cast<DWORD_PTR>(&s), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    waitFor([&] { return s.inside.load(); });
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_TRUE(s.finished);
    const int calls = s.calls;
    Sleep(50);
    EXPECT_EQ(s.calls, calls);
}

TEST(MmTimer, CapabilitiesPeriodsAndRefusals)
{
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_GE(caps.wPeriodMax, 1000u);
    EXPECT_EQ(timeGetDevCaps(&caps, 2), TIMERR_NOCANDO);
    EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), TIMERR_NOCANDO);

    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(20), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO); // not begun twice
    EXPECT_EQ(timeEndPeriod(20), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);

    Recorder r(1);
    const auto user = reinterpret_cast<DWORD_PTR>(&r);
    EXPECT_EQ(timeSetEvent(0, 0, record, user, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(caps.wPeriodMax + 1, 0, record, user, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, user, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, record, user, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET), 0u);
    EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(r.count, 0u);
}

} // namespace
