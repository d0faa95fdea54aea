/*
 * Checks the conversion of ticks into position and length units, and the reading of a length as a
 * note code with dots.
 */
#include "midi/NoteValueGrid.h"

#include <gtest/gtest.h>

TEST(NoteValueGrid, PositionsCountPerBeatAndLengthsPerWholeNote)
{
    const NoteValueGrid common(120, 4);
    EXPECT_EQ(common.ToPosition(120), 128);
    EXPECT_EQ(common.ToLength(120), 128);
    EXPECT_EQ(common.ToLength(300), 320); // five eighths
    // In 6/8 an eighth is 128 position units but 64 length units.
    const NoteValueGrid sixEight(120, 8);
    EXPECT_EQ(sixEight.ToPosition(60), 128);
    EXPECT_EQ(sixEight.ToLength(60), 64);
    // With a half or whole beat, positions still run at 128 per quarter: 240 ticks give 256 and
    // 480 give 512.
    EXPECT_EQ(NoteValueGrid(120, 2).ToPosition(240), 256);
    EXPECT_EQ(NoteValueGrid(120, 1).ToPosition(480), 512);
    // A tiny resolution never divides by a beat of no ticks; long times do not overflow.
    const NoteValueGrid tiny(1, 8);
    // A quarter of 1 tick leaves an eighth less than one tick, so the beat is held at 1 and 3
    // ticks give 3 * 128 = 384.
    EXPECT_EQ(tiny.beatTicks, 1);
    EXPECT_EQ(tiny.ToPosition(3), 384);
    EXPECT_EQ(NoteValueGrid(120, 0).denominator, 1);
    EXPECT_EQ(common.ToPosition(1LL << 40), (1LL << 40) * 128 / 120);
}

TEST(NoteValueGrid, SingleValuesAreUnbrokenRunsOfBits)
{
    struct Case
    {
        long long length;
        bool single;
        // Code 2 is 512 and each halving adds one. 448 is 256 + 128 + 64, so code 3 with two dots;
        // 320 is 256 + 64 with a gap, so not single, and yields just its largest value.
        int code, dots;
    } const cases[] = {
        {512, true, 2, 0},  {256, true, 3, 0}, {384, true, 3, 1},  {448, true, 3, 2},
        {1024, true, 1, 0}, {4, true, 9, 0},   {128, true, 4, 0},  {320, false, 3, 0},
        {0, true, 9, 0},    {3, true, 9, 0},   {640, false, 2, 0}, {-8, false, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(IsSingleNoteValue(c.length), c.single);
        int code = 0, dots = 0;
        LengthToNoteValue(c.length, &code, &dots);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(dots, c.dots);
    }
}
