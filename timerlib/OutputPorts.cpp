// Output devices (the program's custom devices first, then the system's) and the 32 output ports with
// their volume records and the held notes of every port-channel, so that closing a port never leaves a
// note hanging.

#include "timerlib/TimerState.h"

#include <algorithm>
#include <cstring>

namespace vl::timer {

namespace {

// Output handles come from a fixed pool: nothing is allocated while playing, and a value that is not a
// handle in use is refused instead of dereferenced.
constexpr size_t kHandles = 128;
TimerMidiOut g_handles[kHandles];
bool g_handleUsed[kHandles];

// Takes the first free slot and resets it, which matters because outOpen sets kind only for custom
// devices; a system handle relies on the reset value. Null means that all 128 slots are in use.
TimerMidiOut* newHandle()
{
    for (size_t i = 0; i < kHandles; ++i) {
        if (!g_handleUsed[i]) {
            g_handleUsed[i] = true;
            g_handles[i] = TimerMidiOut{};
            return &g_handles[i];
        }
    }
    return nullptr;
}

// Works on plain integers, so any value can be checked without being dereferenced. The address of
// g_handles[3] gives 3, and an address between two entries gives kHandles. An address beyond the
// pool can give an even larger index, so callers must compare with kHandles.
size_t handleIndex(const TimerMidiOut* handle)
{
    const auto address = reinterpret_cast<UINT_PTR>(handle);
    const auto first = reinterpret_cast<UINT_PTR>(&g_handles[0]);
    if (address < first || (address - first) % sizeof(TimerMidiOut) != 0)
        return kHandles;
    return (address - first) / sizeof(TimerMidiOut);
}

bool isLive(const TimerMidiOut* handle)
{
    const size_t i = handleIndex(handle);
    return i < kHandles && g_handleUsed[i];
}

// The handle must be live, because the index is not checked here.
void deleteHandle(TimerMidiOut* handle)
{
    g_handleUsed[handleIndex(handle)] = false;
}

HMIDIOUT systemHandle(const TimerMidiOut* handle)
{
    return reinterpret_cast<HMIDIOUT>(static_cast<UINT_PTR>(handle->real));
}

// The program's function is asked on each call and nothing is cached, so device numbering follows
// its current answer.
UINT customCount()
{
    const State& s = state();
    return s.customNumDevs ? s.customNumDevs() : 0;
}

constexpr BYTE kSustain = 64;
constexpr BYTE kAllSoundOff = 120;
constexpr BYTE kAllNotesOff = 123;

// The value byte stays 0, which for the sustain controller means pedal up: channel 2 with
// controller 64 gives 0x40B2.
DWORD controller(int channel, BYTE number)
{
    return DWORD(0xB0 + channel) | DWORD(number) << 8;
}

} // namespace

UINT outGetNumDevs()
{
    return midiOutGetNumDevs() + customCount();
}

// The argument may be a device number, MIDI_MAPPER or an open handle, tried in that order. With
// two custom devices, number 3 is system device 1. A value that fits no number is looked up in the
// pool and refused if it is not live.
MMRESULT outGetDevCaps(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size)
{
    State& s = state();
    const UINT custom = customCount();
    if (device < custom && s.customCaps)
        return s.customCaps(UINT(device), caps, size);
    if (device >= custom && device < custom + midiOutGetNumDevs())
        return midiOutGetDevCapsA(device - custom, caps, size);
    if (device == MIDI_MAPPER)
        return midiOutGetDevCapsA(MIDI_MAPPER, caps, size);
    const auto* handle = reinterpret_cast<const TimerMidiOut*>(device);
    if (!isLive(handle))
        return MMSYSERR_BADDEVICEID;
    if (handle->kind == 0)
        return midiOutGetDevCapsA(reinterpret_cast<UINT_PTR>(systemHandle(handle)), caps, size);
    return s.customCaps ? s.customCaps(UINT(handle->real), caps, size) : MMSYSERR_BADDEVICEID;
}

// On any failure after the null check the caller's place holds null. The kind recorded here
// decides whether later calls go to the system or to the custom functions.
MMRESULT outOpen(TimerMidiOut** place, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!place)
        return MMSYSERR_INVALPARAM;
    State& s = state();
    TimerMidiOut* handle = newHandle();
    *place = handle;
    if (!handle)
        return MMSYSERR_NOMEM;
    const UINT custom = customCount();
    MMRESULT result;
    if (device < custom && s.customOpen) {
        handle->kind = 1;
        result = s.customOpen(&handle->real, device, callback, instance, flags);
    } else {
        HMIDIOUT out = nullptr;
        // MIDI_MAPPER is a special value, not an index, so the custom count must not be subtracted
        // from it.
        result = midiOutOpen(&out, device == MIDI_MAPPER ? MIDI_MAPPER : device - custom, callback, instance,
                             flags);
        handle->real = reinterpret_cast<UINT_PTR>(out);
    }
    // The slot goes back to the pool; otherwise repeated failed opens would use it up.
    if (result != MMSYSERR_NOERROR) {
        deleteHandle(handle);
        *place = nullptr;
    }
    return result;
}

MMRESULT outClose(TimerMidiOut* handle)
{
    if (!isLive(handle) || handle->kind > 1)
        return MMSYSERR_INVALHANDLE;
    State& s = state();
    MMRESULT result;
    if (handle->kind == 0)
        result = midiOutClose(systemHandle(handle));
    else
        result = s.customClose ? s.customClose(handle->real) : MMSYSERR_INVALHANDLE;
    // The slot is freed whatever the device answered, so the handle must not be used again even
    // when an error is returned.
    deleteHandle(handle);
    return result;
}

MMRESULT outReset(TimerMidiOut* handle)
{
    if (!isLive(handle) || handle->kind > 1)
        return MMSYSERR_INVALHANDLE;
    if (handle->kind == 0)
        return midiOutReset(systemHandle(handle));
    const State& s = state();
    return s.customReset ? s.customReset(handle->real) : MMSYSERR_INVALHANDLE;
}

MMRESULT outShortMsg(TimerMidiOut* handle, DWORD message)
{
    if (!isLive(handle) || handle->kind > 1)
        return MMSYSERR_INVALHANDLE;
    if (handle->kind == 0)
        return midiOutShortMsg(systemHandle(handle), message);
    const State& s = state();
    return s.customShortMsg ? s.customShortMsg(handle->real, message) : MMSYSERR_INVALHANDLE;
}

MMRESULT outGetVolume(TimerMidiOut* handle, LPDWORD volume)
{
    if (!isLive(handle) || handle->kind > 1)
        return MMSYSERR_INVALHANDLE;
    if (handle->kind == 0)
        return midiOutGetVolume(systemHandle(handle), volume);
    const State& s = state();
    return s.customGetVolume ? s.customGetVolume(handle->real, volume) : MMSYSERR_INVALHANDLE;
}

MMRESULT outSetVolume(TimerMidiOut* handle, DWORD volume)
{
    if (!isLive(handle) || handle->kind > 1)
        return MMSYSERR_INVALHANDLE;
    if (handle->kind == 0)
        return midiOutSetVolume(systemHandle(handle), volume);
    const State& s = state();
    return s.customSetVolume ? s.customSetVolume(handle->real, volume) : MMSYSERR_INVALHANDLE;
}

// A closed or out-of-range port is ignored, so callers can loop up to portCount without checking
// for gaps.
void sendToPort(int port, DWORD message)
{
    State& s = state();
    if (port >= 0 && port < kPorts && s.ports[port])
        outShortMsg(s.ports[port], message);
}

// The left level goes in the low word and the right in the high word. A device that accepts it is
// marked -2. Otherwise the louder side is kept as a percentage, with -1 for full level: left
// 0x8000 and right 0x4000 give 32768 * 100 / 65535, which is 50. The port must be open.
void applyVolume(int port)
{
    State& s = state();
    PortVolume& v = s.volumes[port];
    if (outSetVolume(s.ports[port], DWORD(v.left) | DWORD(v.right) << 16) == MMSYSERR_NOERROR) {
        v.velocityPercent = -2;
        return;
    }
    const std::uint32_t loudest = std::max(v.left, v.right);
    v.velocityPercent = loudest == 0xFFFF ? -1 : std::int32_t(loudest * 100 / 0xFFFF);
}

void enableSound(DWORD mask)
{
    State& s = state();
    s.portMask = mask;
    int first = -1;
    int port = 0;
    // The loop ends after the highest set bit, and that position becomes portCount: mask 5 gives
    // 3. Open ports whose bit is clear below it are closed; higher ones are not visited.
    for (DWORD rest = mask; rest != 0 && port < kPorts; ++port, rest >>= 1) {
        if (rest & 1) {
            if (!s.ports[port]) {
                TimerMidiOut* handle = nullptr;
                // A port that cannot be opened stays null and the rest are still tried.
                if (outOpen(&handle, port == 0 ? MIDI_MAPPER : UINT(port - 1), 0, 0, 0) != MMSYSERR_NOERROR)
                    continue;
                s.ports[port] = handle;
                // The device's own volume must be read before applyVolume changes it, since
                // closePort writes the saved value back. A percentage of 0 or more means that the
                // device refused a volume earlier, so it is not asked again.
                if (s.volumes[port].velocityPercent < 0) {
                    DWORD volume = 0;
                    if (outGetVolume(handle, &volume) == MMSYSERR_NOERROR)
                        s.volumes[port].saved = volume;
                    applyVolume(port);
                }
            }
            if (first < 0)
                first = port;
        } else if (s.ports[port]) {
            closePort(port);
        }
    }
    // Click and thru move to the first open port if theirs is closed. A thruPort of 255 stays, as
    // it means the whole port set.
    if (first >= 0) {
        if (s.clickPort < 0 || s.clickPort >= kPorts || !s.ports[s.clickPort])
            s.clickPort = first;
        if (s.thruPort != 255 && (s.thruPort >= kPorts || !s.ports[s.thruPort]))
            s.thruPort = first;
    }
    s.soundOn = true;
    s.portCount = port;
    s.accentSounding = s.normalSounding = false;
    rebuildClicks();
}

void disableSound()
{
    State& s = state();
    if (s.soundOn) {
        // Goes through the full table, not just portCount, because ports above the current mask
        // may be open.
        for (int port = 0; port < kPorts; ++port)
            closePort(port);
    }
    s.soundOn = false;
    s.portMask = 0;
}

// The index combines port and channel: 37 is port 2, channel 5. The pedal is released first, or it
// could keep notes sounding after their note-offs. Held notes get individual note-offs as well,
// for devices that ignore the two closing controllers. Held bits are 32 to a word, so note 60 is
// bit 28 of word 1.
void silencePortChannel(int pc)
{
    State& s = state();
    const int port = pc / 16;
    const int channel = pc % 16;
    PortChannel& c = s.channels[pc];
    sendToPort(port, controller(channel, kSustain));
    if (c.heldCount != 0) {
        for (int note = 0; note < 128; ++note) {
            if (c.held[note / 32] & (1u << (note % 32)))
                sendToPort(port, DWORD(0x80 + channel) | DWORD(note) << 8);
        }
    }
    std::memset(c.held, 0, sizeof c.held);
    c.heldCount = 0;
    sendToPort(port, controller(channel, kAllSoundOff));
    sendToPort(port, controller(channel, kAllNotesOff));
}

// Silencing, restoring the volume and resetting all need the open handle, so closing comes last.
// Clearing the slot makes a second call do nothing.
void closePort(int port)
{
    State& s = state();
    if (port < 0 || port >= kPorts || !s.ports[port])
        return;
    if (port == s.clickPort)
        clickOff();
    for (int channel = 0; channel < 16; ++channel)
        silencePortChannel(port * 16 + channel);
    // 0xFFFFFFFF is the value resetPortChannels stores before any volume is read. Neither it nor 0
    // is written back.
    const std::uint32_t saved = s.volumes[port].saved;
    if (saved != 0 && saved != 0xFFFFFFFFu)
        outSetVolume(s.ports[port], saved);
    outReset(s.ports[port]);
    outClose(s.ports[port]);
    s.ports[port] = nullptr;
}

void allNotesOff()
{
    State& s = state();
    if (!s.soundOn)
        return;
    for (int port = 0; port < s.portCount; ++port) {
        if (s.ports[port]) {
            for (int channel = 0; channel < 16; ++channel)
                silencePortChannel(port * 16 + channel);
        }
    }
}

void resetPortChannels()
{
    State& s = state();
    // Notes must be silenced before the table is cleared, because the held bits tell which
    // note-offs to send.
    allNotesOff();
    for (PortChannel& c : s.channels)
        c = PortChannel{};
    for (PortVolume& v : s.volumes) {
        v.saved = 0xFFFFFFFFu;
        v.left = v.right = 0xFFFF;
        // A negative value makes enableSound read and set the volume when it next opens the port.
        v.velocityPercent = -1;
    }
    s.globalTransposition = 0;
    s.tempoOverride = false;
}

} // namespace vl::timer
