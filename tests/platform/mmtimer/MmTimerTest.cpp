#include "platform/mmtimer/MmTimer.h"

#include "platform/thread/Thread.h"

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

// Records like `record` and holds the timer's thread for 20 ms in its hundredth call, a stall shorter
// than what the timer catches up on.
constexpr size_t kMmTimerStallTick = 100;
constexpr DWORD kMmTimerStallMs = 20;

void recordWithStall(UINT id, UINT message, DWORD_PTR user, DWORD_PTR a, DWORD_PTR b)
{
    record(id, message, user, a, b);
    if (reinterpret_cast<Recorder*>(user)->count == kMmTimerStallTick)
        Sleep(kMmTimerStallMs);
}

// Only bounds that hold on a loaded machine: the lateness figures are the timer benchmark's.
TEST(MmTimer, PeriodicMillisecondTimerKeepsItsCountAndDoesNotDrift)
{
    constexpr size_t kTicks = 1000;
    Recorder r(4000);
    const LONGLONG set = nowNs();
    const UINT id = timeSetEvent(1, 0, recordWithStall, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    waitFor([&] { return r.count >= kTicks; }, 8000);
    ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    // Ticks may still come while the kill waits for the timer thread: the bound counts to its end.
    const LONGLONG killed = nowNs();
    const size_t n = r.count;
    EXPECT_EQ(r.lastId, id);
    ASSERT_GE(n, kTicks);
    ASSERT_LE(n, r.times.size());

    // Never more ticks than milliseconds, and tick k never before its place on the grid set + (k + 1) ms:
    // a timer that sleeps relative to its last callback only ever falls further behind.
    EXPECT_LE(static_cast<double>(n), static_cast<double>(killed - set) / 1e6 + 2);
    size_t early = 0;
    for (size_t k = 0; k < n; ++k)
        early += r.times[k] < set + static_cast<LONGLONG>(k + 1) * 1000000 ? 1 : 0;
    EXPECT_EQ(early, 0u);

    // The ticks whose times passed during the stall are not lost: they come at once after it, with no
    // millisecond's wait between them. A timer sleeping relative to its last callback waits a whole
    // period before each tick, and one that drops missed ticks waits for the next place on its grid.
    size_t quick = 0;
    for (size_t k = kMmTimerStallTick; k < kMmTimerStallTick + kMmTimerStallMs; ++k)
        quick += r.times[k] - r.times[k - 1] < 1000000 ? 1 : 0;
    EXPECT_GE(quick, kMmTimerStallMs / 2);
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
    // The tick is due long after any stall of a busy machine: a kill that returns before it woke the
    // sleeping thread, which then ends without calling.
    constexpr DWORD kDelayMs = 60000;
    Recorder r(4);
    const UINT id = timeSetEvent(kDelayMs, 1, record, reinterpret_cast<DWORD_PTR>(&r), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    const DWORD start = timeGetTime();
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_LT(timeGetTime() - start, kDelayMs);
    Sleep(50);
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
