// The overlap, union and slanted run profile of the accidental search.
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/driver/PageRecognizer.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <gtest/gtest.h>

namespace {

TRect16 R(int l, int t, int r, int b)
{
    TRect16 rect;
    SetRect16(rect, l, t, r, b);
    return rect;
}

} // namespace

TEST(OverlapPerMille, CornersAreasAndEmptyRectangles)
{
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(0, 0, 10, 10)), 1000);
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(20, 20, 30, 30)), 0);
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(5, 0, 15, 10)), 500);
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(3, 3, 6, 6)), 90) << "b inside a";
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(0, 0, 3, 7)), 210);
    EXPECT_EQ(OverlapPerMille(R(0, 0, 10, 10), R(10, 0, 20, 10)), 0) << "touching edges share no area";
    // A cross: no corner of either lies in the other.
    EXPECT_EQ(OverlapPerMille(R(0, 4, 10, 6), R(4, 0, 6, 10)), 0);
    EXPECT_EQ(OverlapPerMille(R(5, 5, 5, 9), R(0, 0, 10, 10)), 0) << "an empty rectangle";
    EXPECT_EQ(OverlapPerMille(R(0, 0, 0, 0), R(0, 0, 0, 0)), 0);

    TRect16 u;
    BoundingRect16(u, R(5, 2, 8, 9), R(1, 4, 12, 6));
    EXPECT_EQ(u.left, 1);
    EXPECT_EQ(u.top, 2);
    EXPECT_EQ(u.right, 12);
    EXPECT_EQ(u.bottom, 9);
}

TEST(SlantedRunProfile, RunsFromARisingOrFallingBaseline)
{
    vl::test::DrawnPage page(100, 100);
    page.fill(10, 20, 30, 40); // a block: from a baseline inside it, the run reaches row 40
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    std::int16_t profile[64] = {};
    int maximum = -1, minimum = -1;
    EXPECT_EQ(SlantedRunProfile(recognizer.GetRunLengthImage(), R(10, 20, 30, 40), profile, 64, maximum,
                                minimum, 1),
              20);
    EXPECT_EQ(profile[0], 20);
    EXPECT_EQ(profile[10], 10);
    EXPECT_EQ(profile[19], 1);
    EXPECT_EQ(maximum, 20);
    EXPECT_EQ(minimum, 1);
    SlantedRunProfile(recognizer.GetRunLengthImage(), R(10, 20, 30, 40), profile, 64, maximum, minimum, -1);
    EXPECT_EQ(profile[0], 0) << "the baseline starts at the bottom row, below the block";
    EXPECT_EQ(profile[10], 10);
    // White columns give 0; the buffer's end stops the profile.
    EXPECT_EQ(
        SlantedRunProfile(recognizer.GetRunLengthImage(), R(50, 0, 90, 50), profile, 8, maximum, minimum, 1),
        8);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(minimum, 0);
}
