/*
 * Tests the estimate of staff line spacing and page tilt, together with the row counter, candidate
 * search and resolution helper declared beside it. Synthetic staves of known spacing and angle are
 * measured, levelled by DeskewImage with the negated result, and measured again; scanned pages
 * with known skew follow. The estimator reads ink as clear bits and reports counter-clockwise tilt
 * as positive. When it finds no staves, both angle and spacing must come back as 0.
 */
#include "images/StaffEstimate.h"

#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/ShearRotate.h"
#include "tests/images/StaffPages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vl::test::ImagePtr;
using vl::test::StaffLayout;

// Takes the pointer by value, so the caller's holder keeps its own copy while the estimator gets
// the address of this one. Starting from -1 makes a spacing that was never written stand out from
// a reported 0.
double estimate(RasterImage* page, std::int32_t* spacing, int dpi = 300)
{
    std::int32_t found = -1;
    const double angle = EstimateStaffSpacingAndSkew(&page, true, &found, dpi);
    if (spacing)
        *spacing = found;
    return angle;
}

TEST(StaffEstimate, TurnedStavesAreMeasuredAndLevelledAgain)
{
    for (double degrees : {0.5, -0.5, 3.0, -3.0, 1.2}) {
        StaffLayout layout;
        layout.degrees = degrees;
        ImagePtr page = vl::test::staffPage(layout);
        const double before = vl::test::lineSharpness(page.get(), layout);
        std::int32_t spacing = 0;
        const double skew = estimate(page.get(), &spacing);
        EXPECT_NEAR(skew, degrees, 0.1) << degrees;
        EXPECT_EQ(spacing, layout.spacing) << degrees;
        ASSERT_EQ(DeskewImage(page.get(), -skew, 1), 1);
        const double after = vl::test::lineSharpness(page.get(), layout);
        EXPECT_GT(after, 0.8) << degrees << ": rows of the staff lines are level again";
        // At half a degree a 960 pixel line already falls over 8 rows. Being 2 pixels thick, it
        // puts only about a quarter of its length into any one row.
        EXPECT_LT(before, 0.5) << degrees;
        EXPECT_NEAR(estimate(page.get(), nullptr), 0.0, 0.1) << degrees;
    }
}

TEST(StaffEstimate, SpacingOfStavesOfManySizes)
{
    for (int spacing : {10, 16, 24}) {
        StaffLayout layout;
        layout.spacing = spacing;
        layout.degrees = 0.7;
        ImagePtr page = vl::test::staffPage(layout);
        std::int32_t found = 0;
        estimate(page.get(), &found);
        EXPECT_EQ(found, spacing);
    }
}

TEST(StaffEstimate, LevelStavesGiveNoAngle)
{
    ImagePtr page = vl::test::staffPage(StaffLayout{});
    EXPECT_EQ(std::fabs(estimate(page.get(), nullptr)), 0.0);
}

TEST(StaffEstimate, StavesTwoPixelsLowerEveryHundredColumns)
{
    StaffLayout layout;
    // Gives staffPage a slope of -0.02, so lines sink 2 rows per 100 columns; the angle is -1.146
    // degrees.
    layout.degrees = -std::atan(0.02) * 180 / 3.141592653589793;
    ImagePtr page = vl::test::staffPage(layout);
    EXPECT_NEAR(estimate(page.get(), nullptr), -1.15, 0.05) << "falling to the right is negative";
}

TEST(StaffEstimate, BlankAndTinyPagesEndWithoutAnAngle)
{
    for (int side : {1, 3, 8, 40, 900}) {
        ImagePtr page(CreateBilevelImage(side, side));
        SetBitsInRect(page.get(), 0, 0, side, side, 1);
        std::int32_t spacing = -1;
        EXPECT_EQ(estimate(page.get(), &spacing), 0.0) << side;
        EXPECT_EQ(spacing, 0) << side;
    }
    RasterImage* none = nullptr;
    std::int32_t spacing = -1;
    EXPECT_EQ(EstimateStaffSpacingAndSkew(&none, true, &spacing, 300), 0.0);
    EXPECT_EQ(spacing, 0);
    ImagePtr grey = vl::test::greyFrom(64, 64, [](int, int) { return 255; });
    EXPECT_EQ(estimate(grey.get(), nullptr), 0.0) << "only 1-bit pages are read";
}

TEST(StaffEstimate, DarkRunsLongerThanALineGiveNoCentre)
{
    // At 100 dpi a run of more than 21 rows is a beam or a blot, not a staff line.
    StaffLayout layout;
    layout.thickness = 22;
    layout.spacing = 40;
    ImagePtr page = vl::test::staffPage(layout);
    std::int32_t spacing = -1;
    EXPECT_EQ(estimate(page.get(), &spacing, 100), 0.0);
    EXPECT_EQ(spacing, 0);
    layout.thickness = 21;
    page = vl::test::staffPage(layout);
    estimate(page.get(), &spacing, 100);
    EXPECT_EQ(spacing, 40);
}

TEST(StaffEstimate, InkCountsAndNearestCandidates)
{
    ImagePtr page = vl::test::bilevelFrom({"################", "..######....####", "................"});
    int counts[3] = {};
    // Ink is the clear bits, so '#' is paper here: the rows hold 0, 6 and 16.
    CountInkPerRow(0, 0, 16, 3, counts, GetImageRow(page.get(), 0), GetImageRowStep(page.get()));
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 6);
    EXPECT_EQ(counts[2], 16);
    // Starts at row 1, whose count goes to counts[0]. Column 15 is outside, which drops the whole
    // second byte; the first, "..######", has two clear bits.
    CountInkPerRow(0, 1, 15, 2, counts, GetImageRow(page.get(), 0), GetImageRowStep(page.get()));
    EXPECT_EQ(counts[0], 2) << "only whole bytes inside the strip";

    const StaffPoint candidates[] = {{0, 100}, {0, 140}, {0, 120}, {0, 160}};
    StaffPoint point{5, 130};
    // Only y counts: the candidates' x differs from the point's by 5, yet the distance is 10. The
    // point is moved onto the candidate found.
    EXPECT_EQ(FindNearestCandidate(candidates, 4, &point), 10);
    EXPECT_EQ(point.y, 140) << "the first of equal distance";
    point = {5, 500};
    EXPECT_EQ(FindNearestCandidate(candidates, 1, &point), 400);
    EXPECT_EQ(point.y, 100);
}

TEST(StaffEstimate, ResolutionBecomesWholeDotsPerInch)
{
    ImagePtr page(CreateBilevelImage(4, 4));
    RasterImage* image = page.get();
    struct Case
    {
        LONG perMetre;
        int dpi;
    } cases[] = {{11811, 300}, {7874, 200}, {39370, 1000}, {0, 0}, {30000000, 7620}};
    for (const Case& c : cases) {
        GetImageDib(image)->biXPelsPerMeter = c.perMetre;
        GetImageDib(image)->biYPelsPerMeter = c.perMetre;
        int x = -1, y = -1;
        NormalizeResolutionToDpi(&x, &y, &image);
        EXPECT_EQ(x, c.dpi) << c.perMetre;
        EXPECT_EQ(y, c.dpi) << c.perMetre;
        // The header is rewritten from the whole dpi, so both agree afterwards: 300 gives 11811
        // again.
        EXPECT_EQ(GetImageDib(image)->biXPelsPerMeter, LONG(std::trunc(x * 39.37007874015748))) << c.perMetre;
    }
    int x = -1, y = -1;
    NormalizeResolutionToDpi(&x, &y, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// Scanned pages turned by a known angle (clockwise on screen when the truth's angle is positive).
TEST(StaffEstimate, ScannedPagesOfKnownSkew)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no shared test pages";
    struct Case
    {
        const char* file;
        double clockwise;
        int dpi;
        double interline; // at 300 dpi
    } cases[] = {
        {"dev-l2-001/page-1.deg1.tif", 2.06, 200, 20.83},
        {"dev-l3-006/page-1.deg1.tif", -2.92, 300, 20.83},
        {"dev-l1-005/page-1.deg1.tif", -0.72, 200, 18.75},
        {"dev-l1-001/page-1.tif", 0.0, 300, 18.75},
    };
    for (const Case& c : cases) {
        RasterImage* page = LoadImageFilePage((dir + "/" + c.file).c_str(), 1, false, nullptr);
        ASSERT_NE(page, nullptr) << c.file;
        // The estimator wants ink as clear bits, while these files load with ink set, so the
        // polarity has to be settled first.
        NormalizeBilevelPolarity(&page, nullptr);
        std::int32_t spacing = 0;
        const double skew = EstimateStaffSpacingAndSkew(&page, true, &spacing, c.dpi);
        // The table counts clockwise as positive and the estimator counter-clockwise, hence the
        // minus: 2.06 is expected as -2.06.
        EXPECT_NEAR(skew, -c.clockwise, 0.15) << c.file;
        // The interline is scaled to the page's own resolution: 20.83 at 200 dpi is 13.9 pixels,
        // so 13 or 14 passes.
        EXPECT_NEAR(spacing, c.interline * c.dpi / 300, 1.0) << c.file;
        DeleteImage(page);
    }
}

} // namespace
