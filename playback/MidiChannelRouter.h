#pragma once
// CMidiChannelRouter: routes the instruments of the open songs to MIDI devices and channels. It keeps the
// output devices that the timing library offers (port 0 the mapper, port p the library's device p - 1) and
// the selection read from the profile, and, for every port and channel, the program, pan, volume and
// transposition that instruments give it, so that an instrument can read them back. While a song plays its
// used instruments are registered on their port and channel. Channel-fixed instruments keep their channel;
// an instrument whose port is not a selected device moves to the default port.

#include "host/MidiChannelRouting.h"
#include "platform/core/String.h"
#include "platform/midi/MidiOut.h"

#include <map>
#include <utility>
#include <vector>

class CMidiInstrument;

// The bit of a device in a selection mask: the mapper (-1) has bit 0, device d bit d + 1.
DWORD DeviceBit(int device);
bool IsDeviceInMask(int device, DWORD mask);

// One output device of the router's list.
struct CMidiDeviceEntry
{
    int device = -1;
    MIDIOUTCAPSA caps{};
    DWORD leftVolume = 65535;
    DWORD rightVolume = 65535;
    // Percussion channels, bit n for channel n (channel 10 by default).
    WORD percussionMask = 0x0200;

    int GetPort() const { return device + 1; }
    DWORD GetBit() const { return DeviceBit(device); }
    bool IsEnabled(DWORD mask) const { return (mask & GetBit()) != 0; }
    bool IsDrumChannel(int channel) const
    {
        return channel >= 0 && channel < 16 && (percussionMask >> channel) & 1;
    }
    CString GetName() const { return CString(caps.szPname); }
    // The general volume as commands 131, 132 and 133.
    void SendVolume() const;
};

class CMidiChannelRouter : public IMidiChannelRouter
{
public:
    static constexpr const char* kProfileSection = "Midi Devs";
    static constexpr const char* kOutputNames = "OutDevNames";

    CMidiChannelRouter();

    // The mapper record, then one record per device of the timing library.
    static std::vector<CMidiDeviceEntry> BuildOutputDeviceList();
    // The selection of the stored names (each followed by a line feed): the first device of each name; the
    // first device of the list when no name matches.
    static DWORD ReadOutputDeviceMask(const std::vector<CMidiDeviceEntry>& devices, const CString& names);
    // The list and the profile's selection again (start-up, once the library is loaded).
    void RefreshDevices();

    const std::vector<CMidiDeviceEntry>& GetOutputDevices() const { return m_outputs; }
    DWORD GetOutputMask() const { return m_outputMask; }
    // The selection the devices dialog took (0 selects the mapper).
    void SetOutputMask(DWORD mask) { m_outputMask = mask ? mask : 1; }
    DWORD GetInputDeviceMask() const { return m_inputMask; }
    // The lowest selected port; -1 when nothing is selected.
    int GetDefaultPort() const;

    // Gives each used instrument of the song an enabled port (channel-fixed instruments keep their channel).
    void AssignChannels(CMidi* song) override;
    // Playback start: routing brought up to date, every used instrument registered on its channel.
    bool RegisterSong(CMidi* song);
    void UnregisterSong(CMidi* song);
    bool AddInstrument(CMidiInstrument* instrument);
    void RemoveInstrument(CMidiInstrument* instrument);
    bool IsRegistered(const CMidiInstrument* instrument) const { return m_registered.count(instrument) != 0; }
    // The general volume of every selected device.
    void SendDeviceVolumes() const;

    // IMidiChannelRouter
    bool HoldsInstrumentOf(const CMidiInstrumentList* list) const override;
    void SetChannelProgram(std::uint32_t port, int channel, int program) override
    {
        record(port, channel).program = program;
    }
    void SetChannelPan(std::uint32_t port, int channel, int pan) override { record(port, channel).pan = pan; }
    void SetChannelVolume(std::uint32_t port, int channel, int volume) override
    {
        record(port, channel).volume = volume;
    }
    void SetChannelTransposition(std::uint32_t port, int channel, int transposition) override
    {
        record(port, channel).transposition = transposition;
    }
    ChannelRecord GetChannelRecord(std::uint32_t port, int channel) const override
    {
        auto found = m_records.find({port, channel & 15});
        return found == m_records.end() ? ChannelRecord() : found->second;
    }
    int GetDefaultOutputPort() const override { return GetDefaultPort(); }
    bool IsDrumChannel(int port, int channel) const override;

private:
    ChannelRecord& record(std::uint32_t port, int channel) { return m_records[{port, channel & 15}]; }
    bool isEnabledPort(std::uint32_t port) const;
    void assignSlot(CMidiInstrument* instrument);

    std::vector<CMidiDeviceEntry> m_outputs;
    DWORD m_outputMask = 1;
    DWORD m_inputMask = 0;
    std::map<std::pair<std::uint32_t, int>, ChannelRecord> m_records;
    struct Registration
    {
        int count = 0;
        // Kept so that the registry never reads an instrument to learn its list.
        const CMidiInstrumentList* list = nullptr;
    };
    std::map<const CMidiInstrument*, Registration> m_registered;
};
