#pragma once
// The driver side of the MIDI devices: what an open output or input port does, and the lists of
// devices the MIDI calls number. Each kind of device (synthesizer, ALSA sequencer, log and replay
// files) adds its entries here.

#include "platform/mmtimer/Multimedia.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vl {

// The number of bytes of a short message with this status (0 for system exclusive and data bytes).
unsigned midiMessageLength(BYTE status);

class MidiOutPort
{
public:
    virtual ~MidiOutPort() = default;
    // One complete short message (1 to 3 bytes). Calls are serialised by the caller.
    virtual MMRESULT send(const BYTE* bytes, unsigned length) = 0;
    // Silences every channel; by default with sustain off and all notes off on each of the 16.
    virtual MMRESULT reset();
    virtual MMRESULT getVolume(DWORD*) { return MMSYSERR_NOTSUPPORTED; }
    virtual MMRESULT setVolume(DWORD) { return MMSYSERR_NOTSUPPORTED; }
};

// What an input port delivers to; the open handle implements it.
class MidiReceiver
{
public:
    virtual ~MidiReceiver() = default;
    virtual void receive(DWORD message, DWORD timeMs) = 0;
};

class MidiInPort
{
public:
    virtual ~MidiInPort() = default;
    // Starts delivering on the port's own thread; times count from now.
    virtual MMRESULT start(std::shared_ptr<MidiReceiver> receiver) = 0;
    // Ends delivery; returns after the last receive() unless called from inside one.
    virtual void stop() = 0;
};

struct MidiOutDevice
{
    std::string key; // identifies the device across listings
    std::string name;
    WORD technology = 1;
    WORD voices = 0;
    WORD notes = 0;
    DWORD support = 0;
    bool exclusive = false; // can be open only once
    std::function<MMRESULT(std::unique_ptr<MidiOutPort>&)> open;
};

struct MidiInDevice
{
    std::string key;
    std::string name;
    std::function<MMRESULT(std::shared_ptr<MidiInPort>&)> open;
};

std::vector<MidiOutDevice> midiOutDevices();
std::vector<MidiInDevice> midiInDevices();

// The device list as last counted: numbers stay meaningful from a count to the opens that follow it.
template <class Device> class DeviceSnapshot
{
public:
    explicit DeviceSnapshot(std::vector<Device> (*list)()) : m_list(list) {}
    size_t recount()
    {
        std::lock_guard lock(m_mutex);
        m_devices = m_list();
        m_counted = true;
        return m_devices.size();
    }
    std::vector<Device> current()
    {
        std::lock_guard lock(m_mutex);
        if (!m_counted) {
            m_devices = m_list();
            m_counted = true;
        }
        return m_devices;
    }

private:
    std::vector<Device> (*m_list)();
    std::mutex m_mutex;
    std::vector<Device> m_devices;
    bool m_counted = false;
};

// Contributions of the device kinds, in list order.
void addSynthesizerDevices(std::vector<MidiOutDevice>& list);
void addAlsaSequencerDevices(std::vector<MidiOutDevice>& outputs);
void addAlsaSequencerDevices(std::vector<MidiInDevice>& inputs);
void addMidiLogDevices(std::vector<MidiOutDevice>& outputs);
void addMidiLogDevices(std::vector<MidiInDevice>& inputs);

} // namespace vl
