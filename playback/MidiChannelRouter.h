#pragma once
// CMidiChannelRouter: routes the instruments of the open songs to MIDI devices and channels, one router for
// the program (GetMidiChannelRouter). It keeps the output devices that the timing library offers (port 0
// the mapper, port p the library's device p - 1) and the MIDI input devices, each list with the selection
// read from the profile section "Midi Devs"; every output device has 16 channel channelSlots with the
// program, volume, pan and transposition of the instruments sounding there. AssignChannels gives each used
// instrument a channel of its kind (melodic or percussion) while channels last and shares them sensibly
// when they run out. While a song plays, records or previews, its instruments are registered (counted)
// and sit on their channel's slot; a slot nobody sits on has program 255. Main thread only.

#include "host/MidiChannelRouting.h"
#include "platform/core/Color.h"
#include "platform/core/String.h"
#include "platform/midi/MidiIn.h"
#include "platform/midi/MidiOut.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CComboBox;
class CMidiInstrument;
class CWnd;

// The bit of a device in a selection mask: the mapper (-1) has bit 0, device d bit d + 1. Masks hold 32
// bits, so a device beyond 30 has no bit (0) and cannot be selected.
DWORD DeviceBit(int device);
bool IsDeviceInMask(int device, DWORD mask);

// Which name sets a device's channels use and which of its channels play percussion.
struct CMidiChannelSetup
{
    DWORD instrumentNames = 0;
    DWORD drumNames = 6;
    // Bit n: channel n + 1 plays percussion (channel 10 by default).
    WORD percussionMask = 0x0200;
};

// What one channel of a device holds; program 255 marks a channel that nobody sounds on.
struct CMidiChannelSlot
{
    static constexpr BYTE kFree = 255;
    WORD setup = 0;
    BYTE program = kFree;
    DWORD volume = 100;
    DWORD pan = 64;
    // 100 stands for the template's transposition.
    signed char transposition = 0;
};

// One output device of the router's list.
struct CMidiDeviceEntry
{
    int device = -1;
    MIDIOUTCAPSA caps{};
    DWORD leftVolume = 65535;
    DWORD rightVolume = 65535;
    std::vector<CMidiChannelSetup> channelSetups{CMidiChannelSetup()};
    std::array<CMidiChannelSlot, 16> channelSlots{};

    // The mapper record: device -1 with fixed capabilities.
    static CMidiDeviceEntry Mapper();
    int GetPort() const { return device + 1; }
    DWORD GetBit() const { return DeviceBit(device); }
    bool IsEnabled(DWORD mask) const { return (mask & GetBit()) != 0; }
    // Whether the set-up that channel n's slot selects plays percussion on it.
    bool IsDrumChannel(int channel) const;
    CString GetName() const { return CString(caps.szPname); }
    // The general volume as commands 131, 132 and 133 (the larger side in percent).
    void SendVolume() const;
};

// One MIDI input device.
struct CMidiInputDeviceEntry
{
    UINT index = 0;
    MIDIINCAPSA caps{};

    DWORD GetBit() const { return DeviceBit(int(index)); }
    bool IsEnabled(DWORD mask) const { return (mask & GetBit()) != 0; }
    CString GetName() const { return CString(caps.szPname); }
};

// The mapper, then one record per device of the timing library (at most 31; a further one is logged).
std::vector<CMidiDeviceEntry> BuildOutputDeviceList();
// One record per system input device (at most 31; a further one is logged).
std::vector<CMidiInputDeviceEntry> BuildInputDeviceList();
// The selection of stored names, each ended by a line feed: the first device of each name; the first
// device of the list when no name matches. The text is read up to a bounded length.
DWORD SelectDevicesByNames(const std::vector<CMidiDeviceEntry>& devices, const CString& names);
DWORD SelectDevicesByNames(const std::vector<CMidiInputDeviceEntry>& devices, const CString& names);
// A fresh list into `devices` and the selection that the profile stores for it.
DWORD ReadOutputDeviceMask(std::vector<CMidiDeviceEntry>* devices);
DWORD ReadInputDeviceMask(std::vector<CMidiInputDeviceEntry>* devices);

class CMidiChannelRouter : public IMidiChannelRouter
{
public:
    static constexpr const char* kProfileSection = "Midi Devs";
    static constexpr const char* kOutputNames = "OutDevNames";
    static constexpr const char* kInputNames = "InpDevNames";
    static constexpr UINT kModulationSetting = 1825;
    static constexpr UINT kFirstChannelColor = 1284;
    // Playback console notifications.
    static constexpr int kConsoleDevices = 0, kConsoleVolume = 15, kConsolePan = 16,
                         kConsoleTransposition = 17, kConsoleProgram = 18;
    // Channel kinds.
    static constexpr int kMelodic = 0, kPercussion = 1;

    // (port, channel) to the instruments registered there, in the order they came.
    using OccupantMap = std::multimap<std::pair<int, int>, CMidiInstrument*>;

    CMidiChannelRouter();
    virtual ~CMidiChannelRouter();
    CMidiChannelRouter(const CMidiChannelRouter&) = delete;
    CMidiChannelRouter& operator=(const CMidiChannelRouter&) = delete;

    // Both lists and the profile's selections again (start-up, once the library is loaded).
    void RefreshDevices();
    // Takes lists and selections (the devices dialog's); an output mask of 0 selects the mapper.
    void SetDevices(std::vector<CMidiDeviceEntry> outputs, DWORD outputMask,
                    std::vector<CMidiInputDeviceEntry> inputs, DWORD inputMask);
    // Copies the channel set-ups of `devices` into the router's device of the same port, where both exist.
    void ApplyChannelSetups(const std::vector<CMidiDeviceEntry>& devices);

    const std::vector<CMidiDeviceEntry>& GetOutputDevices() const { return m_outputs; }
    const std::vector<CMidiInputDeviceEntry>& GetInputDevices() const { return m_inputs; }
    DWORD GetOutputMask() const { return m_outputMask; }
    // 0 selects the mapper.
    void SetOutputMask(DWORD mask) { m_outputMask = mask ? mask : 1; }
    DWORD GetInputDeviceMask() const { return m_inputMask; }
    // The device of a port, or null for a port outside the list.
    const CMidiDeviceEntry* GetDevice(int port) const;
    bool IsEnabledPort(int port) const;

    // Channel queries over the selected devices; kind 0 melodic, 1 percussion. The searches answer false
    // with port 0 and channel 0 when no channel is left.
    int GetDefaultPort() const;
    void CountChannels(int* melodic, int* percussion) const;
    bool FindFirstChannel(int* port, int* channel, int kind) const;
    bool FindNextChannel(int* port, int* channel, int kind) const;
    bool FindFreeChannel(int* port, int* channel, int kind) const;
    bool FindFirstChannelNotIn(int* port, int* channel, int kind, const OccupantMap& taken) const;
    bool FindNextChannelNotIn(int* port, int* channel, int kind, const OccupantMap& taken) const;
    // The used, channel-fixed instruments of the kind on their channels; a fixed port that is not a
    // selected device becomes the default port first.
    OccupantMap BuildFixedMap(CMidi* song, int kind);

    // Registration: who sounds now.
    bool IsRegistered(const CMidiInstrument* instrument) const { return m_registered.count(instrument) != 0; }
    int GetRegistrationCount(const CMidiInstrument* instrument) const;
    const std::map<const CMidiInstrument*, int>& GetRegistry() const { return m_registered; }
    const OccupantMap& GetOccupants() const { return m_occupants; }
    bool RegisterSong(CMidi* song);
    void UnregisterSong(CMidi* song);
    bool AddInstrument(CMidiInstrument* instrument);
    void RemoveInstrument(CMidiInstrument* instrument);
    // The instrument sounds on (port, channel) from now; a null instrument only frees the slot.
    bool AssignSlot(int port, int channel, CMidiInstrument* instrument);
    // The console's choice of port and channel for one instrument.
    bool MoveInstrument(CMidiInstrument* instrument, int port, int channel);
    // The general volume of every selected device.
    void SendDeviceVolumes() const;
    // The display colour of a channel (0-15), from preferences 1284 to 1299.
    static COLORREF GetChannelColor(int channel);

    // The MIDI Devices command: the devices dialog over copies of the lists; on OK the lists, selections
    // and setting 1825 are taken and echo restarted. True when OK was pressed and echo could restart.
    bool EditMidiDevices(CWnd* parent);
    // The instrument settings dialog over a copy of the output devices; on OK every device's channel
    // set-ups go back to the device of the same port (slots, volumes and the selection stay). True on OK.
    bool EditInstrumentSettings(CWnd* parent);

    // IMidiChannelRouter
    bool HoldsInstrumentOf(const CMidiInstrumentList* list) const override;
    bool AssignChannels(CMidi* song) override;
    void SetChannelProgram(int program, CMidiInstrument* instrument) override;
    void SetChannelPan(int pan, CMidiInstrument* instrument) override;
    void SetChannelVolume(int volume, CMidiInstrument* instrument) override;
    void SetChannelTransposition(int transposition, CMidiInstrument* instrument) override;
    ChannelRecord GetChannelRecord(std::uint32_t port, int channel) const override;
    void ForgetInstrument(CMidiInstrument* instrument) override;
    int GetDefaultOutputPort() const override { return GetDefaultPort(); }
    bool IsDrumChannel(int port, int channel) const override;

protected:
    // Tells the playback console what changed.
    virtual void NotifyConsole(int code) const;

private:
    // A port the slot table can hold: the port when it is a selected device, else the default port (the
    // mapper when the selection names no listed device).
    int usablePort(std::int64_t port) const;
    CMidiChannelSlot* slot(int port, int channel);
    // Walks the selected devices from (port, channel) on for a channel of the kind that `accept` takes.
    template <class Accept>
    bool search(int fromPort, int fromChannel, int kind, Accept accept, int* port, int* channel) const;
    // Drops the instrument's occupant entry; frees its slot when nobody else sits there.
    void leaveSlot(CMidiInstrument* instrument);
    // The value of a slot setter, read back by every instrument on that channel, then the console.
    template <class Store> void storeInSlot(CMidiInstrument* instrument, int code, Store store);
    bool ownChannelStep(CMidi* song, int kind, bool notesOnly);
    bool groupingStep(CMidi* song, int melodicChannels);
    bool oneChannelStep(CMidi* song);

    std::vector<CMidiDeviceEntry> m_outputs;
    DWORD m_outputMask = 1;
    std::vector<CMidiInputDeviceEntry> m_inputs;
    DWORD m_inputMask = 0;
    std::map<const CMidiInstrument*, int> m_registered;
    OccupantMap m_occupants;
};

// Adds the selected devices of the router to a combo box (without emptying it): "All devices" (data -1)
// first when `withAll` and two or more are selected, then one item per device with its port as data,
// shown by style 0 as the port number, 1 as a letter ('A' + port), 2 by name; selects the first item.
void FillDeviceCombo(const CMidiChannelRouter& router, DWORD mask, CComboBox* combo, int style, bool withAll);
