#pragma once
// How a MIDI key is written in a key signature: a letter and an accidental for each pitch class in each of
// the fifteen signatures from seven flats to seven sharps. The table is constant, so readers on any thread
// never race with (re)initialization.

#include <cstdint>

struct PitchSpelling
{
    std::uint32_t step;       // 0 C .. 6 B
    std::uint32_t accidental; // 0 double flat, 1 flat, 2 natural, 3 sharp, 4 double sharp
};

// [key mod 12][signature count + 7], the count negative for flats.
extern const PitchSpelling PitchSpellingTable[12][15];

struct SpelledKey
{
    int octave = 0; // of the written letter: middle C (key 60) is in octave 5, B sharp below it in 4
    int degree = 0; // 0 C .. 6 B
    std::uint8_t accidental = 0; // 0, 32 flat, 48 double flat, 128 sharp, 192 double sharp
};

// kind is the key signature's kind (32 flats, 128 sharps; any other kind reads as C major), count its number
// of accidentals (clamped to 0..7). The octave is the written letter's, so the head sounds the key.
SpelledKey SpellMidiKey(int key, std::uint8_t kind, int count);

// Readies the pitch-spelling and beat-group tables. Both are constant data, so this only checks them and
// may run again on any thread.
void InitNotationTables();
