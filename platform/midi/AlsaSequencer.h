#pragma once
// MIDI devices on the ALSA sequencer: every port of another client that takes input becomes an output
// device, every port that can be read an input device, named "client:port". Each open device has its
// own sequencer client, connected to the one port it serves.

#include "platform/midi/MidiPorts.h"

namespace vl {

struct AlsaSeqAddress
{
    int client = 0;
    int port = 0;
};

MMRESULT openAlsaSeqOutput(const AlsaSeqAddress& to, std::unique_ptr<MidiOutPort>& port);
MMRESULT openAlsaSeqInput(const AlsaSeqAddress& from, std::shared_ptr<MidiInPort>& port);

} // namespace vl
