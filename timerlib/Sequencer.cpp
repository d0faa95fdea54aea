// The sequencer clock: the millisecond song clock, the tick conversions of the tempo model, the metronome
// and the timer pass that plays due records from the ring buffer.

#include "timerlib/TimerState.h"

#include "platform/mmtimer/MmTimer.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>
#include <cstdlib>

namespace vl::timer {

namespace {

// User value that tells timerPass to read the clock; any other value is taken as the song time
// itself.
constexpr DWORD_PTR kReadClock = 0x7FFFFFFF;

// Runs on the multimedia timer's thread, so it takes the lock itself. The non-zero timer id it
// passes on makes the pass a timed one.
void timerCallback(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    State& s = state();
    // A pass that would wait is skipped: the next one comes within a period.
    std::unique_lock lock(s.lock, std::try_to_lock);
    if (lock.owns_lock())
        timerPass(timerId, user);
}

// Saturates instead of wrapping, so an extreme time stays at the end of the range and keeps its
// sign.
std::int32_t clamp32(std::int64_t value)
{
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void storeParameters(State& s, UINT period, UINT barPeriod, UINT beatPeriod, UINT clockStep, LONG startTick,
                     HWND window, TimerRingBuffer* playBuffer, WORD flags, DWORD portMask)
{
    (void)portMask;
    s.period = period;
    s.barPeriod = barPeriod;
    s.beatPeriod = beatPeriod;
    s.clockStep = clockStep;
    s.startTick = startTick;
    s.window = window;
    s.playBuffer = playBuffer;
    s.flags = flags;
    s.externalClock = flags & kTimerExternalClock;
    s.metronomeOn = flags & (kTimerAccentClicks | kTimerBeatClicks);
    s.thru = flags & kTimerThru;
    s.accentSounding = s.normalSounding = false;
    // A click of an earlier run may lie ahead of the new song time; it must not hold the clicks back.
    s.lastClick = -1000;
    rebuildClicks();
}

// Moves a click time that lies far from the first record onto the click grid next to it.
void alignClick(std::int32_t& click, UINT period, std::int32_t first)
{
    // A zero period means there is no grid, and the divisions below could not be done.
    if (period == 0)
        return;
    // The click lands after the first record: click 0, period 500 and first 1200 give (2 + 1) *
    // 500 = 1500. In the other direction, click 2000 moves back by one whole period to 1500. A
    // click less than a period after the first record stays put.
    if (first > click)
        click += std::int32_t((std::uint32_t(first - click) / period + 1) * period);
    else if (first < click - std::int32_t(period))
        click -= std::int32_t(std::uint32_t(click - first) / period * period);
}

void sendClick(State& s, bool accent)
{
    // Ending the previous click first keeps at most one click sounding, which the either-or in
    // clickOff depends on.
    clickOff();
    sendToPort(s.clickPort, accent ? s.accentOn : s.normalOn);
    (accent ? s.accentSounding : s.normalSounding) = true;
}

// Plays at most one click per pass. The click times move on even when sound is off or the port is
// closed, so the grid is still right when clicks become audible.
void metronome(State& s, std::int32_t signedTime, int direction)
{
    // Nothing is due yet, or the last click was under 5 ms away: after a click at 1000, a pass at
    // 1003 does nothing.
    if (signedTime <= direction * s.nextBeatClick ||
        std::llabs(std::int64_t(s.lastSongTime) - s.lastClick) < 5)
        return;
    const bool portReady = s.clickPort >= 0 && s.clickPort < kPorts && s.ports[s.clickPort];
    if (signedTime > direction * s.nextBarClick) {
        // The beat grid restarts from the bar line, so this must come before nextBarClick moves.
        // With a bar of 2000 and a beat of 500, passing 2000 sets the next beat to 2500 and the
        // next bar to 4000.
        s.nextBeatClick = s.nextBarClick + std::int32_t(s.beatPeriod);
        s.nextBarClick += std::int32_t(s.barPeriod);
        if (s.countIn > 0)
            --s.countIn;
        if (s.soundOn && s.metronomeOn && portReady) {
            // Without the accent flag the bar line gets the normal click.
            sendClick(s, s.flags & kTimerAccentClicks);
            s.lastClick = s.lastSongTime;
        }
    } else {
        s.nextBeatClick += std::int32_t(s.beatPeriod);
        if (s.soundOn && (s.flags & kTimerBeatClicks) && portReady) {
            sendClick(s, false);
            s.lastClick = s.lastSongTime;
        }
    }
}

// A short message from a record: transposed, velocity-scaled, tracked in the held-note bitmap and
// filtered before it leaves.
void playShortMessage(State& s, DWORD word)
{
    // The word holds status, data1, data2 and port from the low byte up: 0x02643C91 is port 2,
    // note-on on channel index 1, note 60, velocity 100.
    const int port = (word >> 24) & 0x7F;
    BYTE status = word & 0xFF;
    BYTE data1 = (word >> 8) & 0xFF;
    BYTE data2 = (word >> 16) & 0xFF;
    // Ports beyond the table and words without a status byte (an empty record) are never sent.
    if (port >= kPorts || status < 0x80)
        return;
    const int channel = status & 0x0F;
    PortChannel& pc = s.channels[port * 16 + channel];
    const BYTE kind = status & 0xF0;
    if (kind == 0x80 || kind == 0x90) {
        if (data1 == 0)
            return;
        const int note = int(data1) + s.globalTransposition + pc.transposition;
        // A note transposed outside the keyboard is dropped rather than folded onto another key.
        if (note < 0 || note > 127)
            return;
        data1 = BYTE(note);
        // A negative percentage means no scaling. At 50 percent velocity 100 becomes 50; at 200
        // percent velocity 80 would be 160 and is capped at 127.
        const std::int32_t percent = s.volumes[port].velocityPercent;
        if (percent >= 0)
            data2 = BYTE(std::min<std::int32_t>(127, data2 * percent / 100));
        // One bit per sounding note after transposition: note 60 is bit 28 of held[1].
        const std::uint32_t bit = 1u << (note % 32);
        std::uint32_t& held = pc.held[note / 32];
        if (kind == 0x90) {
            // The count changes only when the bit does, so a repeated note-on is not counted twice
            // and a stray note-off cannot take it below zero.
            if (!(held & bit))
                ++pc.heldCount;
            held |= bit;
        } else {
            if (held & bit)
                --pc.heldCount;
            held &= ~bit;
        }
    }
    // Checked after the bitmap update, so notes are tracked even while the port is closed.
    if (!s.ports[port])
        return;
    const bool isController = kind == 0xB0;
    // Filter bits: 0x01 stops program changes, 0x02 controller 7 (volume), 0x04 controller 10
    // (pan), and 0x80 every channel message while system messages from 0xF0 up still pass.
    if ((pc.filters & 0x01 && kind == 0xC0) || (pc.filters & 0x02 && isController && data1 == 7) ||
        (pc.filters & 0x04 && isController && data1 == 10) || (pc.filters & 0x80 && status < 0xF0))
        return;
    sendToPort(port, DWORD(status) | DWORD(data1) << 8 | DWORD(data2) << 16);
}

} // namespace

State& state()
{
    static State s;
    return s;
}

std::int32_t ticksToMs(std::int32_t ticks)
{
    const State& s = state();
    // The product is formed in 64 bits so that long songs cannot overflow it. At 96 ticks per
    // second and zero bases, 48 ticks are 500 ms. ticksPerSecond must not be zero.
    return clamp32((std::int64_t(ticks) - s.baseTick) * 1000 / s.ticksPerSecond + s.baseMs);
}

std::int32_t msToTicks(std::int32_t ms)
{
    const State& s = state();
    // Adding 500 rounds positive times to the nearest tick: at 96 ticks per second 505 ms gives 48
    // and 506 ms gives 49.
    return clamp32(((std::int64_t(ms) - s.baseMs) * s.ticksPerSecond + 500) / 1000 + s.baseTick);
}

// The value has no fixed origin; song time is its distance from clockBase.
std::int32_t currentMs()
{
    const State& s = state();
    return s.externalClock ? s.clockCount : std::int32_t(timeGetTime());
}

// Without a window the message is dropped. Posting does not wait for the receiver, so it can be
// done in the middle of a timer pass.
void post(UINT message, WPARAM wParam, LPARAM lParam)
{
    const State& s = state();
    if (s.window)
        PostMessage(s.window, message, wParam, lParam);
}

// Must run again after a change of click channel, note or velocity, since clicks are sent from
// these prepared words. Channel 9, note 42 and velocity 120 give 0x00782A99.
void rebuildClicks()
{
    State& s = state();
    const DWORD channel = s.clickChannel & 0x0F;
    s.accentOn = (0x90 + channel) | DWORD(s.accentNote) << 8 | DWORD(s.accentVelocity) << 16;
    s.normalOn = (0x90 + channel) | DWORD(s.normalNote) << 8 | DWORD(s.normalVelocity) << 16;
    s.accentOff = (0x80 + channel) | DWORD(s.accentNote) << 8;
    s.normalOff = (0x80 + channel) | DWORD(s.normalNote) << 8;
}

void clickOff()
{
    State& s = state();
    if (s.normalSounding)
        sendToPort(s.clickPort, s.normalOff);
    else if (s.accentSounding)
        sendToPort(s.clickPort, s.accentOff);
    s.normalSounding = s.accentSounding = false;
}

void stopTimer()
{
    State& s = state();
    if (!s.running)
        return;
    if (s.timerId) {
        timeKillEvent(s.timerId);
        s.timerId = 0;
    }
    if (s.raisedPeriod) {
        // Windows requires each timeBeginPeriod to be matched by a timeEndPeriod with the same
        // value, which is why raisedPeriod remembers it.
        timeEndPeriod(s.raisedPeriod);
        s.raisedPeriod = 0;
    }
    s.running = false;
}

int startTimer(UINT period, UINT barPeriod, UINT beatPeriod, UINT clockStep, LONG startTick, HWND window,
               TimerRingBuffer* playBuffer, WORD flags, DWORD portMask)
{
    State& s = state();
    // The old timer goes first, so a period of 0 amounts to a plain stop that returns 0.
    stopTimer();
    if (period == 0)
        return 0;
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR)
        period = std::clamp(period, caps.wPeriodMin, caps.wPeriodMax);
    s.timerCalls = 0;
    // The ticksToMs calls below depend on these bases, so they are cleared first.
    s.baseMs = s.baseTick = 0;
    enableSound(portMask);
    storeParameters(s, period, barPeriod, beatPeriod, clockStep, startTick, window, playBuffer, flags,
                    portMask);
    s.countIn = s.countInBars + 1;
    s.endOfDataPosted = false;
    if (playBuffer) {
        if (playBuffer->direction != 0)
            playBuffer->direction = 1;
        MSG msg;
        // The flag is taken from the real message queue: a WM_PERIOD left over from an earlier run
        // still counts as waiting.
        playBuffer->pendingPeriod = PeekMessage(&msg, window, WM_PERIOD, WM_PERIOD, PM_NOREMOVE) ? 1 : 0;
        setPendingTaken(playBuffer,
                        PeekMessage(&msg, window, WM_TAKENEVENT, WM_TAKENEVENT, PM_NOREMOVE) ? 1 : 0);
    }
    s.nextBarClick = s.nextBeatClick = ticksToMs(startTick);
    TimerEventRecord first{};
    const std::int32_t firstMs =
        playBuffer && peekEvent(playBuffer, &first) ? ticksToMs(first.time) : ticksToMs(startTick);
    // Makes song time begin at the first record: with the clock at 100000 and that record at 2000
    // ms, the base is 98000.
    s.clockBase = currentMs() - firstMs;
    s.lastSongTime = 0;
    // With a count-in, the clicks stay anchored at the start tick instead.
    if (s.countInBars == 0) {
        alignClick(s.nextBarClick, barPeriod, firstMs);
        alignClick(s.nextBeatClick, beatPeriod, firstMs);
    }
    // With an external clock no system timer is created; currentMs then returns clockCount.
    if (!s.externalClock) {
        if (timeBeginPeriod(period) == TIMERR_NOERROR)
            s.raisedPeriod = period;
        s.timerId = timeSetEvent(period, 0, timerCallback, kReadClock, TIME_PERIODIC);
        // Gives back the raised resolution when no timer could be created.
        if (!s.timerId && s.raisedPeriod) {
            timeEndPeriod(s.raisedPeriod);
            s.raisedPeriod = 0;
        }
    }
    s.running = s.timerId != 0 || s.externalClock;
    return s.running ? 1 : 0;
}

// Replaces the parameters without restarting: a running timer keeps its rate, and the clock base
// and count-in stay as they are.
int setTimerData(UINT period, UINT barPeriod, UINT beatPeriod, UINT clockStep, LONG startTick, HWND window,
                 TimerRingBuffer* playBuffer, WORD flags, DWORD portMask)
{
    State& s = state();
    enableSound(portMask);
    storeParameters(s, period, barPeriod, beatPeriod, clockStep, startTick, window, playBuffer, flags,
                    portMask);
    s.lastSongTime = startTick;
    return 1;
}

void goToTime(LONG tick, HWND window, TimerRingBuffer* playBuffer, int resetBase)
{
    State& s = state();
    s.window = window;
    s.playBuffer = playBuffer;
    if (resetBase) {
        s.lastSongTime = 0;
        s.baseMs = s.baseTick = 0;
    }
    // A timer id of 0 turns the due check off, so the pass takes every record waiting in the
    // buffer at once. The bases must be reset before this conversion.
    timerPass(0, DWORD_PTR(std::uint32_t(ticksToMs(tick))));
}

void timerPass(UINT timerId, DWORD_PTR user)
{
    State& s = state();
    // The lock is recursive and would let a nested call on the same thread through; this flag
    // stops it.
    if (s.busy)
        return;
    s.busy = true;
    std::int32_t songTime;
    if (user == kReadClock) {
        songTime = currentMs() - s.clockBase;
    } else {
        songTime = std::int32_t(std::uint32_t(user));
        // An explicit time re-anchors the clock, so later passes continue from there.
        s.clockBase = currentMs() - songTime;
    }
    ++s.timerCalls;
    TimerRingBuffer* buffer = s.playBuffer;
    const std::int32_t songTick = msToTicks(songTime);
    // A new WM_PERIOD needs the previous one acknowledged and the position moved by more than one
    // tick or one millisecond.
    if (buffer && !buffer->pendingPeriod &&
        (std::llabs(std::int64_t(s.lastPostedTick) - songTick) > 1 ||
         std::llabs(std::int64_t(s.lastSongTime) - songTime) > 1)) {
        s.lastPostedTick = songTick;
        buffer->pendingPeriod = 1;
        post(WM_PERIOD, 0, songTick);
    }
    s.lastSongTime = songTime;
    int direction = !buffer || buffer->direction > 0 ? 1 : -1;
    // Negated when playing backward, so that larger means later in both directions: at 3000 a
    // record at 2900 is not yet due, because -3000 is below -2900.
    std::int32_t signedTime = direction * songTime;

    // Past the end of the recording, the input handler is given a MIDI Stop (0xFC) stamped with
    // the end time.
    if (s.recording && songTime > s.recordEnd)
        inputHandler(nullptr, MIM_DATA, 0, 0xFC, DWORD_PTR(std::uint32_t(s.recordEnd)));

    const bool timed = timerId != 0;
    if (timed)
        metronome(s, signedTime, direction);

    if (buffer && buffer->direction != 0) {
        for (;;) {
            TimerEventRecord record{};
            if (!peekEvent(buffer, &record)) {
                // Posted once each time the buffer runs dry, not once per millisecond.
                if (!isFull(buffer) && !s.endOfDataPosted) {
                    s.endOfDataPosted = true;
                    post(WM_ENDOFDATA, 0, 0);
                }
                break;
            }
            s.endOfDataPosted = false;
            const bool forwardNow = buffer->direction > 0;
            const DWORD word = forwardNow ? record.forwardWord : record.backwardWord;
            const std::int32_t recordMs = ticksToMs(record.time);
            // Tested before the due check, so a marker takes effect as soon as it is next in line,
            // and no WM_TAKENEVENT is posted for it.
            if (word == kTimerRebaseMarker) {
                getEvent(buffer, nullptr);
                // Moves the base so that this moment becomes the record's time: at song time 5000
                // a marker at 0 adds 5000. recordMs was converted with the old bases, which are
                // cleared only afterwards.
                s.clockBase += songTime - recordMs;
                songTime = recordMs;
                s.lastSongTime = 0;
                buffer->direction = 1;
                direction = 1;
                s.baseMs = s.baseTick = 0;
                signedTime = songTime;
                continue;
            }
            // Records are taken in buffer order, so the first one not yet due ends the pass.
            if (timed && signedTime < direction * recordMs)
                break;
            getEvent(buffer, nullptr);
            setPendingTaken(buffer, 1);
            post(WM_TAKENEVENT, WPARAM(std::uint32_t(record.time)),
                 LPARAM(forwardNow ? record.forwardUser : record.backwardUser));
            // The top bit marks a command word rather than a short message. A command may move the
            // clock base, so the song time is worked out again before the next record is judged.
            if (word & 0x80000000u) {
                const std::int32_t base = s.clockBase;
                midiMessage(word, record.time);
                if (s.clockBase != base) {
                    songTime = currentMs() - s.clockBase;
                    s.lastSongTime = songTime;
                    signedTime = direction * songTime;
                }
            } else if (s.soundOn) {
                playShortMessage(s, word);
            }
        }
    }
    s.busy = false;
}

} // namespace vl::timer
