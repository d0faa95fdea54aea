#include "playback/MidiChannelRouter.h"

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "platform/settings/ProfileStore.h"
#include "playback/TimerLibrary.h"

#include <algorithm>
#include <cstring>

DWORD DeviceBit(int device)
{
    return device == -1 ? 1u : 1u << ((device + 1) % 32);
}

bool IsDeviceInMask(int device, DWORD mask)
{
    return (mask & DeviceBit(device)) != 0;
}

void CMidiDeviceEntry::SendVolume() const
{
    const int port = GetPort();
    CTimerLibrary::MidiMessage(PackPortCommand(131, port, std::uint16_t(leftVolume)), 0);
    CTimerLibrary::MidiMessage(PackPortCommand(132, port, std::uint16_t(rightVolume)), 0);
    CTimerLibrary::MidiMessage(
        PackPortCommand(133, port, std::uint16_t(std::max(leftVolume, rightVolume) * 100 / 65535)), 0);
}

CMidiChannelRouter::CMidiChannelRouter()
{
    RefreshDevices();
}

std::vector<CMidiDeviceEntry> CMidiChannelRouter::BuildOutputDeviceList()
{
    std::vector<CMidiDeviceEntry> devices(1);
    CMidiDeviceEntry& mapper = devices.front();
    std::strncpy(mapper.caps.szPname, "MIDI Mapper", MAXPNAMELEN - 1);
    mapper.caps.wTechnology = 5;
    mapper.caps.wVoices = 16;
    mapper.caps.wNotes = 1;
    mapper.caps.wChannelMask = 0xFFFF;
    mapper.caps.dwSupport = 2;
    // Masks hold 32 bits: the mapper and 31 devices.
    const UINT count = std::min<UINT>(CTimerLibrary::MidiOutGetNumDevs(), 31);
    for (UINT d = 0; d < count; ++d) {
        CMidiDeviceEntry entry;
        entry.device = int(d);
        if (CTimerLibrary::MidiOutGetDevCapsA(d, &entry.caps, sizeof entry.caps) != MMSYSERR_NOERROR)
            entry.caps = MIDIOUTCAPSA{};
        entry.caps.szPname[MAXPNAMELEN - 1] = 0;
        devices.push_back(entry);
    }
    return devices;
}

DWORD CMidiChannelRouter::ReadOutputDeviceMask(const std::vector<CMidiDeviceEntry>& devices,
                                               const CString& names)
{
    DWORD mask = 0;
    bool matched = false;
    const std::string& text = names.str();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string token = text.substr(start, end - start);
        if (token.empty())
            break;
        for (const CMidiDeviceEntry& device : devices)
            if (token == device.caps.szPname) {
                mask |= device.GetBit();
                matched = true;
                break;
            }
        start = end + 1;
    }
    if (!matched && !devices.empty())
        mask = devices.front().GetBit();
    return mask;
}

void CMidiChannelRouter::RefreshDevices()
{
    m_outputs = BuildOutputDeviceList();
    const CString names = vl::ProfileStore::application().GetProfileString(kProfileSection, kOutputNames, "");
    m_outputMask = ReadOutputDeviceMask(m_outputs, names);
    if (m_outputMask == 0)
        m_outputMask = 1;
}

int CMidiChannelRouter::GetDefaultPort() const
{
    for (int port = 0; port < 32; ++port)
        if (m_outputMask & (1u << port))
            return port;
    return -1;
}

bool CMidiChannelRouter::isEnabledPort(std::uint32_t port) const
{
    return port < m_outputs.size() && m_outputs[port].IsEnabled(m_outputMask);
}

bool CMidiChannelRouter::IsDrumChannel(int port, int channel) const
{
    if (port >= 0 && size_t(port) < m_outputs.size())
        return m_outputs[size_t(port)].IsDrumChannel(channel);
    return channel == 9;
}

void CMidiChannelRouter::AssignChannels(CMidi* song)
{
    CMidiInstrumentList* list = song ? song->GetInstrumentList() : nullptr;
    if (!list)
        return;
    const int fallback = std::max(GetDefaultPort(), 0);
    for (CMidiInstrument* instrument : list->GetInstruments())
        if (instrument->GetUseCount() > 0 && !isEnabledPort(instrument->GetPort()))
            instrument->SetPort(std::uint32_t(fallback));
}

void CMidiChannelRouter::assignSlot(CMidiInstrument* instrument)
{
    ChannelRecord& slot = record(instrument->GetPort(), instrument->GetChannel());
    slot.program = instrument->GetEffectiveProgram();
    slot.transposition = instrument->GetTransposition();
    slot.pan = instrument->GetPan();
    slot.volume = instrument->GetVolume();
    instrument->SendInitialSettings();
    m_registered[instrument] = {1, instrument->GetList()};
}

bool CMidiChannelRouter::RegisterSong(CMidi* song)
{
    CMidiInstrumentList* list = song ? song->GetInstrumentList() : nullptr;
    if (!list)
        return false;
    AssignChannels(song);
    for (CMidiInstrument* instrument : list->GetInstruments())
        if (instrument->GetUseCount() > 0 && !IsRegistered(instrument))
            assignSlot(instrument);
    return true;
}

void CMidiChannelRouter::UnregisterSong(CMidi* song)
{
    if (CMidiInstrumentList* list = song ? song->GetInstrumentList() : nullptr)
        for (CMidiInstrument* instrument : list->GetInstruments())
            RemoveInstrument(instrument);
}

bool CMidiChannelRouter::AddInstrument(CMidiInstrument* instrument)
{
    if (!instrument)
        return false;
    if (auto found = m_registered.find(instrument); found != m_registered.end()) {
        ++found->second.count;
        return true;
    }
    if (!isEnabledPort(instrument->GetPort()))
        instrument->SetPort(std::uint32_t(std::max(GetDefaultPort(), 0)));
    assignSlot(instrument);
    return true;
}

void CMidiChannelRouter::RemoveInstrument(CMidiInstrument* instrument)
{
    auto found = m_registered.find(instrument);
    if (found == m_registered.end() || --found->second.count > 0)
        return;
    m_registered.erase(found);
}

void CMidiChannelRouter::SendDeviceVolumes() const
{
    for (const CMidiDeviceEntry& device : m_outputs)
        if (device.IsEnabled(m_outputMask))
            device.SendVolume();
}

bool CMidiChannelRouter::HoldsInstrumentOf(const CMidiInstrumentList* list) const
{
    return std::any_of(m_registered.begin(), m_registered.end(),
                       [list](const auto& entry) { return entry.second.list == list; });
}
