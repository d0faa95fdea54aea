#pragma once
// What MIDI instruments need of the playback side: the channel router that assigns ports and channels and
// keeps each port and channel's program, pan, volume and transposition, and the output that sends a
// message at once while the playback window exists. The application registers both
// (vl::midi::SetChannelRouter, vl::midi::SetInstrumentOutput); without them the model routes nothing and
// sends nothing.

#include "platform/core/Types.h"

#include <cstdint>

class CMidi;
class CMidiInstrument;
class CMidiInstrumentList;

class IMidiChannelRouter
{
public:
    // The values the router keeps for one port and channel (program 255: nobody sounds there).
    struct ChannelRecord
    {
        int program = 255;
        int pan = 64;
        int volume = 100;
        int transposition = 0;
    };

    // Whether the router currently plays an instrument of the list (it must not be re-assigned then).
    virtual bool HoldsInstrumentOf(const CMidiInstrumentList* list) const = 0;
    // Gives every used instrument of the song whose channel is not fixed a port and a channel; false when
    // some had to share beyond what the channels allow.
    virtual bool AssignChannels(CMidi* song) = 0;
    // An instrument's settings while it sounds: kept on its port and channel, read back by every instrument
    // that sounds there. Pan, volume and transposition of an instrument that does not sound change nothing.
    virtual void SetChannelProgram(int program, CMidiInstrument* instrument) = 0;
    virtual void SetChannelPan(int pan, CMidiInstrument* instrument) = 0;
    virtual void SetChannelVolume(int volume, CMidiInstrument* instrument) = 0;
    virtual void SetChannelTransposition(int transposition, CMidiInstrument* instrument) = 0;
    virtual ChannelRecord GetChannelRecord(std::uint32_t port, int channel) const = 0;
    // An instrument that is destroyed lets go of the router first.
    virtual void ForgetInstrument(CMidiInstrument* instrument) = 0;
    // The lowest output port in use; -1 when none.
    virtual int GetDefaultOutputPort() const = 0;
    virtual bool IsDrumChannel(int port, int channel) const = 0;

protected:
    ~IMidiChannelRouter() = default;
};

class IMidiInstrumentOutput
{
public:
    // A channel message (status | data1 << 8 | data2 << 16) on a port, sent at once.
    virtual void SendShortMessage(std::uint32_t port, DWORD message) = 0;
    // A packed command of the timing library (command << 24 | port << 16 | channel << 12 | value).
    virtual void SendTimingCommand(DWORD command) = 0;

protected:
    ~IMidiInstrumentOutput() = default;
};

namespace vl::midi {
IMidiChannelRouter* GetChannelRouter();
void SetChannelRouter(IMidiChannelRouter* router);
// Null unless the playback window exists.
IMidiInstrumentOutput* GetInstrumentOutput();
void SetInstrumentOutput(IMidiInstrumentOutput* output);
// command << 24 | (port & 127) << 16 | (channel & 15) << 12 | (value & 0xfff).
DWORD PackPortChannelCommand(int command, std::uint32_t port, int channel, int value);
} // namespace vl::midi
