// Standard MIDI File bytes through the MIDI file reader, quantizing, overlap removal and the split by
// channel into a converted score, as the conversion command runs them: the last input byte (read as part
// of the file too, so that MIDI files serve as seeds) picks the dialog's choices (grids, mode, tuplets,
// voices, measures per line). A song that reads converts in one
// undo step: the score has one part per MIDI part, undo empties it and redo brings the parts back. The
// song's links must hold after the quantizing and the split.
// Seeds: tests/data/midi/*.mid.

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiToScoreConverter.h"
#include "score/Score.h"
#include "tests/midi/MidiLinkCheck.h"
#include "tests/midi/MidiTestSupport.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > INT_MAX)
        return 0;
    const std::uint8_t choice = data[size - 1];
    MidiConversionOptions options;
    options.onOff = (choice & 1) != 0;
    options.startGridItem = (choice >> 1) % 10;
    options.endGridItem = (choice >> 3) % 10;
    options.mode = (choice >> 5) % 3;
    options.interpretTuplets = (choice & 0x80) != 0;
    options.maxVoiceIndex = (choice >> 2) & 3;
    options.measuresPerSystem = (choice >> 4) % 7;
    options.byChannel = (choice & 0x40) != 0;

    vl::test::FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiFileReader reader(data, static_cast<int>(size));
    if (!reader.Read(&song))
        return 0;
    CScore score;
    CUndoList history;
    CUndoTransaction transaction(nullptr, &history, score.GetIdCounter());
    transaction.SetScoreOverride(&score);
    if (!ConvertMidiSong(&song, &score, transaction, options, nullptr))
        std::abort(); // nothing cancels a run without progress
    if (!vl::test::checkSongLinks(song).empty())
        std::abort();
    const int parts = song.GetPartCount();
    if (score.GetPartCount() != parts)
        std::abort();
    if (parts > 0) {
        if (!history.Undo() || score.GetPartCount() != 0)
            std::abort();
        if (!history.Redo() || score.GetPartCount() != parts)
            std::abort();
    }
    return 0;
}
