// MidiMessage: immediate short messages and the command words that change the sequencer's settings, at
// once or scheduled in the ring buffer.

#include "timerlib/TimerState.h"

#include <algorithm>

namespace vl::timer {

namespace {

// `count` must stay below 32, because the mask is built by shifting a 32-bit one.
constexpr std::uint32_t bits(DWORD word, int low, int count)
{
    return (word >> low) & ((1u << count) - 1);
}

// The word holds the port in bits 24 to 30 and the MIDI bytes in its low 24 bits, status byte
// lowest. `value` is a mask of further ports to open with it.
void sendShort(State& s, DWORD word, LONG value)
{
    const int port = bits(word, 24, 7);
    DWORD mask = DWORD(value) | s.portMask;
    if (port < kPorts)
        mask |= 1u << port;
    // Sound is enabled again only when it is off or the mask gains a port, so repeated messages to
    // open ports go straight out.
    if (!s.soundOn || mask != s.portMask)
        enableSound(mask);
    const DWORD message = word & 0xFFFFFF;
    if (port < kPorts) {
        sendToPort(port, message);
        return;
    }
    // A port number of kPorts or more addresses every port.
    for (int p = 0; p < kPorts; ++p)
        sendToPort(p, message);
}

void setVolumeHalf(State& s, DWORD word, bool right)
{
    const int port = bits(word, 16, 7);
    if (port >= kPorts)
        return;
    PortVolume& v = s.volumes[port];
    (right ? v.right : v.left) = std::uint16_t(word & 0xFFFF);
    // Command 133 sets this same field; a new volume half overwrites it with -1. The volume is
    // kept even if the port is not open, and applied now only if it is.
    v.velocityPercent = -1;
    if (s.ports[port])
        applyVolume(port);
}

// Rescales the time left from `at` to a click, so a tempo change keeps its place in the bar. With
// click 3000, at 1000 and a period going from 2000 to 1000, the click moves to 2000. `oldPeriod`
// must not be zero.
std::int32_t stretch(std::int32_t click, std::int32_t at, UINT period, UINT oldPeriod)
{
    return std::int32_t(at + (std::int64_t(click) - at) * period / oldPeriod);
}

// Tempo word `tempo` at tick `value` (negative: a change made by the user).
void tempoChange(State& s, std::uint32_t tempo, LONG value, bool ratio)
{
    const UINT oldBar = s.barPeriod;
    const UINT oldBeat = s.beatPeriod;
    bool shortForm = false;
    // Tempo words 0 to 3 are no tempos but factors on the current one, 0 counting as 1. Factor 2
    // doubles the length of a whole note.
    if (!ratio && tempo <= 3) {
        s.tempoFactor = tempo == 0 ? 1 : tempo;
        tempo = s.wholeNoteTempo / 4;
        shortForm = true;
    }
    // A rate that would come out as 0 (or not fit) is refused: it would divide by zero later.
    const std::uint64_t wholeNote = std::uint64_t(tempo) * 4;
    // Microseconds per whole note with factor and ratio applied. Only the unscaled `wholeNote` is
    // stored later, so repeated changes do not compound them. A tempo of 500000 gives 2000000,
    // which at 1920 ticks per whole note means 960 ticks per second.
    const std::uint64_t scaled = wholeNote * s.tempoFactor * s.ratioMultiplier / s.ratioDivisor;
    std::uint64_t ticksPerSecond = s.ticksPerSecond;
    std::uint64_t ticksPerWhole = s.ticksPerWhole;
    if (s.fixedRate)
        ticksPerWhole = scaled * s.ticksPerSecond / 1000000;
    else if (scaled != 0)
        ticksPerSecond = s.ticksPerWhole * 1000000 / scaled;
    if (wholeNote > 0xFFFFFFFFu || ticksPerSecond == 0 || ticksPerSecond > 0xFFFF || ticksPerWhole > 0xFFFF)
        return;
    // Only a plain tempo word sets the override or is stopped by it; factors and ratios pass
    // either way.
    const bool byUser = !shortForm && !ratio;
    std::int32_t at;
    if (value < 0) {
        // -1 means the current song time; in other negative values the low 31 bits are the tick.
        // Either way `at` ends up in milliseconds and `value` in ticks.
        if (value == -1) {
            at = s.lastSongTime;
            value = msToTicks(at);
        } else {
            value &= 0x7FFFFFFF;
            at = ticksToMs(value);
        }
        if (byUser)
            s.tempoOverride = true;
    } else {
        at = ticksToMs(value);
        // Once the user has set a tempo, scheduled plain tempos are dropped here, before anything
        // is posted or changed, until command 152 clears the override.
        if (s.tempoOverride && byUser)
            return;
        post(WM_CHANGETIME, 0, value);
        post(
            WM_CHANGEVALUE, 256,
            LPARAM(std::uint32_t(std::uint64_t(tempo) * s.tempoFactor * s.ratioMultiplier / s.ratioDivisor)));
    }
    // Converted before the new rates are stored, so that the old and new tempo meet at the same
    // tick and millisecond.
    const std::int32_t baseMs = ticksToMs(value);
    s.baseMs = baseMs;
    s.baseTick = value;
    s.wholeNoteTempo = std::uint32_t(wholeNote);
    s.ticksPerSecond = std::uint16_t(ticksPerSecond);
    s.ticksPerWhole = std::uint16_t(ticksPerWhole);
    if (s.beatUnit != 0)
        s.ticksPerBar = std::uint16_t(std::uint32_t(s.ticksPerWhole) * s.beatsPerBar / s.beatUnit);
    // Milliseconds per bar: 1440 ticks at 960 per second last 1500.
    s.barPeriod = std::uint32_t(s.ticksPerBar) * 1000 / s.ticksPerSecond;
    if (s.beatsPerBar != 0)
        s.beatPeriod = s.barPeriod / s.beatsPerBar;
    if (oldBar != 0)
        s.nextBarClick = stretch(s.nextBarClick, at, s.barPeriod, oldBar);
    if (oldBeat != 0)
        s.nextBeatClick = stretch(s.nextBeatClick, at, s.beatPeriod, oldBeat);
}

// The beat unit comes as a power of two: 6 beats with exponent 3 is 6/8, which at 1920 ticks per
// whole note makes a bar of 1440 ticks.
void metreChange(State& s, DWORD word, LONG value)
{
    const std::uint32_t beats = bits(word, 16, 8);
    const std::uint32_t exponent = bits(word, 8, 8);
    // No beats, or a beat unit beyond 16 bits, would divide by zero.
    if (beats == 0 || exponent > 15)
        return;
    s.beatsPerBar = std::uint16_t(beats);
    s.beatUnit = std::uint16_t(1u << exponent);
    s.ticksPerBar = std::uint16_t(std::uint32_t(s.ticksPerWhole) * beats / s.beatUnit);
    s.barPeriod = std::uint32_t(s.ticksPerBar) * 1000 / s.ticksPerSecond;
    s.beatPeriod = s.barPeriod / beats;
    // If a click came less than 5 ms ago it serves as the new downbeat and the next ones follow a
    // full period later; otherwise bar and beat clicks are both due at once.
    if (s.lastSongTime - s.lastClick < 5) {
        s.nextBeatClick = s.lastSongTime + std::int32_t(s.beatPeriod);
        s.nextBarClick = s.lastSongTime + std::int32_t(s.barPeriod);
    } else {
        s.nextBeatClick = s.nextBarClick = s.lastSongTime;
    }
    post(WM_CHANGETIME, 0, value);
    post(WM_CHANGEVALUE, 512, LPARAM(word & 0xFFFFFF));
}

// Silences the source port-channel and moves its buffered events to the target.
void moveChannel(State& s, DWORD word)
{
    // A port-channel is port times 16 plus channel: 0x12 is port 1, channel 2.
    const std::uint32_t source = bits(word, 12, 11);
    const std::uint32_t target = bits(word, 0, 12);
    if (source < kPortChannels)
        silencePortChannel(int(source));
    TimerRingBuffer* b = s.playBuffer;
    if (!b || b->held == 0)
        return;
    const std::uint32_t sourcePort = source >> 4, sourceChannel = source & 15;
    const DWORD replace = ((target >> 4) & 0x7F) << 24 | (target & 15);
    TimerEventRecord* slots = records(b);
    std::uint32_t slot = b->direction > 0 ? b->forwardHead : b->backwardHead;
    for (std::uint32_t i = 0; i < b->held; ++i) {
        // Steps back from the head against the play direction, over the `held` events only,
        // wrapping between `base` and `end`, which is exclusive.
        slot = b->direction > 0 ? (slot == b->base ? b->end - 1 : slot - 1)
                                : (slot + 1 >= b->end ? b->base : slot + 1);
        TimerEventRecord& r = slots[slot];
        // Command words keep their parameters even when their bits happen to look like this channel.
        if (r.forwardWord & 0x80000000u || bits(r.forwardWord, 24, 7) != sourcePort ||
            (r.forwardWord & 15) != sourceChannel)
            continue;
        // Only the port and channel bits change; both words get them so that either play direction
        // uses the target. Moved from port 1, channel 2 to port 2, channel 5, 0x01403C92 becomes
        // 0x02403C95.
        r.forwardWord = (r.forwardWord & ~0x7F00000Fu) | replace;
        r.backwardWord = (r.backwardWord & ~0x7F00000Fu) | replace;
    }
}

} // namespace

// Bit 31 marks a command word, whose top byte is therefore 128 or more. The meaning of `value`
// depends on the word: a port mask for short messages and sound commands, a tick for tempo and
// metre.
void midiMessage(DWORD word, LONG value)
{
    State& s = state();
    if (!(word & 0x80000000u)) {
        sendShort(s, word, value);
        return;
    }
    const int command = int(word >> 24);
    switch (command) {
    case 129:
    case 130: {
        const std::uint32_t pc = bits(word, 12, 11);
        // All twelve bits set selects the global transposition; the test needs bit 23 too, which
        // `pc` leaves out. The amount is a signed byte, so 0xFE is -2.
        if (command == 130 && bits(word, 12, 12) == 0xFFF) {
            allNotesOff();
            s.globalTransposition = std::int8_t(word & 0xFF);
        } else if (pc < kPortChannels) {
            if (command == 129)
                s.channels[pc].filters = BYTE(word & 0xFF);
            else
                s.channels[pc].transposition = std::int8_t(word & 0xFF);
        }
        break;
    }
    case 131:
    case 132:
        setVolumeHalf(s, word, command == 132);
        break;
    case 133: {
        const int port = bits(word, 16, 7);
        if (port < kPorts)
            s.volumes[port].velocityPercent = std::int16_t(word & 0xFFFF);
        break;
    }
    case 134:
        resetPortChannels();
        if (s.soundOn) {
            for (int port = 0; port < s.portCount; ++port)
                sendToPort(port, 0xFF);
        }
        break;
    case 135:
    case 136: {
        const std::uint16_t rate = std::uint16_t(bits(word, 8, 16));
        if (rate == 0)
            break; // both conversions divide by the rate
        (command == 135 ? s.ticksPerSecond : s.ticksPerWhole) = rate;
        // Chooses which rate later tempo changes keep: if set, ticks per second stay and ticks per
        // whole note are recomputed, otherwise the reverse.
        s.fixedRate = (word & 0xFF) != 0;
        break;
    }
    case 137:
        tempoChange(s, bits(word, 0, 24), value, false);
        break;
    case 138:
        // The sounding click must end before the port changes, or its note-off would go to the new
        // port.
        clickOff();
        s.clickPort = int(bits(word, 8, 8));
        break;
    case 139:
        clickOff();
        s.clickChannel = BYTE(bits(word, 8, 8));
        rebuildClicks();
        break;
    case 140:
    case 142:
        // The note-off goes out before the note or velocity changes and the click messages are
        // rebuilt, while it still matches the sounding note.
        if (s.accentSounding) {
            sendToPort(s.clickPort, s.accentOff);
            s.accentSounding = false;
        }
        (command == 140 ? s.accentVelocity : s.accentNote) = BYTE(bits(word, 8, 7));
        rebuildClicks();
        break;
    case 141:
    case 143:
        if (s.normalSounding) {
            sendToPort(s.clickPort, s.normalOff);
            s.normalSounding = false;
        }
        (command == 141 ? s.normalVelocity : s.normalNote) = BYTE(bits(word, 8, 7));
        rebuildClicks();
        break;
    case 144:
        s.countInBars = int(bits(word, 8, 8));
        break;
    case 145:
        // Holds only for the next command 146, which clears it; a 146 without a 145 before it
        // changes no flag.
        s.flagMask = WORD(bits(word, 8, 16));
        break;
    case 146:
        // The two parts share no bits, so the sum merges them: flags 5, mask 3 and new bits 2 give
        // 6.
        s.flags = WORD((s.flags & ~s.flagMask) + (bits(word, 8, 16) & s.flagMask));
        s.flagMask = 0;
        s.externalClock = s.flags & kTimerExternalClock;
        s.metronomeOn = s.flags & (kTimerAccentClicks | kTimerBeatClicks);
        s.thru = s.flags & kTimerThru;
        break;
    case 147:
        metreChange(s, word, value);
        break;
    case 150:
        // Sets the clock back so that the given tick falls at the present moment.
        s.clockBase = currentMs() - ticksToMs(std::int32_t(bits(word, 0, 24)));
        s.lastSongTime = 0;
        allNotesOff();
        break;
    case 151:
        // The widest port number of the word stands for "every port", which 7 bits cannot hold.
        s.thruPort = bits(word, 16, 7) == 0x7F ? 255 : int(bits(word, 16, 7));
        s.thruChannel = int(bits(word, 12, 4));
        break;
    case 152:
        for (PortChannel& c : s.channels)
            c.filters = 0;
        s.tempoOverride = false;
        break;
    case 153: {
        // Read first, since the calls below change the sound state. Either order ends with sound
        // as it was before.
        const bool on = s.soundOn;
        if (on) {
            disableSound();
            enableSound(DWORD(value));
        } else {
            enableSound(DWORD(value));
            disableSound();
        }
        break;
    }
    case 154:
        enableSound(DWORD(value));
        break;
    case 155:
        disableSound();
        break;
    case 156:
        moveChannel(s, word);
        break;
    case 157: {
        const std::uint32_t divisor = bits(word, 12, 12), multiplier = bits(word, 0, 12);
        s.ratioDivisor = divisor == 0 ? 1 : divisor;
        s.ratioMultiplier = multiplier == 0 ? 1 : multiplier;
        // Passes the stored tempo as a ratio change, so it is neither read as a short form nor
        // counted as the user's. Divisor 2 with multiplier 1 plays twice as fast.
        tempoChange(s, s.wholeNoteTempo / 4, value, true);
        break;
    }
    case 158:
        // Feeds the low 24 bits through the input handler like a received short message, stamped
        // with the milliseconds since input was opened.
        inputHandler(reinterpret_cast<HMIDIIN>(UINT_PTR(0xFFFF)), MIM_DATA, 0xFFFF, word & 0xFFFFFF,
                     DWORD_PTR(std::uint32_t(currentMs() - s.inputOpenTime)));
        break;
    default:
        break;
    }
}

} // namespace vl::timer
