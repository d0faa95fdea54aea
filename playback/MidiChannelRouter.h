#pragma once
// CMidiChannelRouter: routes the instruments of the open songs to MIDI devices and channels. It keeps, for
// every port and channel, the program, pan, volume and transposition that instruments give it, so that an
// instrument can read them back; assigning channels and talking to devices come with the device layer.
// The application creates it at start-up, registers it with the MIDI model and deletes it at exit.

#include "host/MidiChannelRouting.h"

#include <map>
#include <utility>

class CMidiChannelRouter : public IMidiChannelRouter
{
public:
    bool HoldsInstrumentOf(const CMidiInstrumentList*) const override { return false; }
    void AssignChannels(CMidi*) override {}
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
    // No output device is open yet.
    int GetDefaultOutputPort() const override { return -1; }
    // Until devices say otherwise, the General MIDI drum channel.
    bool IsDrumChannel(int, int channel) const override { return channel == 9; }

private:
    ChannelRecord& record(std::uint32_t port, int channel) { return m_records[{port, channel & 15}]; }

    std::map<std::pair<std::uint32_t, int>, ChannelRecord> m_records;
};
