#pragma once
// CMidiToScoreConverter: writes a MIDI song (typically one read from a MIDI file and quantized) into an
// empty score: one score part per MIDI part, one system per MIDI system, one staff per track, with the
// instruments, clefs, key and time signatures, tempo marks, notes, rests and ties of the song. Every change
// goes through one group of the caller's transaction, so that the whole conversion is one undo step; a
// cancelled run keeps what it made in that group and reports failure.

#include <cstdint>

class CMidi;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CPart;
class CScore;
class CStaff;
class CSystem;
class CUndoTransaction;
class IProgressSink;

// Measures per line of music of converted parts: 0 leaves the line breaking to the layout.
int GetMeasuresPerSystemChoice();
void SetMeasuresPerSystemChoice(int count);

// The tempo mark's position (32768 a measure) of a tempo event `time` ticks into a measure; 0 when a
// length is not positive. The time is brought onto the 128th (512th, 256th for whole and half beats)
// grid of the beat first.
std::uint32_t TempoMarkPosition(long long time, int beatTicks, int measureTicks, int denominator);

// The ticks of an item of the dialog's grid lists in the song's resolution: 0 "1/128", 1 "1/1", 2 "1/2",
// 3 "1/4", 4 "1/8", 5 "1/8 Triplet", 6 "1/16", 7 "1/16 Triplet", 8 "1/32", 9 "1/32 Triplet"; an item
// outside the list is the nearest one.
int ConversionGridTicks(const CMidi* song, int item);

// The choices of the conversion dialog.
struct MidiConversionOptions
{
    bool onOff = false;    // starts and ends onto their grids, else starts and lengths
    int startGridItem = 6; // the grid lists' items (see ConversionGridTicks)
    int endGridItem = 6;   // the end or the length grid
    int mode = 2;          // shorten (0), lengthen (1) or justify (2) lengths
    bool interpretTuplets = false;
    bool byChannel = true;     // a format-0 song gets one track per channel
    int maxVoiceIndex = 0;     // 0-3: one to four voices
    int measuresPerSystem = 3; // 0: the layout breaks the lines
};

// The conversion command's whole sequence: the song's playback stops, its notes are quantized without undo,
// a one-voice conversion removes overlaps with chords evened out, the tracks are split by channel once,
// and the song is converted into the score. False when the user cancelled.
bool ConvertMidiSong(CMidi* song, CScore* score, CUndoTransaction& transaction,
                     const MidiConversionOptions& options, IProgressSink* progress);

class CMidiToScoreConverter
{
public:
    // Registers itself as the current converter; the song is read, never changed.
    explicit CMidiToScoreConverter(CMidi* song);
    ~CMidiToScoreConverter();
    CMidiToScoreConverter(const CMidiToScoreConverter&) = delete;
    CMidiToScoreConverter& operator=(const CMidiToScoreConverter&) = delete;

    // The converter being prepared or run; null when there is none.
    static CMidiToScoreConverter* GetCurrent();
    CMidi* GetSong() const { return m_song; }

    // Clears the score's title and composer and writes the song into it as one group of the transaction.
    // False when the user cancelled (the progress may be null).
    bool ConvertSong(CScore* score, CUndoTransaction& transaction, IProgressSink* progress);
    // Systems, staves and tempo marks of the part; null when cancelled.
    CPart* ConvertPart(CMidiPart* midiPart, CPart* part, CUndoTransaction& transaction,
                       IProgressSink* progress);
    // Instrument, clef, measures and notes of one staff; null when cancelled.
    CStaff* ConvertTrack(CMidiTrack* track, CStaff* staff, CUndoTransaction& transaction,
                         IProgressSink* progress);
    // The time signature; the first system of a part also sets the score's default tempo.
    void CopySystemSettings(CMidiSystem* midiSystem, CSystem* system, CUndoTransaction& transaction);

private:
    void placeTempoMarks(CMidiPart* midiPart, CPart* part, CUndoTransaction& transaction);

    CMidi* m_song;
    CMidiToScoreConverter* m_previous;
};
