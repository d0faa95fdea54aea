// Standard MIDI File bytes through the MIDI file reader into a song; every event of the song then writes
// its bytes and copies itself, and the notes' links must hold: one end event per tie chain, symmetric
// tie, sequence and group links. A song read from a format-0 file is then split by channel, and the use
// counts of every track and instrument must equal a recount of the events.

#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiInstrumentCheck.h"
#include "tests/midi/MidiLinkCheck.h"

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
    // A refused file may leave part of a song behind; its links must hold all the same.
    const bool read = reader.Read(&song);
    for (int p = 0; read && p < song.GetPartCount(); ++p) {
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
    if (!vl::test::checkSongLinks(song).empty() || !vl::test::checkInstrumentCounts(song).empty())
        std::abort();
    if (read && !song.AreTracksSplit()) {
        song.SplitTracksByChannel(true);
        if (!vl::test::checkSongLinks(song).empty() || !vl::test::checkInstrumentCounts(song).empty())
            std::abort();
    }
    return 0;
}
