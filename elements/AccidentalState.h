#pragma once
// The accidentals in force along a measure: one entry per diatonic step of 11 octaves (index octave * 7
// + step, step 0 the note C), each the alteration in semitones (-2 double flat .. 2 double sharp). A byte
// an entry: every column keeps two states, and a measure's pass copies them column after column.

#include <array>
#include <cstdint>

namespace vl {

constexpr int kAccidentalSteps = 77;
using AccidentalState = std::array<std::int8_t, kAccidentalSteps>;

} // namespace vl
