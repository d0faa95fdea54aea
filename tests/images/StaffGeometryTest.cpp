#include "images/StaffGeometry.h"

#include "images/ImageOps.h"
#include "images/ShearRotate.h"
#include "tests/images/StaffPages.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using vl::test::ImagePtr;
using vl::test::StaffLayout;

// The page holder's pages keep ink as clear bits.
constexpr int kInk = 0;

// Ink specks sprinkled over the page: a share of its pixels, one by one.
void sprinkle(RasterImage* page, double share, unsigned seed)
{
    std::mt19937 random(seed);
    const int width = GetImageWidth(page), height = GetImageHeight(page);
    const long count = long(share * width * height);
    for (long i = 0; i < count; ++i)
        SetBitsInRect(page, int(random() % unsigned(width)), int(random() % unsigned(height)), 1, 1, 0);
}

TEST(PageStaffGeometry, TiltsUpToFiveDegreesEitherWayAreFoundAndLevelled)
{
    for (double degrees : {0.3, -0.8, 1.5, -2.6, 3.9, -5.0, 5.0}) {
        StaffLayout layout;
        layout.degrees = degrees;
        ImagePtr page = vl::test::staffPage(layout);
        const double tilt = MeasurePageTilt(page.get(), kInk, 8.0);
        EXPECT_NEAR(tilt, degrees, 0.03) << degrees;
        ASSERT_EQ(DeskewImage(page.get(), -tilt, 1), 1);
        EXPECT_GT(vl::test::lineSharpness(page.get(), layout), 0.9)
            << degrees << ": the lines lie level again";
        EXPECT_NEAR(MeasurePageTilt(page.get(), kInk, 8.0), 0.0, 0.03) << degrees;
    }
}

TEST(PageStaffGeometry, ABowIsNoTiltAndABowedTurnedPageHasItsTurnsTilt)
{
    struct Case
    {
        double bow;
        double degrees;
    };
    // Bows of a little over one staff space either way, as a page pressed unevenly on the glass bends; a
    // bowed page's tilt is told to about a tenth of a degree.
    for (const Case c : {Case{24, 0.0}, Case{-24, 0.0}, Case{12, 0.0}, Case{20, 1.5}, Case{-16, -3.0}}) {
        StaffLayout layout;
        layout.width = 2400;
        layout.bow = c.bow;
        layout.degrees = c.degrees;
        ImagePtr page = vl::test::staffPage(layout);
        EXPECT_NEAR(MeasurePageTilt(page.get(), kInk, 8.0), c.degrees, 0.1) << c.bow << " " << c.degrees;
    }
}

TEST(PageStaffGeometry, LevelAndBlankPagesHaveNoTilt)
{
    ImagePtr level = vl::test::staffPage(StaffLayout{});
    EXPECT_NEAR(MeasurePageTilt(level.get(), kInk, 8.0), 0.0, 0.005);
    ImagePtr blank = vl::test::blankBilevel(900, 700);
    EXPECT_EQ(MeasurePageTilt(blank.get(), kInk, 8.0), 0.0);
    EXPECT_EQ(MeasureStaffSpace(blank.get(), kInk).space, 0.0);
    ImagePtr narrow = vl::test::blankBilevel(900, 100);
    EXPECT_EQ(MeasurePageTilt(narrow.get(), kInk, 8.0), 0.0) << "too narrow for four strips";
}

TEST(PageStaffGeometry, StaffSpacesFromTenToFortyPixelsUnderTiltAndNoise)
{
    struct Case
    {
        int spacing;
        int thickness;
        double degrees;
        double specks;
    };
    // The last two: a heavy copy's lines, grown past a third of a small staff's space.
    for (const Case c :
         {Case{10, 1, 0.0, 0.0}, Case{16, 2, 2.0, 0.01}, Case{24, 3, -4.0, 0.0}, Case{40, 5, 1.0, 0.02},
          Case{20, 2, 0.0, 0.05}, Case{17, 6, 0.0, 0.0}, Case{21, 8, 1.0, 0.01}}) {
        StaffLayout layout;
        layout.spacing = c.spacing;
        layout.thickness = c.thickness;
        layout.degrees = c.degrees;
        layout.firstStaff = 2 * c.spacing;
        layout.height = 60 * c.spacing;
        ImagePtr page = vl::test::staffPage(layout);
        sprinkle(page.get(), c.specks, unsigned(c.spacing));
        const StaffSpace space = MeasureStaffSpace(page.get(), kInk);
        EXPECT_NEAR(space.space, c.spacing, 0.3) << c.spacing;
        EXPECT_NEAR(space.lineThickness, c.thickness, 1) << c.spacing;
    }
}

// A scan that wiped some lines of every stave over most of their length: the second and fourth (the lines
// left stand two spaces apart), or all but the first and fourth (a blur that left them three apart).
TEST(PageStaffGeometry, StavesThatLostLinesOverMostOfTheirLength)
{
    struct Case
    {
        std::vector<int> lost;
        int tenthsLost; // of the page's width, from its first tenth on
    };
    for (const Case& c : {Case{{1, 3}, 6}, Case{{1, 2, 4}, 7}}) {
        StaffLayout layout;
        ImagePtr page = vl::test::staffPage(layout);
        for (int top = layout.firstStaff; top + 4 * layout.spacing < layout.height * 9 / 10;
             top += 8 * layout.spacing)
            for (const int line : c.lost)
                SetBitsInRect(page.get(), layout.width / 10, top + line * layout.spacing,
                              layout.width * c.tenthsLost / 10, layout.thickness, 1);
        EXPECT_NEAR(MeasureStaffSpace(page.get(), kInk).space, layout.spacing, 0.3) << c.lost.size();
    }
}

// Guitar systems: a five-line staff over a six-line tablature staff a space and a half apart, whose five
// gaps outnumber the staff's four. The space is the staff's, the tablature's given beside it; a page of
// tablature alone has the tablature's as its space.
TEST(PageStaffGeometry, TablatureUnderTheStaffLeavesTheStaffsSpace)
{
    struct Case
    {
        int staff; // 0: no staff over the tablature
        int tablature;
        double space, tablatureSpace;
    };
    for (const Case c :
         {Case{20, 30, 20, 30}, Case{14, 21, 14, 21}, Case{24, 36, 24, 36}, Case{0, 30, 30, 0}}) {
        ImagePtr page = vl::test::guitarPage(c.staff, c.tablature);
        const StaffSpace measured = MeasureStaffSpace(page.get(), kInk);
        EXPECT_NEAR(measured.space, c.space, 0.3) << c.staff << " " << c.tablature;
        EXPECT_NEAR(measured.tablatureSpace, c.tablatureSpace, 0.3) << c.staff << " " << c.tablature;
    }
}

TEST(PageStaffGeometry, FileConventionPagesAreMeasuredWithInkAsSetBits)
{
    StaffLayout layout;
    layout.degrees = -2.0;
    ImagePtr page = vl::test::staffPage(layout);
    Invert(page.get());
    EXPECT_NEAR(MeasurePageTilt(page.get(), 1, 8.0), -2.0, 0.03);
    EXPECT_NEAR(MeasureStaffSpace(page.get(), 1).space, layout.spacing, 0.3);
}

} // namespace
