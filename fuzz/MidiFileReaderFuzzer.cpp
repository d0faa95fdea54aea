// Standard MIDI File bytes through the MIDI file reader into a song.

#include "midi/Midi.h"
#include "midi/MidiFileReader.h"

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > INT_MAX)
        return 0;
    CMidi song;
    CMidiFileReader reader(data, static_cast<int>(size));
    reader.Read(&song);
    return 0;
}
