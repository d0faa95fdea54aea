// Moments of drawn shapes: a filled square, a horizontal bar, an empty and a one-pixel box.
#include "recognition/symbols/ShapeMoments.h"
#include "recognition/driver/PageRecognizer.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct MomentsPage : ::testing::Test
{
    void SetUp() override
    {
        vl::test::DrawnPage page(200, 120);
        page.fill(20, 20, 60, 60);   // square
        page.fill(100, 30, 180, 40); // horizontal bar
        page.fill(20, 90, 21, 110);  // one pixel wide
        vl::test::prepare(recognizer, page, 300);
    }
    CPageRecognizer recognizer;
};

} // namespace

TEST_F(MomentsPage, SquareBarAndEmptyBoxes)
{
    TShapeMoments moments(recognizer.GetRunLengthImage());
    moments.Compute(20, 20, 60, 60);
    EXPECT_EQ(moments.count, 1600);
    EXPECT_NEAR(moments.Elongation(), 0.0, 1e-9);
    EXPECT_GT(moments.Spread(), 0.0);
    EXPECT_NEAR(moments.mu20, moments.mu02, 1e-12);
    EXPECT_NEAR(moments.scale, 0.5 * std::sqrt(3200.0), 1e-9);

    moments.Compute(95, 25, 185, 45); // the bar inside a margin
    EXPECT_EQ(moments.count, 800);
    EXPECT_GT(moments.mu20, moments.mu02);
    EXPECT_NEAR(moments.Elongation(), moments.mu20 - moments.mu02, 1e-9);
    EXPECT_NEAR(moments.mu11, 0.0, 1e-9);
    const double spread = moments.Spread();
    // The same bar in a larger box keeps its shape but has smaller moments in half-diagonal units.
    moments.Compute(90, 20, 190, 50);
    EXPECT_LT(moments.Spread(), spread);

    moments.Compute(70, 70, 90, 90); // white
    EXPECT_EQ(moments.count, 0);
    EXPECT_EQ(moments.RawMoment(2, 0), 0.0);
    EXPECT_EQ(moments.centroidX, 0.0);
    EXPECT_EQ(moments.centroidY, 0.0);
    EXPECT_EQ(moments.Spread(), 0.0);
    EXPECT_EQ(moments.Skew3(), 0.0);
    EXPECT_EQ(moments.Invariant5(), 0.0);
    EXPECT_EQ(moments.Invariant6(), 0.0);

    moments.Compute(20, 90, 21, 110); // one pixel wide: ink, but no moments
    EXPECT_EQ(moments.count, 20);
    EXPECT_EQ(moments.RawMoment(0, 2), 0.0);
    EXPECT_EQ(moments.Spread(), 0.0);

    moments.Compute(-10, -10, 5, 5); // off the page: nothing read outside
    EXPECT_EQ(moments.count, 0);
}

TEST_F(MomentsPage, AnOffCentreSquareHasAShiftedCentroidAndSkew)
{
    TShapeMoments moments(recognizer.GetRunLengthImage());
    moments.Compute(20, 20, 100, 60); // the square in the left half
    EXPECT_LT(moments.centroidX, 0.0);
    EXPECT_NEAR(moments.centroidY, 0.0, 0.02);
    EXPECT_GT(moments.Skew3(), 0.0);
    EXPECT_GT(moments.Skew4(), 0.0);
}
