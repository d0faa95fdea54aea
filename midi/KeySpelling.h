#pragma once
// Spelling a MIDI key as a written note in a key: a degree of the key's scale when the key holds the
// pitch, else a natural degree, else the degree below raised (in sharp keys and C) or the degree above
// lowered (in flat keys).

#include <cstdint>

struct SpelledKey
{
    int octave = 0;              // middle C (key 60) is in octave 5
    int degree = 0;              // 0 C .. 6 B
    std::uint8_t accidental = 0; // 0, 32 flat, 48 double flat, 128 sharp, 192 double sharp
};

// kind is the key signature's kind (128 sharps, any other flats), count its number of accidentals.
SpelledKey SpellMidiKey(int key, std::uint8_t kind, int count);
