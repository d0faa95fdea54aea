/*
 * Gives short-message lengths, a default way for an output port to fall silent, and the device
 * lists. Each kind of device appends its entries in turn, and the call order decides their
 * positions.
 */
#include "platform/midi/MidiPorts.h"

namespace vl {

unsigned midiMessageLength(BYTE status)
{
    if (status < 0x80)
        return 0;
    // The mask keeps the top three bits: 0xC5 and 0xD5 both give 0xC0 and so 2, while 0x95 gives
    // 0x80 and so 3.
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 2 : 3; // program change and channel pressure have one data byte
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF0:
    case 0xF7:
        return 0;
    default:
        return 1;
    }
}

MMRESULT MidiOutPort::reset()
{
    for (BYTE channel = 0; channel < 16; ++channel) {
        const BYTE sustainOff[] = {static_cast<BYTE>(0xB0 | channel), 64, 0};
        const BYTE allNotesOff[] = {static_cast<BYTE>(0xB0 | channel), 123, 0};
        // Sustain goes off first, since a held pedal would keep notes sounding after all notes
        // off.
        const MMRESULT r = send(sustainOff, 3);
        if (r != MMSYSERR_NOERROR)
            return r;
        send(allNotesOff, 3);
    }
    return MMSYSERR_NOERROR;
}

std::vector<MidiOutDevice> midiOutDevices()
{
    std::vector<MidiOutDevice> list;
    addSynthesizerDevices(list);
    addAlsaSequencerDevices(list);
    addMidiLogDevices(list);
    return list;
}

std::vector<MidiInDevice> midiInDevices()
{
    std::vector<MidiInDevice> list;
    addAlsaSequencerDevices(list);
    addMidiLogDevices(list);
    return list;
}

} // namespace vl
