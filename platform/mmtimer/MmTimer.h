#pragma once
// Multimedia timers: periodic and one-shot callbacks with 1 ms resolution. Each timer has its own thread
// that sleeps to absolute deadlines on the monotonic clock, so a periodic timer does not drift; the
// thread asks for real-time scheduling and quietly keeps a lower priority when the system refuses.

#include "platform/mmtimer/Multimedia.h"
#include "platform/thread/Clock.h"

#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u

#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u
#define TIME_CALLBACK_FUNCTION 0x0000u
#define TIME_CALLBACK_EVENT_SET 0x0010u
#define TIME_CALLBACK_EVENT_PULSE 0x0020u
#define TIME_KILL_SYNCHRONOUS 0x0100u

// Called on the timer's thread with the timer id, message 0, the user word and two zero words.
typedef void (*LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                               DWORD_PTR reserved2);

struct TIMECAPS
{
    UINT wPeriodMin;
    UINT wPeriodMax;
};
typedef TIMECAPS* LPTIMECAPS;

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
// Periods may be raised and ended in pairs; timers here always run at full resolution.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
// Starts a timer that first fires `delay` ms from the next whole millisecond of the clock; returns its id,
// or 0 when it cannot start.
// Only function callbacks are offered.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops a timer. From another thread it returns once a running callback has finished; from the timer's
// own callback it returns at once and no further callback follows.
MMRESULT timeKillEvent(UINT timerId);

namespace vl {

enum class TimerScheduling { None, RealTime, RaisedPriority, Normal };
// How the most recently started timer thread was scheduled (None before the first timer).
TimerScheduling timerScheduling();

} // namespace vl
