// A recording stand-in for the timing library with the same 51 exports: it logs every MidiMessage, counts
// the calls of the other exports and answers InitializeDll with VELMORA_STANDIN_INIT (1 when unset). Its
// buffers are plain records that nothing plays.

#include "timerlib/TimerApi.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// C linkage keeps the exported names unmangled, so they can be looked up by their plain names, and
// default visibility exports them even from a library built with hidden symbols.
#define STAND_IN extern "C" __attribute__((visibility("default")))

namespace {

// The one record that the exports write and the StandIn functions read back. Its mutex guards
// every field, since calls may come from several threads.
struct Log
{
    std::mutex mutex;
    std::vector<std::pair<DWORD, LONG>> messages;
    // Calls of the library's exports other than MidiMessage, whose calls show as entries in
    // messages instead.
    int calls = 0;
    // The last SetTimerData's period and flags and the last StartRecord's device mask.
    UINT period = 0xFFFFFFFFu;
    WORD flags = 0;
    DWORD recordDevices = 0;
};

// The record is built on first use, and C++ makes that initialisation thread-safe, so no export
// depends on the order of static construction.
Log& log()
{
    static Log l;
    return l;
}

// Takes the lock and gives it back before returning. The mutex is not recursive, so an export must
// call this before it locks the log for its own fields; calling it with the lock held would
// deadlock.
void count()
{
    std::lock_guard lock(log().mutex);
    ++log().calls;
}

} // namespace

// The stand-in's own read-back exports.
STAND_IN int StandInMessageCount()
{
    std::lock_guard lock(log().mutex);
    return int(log().messages.size());
}

// The index counts from 0 in order of arrival and must be below StandInMessageCount, as at()
// throws beyond it.
STAND_IN void StandInMessage(int index, DWORD* word, LONG* value)
{
    std::lock_guard lock(log().mutex);
    *word = log().messages.at(size_t(index)).first;
    *value = log().messages.at(size_t(index)).second;
}

STAND_IN int StandInCalls()
{
    std::lock_guard lock(log().mutex);
    return log().calls;
}

STAND_IN void StandInTimerData(UINT* period, WORD* flags, DWORD* recordDevices)
{
    std::lock_guard lock(log().mutex);
    *period = log().period;
    *flags = log().flags;
    *recordDevices = log().recordDevices;
}

// Puts back the values a new Log starts with, so a test can tell a period that was never set
// (0xFFFFFFFF) from a period of 0.
STAND_IN void StandInClear()
{
    std::lock_guard lock(log().mutex);
    log().messages.clear();
    log().calls = 0;
    log().period = 0xFFFFFFFFu;
    log().flags = 0;
    log().recordDevices = 0;
}

STAND_IN int InitializeDll(HWND)
{
    count();
    // Read on every call, so a test can change the answer between two calls. atoi turns text
    // without a leading number into 0.
    const char* answer = std::getenv("VELMORA_STANDIN_INIT");
    return answer ? std::atoi(answer) : 1;
}

STAND_IN int BeforeFreeDll()
{
    count();
    return 1;
}

// Keeps only the period and the flags; the other arguments are dropped. A later call overwrites
// them, so StandInTimerData shows the last one.
STAND_IN int SetTimerData(UINT period, UINT, UINT, UINT, LONG, HWND, TimerRingBuffer*, WORD flags, DWORD)
{
    count();
    std::lock_guard lock(log().mutex);
    log().period = period;
    log().flags = flags;
    return 1;
}

// Counted only: the period and flags passed here do not reach StandInTimerData.
STAND_IN int StartTimer(UINT, UINT, UINT, UINT, LONG, HWND, TimerRingBuffer*, WORD, DWORD)
{
    count();
    return 1;
}

STAND_IN void StopTimer()
{
    count();
}
STAND_IN void EnableSound(DWORD)
{
    count();
}
STAND_IN void DisableSound()
{
    count();
}
STAND_IN void StartNote(BYTE, BYTE, BYTE, DWORD)
{
    count();
}
STAND_IN void StopNote(BYTE, BYTE, int)
{
    count();
}
STAND_IN void AllNotesOff()
{
    count();
}

// Logged but not counted, so StandInCalls stays the same however many messages are sent.
STAND_IN void MidiMessage(DWORD word, LONG value)
{
    std::lock_guard lock(log().mutex);
    log().messages.emplace_back(word, value);
}

STAND_IN void GoToTime(LONG, HWND, TimerRingBuffer*, int)
{
    count();
}

STAND_IN int StopRecord()
{
    count();
    return 1;
}

// Only the device mask is kept; no input is ever delivered to the buffers passed in.
STAND_IN int StartRecord(UINT, HWND, TimerRingBuffer*, TimerRingBuffer*, LONG, LONG, int, DWORD devices)
{
    count();
    std::lock_guard lock(log().mutex);
    log().recordDevices = devices;
    return 1;
}

STAND_IN int StartEcho(DWORD, DWORD)
{
    count();
    return 1;
}

STAND_IN int StopEcho()
{
    count();
    return 1;
}

// No buffer is ever made. The buffer exports below ignore their pointer and give fixed answers, so
// they work with this null as well.
STAND_IN TimerRingBuffer* AllocCircularBuffer(DWORD)
{
    count();
    return nullptr;
}

STAND_IN void ClearCircularBuffer(TimerRingBuffer*)
{
    count();
}
STAND_IN void FreeCircularBuffer(TimerRingBuffer*)
{
    count();
}

// Together with IsBufEmpty this describes a buffer that stays empty: never full, always empty,
// even after PutEvent.
STAND_IN int IsBufFull(TimerRingBuffer*)
{
    count();
    return 0;
}

STAND_IN int IsBufEmpty(TimerRingBuffer*)
{
    count();
    return 1;
}

STAND_IN void PutEvent(TimerRingBuffer*, const TimerEventRecord*)
{
    count();
}

// 0 means no event was taken, and the caller's record is left untouched, so a loop that reads
// until 0 ends at once.
STAND_IN WORD GetEvent(TimerRingBuffer*, TimerEventRecord*)
{
    count();
    return 0;
}

STAND_IN LONG GetNextTime(TimerRingBuffer*, TimerEventRecord*)
{
    count();
    return -1;
}

STAND_IN LONG GetLastPutTime(TimerRingBuffer*)
{
    count();
    return 0;
}

STAND_IN TimerEventRecord* GetLastPutEvent(TimerRingBuffer*, TimerEventRecord*)
{
    count();
    return nullptr;
}

STAND_IN void ChangeDir(TimerRingBuffer*)
{
    count();
}

STAND_IN LONG CBufGetDir(TimerRingBuffer*)
{
    count();
    return 1;
}

STAND_IN void CBufSetDir(TimerRingBuffer*, LONG)
{
    count();
}

STAND_IN LONG IsPending_WM_PERIOD(TimerRingBuffer*)
{
    count();
    return 0;
}

STAND_IN LONG IsPending_WM_TAKENEVENT(TimerRingBuffer*)
{
    count();
    return 0;
}

STAND_IN LONG IsPending_WM_INPUTEVENT(TimerRingBuffer*)
{
    count();
    return 0;
}

STAND_IN void SetPending_WM_PERIOD(TimerRingBuffer*, LONG)
{
    count();
}
STAND_IN void SetPending_WM_TAKENEVENT(TimerRingBuffer*, LONG)
{
    count();
}
STAND_IN void SetPending_WM_INPUTEVENT(TimerRingBuffer*, LONG)
{
    count();
}

// Must agree with MidiOutGetDevCapsA, which knows devices 0 and 1.
STAND_IN UINT MidiOutGetNumDevs()
{
    count();
    return 2;
}

STAND_IN MMRESULT MidiOutGetDevCapsA(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size)
{
    count();
    // The device number is unsigned, so a -1 passed for it wraps to a huge value and is refused
    // like device 2.
    if (!caps || size < sizeof(MIDIOUTCAPSA) || device > 1)
        return MMSYSERR_INVALPARAM;
    // Clears the whole structure first, so that every field but the name reads as zero.
    std::memset(caps, 0, sizeof *caps);
    std::strcpy(caps->szPname, device == 0 ? "Stand-in A" : "Stand-in B");
    return MMSYSERR_NOERROR;
}

// Opening always fails and the handle pointer is not written, so a caller must not use it
// afterwards. Close, reset and short messages still report success for whatever pointer they get.
STAND_IN MMRESULT MidiOutOpen(TimerMidiOut**, UINT, DWORD_PTR, DWORD_PTR, DWORD)
{
    count();
    return MMSYSERR_NOTSUPPORTED;
}

STAND_IN MMRESULT MidiOutClose(TimerMidiOut*)
{
    count();
    return MMSYSERR_NOERROR;
}

STAND_IN MMRESULT MidiOutReset(TimerMidiOut*)
{
    count();
    return MMSYSERR_NOERROR;
}

STAND_IN MMRESULT MidiOutShortMsg(TimerMidiOut*, DWORD)
{
    count();
    return MMSYSERR_NOERROR;
}

// Leaves the caller's volume unwritten, so only the return code may be used.
STAND_IN MMRESULT MidiOutGetVolume(TimerMidiOut*, LPDWORD)
{
    count();
    return MMSYSERR_NOTSUPPORTED;
}

STAND_IN MMRESULT MidiOutSetVolume(TimerMidiOut*, DWORD)
{
    count();
    return MMSYSERR_NOTSUPPORTED;
}

// Name serves as the callback type and as the end of the export's name: CustomMidiOutOpenProc
// gives RegisterCustomMidiOutOpenProc. The callback is handed straight back and not stored, so it
// is never called from here.
#define STAND_IN_REGISTER(Name)                                                                              \
    STAND_IN Name Register##Name(Name proc)                                                                  \
    {                                                                                                        \
        count();                                                                                             \
        return proc;                                                                                         \
    }

STAND_IN_REGISTER(CustomMidiOutGetNumDevsProc)
STAND_IN_REGISTER(CustomMidiOutGetDevCapsAProc)
STAND_IN_REGISTER(CustomMidiOutOpenProc)
STAND_IN_REGISTER(CustomMidiOutCloseProc)
STAND_IN_REGISTER(CustomMidiOutResetProc)
STAND_IN_REGISTER(CustomMidiOutShortMsgProc)
STAND_IN_REGISTER(CustomMidiOutGetVolumeProc)
STAND_IN_REGISTER(CustomMidiOutSetVolumeProc)
