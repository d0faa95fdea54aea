// The library's C exports. Each takes the library lock, so the program's thread, the timer thread and
// the input thread never change the shared state at the same time.

#include "timerlib/TimerState.h"

// C linkage keeps the exported names unmangled, and default visibility exports them even when the
// build hides other symbols.
#define VL_EXPORT extern "C" __attribute__((visibility("default")))

using namespace vl::timer;

namespace {

// The lock is returned by value, so the caller's local variable holds it until the export returns.
// The mutex is recursive, so a registered device function that calls an export on the same thread
// does not deadlock.
std::unique_lock<std::recursive_mutex> guard()
{
    return std::unique_lock(state().lock);
}

} // namespace

// Ports must close before the reset, because closePort restores the volume kept in the volume
// records and resetPortChannels overwrites those records. countInputs then fixes how many input
// devices recording and echo will consider.
VL_EXPORT int InitializeDll(HWND window)
{
    auto lock = guard();
    disableSound();
    resetPortChannels();
    countInputs();
    state().window = window;
    return 1;
}

VL_EXPORT int BeforeFreeDll()
{
    auto lock = guard();
    disableSound();
    stopTimer();
    // stopRecord starts echo again when an echo mask is active, which can reopen inputs and output
    // ports. The port loop and closeInputs must therefore come after it.
    stopRecord();
    // Echo may have opened ports that the port set never counted.
    for (int port = 0; port < kPorts; ++port)
        closePort(port);
    closeInputs();
    return 1;
}

// The parameter names used in the body come from VL_TIMER_PARAMS, so this export and StartTimer
// must keep passing them in the same order.
VL_EXPORT int SetTimerData(VL_TIMER_PARAMS)
{
    auto lock = guard();
    return setTimerData(period, barPeriod, beatPeriod, clockStep, startTick, window, playBuffer, flags,
                        portMask);
}

VL_EXPORT int StartTimer(VL_TIMER_PARAMS)
{
    auto lock = guard();
    return startTimer(period, barPeriod, beatPeriod, clockStep, startTick, window, playBuffer, flags,
                      portMask);
}

VL_EXPORT void StopTimer()
{
    auto lock = guard();
    stopTimer();
}

VL_EXPORT void EnableSound(DWORD mask)
{
    auto lock = guard();
    enableSound(mask);
}

VL_EXPORT void DisableSound()
{
    auto lock = guard();
    disableSound();
}

// enableSound runs first, so the ports in the mask are opened if needed and the port set becomes
// this mask. Channel, note and velocity are cut to their MIDI ranges before packing: channel 2,
// note 60, velocity 100 gives 0x643C92. A zero mask leaves no port to play on.
VL_EXPORT void StartNote(BYTE channel, BYTE note, BYTE velocity, DWORD mask)
{
    auto lock = guard();
    enableSound(mask);
    const DWORD message =
        DWORD(0x90 + (channel & 0x0F)) | DWORD(note & 0x7F) << 8 | DWORD(velocity & 0x7F) << 16;
    // portCount is one past the highest mask bit, so the range may have gaps. Mask 5 gives ports 0
    // to 2, and sendToPort skips port 1 because it is closed.
    for (int port = 0; port < state().portCount; ++port)
        sendToPort(port, message);
}

// The note-off goes to the ports chosen by the last enableSound, as there is no mask here. Channel
// 2, note 60 gives 0x3C82, with release velocity 0. A nonzero close then shuts the ports, after
// the note-off has been sent.
VL_EXPORT void StopNote(BYTE channel, BYTE note, int close)
{
    auto lock = guard();
    State& s = state();
    if (s.soundOn) {
        const DWORD message = DWORD(0x80 + (channel & 0x0F)) | DWORD(note & 0x7F) << 8;
        for (int port = 0; port < s.portCount; ++port)
            sendToPort(port, message);
    }
    if (close)
        disableSound();
}

VL_EXPORT void AllNotesOff()
{
    auto lock = guard();
    allNotesOff();
}

VL_EXPORT void MidiMessage(DWORD word, LONG value)
{
    auto lock = guard();
    midiMessage(word, value);
}

VL_EXPORT void GoToTime(LONG tick, HWND window, TimerRingBuffer* playBuffer, int resetBase)
{
    auto lock = guard();
    goToTime(tick, window, playBuffer, resetBase);
}

// The result is 1 whether or not a recording was running.
VL_EXPORT int StopRecord()
{
    auto lock = guard();
    stopRecord();
    return 1;
}

VL_EXPORT int StartRecord(UINT period, HWND window, TimerRingBuffer* playBuffer,
                          TimerRingBuffer* recordBuffer, LONG startTick, LONG endTick, int waitForInput,
                          DWORD deviceMask)
{
    auto lock = guard();
    return startRecord(period, window, playBuffer, recordBuffer, startTick, endTick, waitForInput,
                       deviceMask);
}

VL_EXPORT int StartEcho(DWORD inputMask, DWORD outputMask)
{
    auto lock = guard();
    return startEcho(inputMask, outputMask);
}

VL_EXPORT int StopEcho()
{
    auto lock = guard();
    return stopEcho();
}

VL_EXPORT TimerRingBuffer* AllocCircularBuffer(DWORD records)
{
    auto lock = guard();
    return allocBuffer(records);
}

// Every buffer export below accepts a null buffer and then does nothing.

VL_EXPORT void ClearCircularBuffer(TimerRingBuffer* buffer)
{
    auto lock = guard();
    if (buffer)
        clearBuffer(buffer);
}

// The shared state must forget the buffer before it is freed. inputHandler returns when
// recordBuffer is null, so an input event that arrives later does not write to freed memory.
VL_EXPORT void FreeCircularBuffer(TimerRingBuffer* buffer)
{
    auto lock = guard();
    if (!buffer)
        return;
    State& s = state();
    if (s.playBuffer == buffer)
        s.playBuffer = nullptr;
    if (s.recordBuffer == buffer)
        s.recordBuffer = nullptr;
    freeBuffer(buffer);
}

// A null buffer counts as full here and as empty in IsBufEmpty, so neither a writer nor a reader
// that asks first will go on with it.
VL_EXPORT int IsBufFull(TimerRingBuffer* buffer)
{
    auto lock = guard();
    return !buffer || isFull(buffer) ? 1 : 0;
}

VL_EXPORT int IsBufEmpty(TimerRingBuffer* buffer)
{
    auto lock = guard();
    return !buffer || isEmpty(buffer) ? 1 : 0;
}

VL_EXPORT void PutEvent(TimerRingBuffer* buffer, const TimerEventRecord* record)
{
    auto lock = guard();
    if (buffer && record)
        putEvent(buffer, *record);
}

VL_EXPORT WORD GetEvent(TimerRingBuffer* buffer, TimerEventRecord* record)
{
    auto lock = guard();
    return getEvent(buffer, record) ? 1 : 0;
}

// The return value is in milliseconds, while the time inside the copied record stays in ticks. A
// null or empty buffer gives -1 and leaves the record untouched. The record may be null when only
// the time is wanted.
VL_EXPORT LONG GetNextTime(TimerRingBuffer* buffer, TimerEventRecord* record)
{
    auto lock = guard();
    TimerEventRecord next{};
    if (!buffer || !peekEvent(buffer, &next))
        return -1;
    if (record)
        *record = next;
    return ticksToMs(next.time);
}

// This time is in ticks, unlike the result of GetNextTime. When nothing has been put, the answer
// is the starting extreme for the direction: 0 for a positive direction, otherwise 0x7FFFFFFF.
VL_EXPORT LONG GetLastPutTime(TimerRingBuffer* buffer)
{
    auto lock = guard();
    if (!buffer)
        return 0;
    const TimerEventRecord* last = lastPut(buffer);
    if (!last)
        return buffer->direction > 0 ? 0 : 0x7FFFFFFF;
    return last->time;
}

// The caller gets its own record back, not a pointer into the ring, so later puts cannot change
// the result. Null means that there was no last event or no record to fill.
VL_EXPORT TimerEventRecord* GetLastPutEvent(TimerRingBuffer* buffer, TimerEventRecord* record)
{
    auto lock = guard();
    const TimerEventRecord* last = buffer ? lastPut(buffer) : nullptr;
    if (!last || !record)
        return nullptr;
    *record = *last;
    return record;
}

VL_EXPORT void ChangeDir(TimerRingBuffer* buffer)
{
    auto lock = guard();
    if (buffer)
        changeDirection(buffer);
}

VL_EXPORT LONG CBufGetDir(TimerRingBuffer* buffer)
{
    auto lock = guard();
    return buffer ? buffer->direction : 0;
}

// The value is stored as given, without going through changeDirection. GetLastPutTime tests only
// for a value above 0, so it treats 0 and negative directions alike.
VL_EXPORT void CBufSetDir(TimerRingBuffer* buffer, LONG direction)
{
    auto lock = guard();
    if (buffer)
        buffer->direction = direction;
}

VL_EXPORT LONG IsPending_WM_PERIOD(TimerRingBuffer* buffer)
{
    auto lock = guard();
    return buffer ? buffer->pendingPeriod : 0;
}

VL_EXPORT LONG IsPending_WM_TAKENEVENT(TimerRingBuffer* buffer)
{
    auto lock = guard();
    return buffer ? buffer->pendingTaken : 0;
}

VL_EXPORT LONG IsPending_WM_INPUTEVENT(TimerRingBuffer* buffer)
{
    auto lock = guard();
    return buffer ? buffer->pendingInput : 0;
}

VL_EXPORT void SetPending_WM_PERIOD(TimerRingBuffer* buffer, LONG value)
{
    auto lock = guard();
    if (buffer)
        buffer->pendingPeriod = value;
}

// This flag goes through setPendingTaken, while the other two setters store their value directly.
VL_EXPORT void SetPending_WM_TAKENEVENT(TimerRingBuffer* buffer, LONG value)
{
    auto lock = guard();
    if (buffer)
        setPendingTaken(buffer, value);
}

// inputHandler sets this flag when it posts WM_INPUTEVENT and posts no further one while it is
// nonzero. The program must set it back to 0 to be told about later input.
VL_EXPORT void SetPending_WM_INPUTEVENT(TimerRingBuffer* buffer, LONG value)
{
    auto lock = guard();
    if (buffer)
        buffer->pendingInput = value;
}

VL_EXPORT UINT MidiOutGetNumDevs()
{
    auto lock = guard();
    return outGetNumDevs();
}

VL_EXPORT MMRESULT MidiOutGetDevCapsA(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size)
{
    auto lock = guard();
    return outGetDevCaps(device, caps, size);
}

// On success the place receives a handle from the library's own pool. It is valid for the MidiOut
// exports here, not for the system's midiOut functions.
VL_EXPORT MMRESULT MidiOutOpen(TimerMidiOut** place, UINT device, DWORD_PTR callback, DWORD_PTR instance,
                               DWORD flags)
{
    auto lock = guard();
    return outOpen(place, device, callback, instance, flags);
}

VL_EXPORT MMRESULT MidiOutClose(TimerMidiOut* handle)
{
    auto lock = guard();
    return outClose(handle);
}

VL_EXPORT MMRESULT MidiOutReset(TimerMidiOut* handle)
{
    auto lock = guard();
    return outReset(handle);
}

VL_EXPORT MMRESULT MidiOutShortMsg(TimerMidiOut* handle, DWORD message)
{
    auto lock = guard();
    return outShortMsg(handle, message);
}

VL_EXPORT MMRESULT MidiOutGetVolume(TimerMidiOut* handle, LPDWORD volume)
{
    auto lock = guard();
    return outGetVolume(handle, volume);
}

VL_EXPORT MMRESULT MidiOutSetVolume(TimerMidiOut* handle, DWORD volume)
{
    auto lock = guard();
    return outSetVolume(handle, volume);
}

// Each use defines one export that stores a function pointer in a State slot; the first defines
// RegisterCustomMidiOutGetNumDevsProc and fills customNumDevs. The new pointer is returned, not
// the previous one. Null unregisters, since the slots are tested before they are called. Open
// handles use whichever function is registered at the time of the call.
#define VL_REGISTER(Name, Type, slot)                                                                        \
    VL_EXPORT Type Register##Name(Type proc)                                                                 \
    {                                                                                                        \
        auto lock = guard();                                                                                 \
        state().slot = proc;                                                                                 \
        return proc;                                                                                         \
    }

// The custom device count shifts the system's device numbers: with two custom devices, system
// device 0 is addressed as 2.
VL_REGISTER(CustomMidiOutGetNumDevsProc, CustomMidiOutGetNumDevsProc, customNumDevs)
VL_REGISTER(CustomMidiOutGetDevCapsAProc, CustomMidiOutGetDevCapsAProc, customCaps)
VL_REGISTER(CustomMidiOutOpenProc, CustomMidiOutOpenProc, customOpen)
VL_REGISTER(CustomMidiOutCloseProc, CustomMidiOutCloseProc, customClose)
VL_REGISTER(CustomMidiOutResetProc, CustomMidiOutResetProc, customReset)
VL_REGISTER(CustomMidiOutShortMsgProc, CustomMidiOutShortMsgProc, customShortMsg)
VL_REGISTER(CustomMidiOutGetVolumeProc, CustomMidiOutGetVolumeProc, customGetVolume)
VL_REGISTER(CustomMidiOutSetVolumeProc, CustomMidiOutSetVolumeProc, customSetVolume)

VL_EXPORT void TimerProc(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto lock = guard();
    // The external clock path in inputHandler calls timerPass directly with 0 and 0x7FFFFFFF, so a
    // pass does not always come from this callback.
    timerPass(timerId, user);
}

// startRecord does not install this export on its devices. It installs recordCallback, which gives
// up while the inputs are closing, whereas this one waits for the lock.
VL_EXPORT void midiInputHandler(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR data,
                                DWORD_PTR time)
{
    auto lock = guard();
    inputHandler(device, message, instance, data, time);
}

VL_EXPORT void midiInputEchoHandler(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR data,
                                    DWORD_PTR time)
{
    auto lock = guard();
    echoHandler(device, message, instance, data, time);
}
