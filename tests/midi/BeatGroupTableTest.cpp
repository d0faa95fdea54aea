/*
 * Checks the beat group size for ten time signatures, among them 0/0 and -3/4, which have no valid
 * meaning and still give 2.
 */
#include "midi/BeatGroupTable.h"

#include <gtest/gtest.h>

TEST(BeatGroupTable, GivesTheEntryThenTheDenominatorsDefaultThenTwo)
{
    struct Case
    {
        int numerator, denominator, beats;
    };
    const Case cases[] = {{6, 8, 3}, {4, 4, 1}, {5, 4, 2}, {7, 8, 3}, {3, 16, 2},
                          {2, 2, 1}, {6, 4, 3}, {4, 8, 2}, {0, 0, 2}, {-3, 4, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(GetBeatGroupSize(c.numerator, c.denominator), c.beats) << c.numerator << "/" << c.denominator;
}
