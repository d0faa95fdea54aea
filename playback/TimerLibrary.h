#pragma once
// CTimerLibrary: the program's binding of the timing library. The program never links it: it loads
// "vl5Timer.dll" by name once at start-up, looks its exports up by name and reaches each through a
// forwarder that does nothing (and answers a fixed value) while the entry point is missing, so that without
// the library playback and recording are simply unavailable. Process-wide and main-thread only.

#include "timerlib/TimerApi.h"

#include <cstdint>

class CTimerLibrary
{
public:
    static constexpr const char* kFileName = "vl5Timer.dll";
    static constexpr UINT kLoadFailedString = 44178;

    // Loads and initializes the library; on a missing file the user is told once (string 44178). A
    // library whose initialization answers 0 is unloaded without a word.
    static bool Load(HWND window, const char* fileName = kFileName);
    // Binds the exports of a loaded module and initializes it: true when InitializeDll answered 1.
    static bool ResolveExports(HMODULE module, HWND window);
    static int Initialize(HWND window);
    static bool IsLoaded();
    // Program exit: BeforeFreeDll, then the module is freed and every slot cleared. The static destructor
    // does the same only when this did not run, since windows and threads may be gone by then.
    static void Unload();
    // Clears the slots of a module bound through ResolveExports without freeing or finishing it (tests
    // that bind a module they own).
    static void Forget();
    // How many of the 51 entry points are bound.
    static int CountBound();

    // Forwarders (unbound: 0, 1 for IsBufFull, false for the echo pair, otherwise nothing happens).
    static int SetTimerData(VL_TIMER_PARAMS);
    static int StartTimer(VL_TIMER_PARAMS);
    static int StopTimer();
    static int StartRecord(UINT period, HWND window, TimerRingBuffer* playBuffer,
                           TimerRingBuffer* recordBuffer, LONG startTick, LONG endTick, int waitForInput,
                           DWORD deviceMask);
    static int StopRecord();
    static int MidiMessage(DWORD word, LONG value);
    static TimerRingBuffer* AllocCircularBuffer(DWORD records);
    static int GetEvent(TimerRingBuffer* buffer, TimerEventRecord* record);
    static UINT MidiOutGetNumDevs();
    static MMRESULT MidiOutGetDevCapsA(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size);
    static int IsBufFull(TimerRingBuffer* buffer);
    static bool StartEcho(DWORD inputMask, DWORD outputMask);
    static bool StopEcho();
    static void EnableSound(DWORD mask);
    static void AllNotesOff();
    static void GoToTime(LONG tick, HWND window, TimerRingBuffer* buffer, int resetBase);
    static void ClearCircularBuffer(TimerRingBuffer* buffer);
    static void FreeCircularBuffer(TimerRingBuffer* buffer);
    static void PutEvent(TimerRingBuffer* buffer, const TimerEventRecord* record);
    static LONG GetLastPutTime(TimerRingBuffer* buffer);
    static void CBufSetDir(TimerRingBuffer* buffer, LONG direction);
    static void SetPending_WM_PERIOD(TimerRingBuffer* buffer, LONG value);
    static void SetPending_WM_TAKENEVENT(TimerRingBuffer* buffer, LONG value);
    static void SetPending_WM_INPUTEVENT(TimerRingBuffer* buffer, LONG value);

    // Commands 145 and 146: the flags of the mask take the values.
    static void SetTimerFlags(WORD mask, WORD values);
    // Command 151: the echo's thru port (7 bits) and channel.
    static void SetThruPort(int port, int channel);
};

// Command packers: words for MidiMessage with the command number in the top byte.
std::uint32_t MakePortChannel(int port, int channel);
DWORD PackCommandPair12(int command, std::uint32_t a, std::uint32_t b);
DWORD PackPortCommand(int command, int port, std::uint16_t value);
DWORD PackCommand24(int command, std::uint32_t value);
DWORD PackCommand16(int command, std::uint16_t value);
