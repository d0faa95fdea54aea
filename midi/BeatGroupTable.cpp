/*
 * Finds a signature's group size in a constant table, an exact entry winning over the
 * denominator's default.
 */
#include "midi/BeatGroupTable.h"

namespace {

struct GroupEntry
{
    int denominator;
    int numerator; // 0: the denominator's default
    int beats;
};

constexpr GroupEntry kGroups[] = {
    {2, 0, 1},
    {4, 0, 2}, {4, 2, 1}, {4, 3, 1}, {4, 4, 1}, {4, 6, 3},
    {8, 0, 3}, {8, 3, 3}, {8, 4, 2}, {8, 6, 3}, {8, 8, 2}, {8, 9, 3}, {8, 12, 3},
};
constexpr int kOverallDefault = 2;

} // namespace

int GetBeatGroupSize(int numerator, int denominator)
{
    int beats = kOverallDefault;
    for (const GroupEntry& entry : kGroups) {
        if (entry.denominator != denominator)
            continue;
        if (entry.numerator == numerator)
            return entry.beats;
        // Remembered, not returned, as an exact entry may follow: 4/4 gives 1, 5/8 falls back to
        // 3, 5/16 to 2.
        if (entry.numerator == 0)
            beats = entry.beats;
    }
    return beats;
}

void ClearBeatGroupTable() {}
