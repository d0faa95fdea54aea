#pragma once
// The fixed-point grids a MIDI measure is written on: positions in units per beat (512 for a whole-note
// beat, 256 for a half, 128 for any other) and lengths in 512ths of a whole note. Computed in 64 bits;
// a beat of no ticks (a tiny resolution) counts as one tick.

#include <cstdint>

struct NoteValueGrid
{
    NoteValueGrid(int ticksPerQuarter, int denominator);

    // Units per beat and ticks per beat (at least 1).
    long long unitsPerBeat = 128;
    long long beatTicks = 1;
    long long denominator = 4;

    long long ToPosition(long long ticks) const;
    long long ToLength(long long ticks) const;
};

// Whether the set bits of a length in 512ths form one unbroken run (a value with its dots); 0 is single.
bool IsSingleNoteValue(long long length);
// The duration code of a single value (1 breve .. 9 a 128th) and its dots; a length below a 128th reads
// as a 128th.
void LengthToNoteValue(long long length, int* code, int* dots);
