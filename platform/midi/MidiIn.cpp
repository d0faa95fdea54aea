/*
 * Implements the midiIn calls on top of the input ports. Device numbers index a snapshot of the
 * device list, and an open device is an InHandle in a shared table, found again through its handle
 * value. The InHandle is also the receiver its port delivers to, so a message goes from the port
 * through receive and notify to the caller's callback. A device is opened first, then started and
 * stopped as often as wanted, and closing stops it too.
 */
#include "platform/midi/MidiIn.h"

#include "platform/midi/MidiPorts.h"
#include "platform/mmtimer/MmHandles.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace vl {
namespace {

// Apart from started, the fields are set in midiInOpen before the port can be started and stay
// unchanged afterwards, which is why receive reads them without the mutex.
struct InHandle : MidiReceiver
{
    std::string key;
    std::string name;
    std::shared_ptr<MidiInPort> port;
    LPMIDIINCALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    UINT_PTR handle = 0;
    std::mutex mutex; // guards started
    bool started = false;

    void notify(UINT message, DWORD_PTR param1, DWORD_PTR param2)
    {
        if (callback)
            callback(reinterpret_cast<HMIDIIN>(handle), message, instance, param1, param2);
    }
    void receive(DWORD message, DWORD timeMs) override { notify(MIM_DATA, message, timeMs); }
};

MmHandles<InHandle>& inHandles()
{
    // Never destroyed, so calls and device threads still running at process exit find a valid
    // table.
    static auto* h = new MmHandles<InHandle>;
    return *h;
}

DeviceSnapshot<MidiInDevice>& inSnapshot()
{
    static auto* s = new DeviceSnapshot<MidiInDevice>(midiInDevices);
    return *s;
}

std::vector<MidiInDevice> currentInDevices()
{
    return inSnapshot().current();
}

void fillCaps(const std::string& name, MIDIINCAPSA& caps)
{
    caps = MIDIINCAPSA{};
    caps.vDriverVersion = 0x0100;
    // The structure was cleared above, so the last character stays zero and a longer name is cut
    // but terminated.
    std::strncpy(caps.szPname, name.c_str(), MAXPNAMELEN - 1);
}

std::shared_ptr<InHandle> handleOf(HMIDIIN device)
{
    return inHandles().find(reinterpret_cast<UINT_PTR>(device));
}

} // namespace
} // namespace vl

UINT midiInGetNumDevs()
{
    return static_cast<UINT>(vl::inSnapshot().recount());
}

MMRESULT midiInGetDevCapsA(UINT_PTR deviceId, LPMIDIINCAPSA caps, UINT size)
{
    if (!caps)
        return MMSYSERR_INVALPARAM;
    MIDIINCAPSA full;
    // Values from kFirstMmHandle up are open handles. Their name comes from the handle itself, so
    // it does not depend on the current device list.
    if (deviceId >= vl::kFirstMmHandle) {
        auto h = vl::inHandles().find(deviceId);
        if (!h)
            return MMSYSERR_INVALHANDLE;
        vl::fillCaps(h->name, full);
    } else {
        const auto devices = vl::currentInDevices();
        if (deviceId >= devices.size())
            return MMSYSERR_BADDEVICEID;
        vl::fillCaps(devices[deviceId].name, full);
    }
    // A caller with a smaller structure gets only its beginning: a size of 4 yields just wMid and
    // wPid.
    std::memcpy(caps, &full, std::min<size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

MMRESULT midiInOpen(LPHMIDIIN device, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!device)
        return MMSYSERR_INVALPARAM;
    *device = nullptr;
    const DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG;
    const auto devices = vl::currentInDevices();
    if (deviceId >= devices.size())
        return MMSYSERR_BADDEVICEID;
    const vl::MidiInDevice& chosen = devices[deviceId];
    try {
        // Compares keys, not device numbers, since a number is only a position in the list.
        if (vl::inHandles().any([&](const vl::InHandle& h) { return h.key == chosen.key; }))
            return MMSYSERR_ALLOCATED;
        auto h = std::make_shared<vl::InHandle>();
        const MMRESULT r = chosen.open(h->port);
        if (r != MMSYSERR_NOERROR)
            return r;
        h->key = chosen.key;
        h->name = chosen.name;
        if (kind == CALLBACK_FUNCTION)
            h->callback = reinterpret_cast<LPMIDIINCALLBACK>(callback);
        h->instance = instance;
        h->handle = vl::inHandles().add(h);
        *device = reinterpret_cast<HMIDIIN>(h->handle);
        // Comes after the handle is stored in *device, so the callback can already use it.
        h->notify(MIM_OPEN, 0, 0);
        return MMSYSERR_NOERROR;
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    }
}

MMRESULT midiInStart(HMIDIIN device)
{
    auto h = vl::handleOf(device);
    if (!h)
        return MMSYSERR_INVALHANDLE;
    // Held across the port's start so that two threads cannot both start it. A repeated start
    // succeeds without doing anything, and a failed one leaves started false for another try.
    std::lock_guard lock(h->mutex);
    if (h->started)
        return MMSYSERR_NOERROR;
    const MMRESULT r = h->port->start(h);
    h->started = r == MMSYSERR_NOERROR;
    return r;
}

MMRESULT midiInStop(HMIDIIN device)
{
    auto h = vl::handleOf(device);
    if (!h)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lock(h->mutex);
        if (!h->started)
            return MMSYSERR_NOERROR;
        h->started = false;
    }
    // Called without the mutex: stopping waits for the device thread, whose callback may itself be
    // in midiInStart or midiInStop and need that mutex.
    h->port->stop();
    return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN device)
{
    auto h = vl::inHandles().remove(reinterpret_cast<UINT_PTR>(device));
    if (!h)
        return MMSYSERR_INVALHANDLE;
    // Stopping first keeps MIM_DATA from following MIM_CLOSE. The handle has already left the
    // table, so a second close gets MMSYSERR_INVALHANDLE.
    h->port->stop();
    h->notify(MIM_CLOSE, 0, 0);
    return MMSYSERR_NOERROR;
}
