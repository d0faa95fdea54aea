// Standard MIDI File bytes through the MIDI file reader into a song; every event of the song then writes
// its bytes and copies itself.

#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > INT_MAX)
        return 0;
    CMidi song;
    CMidiFileReader reader(data, static_cast<int>(size));
    if (!reader.Read(&song))
        return 0;
    for (int p = 0; p < song.GetPartCount(); ++p) {
        CMidiPart* part = song.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e)) {
                CMidiByteBuffer bytes(0, nullptr);
                e->WriteBytes(bytes, 0);
                std::unique_ptr<CMidiTrackEvent> copy(e->Clone());
                if (copy && !copy->HasSameData(*e))
                    std::abort();
            }
        }
    }
    return 0;
}
