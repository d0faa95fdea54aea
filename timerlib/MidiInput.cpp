// MIDI input: recording into the record buffer with song-time stamps, thru and echo to output ports, and
// following an external MIDI clock.

#include "timerlib/TimerState.h"

#include <algorithm>
#include <thread>

namespace vl::timer {

namespace {

// The largest signed 32-bit value: no event time can exceed it, so such a recording is never cut
// off by time.
constexpr std::int32_t kNoEnd = 0x7FFFFFFF;

// Device callbacks wait for the lock unless the devices are being closed: the closing thread holds the
// lock and waits for the callback to return.
template <class Handler>
void fromDevice(Handler handler, HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR data,
                DWORD_PTR time)
{
    State& s = state();
    std::unique_lock lock(s.lock, std::defer_lock);
    // Polling instead of blocking lets the callback notice inputClosing between attempts. A
    // message that arrives during closing is dropped.
    while (!lock.try_lock()) {
        if (s.inputClosing)
            return;
        std::this_thread::yield();
    }
    handler(device, message, instance, data, time);
}

void recordCallback(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR data, DWORD_PTR time)
{
    fromDevice(inputHandler, device, message, instance, data, time);
}

void echoCallback(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR data, DWORD_PTR time)
{
    fromDevice(echoHandler, device, message, instance, data, time);
}

// Port 0 is the MIDI mapper and port p is device p - 1, so three devices give ports 0 to 3. The
// cap keeps the port inside the port table.
int lastEchoPort()
{
    return int(std::min<UINT>(outGetNumDevs(), kPorts - 1));
}

// The value 255 means no channel change for thruChannel and the whole port set for thruPort. Only
// channel messages are rewritten: with thruChannel 5, 0x643C92 becomes 0x643C95.
void sendThru(State& s, DWORD message)
{
    const BYTE status = message & 0xFF;
    if (s.thruChannel != 255 && status >= 0x80 && status < 0xF0)
        message = (message & ~0x0Fu) | DWORD(s.thruChannel & 0x0F);
    if (s.thruPort != 255) {
        sendToPort(s.thruPort, message);
        return;
    }
    for (int port = 0; port < s.portCount; ++port)
        sendToPort(port, message);
}

} // namespace

// The cap keeps device numbers inside the inputs array. Recording and echo use this stored count,
// so a device added later is not seen until this runs again.
void countInputs()
{
    state().inputCount = std::min<UINT>(midiInGetNumDevs(), kInputs);
}

// The caller must hold the lock. The flag has to cover both the stop and the close, and a cleared
// slot lets startEcho open that device again.
void closeInputs()
{
    State& s = state();
    s.inputClosing = true;
    for (HMIDIIN& input : s.inputs) {
        if (input) {
            midiInStop(input);
            midiInClose(input);
            input = nullptr;
        }
    }
    s.inputClosing = false;
}

// Besides device messages, this takes direct calls from startRecord with a null device, which set
// the open time or start the timer without recording an event.
void inputHandler(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR data, DWORD_PTR time)
{
    State& s = state();
    const std::int32_t now = currentMs();
    // Echo comes before the filters below, so clock messages and events past the recording's end
    // are echoed too.
    if (s.activeEchoMask)
        echoHandler(device, message, instance, data, time);
    if (message == MIM_OPEN) {
        s.inputOpenTime = now;
        return;
    }
    if (message != MIM_DATA)
        return;
    const DWORD received = DWORD(data) & 0xFFFFFF;
    const BYTE status = received & 0xFF;
    // System messages steer the song only with an external clock. Of these, only stop (0xFC) goes
    // on to be recorded.
    if (status >= 0xF0) {
        if (s.externalClock) {
            switch (status) {
            case 0xF8:
                if (s.clockRunning) {
                    // The pass runs before the count moves, so clockCount is still 0 during the
                    // first pass after a start message. Continue (0xFB) keeps the count, and start
                    // (0xFA) clears it.
                    timerPass(0, 0x7FFFFFFF);
                    s.clockCount += std::int32_t(s.clockStep);
                }
                break;
            case 0xFA:
                s.clockRunning = true;
                s.clockCount = 0;
                s.inputOpenTime = 0;
                break;
            case 0xFB:
                s.clockRunning = true;
                break;
            case 0xFC:
                s.clockRunning = false;
                break;
            }
        }
        if (status != 0xFC)
            return;
    }
    // The first message to get here starts sound and timer once. The offset puts that message at
    // recordStart: time 5000 with recordStart 2000 gives offset 3000, and 5000 - 3000 is 2000
    // again.
    if (s.synchroStart) {
        enableSound(s.portMask);
        if (s.period != 0)
            startTimer(s.period, s.barPeriod, s.beatPeriod, s.clockStep, s.startTick, s.window, s.playBuffer,
                       s.flags, s.portMask);
        s.inputOffset = s.externalClock ? s.clockCount : std::int32_t(time) - s.recordStart;
        s.synchroStart = false;
    }
    s.clockBase = s.inputOffset + s.inputOpenTime;
    if (!device)
        return;
    std::int32_t eventTime = (s.externalClock ? s.clockCount : std::int32_t(time)) - s.inputOffset;
    // The device number goes into the top byte: 0x643C92 from device 2 is stored as 0x02643C92.
    const DWORD source = DWORD(instance & 0xFF) << 24;
    DWORD word = source | received;
    // An event past the end is replaced by a stop message at the end time. Thru still sends the
    // message as received.
    if (eventTime > s.recordEnd) {
        eventTime = s.recordEnd;
        word = source | 0xFC;
    }
    if (s.soundOn && s.thru)
        sendThru(s, received);
    TimerRingBuffer* buffer = s.recordBuffer;
    if (!buffer)
        return;
    putEvent(buffer, TimerEventRecord{msToTicks(eventTime), word, word, 0, 0});
    if (!buffer->pendingInput) {
        buffer->pendingInput = 1;
        post(WM_INPUTEVENT, 0, 0);
    }
}

void echoHandler(HMIDIIN, UINT message, DWORD_PTR, DWORD_PTR data, DWORD_PTR)
{
    State& s = state();
    if (message != MIM_DATA)
        return;
    for (int port = 0; port <= lastEchoPort(); ++port) {
        if (s.activeEchoMask & (1u << port))
            sendToPort(port, DWORD(data) & 0xFFFFFF);
    }
}

int startRecord(UINT period, HWND window, TimerRingBuffer* playBuffer, TimerRingBuffer* recordBuffer,
                LONG startTick, LONG endTick, int waitForInput, DWORD deviceMask)
{
    State& s = state();
    stopRecord();
    // stopRecord has cleared recording, so stopEcho really closes the devices and recordCallback
    // can open them. stopEcho keeps echoOutputMask, and putting it back makes inputHandler echo
    // during recording and lets stopRecord resume echo afterwards.
    if (s.activeEchoMask) {
        stopEcho();
        s.activeEchoMask = s.echoOutputMask;
    } else {
        s.echoInputMask = s.echoOutputMask = 0;
    }
    const std::int32_t start = startTick == -1 ? 0 : ticksToMs(startTick);
    const std::int32_t end = endTick == -1 ? kNoEnd : endTick >= kNoEnd ? endTick : ticksToMs(endTick);
    s.period = period;
    s.window = window;
    s.playBuffer = playBuffer;
    s.recordBuffer = recordBuffer;
    s.recordStart = start;
    s.recordEnd = end;
    s.synchroStart = waitForInput != 0;
    s.recordMask = deviceMask;
    s.lastSongTime = 0;
    s.baseMs = s.baseTick = 0;
    // A negative offset places input time 0 at the start: with start 2000, 0 - (-2000) is 2000.
    s.clockBase = s.inputOffset = -start;
    s.inputOpenTime = 0;
    if (deviceMask == 0) {
        inputHandler(nullptr, MIM_OPEN, 0, 0, 0);
        s.recording = true;
    } else {
        for (UINT n = 0; n < s.inputCount; ++n) {
            if (!(deviceMask & (1u << n)))
                continue;
            // A device that fails to open is skipped, and one success is enough to record. The
            // number n comes back as the callback's instance and becomes the event's source byte.
            HMIDIIN input = nullptr;
            if (midiInOpen(&input, n, reinterpret_cast<DWORD_PTR>(recordCallback), n, CALLBACK_FUNCTION) !=
                MMSYSERR_NOERROR)
                continue;
            s.inputs[n] = input;
            midiInStart(input);
            s.recording = true;
        }
    }
    // Without waiting, an artificial message at time 0 triggers the synchronised start at once.
    // Its null device keeps it out of the buffer.
    if (s.recording && !waitForInput && !s.externalClock) {
        s.synchroStart = true;
        inputHandler(nullptr, MIM_DATA, 0, 0, 0);
    }
    return s.recording ? 1 : 0;
}

void stopRecord()
{
    State& s = state();
    // recording must be false before startEcho runs, because startEcho opens inputs only outside a
    // recording.
    if (s.recording) {
        closeInputs();
        s.recording = false;
    }
    s.clockRunning = false;
    if (s.activeEchoMask)
        startEcho(s.echoInputMask, s.echoOutputMask);
}

// Input bit n + 1 selects device n, unlike startRecord, where bit n does: here mask 2 means device
// 0. Output bit 0 is the mapper.
int startEcho(DWORD inputMask, DWORD outputMask)
{
    State& s = state();
    if (!s.recording) {
        for (UINT n = 0; n < s.inputCount && n + 1 < 32; ++n) {
            if (!(inputMask & (1u << (n + 1))) || s.inputs[n])
                continue;
            HMIDIIN input = nullptr;
            if (midiInOpen(&input, n, reinterpret_cast<DWORD_PTR>(echoCallback), n, CALLBACK_FUNCTION) ==
                MMSYSERR_NOERROR) {
                s.inputs[n] = input;
                midiInStart(input);
            }
        }
    }
    for (int port = 0; port <= lastEchoPort(); ++port) {
        if (!(outputMask & (1u << port)) || s.ports[port])
            continue;
        TimerMidiOut* handle = nullptr;
        if (outOpen(&handle, port == 0 ? MIDI_MAPPER : UINT(port - 1), 0, 0, 0) != MMSYSERR_NOERROR)
            return 0;
        s.ports[port] = handle;
    }
    // The masks are stored only after the requested outputs in range are open.
    s.echoInputMask = inputMask;
    s.echoOutputMask = outputMask;
    s.activeEchoMask = outputMask;
    return 1;
}

int stopEcho()
{
    State& s = state();
    // During recording the inputs belong to the recording, so only the masks are cleared and the
    // devices stay open.
    if (s.recording) {
        s.activeEchoMask = s.echoInputMask = s.echoOutputMask = 0;
        return 1;
    }
    closeInputs();
    for (int port = 0; port <= lastEchoPort(); ++port)
        closePort(port);
    s.activeEchoMask = 0;
    return 1;
}

} // namespace vl::timer
