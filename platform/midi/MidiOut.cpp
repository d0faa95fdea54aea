/*
 * Implements the midiOut calls on top of the output ports. A device number or the mapper is
 * resolved against a snapshot of the device list, and an open device lives as an OutHandle in a
 * shared table. Calls on an open device look up that handle, take its mutex and use the port,
 * which is gone once the device has been closed. Short messages are unpacked, completed from the
 * running status and checked before they reach the port.
 */
#include "platform/midi/MidiOut.h"

#include "platform/midi/MidiPorts.h"
#include "platform/mmtimer/MmHandles.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace vl {
namespace {

// Callers hold it by shared_ptr, so it outlives its removal from the table while a call still uses
// it. A null port marks it as closed.
struct OutHandle
{
    MidiOutDevice device; // without its open function
    std::unique_ptr<MidiOutPort> port;
    LPMIDIOUTCALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    UINT_PTR handle = 0;
    std::mutex mutex; // serialises the port's calls and guards the running status
    BYTE runningStatus = 0;

    void notify(UINT message)
    {
        if (callback)
            callback(reinterpret_cast<HMIDIOUT>(handle), message, instance, 0, 0);
    }
};

MmHandles<OutHandle>& outHandles()
{
    // Never destroyed, so calls made during process exit still find a valid table.
    static auto* h = new MmHandles<OutHandle>;
    return *h;
}

DeviceSnapshot<MidiOutDevice>& outSnapshot()
{
    static auto* s = new DeviceSnapshot<MidiOutDevice>(midiOutDevices);
    return *s;
}

std::vector<MidiOutDevice> currentOutDevices()
{
    return outSnapshot().current();
}

// The mapper plays through the built-in synthesizer, else through the first device.
int resolve(UINT deviceId, const std::vector<MidiOutDevice>& devices)
{
    // Of three devices with "synth" as the second, the mapper gives 1; without a synth it gives 0.
    // The result is -1 for an empty list or a number past its end.
    if (deviceId == MIDI_MAPPER) {
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].key == "synth")
                return static_cast<int>(i);
        }
        return devices.empty() ? -1 : 0;
    }
    return deviceId < devices.size() ? static_cast<int>(deviceId) : -1;
}

void fillCaps(const MidiOutDevice& d, MIDIOUTCAPSA& caps)
{
    caps = MIDIOUTCAPSA{};
    caps.vDriverVersion = 0x0100;
    std::strncpy(caps.szPname, d.name.c_str(), MAXPNAMELEN - 1);
    caps.wTechnology = d.technology;
    caps.wVoices = d.voices;
    caps.wNotes = d.notes;
    caps.wChannelMask = 0xFFFF;
    caps.dwSupport = d.support;
}

std::shared_ptr<OutHandle> handleOf(HMIDIOUT device)
{
    return outHandles().find(reinterpret_cast<UINT_PTR>(device));
}

} // namespace
} // namespace vl

UINT midiOutGetNumDevs()
{
    return static_cast<UINT>(vl::outSnapshot().recount());
}

MMRESULT midiOutGetDevCapsA(UINT_PTR deviceId, LPMIDIOUTCAPSA caps, UINT size)
{
    if (!caps)
        return MMSYSERR_INVALPARAM;
    MIDIOUTCAPSA full;
    // The mapper's value also lies in the range of the handles, so it has to be excluded before
    // the lookup.
    if (deviceId >= vl::kFirstMmHandle && deviceId != MIDI_MAPPER) {
        auto h = vl::outHandles().find(deviceId);
        if (!h)
            return MMSYSERR_INVALHANDLE;
        vl::fillCaps(h->device, full);
    } else {
        const auto devices = vl::currentOutDevices();
        const int index = vl::resolve(static_cast<UINT>(deviceId), devices);
        if (index < 0)
            return deviceId == MIDI_MAPPER ? MIDIERR_NODEVICE : MMSYSERR_BADDEVICEID;
        vl::fillCaps(devices[static_cast<size_t>(index)], full);
        // Only name and technology are replaced; voices, notes and support stay those of the
        // device the mapper plays through. strncpy fills the rest with zeros, so nothing of a
        // longer device name remains.
        if (deviceId == MIDI_MAPPER) {
            std::strncpy(full.szPname, "MIDI Mapper", MAXPNAMELEN - 1);
            full.wTechnology = MOD_MAPPER;
        }
    }
    std::memcpy(caps, &full, std::min<size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(LPHMIDIOUT device, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!device)
        return MMSYSERR_INVALPARAM;
    *device = nullptr;
    const DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG;
    const auto devices = vl::currentOutDevices();
    const int index = vl::resolve(deviceId, devices);
    if (index < 0)
        return deviceId == MIDI_MAPPER ? MIDIERR_NODEVICE : MMSYSERR_BADDEVICEID;
    const vl::MidiOutDevice& chosen = devices[static_cast<size_t>(index)];
    try {
        // Devices not marked exclusive may be open several times, each with its own port and
        // running status.
        if (chosen.exclusive &&
            vl::outHandles().any([&](const vl::OutHandle& h) { return h.device.key == chosen.key; }))
            return MMSYSERR_ALLOCATED;
        auto h = std::make_shared<vl::OutHandle>();
        const MMRESULT r = chosen.open(h->port);
        if (r != MMSYSERR_NOERROR)
            return r;
        // `devices` is a local copy, so the handle keeps its own description for
        // midiOutGetDevCapsA and for the key comparison above.
        h->device = chosen;
        h->device.open = nullptr;
        if (kind == CALLBACK_FUNCTION)
            h->callback = reinterpret_cast<LPMIDIOUTCALLBACK>(callback);
        h->instance = instance;
        h->handle = vl::outHandles().add(h);
        *device = reinterpret_cast<HMIDIOUT>(h->handle);
        // The handle is already in the table and in *device, so the callback can use it.
        h->notify(MOM_OPEN);
        return MMSYSERR_NOERROR;
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    }
}

MMRESULT midiOutClose(HMIDIOUT device)
{
    auto h = vl::outHandles().remove(reinterpret_cast<UINT_PTR>(device));
    if (!h)
        return MMSYSERR_INVALHANDLE;
    {
        // A call on another thread may have found the handle before it was removed. The mutex lets
        // it finish with the port first, or makes it see the null port and return
        // MMSYSERR_INVALHANDLE.
        std::lock_guard lock(h->mutex);
        h->port.reset();
    }
    // Sent after the mutex is released, so a callback that uses this handle gets an error instead
    // of a deadlock.
    h->notify(MOM_CLOSE);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT device)
{
    auto h = vl::handleOf(device);
    if (!h)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(h->mutex);
    if (!h->port)
        return MMSYSERR_INVALHANDLE;
    // The next short message must bring its own status byte again.
    h->runningStatus = 0;
    return h->port->reset();
}

MMRESULT midiOutShortMsg(HMIDIOUT device, DWORD message)
{
    auto h = vl::handleOf(device);
    if (!h)
        return MMSYSERR_INVALHANDLE;
    BYTE bytes[3] = {static_cast<BYTE>(message), static_cast<BYTE>(message >> 8),
                     static_cast<BYTE>(message >> 16)};
    std::lock_guard lock(h->mutex);
    if (!h->port)
        return MMSYSERR_INVALHANDLE;
    // A first byte below 0x80 is data, so the last channel status is put in front. After a 90
    // message, 0x643C unpacks to 3C 64 00 and becomes 90 3C 64. Without a stored status the
    // message is refused.
    if (bytes[0] < 0x80) {
        if (!h->runningStatus)
            return MMSYSERR_INVALPARAM;
        bytes[2] = bytes[1];
        bytes[1] = bytes[0];
        bytes[0] = h->runningStatus;
    }
    const unsigned length = vl::midiMessageLength(bytes[0]);
    if (length == 0)
        return MMSYSERR_INVALPARAM; // system exclusive needs a long message
    // Clears the top bit, since a data byte with it set would read as a new status: C0 becomes 40.
    for (unsigned i = 1; i < length; ++i)
        bytes[i] &= 0x7F;
    // Just the channel messages, 80 to EF, can be continued by running status.
    if (bytes[0] < 0xF0)
        h->runningStatus = bytes[0];
    else if (bytes[0] < 0xF8)
        h->runningStatus = 0; // system common ends running status; real time leaves it
    return h->port->send(bytes, length);
}

MMRESULT midiOutGetVolume(HMIDIOUT device, LPDWORD volume)
{
    auto h = vl::handleOf(device);
    if (!h)
        return MMSYSERR_INVALHANDLE;
    if (!volume)
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(h->mutex);
    // The port is checked under the mutex, as midiOutClose may have released it since the lookup.
    return h->port ? h->port->getVolume(volume) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutSetVolume(HMIDIOUT device, DWORD volume)
{
    auto h = vl::handleOf(device);
    if (!h)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(h->mutex);
    return h->port ? h->port->setVolume(volume) : MMSYSERR_INVALHANDLE;
}
