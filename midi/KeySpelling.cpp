#include "midi/KeySpelling.h"

#include <algorithm>

namespace {

constexpr int kSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
constexpr std::uint8_t kSharpKind = 128;

std::uint8_t codeOf(int alteration)
{
    switch (alteration) {
    case -2:
        return 48;
    case -1:
        return 32;
    case 1:
        return 128;
    case 2:
        return 192;
    default:
        return 0;
    }
}

int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

SpelledKey SpellMidiKey(int key, std::uint8_t kind, int count)
{
    const bool sharps = kind == kSharpKind;
    int inKey[7] = {};
    for (int i = 0; i < std::clamp(count, 0, 7); ++i)
        inKey[(sharps ? kSharpOrder : kFlatOrder)[i]] = sharps ? 1 : -1;
    const int pitchClass = ((key % 12) + 12) % 12;
    // A degree as the key alters it, else a degree without alteration (a natural against the key), else
    // a natural degree altered the key's way.
    const int neighbour = sharps || count <= 0 ? 1 : -1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int degree = 0; degree < 7; ++degree) {
            const int alteration = pass == 0 ? inKey[degree] : pass == 1 ? 0 : neighbour;
            if (((kSemitones[degree] + alteration) % 12 + 12) % 12 != pitchClass)
                continue;
            return {floorDiv(key - kSemitones[degree] - alteration, 12), degree, codeOf(alteration)};
        }
    }
    return {};
}
