#pragma once
// Quantization: moving the note starts and lengths of MIDI measures onto a rhythmic grid before they are
// written as notation, and making tracks single-voiced. Times are song ticks; event times in a measure
// are relative to its system. Times, lengths and counts may come from a read file: every grid below one
// tick counts as one, and no step divides by a value it did not check.

#include <cstdint>

class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiTrack;
class CUndoTransaction;

struct CQuantizeParams
{
    enum Mode : std::int32_t { kShorten = 0, kLengthen = 1, kJustify = 2 };

    std::int32_t mode = kJustify;  // how lengths snap: down, up or to the nearest
    std::int32_t tolerance = 0;    // ticks within which a value lies on a grid point (tuplet detection)
    bool interpretTuplets = false; // 3:2 groups stay unquantized
    bool selectedOnly = false;     // a note counts as selected when any note of its tie chain is
    CUndoTransaction* transaction = nullptr; // with one every change is undoable, without it is direct
};

// The value moved onto the grid by the mode; negative values snap downward as positive ones do.
int SnapToGrid(const CQuantizeParams& params, long long value, int grid);
// The value moved to the nearest multiple of the grid; a remainder of half the grid or less goes down.
int SnapToNearest(long long value, int grid);
// Length of a duration code (1 a breve, 2 a whole, 3 a half, ...) with dots, times normal / actual; at
// least 1.
int GetGridTicks(const CMidi* song, int normal, int actual, int code, int dots);

// "NoteOn / Note&Off": starts to the start grid, ends to the end grid.
void QuantizeMeasureOnOff(const CQuantizeParams& params, CMidiMeasure* measure, int startGrid, int endGrid);
// "NoteOn / Note&Duration": starts to the start grid, lengths to the length grid by the mode.
void QuantizeMeasureOnDuration(const CQuantizeParams& params, CMidiMeasure* measure, int startGrid,
                               int lengthGrid);
void QuantizeSongOnOff(const CQuantizeParams& params, CMidi* song, int startGrid, int endGrid);
void QuantizeSongOnDuration(const CQuantizeParams& params, CMidi* song, int startGrid, int lengthGrid);
void QuantizePartOnDuration(const CQuantizeParams& params, CMidiPart* part, int startGrid, int lengthGrid);
void QuantizeTrackOnDuration(const CQuantizeParams& params, CMidiTrack* track, int startGrid, int lengthGrid);

// Cuts each chord's notes so that they end by the next onset; with `equalizeChords` a chord's notes first
// get one length by the mode (shortest, longest, average). The last chord of a measure stays as it is.
void RemoveNoteOverlaps(const CQuantizeParams& params, CMidiMeasure* measure, bool equalizeChords);
void RemoveNoteOverlaps(const CQuantizeParams& params, CMidiPart* part, bool equalizeChords);
void RemoveNoteOverlapsInSong(const CQuantizeParams& params, CMidi* song, bool equalizeChords);
