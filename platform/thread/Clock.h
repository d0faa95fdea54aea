#pragma once
// Tick counts and the high-resolution counter, all on the monotonic clock, and the processor count.

#include "platform/core/Types.h"

// Milliseconds since an arbitrary start; wraps after 49.7 days like Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
// Nanosecond counter: the frequency is 1,000,000,000.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

struct SYSTEM_INFO {
    DWORD dwPageSize;
    DWORD dwNumberOfProcessors;
};
void GetSystemInfo(SYSTEM_INFO* info);

namespace vl {
// Nanoseconds on the monotonic clock since an arbitrary start.
ULONGLONG monotonicNanoseconds();
// Processors this process may run on (at least 1).
unsigned processorCount();
} // namespace vl
