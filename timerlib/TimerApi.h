/*
 * Defines the data that passes between a program filling a ring buffer with song events and a
 * timer pass emptying it. Records enter through putEvent; the pass takes them as they fall due,
 * plays the word for the current direction and posts window messages about its progress. Flags in
 * the buffer header answer those messages, so that WM_PERIOD, for one, is not posted again while
 * one is waiting. Both sides are built separately against these layouts, so a change to a struct,
 * a message number, a flag or an export type must reach both together.
 */
#pragma once
// The binary interface between the program and the timing library vl5Timer: the ring-buffer layout, the
// output handle, the custom output procedures, the posted messages and the export signatures. The program
// includes this header but never links the library: it loads it by name and binds these exports.

#include "platform/core/Types.h"
#include "platform/midi/MidiOut.h"

#include <cstdint>

// Song position report, with the current tick in lParam. timerPass sets pendingPeriod when it
// posts one and posts no other until that flag is cleared.
#define WM_PERIOD 0x506u
// Posted for each record taken for playing: wParam is its time in ticks, lParam the user value for
// the direction it was played in.
#define WM_TAKENEVENT 0x507u
// Posted once when the play buffer runs dry, and not again until a record has been found in it.
// Both parameters are zero.
#define WM_ENDOFDATA 0x508u
#define WM_INPUTEVENT 0x509u
#define WM_CHANGETIME 0x50Au
#define WM_CHANGEVALUE 0x50Bu

// Event word that re-anchors the song clock at its record's time.
constexpr std::uint32_t kTimerRebaseMarker = 0x80000000u;
// Record slot index that stands for "no record taken yet".
constexpr std::uint32_t kTimerNoSlot = 0xFFFFFFFFu;

// One event for both directions of play. Each direction has its own word and user value, so
// playing in reverse can send a different message from the same record.
struct TimerEventRecord
{
    // Converted to milliseconds only when the record is examined, so a tempo change also affects
    // records already in the buffer.
    std::int32_t time; // ticks
    // With the top bit set this is a command for midiMessage, or the rebase marker; otherwise it
    // is a MIDI short message with the port in bits 24 to 30. An all-zero word has no status byte
    // and sends nothing.
    std::uint32_t forwardWord;
    std::uint32_t backwardWord;
    // Not interpreted by the timer pass, which only hands it back in WM_TAKENEVENT.
    std::uint32_t forwardUser;
    std::uint32_t backwardUser;
};
// Five 32-bit fields without padding. The array is indexed with this size on both sides, so a
// mismatch would shift every record after the first.
static_assert(sizeof(TimerEventRecord) == 20);

// Slots are indices into the record array that follows the header in the same block, so the layout holds
// no pointer; the two memory fields keep the byte sizes that were allocated and locked.
struct TimerRingBuffer
{
    // Tells about the latest putEvent only: each call clears it first, then sets it to 1 if the
    // record was refused.
    std::uint16_t overflow;
    std::uint16_t reserved;
    std::uint32_t capacity;
    // Always changed together with ahead or behind, so it stays their sum. The first record counts
    // twice, once for each side.
    std::uint32_t held;
    std::uint32_t base;
    // One past the last usable slot; slots run from base to end - 1.
    std::uint32_t end;
    // Next slot to write when adding in the forward direction; the newest forward record is one
    // before it.
    std::uint32_t forwardHead;
    // Next slot to write when adding backward. It also moves up as old history is dropped during
    // forward play.
    std::uint32_t backwardHead;
    // Slot of the record last taken, or kTimerNoSlot before the first one.
    std::uint32_t cursor;
    // Most records that may wait on one side, a quarter of the capacity; putEvent refuses more.
    std::uint32_t fillLimit;
    // Most records kept after they were played, a third of the capacity, so that play can turn
    // round without a refill.
    std::uint32_t historyLimit;
    // Records on the backward side: history while playing forward, but the ones still to come
    // while playing backward. The field ahead mirrors it.
    std::uint32_t behind;
    std::uint32_t ahead;
    // Positive plays forward, negative backward. At 0 timerPass leaves the records alone, and
    // startTimer keeps the 0 instead of setting it to 1.
    std::int32_t direction;
    std::int32_t pendingPeriod;
    // Raised when 30 WM_TAKENEVENT messages are outstanding and lowered once 20 or fewer are left.
    std::int32_t pendingTaken;
    std::int32_t pendingInput;
    // Goes up by one for each record timerPass reports and down by one for each setPendingTaken
    // call with 0, never below zero.
    std::int32_t takenOutstanding;
    // freeBuffer adds this to recordMemory to unlock exactly the range that was allocated.
    std::uint32_t headerMemory;
    std::uint32_t recordMemory;
};
// Two 16-bit and eighteen 32-bit fields: 4 + 72 = 76 bytes. The records start right behind, so a
// new field here would move all of them.
static_assert(sizeof(TimerRingBuffer) == 76);

// An output handle of the library: kind 0 wraps a system device, kind 1 a custom device.
struct TimerMidiOut
{
    std::uint32_t kind;
    std::uint32_t reserved;
    // Held in 64 bits whatever the pointer size. The two 32-bit fields before it put it at offset
    // 8 without padding.
    std::uint64_t real;
};

// The program's own output devices, numbered before the system's.
typedef UINT (*CustomMidiOutGetNumDevsProc)();
typedef MMRESULT (*CustomMidiOutGetDevCapsAProc)(UINT device, LPMIDIOUTCAPSA caps, UINT size);
// Takes real by pointer where the procedures below take it by value, so opening can supply the
// value that identifies the device in later calls.
typedef MMRESULT (*CustomMidiOutOpenProc)(std::uint64_t* real, UINT device, DWORD_PTR callback,
                                          DWORD_PTR instance, DWORD flags);
typedef MMRESULT (*CustomMidiOutCloseProc)(std::uint64_t real);
typedef MMRESULT (*CustomMidiOutResetProc)(std::uint64_t real);
typedef MMRESULT (*CustomMidiOutShortMsgProc)(std::uint64_t real, DWORD message);
typedef MMRESULT (*CustomMidiOutGetVolumeProc)(std::uint64_t real, LPDWORD volume);
typedef MMRESULT (*CustomMidiOutSetVolumeProc)(std::uint64_t real, DWORD volume);

// The sequencer's parameters, in the order of StartTimer and SetTimerData.
#define VL_TIMER_PARAMS                                                                                      \
    UINT period, UINT barPeriod, UINT beatPeriod, UINT clockStep, LONG startTick, HWND window,               \
        TimerRingBuffer *playBuffer, WORD flags, DWORD portMask

// Sequencer flag bits.
constexpr WORD kTimerExternalClock = 0x0001;
// Clicks on bar lines with the accent sound. On its own it leaves the other beats silent.
constexpr WORD kTimerAccentClicks = 0x0002;
// Clicks on every beat. On its own it gives the bar line the normal sound too.
constexpr WORD kTimerBeatClicks = 0x0004;
constexpr WORD kTimerThru = 0x0040;

// The 51 exports the program binds by name, in the order it binds them: X(name, pointer type).
#define VL_TIMER_EXPORTS(X)                                                                                  \
    X(InitializeDll, int (*)(HWND))                                                                          \
    X(BeforeFreeDll, int (*)())                                                                              \
    X(SetTimerData, int (*)(VL_TIMER_PARAMS))                                                                \
    X(StartTimer, int (*)(VL_TIMER_PARAMS))                                                                  \
    X(StopTimer, void (*)())                                                                                 \
    X(EnableSound, void (*)(DWORD))                                                                          \
    X(DisableSound, void (*)())                                                                              \
    X(StartNote, void (*)(BYTE, BYTE, BYTE, DWORD))                                                          \
    X(StopNote, void (*)(BYTE, BYTE, int))                                                                   \
    X(AllNotesOff, void (*)())                                                                               \
    X(MidiMessage, void (*)(DWORD, LONG))                                                                    \
    X(GoToTime, void (*)(LONG, HWND, TimerRingBuffer*, int))                                                 \
    X(StopRecord, int (*)())                                                                                 \
    X(StartRecord, int (*)(UINT, HWND, TimerRingBuffer*, TimerRingBuffer*, LONG, LONG, int, DWORD))          \
    X(StartEcho, int (*)(DWORD, DWORD))                                                                      \
    X(StopEcho, int (*)())                                                                                   \
    X(AllocCircularBuffer, TimerRingBuffer* (*)(DWORD))                                                      \
    X(ClearCircularBuffer, void (*)(TimerRingBuffer*))                                                       \
    X(FreeCircularBuffer, void (*)(TimerRingBuffer*))                                                        \
    X(IsBufFull, int (*)(TimerRingBuffer*))                                                                  \
    X(IsBufEmpty, int (*)(TimerRingBuffer*))                                                                 \
    X(PutEvent, void (*)(TimerRingBuffer*, const TimerEventRecord*))                                         \
    X(GetEvent, WORD (*)(TimerRingBuffer*, TimerEventRecord*))                                               \
    X(GetNextTime, LONG (*)(TimerRingBuffer*, TimerEventRecord*))                                            \
    X(GetLastPutTime, LONG (*)(TimerRingBuffer*))                                                            \
    X(GetLastPutEvent, TimerEventRecord* (*)(TimerRingBuffer*, TimerEventRecord*))                           \
    X(ChangeDir, void (*)(TimerRingBuffer*))                                                                 \
    X(CBufGetDir, LONG (*)(TimerRingBuffer*))                                                                \
    X(CBufSetDir, void (*)(TimerRingBuffer*, LONG))                                                          \
    X(IsPending_WM_PERIOD, LONG (*)(TimerRingBuffer*))                                                       \
    X(IsPending_WM_TAKENEVENT, LONG (*)(TimerRingBuffer*))                                                   \
    X(IsPending_WM_INPUTEVENT, LONG (*)(TimerRingBuffer*))                                                   \
    X(SetPending_WM_PERIOD, void (*)(TimerRingBuffer*, LONG))                                                \
    X(SetPending_WM_TAKENEVENT, void (*)(TimerRingBuffer*, LONG))                                            \
    X(SetPending_WM_INPUTEVENT, void (*)(TimerRingBuffer*, LONG))                                            \
    X(MidiOutGetNumDevs, UINT (*)())                                                                         \
    X(MidiOutGetDevCapsA, MMRESULT (*)(UINT_PTR, LPMIDIOUTCAPSA, UINT))                                      \
    X(MidiOutOpen, MMRESULT (*)(TimerMidiOut**, UINT, DWORD_PTR, DWORD_PTR, DWORD))                          \
    X(MidiOutClose, MMRESULT (*)(TimerMidiOut*))                                                             \
    X(MidiOutReset, MMRESULT (*)(TimerMidiOut*))                                                             \
    X(MidiOutShortMsg, MMRESULT (*)(TimerMidiOut*, DWORD))                                                   \
    X(MidiOutGetVolume, MMRESULT (*)(TimerMidiOut*, LPDWORD))                                                \
    X(MidiOutSetVolume, MMRESULT (*)(TimerMidiOut*, DWORD))                                                  \
    X(RegisterCustomMidiOutGetNumDevsProc, CustomMidiOutGetNumDevsProc (*)(CustomMidiOutGetNumDevsProc))     \
    X(RegisterCustomMidiOutGetDevCapsAProc, CustomMidiOutGetDevCapsAProc (*)(CustomMidiOutGetDevCapsAProc))  \
    X(RegisterCustomMidiOutOpenProc, CustomMidiOutOpenProc (*)(CustomMidiOutOpenProc))                       \
    X(RegisterCustomMidiOutCloseProc, CustomMidiOutCloseProc (*)(CustomMidiOutCloseProc))                    \
    X(RegisterCustomMidiOutResetProc, CustomMidiOutResetProc (*)(CustomMidiOutResetProc))                    \
    X(RegisterCustomMidiOutShortMsgProc, CustomMidiOutShortMsgProc (*)(CustomMidiOutShortMsgProc))           \
    X(RegisterCustomMidiOutGetVolumeProc, CustomMidiOutGetVolumeProc (*)(CustomMidiOutGetVolumeProc))        \
    X(RegisterCustomMidiOutSetVolumeProc, CustomMidiOutSetVolumeProc (*)(CustomMidiOutSetVolumeProc))
