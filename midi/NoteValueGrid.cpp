/*
 * Converts ticks to a grid of 512 units per whole note and splits such lengths into a duration
 * code and dots.
 */
#include "midi/NoteValueGrid.h"

#include <algorithm>

namespace {

// Rounds towards minus infinity, so -1 / 4 gives -1 and positions before zero stay ordered.
long long floorDiv(long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

NoteValueGrid::NoteValueGrid(int ticksPerQuarter, int denominatorValue)
{
    denominator = std::max(denominatorValue, 1);
    unitsPerBeat = denominator == 1 ? 512 : denominator == 2 ? 256 : 128;
    // At least 1, as both conversions divide by it.
    beatTicks = std::max(4LL * std::max(ticksPerQuarter, 0) / denominator, 1LL);
}

long long NoteValueGrid::ToPosition(long long ticks) const
{
    return floorDiv(ticks * unitsPerBeat, beatTicks);
}

long long NoteValueGrid::ToLength(long long ticks) const
{
    return floorDiv(ticks * 512, beatTicks * denominator);
}

bool IsSingleNoteValue(long long length)
{
    if (length <= 0)
        return length == 0;
    const unsigned long long bits = static_cast<unsigned long long>(length);
    const unsigned long long low = bits & (~bits + 1); // lowest set bit
    // 7 + 1 = 8 shares no bit with 7, so it passes; 5 + 1 = 6 shares bit 4, so it fails.
    const unsigned long long run = bits + low;         // carries through an unbroken run
    return (run & bits) == 0;
}

void LengthToNoteValue(long long length, int* code, int* dots)
{
    int c = 9;
    int d = 0;
    // 768 has bits 9 and 8 set: code 2 with one dot. Lengths below 4 keep code 9.
    for (int bit = 10; bit >= 2 && length >= 4; --bit) {
        if (!(length & (1LL << bit)))
            continue;
        c = 11 - bit;
        for (int next = bit - 1; next >= 2 && (length & (1LL << next)); --next)
            ++d;
        break;
    }
    if (code)
        *code = c;
    if (dots)
        *dots = d;
}
