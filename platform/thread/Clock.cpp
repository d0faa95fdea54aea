/*
 * Takes each time value from one CLOCK_MONOTONIC reading in nanoseconds, so setting the wall clock
 * does not make them jump. The performance counter returns that reading unscaled, which is why its
 * frequency is fixed at one billion.
 */
#include "platform/thread/Clock.h"

#include <sched.h>
#include <thread>
#include <time.h>
#include <unistd.h>

ULONGLONG vl::monotonicNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000000000ull + static_cast<ULONGLONG>(ts.tv_nsec);
}

// The cast keeps the low 32 bits, so 4294967297 ms reads as 1. Unsigned subtraction of two ticks
// still gives the right interval across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64()
{
    return vl::monotonicNanoseconds() / 1000000ull;
}

DWORD timeGetTime() { return GetTickCount(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    count->QuadPart = static_cast<LONGLONG>(vl::monotonicNanoseconds());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* info)
{
    if (!info)
        return;
    info->dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
    info->dwNumberOfProcessors = vl::processorCount();
}

namespace vl {

unsigned processorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // Used when the affinity mask cannot be read; hardware_concurrency may return 0 for unknown.
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

} // namespace vl
