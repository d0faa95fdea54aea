#include "midi/PitchSpellingTable.h"

#include <algorithm>

namespace {

enum : std::uint32_t { C, D, E, F, G, A, B };
enum : std::uint32_t { bb, b, n, s, x };

constexpr int kSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr std::uint8_t kAccidentalCodes[5] = {48, 32, 0, 128, 192};
constexpr std::uint8_t kFlatKind = 32;
constexpr std::uint8_t kSharpKind = 128;

int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

// Columns: seven flats .. C major .. seven sharps. F natural in A major is the lowered sixth, written F
// as in D and E major, not E sharp.
// clang-format off
const PitchSpelling PitchSpellingTable[12][15] = {
    {{D, bb}, {C, n}, {C, n}, {C, n}, {C, n}, {C, n}, {C, n}, {C, n}, {C, n}, {C, n}, {C, n}, {B, s}, {C, n}, {B, s}, {B, s}},
    {{D, b}, {D, b}, {D, b}, {D, b}, {D, b}, {D, b}, {C, s}, {D, b}, {C, s}, {C, s}, {C, s}, {C, s}, {C, s}, {C, s}, {C, s}},
    {{E, bb}, {D, n}, {E, bb}, {D, n}, {D, n}, {D, n}, {D, n}, {D, n}, {D, n}, {D, n}, {D, n}, {D, n}, {D, n}, {C, x}, {D, n}},
    {{E, b}, {E, b}, {E, b}, {E, b}, {E, b}, {E, b}, {E, b}, {E, b}, {D, s}, {E, b}, {D, s}, {D, s}, {D, s}, {D, s}, {D, s}},
    {{F, b}, {F, b}, {F, b}, {E, n}, {F, b}, {E, n}, {E, n}, {E, n}, {E, n}, {E, n}, {E, n}, {E, n}, {E, n}, {E, n}, {E, n}},
    {{F, n}, {F, n}, {F, n}, {F, n}, {F, n}, {F, n}, {F, n}, {F, n}, {F, n}, {F, n}, {F, n}, {F, n}, {E, s}, {E, s}, {E, s}},
    {{G, b}, {G, b}, {G, b}, {G, b}, {G, b}, {F, s}, {G, b}, {F, s}, {F, s}, {F, s}, {F, s}, {F, s}, {F, s}, {F, s}, {F, s}},
    {{G, n}, {A, bb}, {G, n}, {G, n}, {G, n}, {G, n}, {G, n}, {G, n}, {G, n}, {G, n}, {G, n}, {G, n}, {F, x}, {G, n}, {F, x}},
    {{A, b}, {A, b}, {A, b}, {A, b}, {A, b}, {A, b}, {A, b}, {G, s}, {A, b}, {G, s}, {G, s}, {G, s}, {G, s}, {G, s}, {G, s}},
    {{B, bb}, {B, bb}, {A, n}, {B, bb}, {A, n}, {A, n}, {A, n}, {A, n}, {A, n}, {A, n}, {A, n}, {A, n}, {A, n}, {A, n}, {G, x}},
    {{B, b}, {B, b}, {B, b}, {B, b}, {B, b}, {B, b}, {B, b}, {B, b}, {B, b}, {A, s}, {B, b}, {A, s}, {A, s}, {A, s}, {A, s}},
    {{C, b}, {C, b}, {C, b}, {C, b}, {B, n}, {C, b}, {B, n}, {B, n}, {B, n}, {B, n}, {B, n}, {B, n}, {B, n}, {B, n}, {B, n}},
};
// clang-format on

SpelledKey SpellMidiKey(int key, std::uint8_t kind, int count)
{
    const int clamped = std::clamp(count, 0, 7);
    const int column = kind == kFlatKind ? 7 - clamped : kind == kSharpKind ? 7 + clamped : 7;
    const PitchSpelling& entry = PitchSpellingTable[floorDiv(key, 12) * -12 + key][column];
    const int alteration = static_cast<int>(entry.accidental) - 2;
    // The letter's own octave: B sharp and C flat lie across the octave line from their key.
    const int octave = floorDiv(key - kSemitones[entry.step] - alteration, 12);
    return {octave, static_cast<int>(entry.step), kAccidentalCodes[entry.accidental]};
}

void InitNotationTables()
{
    // Both tables are constant data: nothing to fill, and a second run (a conversion's worker thread)
    // cannot race with a reader.
}
