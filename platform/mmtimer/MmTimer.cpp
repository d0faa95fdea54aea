#include "platform/mmtimer/MmTimer.h"

#include "platform/core/Log.h"
#include "platform/thread/KernelObjects.h"
#include "platform/thread/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <thread>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace vl {
namespace {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;
// Above ordinary threads, below the kernel's interrupt threads.
constexpr int kRealTimePriority = 40;
constexpr int kRaisedNice = -10;
// A periodic timer that has fallen this far behind (a stalled machine) drops the missed ticks instead
// of firing them in a burst. It stays on its grid, so it still does not drift.
constexpr auto kMaxCatchUp = std::chrono::milliseconds(100);
// An idle core (or a virtual one the host has parked) wakes from a timed sleep up to a millisecond late.
// The thread sleeps to this much before each deadline and watches the clock for the rest, so a tick
// still fires on its millisecond; the watch costs at most this share of a core per period.
constexpr auto kWakeMargin = std::chrono::microseconds(150);

struct Timer
{
    ~Timer()
    {
        if (thread)
            CloseHandle(thread);
    }

    UINT id = 0;
    bool periodic = false;
    std::chrono::milliseconds delay{0};
    Clock::time_point start;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    HANDLE thread = nullptr;
    std::atomic<DWORD> threadId{0};

    std::mutex mutex;
    std::condition_variable wake;
    bool killed = false; // under mutex
};

struct Registry
{
    std::mutex mutex;
    std::map<UINT, std::shared_ptr<Timer>> timers;
    UINT nextId = 1;
    std::multiset<UINT> periods;
};

Registry& registry()
{
    static auto* r = new Registry;
    return *r;
}

std::atomic<TimerScheduling> g_scheduling{TimerScheduling::None};

const char* schedulingName(TimerScheduling s)
{
    switch (s) {
    case TimerScheduling::RealTime:
        return "real-time";
    case TimerScheduling::RaisedPriority:
        return "raised priority";
    default:
        return "normal priority";
    }
}

TimerScheduling raiseCurrentThread()
{
    // Wake exactly at the deadline instead of within the default 50 us slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param param{};
    param.sched_priority = kRealTimePriority;
    if (::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0)
        return TimerScheduling::RealTime;
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId()), kRaisedNice) == 0)
        return TimerScheduling::RaisedPriority;
    return TimerScheduling::Normal;
}

void forget(const std::shared_ptr<Timer>& timer)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.timers.find(timer->id);
    if (it != r.timers.end() && it->second == timer)
        r.timers.erase(it);
}

DWORD timerThread(LPVOID parameter)
{
    std::shared_ptr<Timer> timer;
    {
        auto* owned = static_cast<std::shared_ptr<Timer>*>(parameter);
        timer = std::move(*owned);
        delete owned;
    }
    timer->threadId = GetCurrentThreadId();
    const TimerScheduling scheduling = raiseCurrentThread();
    if (g_scheduling.exchange(scheduling) != scheduling)
        VL_LOG_INFO("multimedia timers run at %s", schedulingName(scheduling));

    Clock::time_point deadline = timer->start + timer->delay;
    std::unique_lock lock(timer->mutex);
    for (;;) {
        if (timer->wake.wait_until(lock, deadline - kWakeMargin, [&] { return timer->killed; }))
            break;
        lock.unlock();
        while (Clock::now() < deadline)
            std::this_thread::yield();
        // A kill that came while the clock was watched ends the timer before another tick, as one that
        // came while it slept does.
        lock.lock();
        if (timer->killed)
            break;
        lock.unlock();
        timer->callback(timer->id, 0, timer->user, 0, 0);
        lock.lock();
        if (timer->killed || !timer->periodic)
            break;
        deadline += timer->delay;
        const auto behind = Clock::now() - deadline;
        if (behind > kMaxCatchUp)
            deadline += (behind / timer->delay) * timer->delay;
    }
    const bool expired = !timer->killed;
    lock.unlock();
    if (expired)
        forget(timer);
    return 0;
}

} // namespace

TimerScheduling timerScheduling()
{
    return g_scheduling;
}

} // namespace vl

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size)
{
    if (!caps || size < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    caps->wPeriodMin = vl::kPeriodMin;
    caps->wPeriodMax = vl::kPeriodMax;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period)
{
    if (period < vl::kPeriodMin || period > vl::kPeriodMax)
        return TIMERR_NOCANDO;
    vl::Registry& r = vl::registry();
    std::lock_guard lock(r.mutex);
    r.periods.insert(period);
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    vl::Registry& r = vl::registry();
    std::lock_guard lock(r.mutex);
    auto it = r.periods.find(period);
    if (it == r.periods.end())
        return TIMERR_NOCANDO;
    r.periods.erase(it);
    return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (!callback || delay < vl::kPeriodMin || delay > vl::kPeriodMax ||
        (flags & (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE)))
        return 0;
    auto timer = std::make_shared<vl::Timer>();
    timer->periodic = (flags & TIME_PERIODIC) != 0;
    timer->delay = std::chrono::milliseconds(delay);
    timer->callback = callback;
    timer->user = user;
    // The grid starts on a whole millisecond of the clock timeGetTime() reads, so that a tick's callback
    // reads the millisecond it is due in. On a grid that lies just before the clock's millisecond edges,
    // the wake-up's jitter of a few microseconds would put some ticks a whole millisecond later.
    timer->start = std::chrono::ceil<std::chrono::milliseconds>(vl::Clock::now());

    vl::Registry& r = vl::registry();
    {
        std::lock_guard lock(r.mutex);
        do {
            timer->id = r.nextId++;
        } while (timer->id == 0 || r.timers.count(timer->id));
    }
    // Suspended, so that the handle is stored before anyone can wait for the thread to end.
    auto* parameter = new std::shared_ptr<vl::Timer>(timer);
    timer->thread = CreateThread(nullptr, 0, vl::timerThread, parameter, CREATE_SUSPENDED, nullptr);
    if (!timer->thread) {
        delete parameter;
        return 0;
    }
    {
        std::lock_guard lock(r.mutex);
        r.timers[timer->id] = timer;
    }
    ResumeThread(timer->thread);
    return timer->id;
}

MMRESULT timeKillEvent(UINT timerId)
{
    std::shared_ptr<vl::Timer> timer;
    {
        vl::Registry& r = vl::registry();
        std::lock_guard lock(r.mutex);
        auto it = r.timers.find(timerId);
        if (it == r.timers.end())
            return MMSYSERR_INVALPARAM;
        timer = it->second;
        r.timers.erase(it);
    }
    {
        std::lock_guard lock(timer->mutex);
        timer->killed = true;
    }
    timer->wake.notify_all();
    if (timer->threadId != GetCurrentThreadId())
        WaitForSingleObject(timer->thread, INFINITE);
    return TIMERR_NOERROR;
}
