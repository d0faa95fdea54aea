/*
 * Checks three ways of turning an image: Rotate writes a new one, RotateImageInPlace also swaps
 * the two resolutions on a quarter turn, and TurnBilevelInPlace tilts a bilevel page whose paper
 * is set bits. Quarter and half turns are compared pixel by pixel with string pictures, where '#'
 * is a set bit; free angles are judged by corners, direction and line thickness. Uncovered corners
 * come out set in TurnBilevelInPlace and in Rotate with fill false.
 */
#include "images/ImageRotate.h"

#include "images/ImageOps.h"

#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using vl::test::bilevelFrom;
using vl::test::ImagePtr;
using vl::test::rowsOf;

std::vector<std::string> rotated(const RasterImage* source, double degrees, bool fill = false)
{
    RasterImage target;
    // ASSERT_EQ returns without a value and so cannot be used in this function; a failure is
    // recorded and the run goes on.
    EXPECT_EQ(Rotate(&target, source, degrees, fill), 0) << degrees;
    std::vector<std::string> rows = rowsOf(&target);
    FreeImagePixels(&target);
    return rows;
}

// 13 pixels wide, so that neither turn works on whole bytes.
const std::vector<std::string> kPicture = {
    "#...........#",
    "##..........#",
    "...........##",
};

TEST(ImageRotate, QuarterAndHalfTurnsMoveEveryPixel)
{
    ImagePtr image = bilevelFrom(kPicture);
    struct Case
    {
        double degrees;
        std::vector<std::string> rows;
    } cases[] = {
        // Counter-clockwise on screen: the right column becomes the top row.
        {90, {"###", "..#", "...", "...", "...", "...", "...", "...", "...", "...", "...", ".#.", "##."}},
        {-90, {".##", ".#.", "...", "...", "...", "...", "...", "...", "...", "...", "...", "#..", "###"}},
        {180, {"##...........", "#..........##", "#...........#"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rotated(image.get(), c.degrees), c.rows) << c.degrees;
    // Whole turns drop out: 270 matches -90, and 450 matches 90.
    EXPECT_EQ(rotated(image.get(), 270), rotated(image.get(), -90));
    EXPECT_EQ(rotated(image.get(), -180), rotated(image.get(), 180));
    EXPECT_EQ(rotated(image.get(), 360), kPicture);
    EXPECT_EQ(rotated(image.get(), 450), rotated(image.get(), 90));
}

TEST(ImageRotate, HalfTurnOfWholeBytesMatchesBitByBit)
{
    // Sixteen pixels make two full bytes, so no padding bits have to be shifted out when a row is
    // reversed. The expected picture reverses the order of the rows and then each row.
    std::vector<std::string> rows = {"#......##.......", "..#.......#....#"};
    ImagePtr image = bilevelFrom(rows);
    std::vector<std::string> expected;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        expected.emplace_back(it->rbegin(), it->rend());
    EXPECT_EQ(rotated(image.get(), 180), expected);
}

TEST(ImageRotate, QuarterTurnOfGreyAndItsPlacement)
{
    ImagePtr grey = vl::test::greyFrom(3, 2, [](int x, int y) { return 10 * y + x; });
    RasterImage turned;
    ASSERT_EQ(Rotate(&turned, grey.get(), 90, false), 0);
    ASSERT_EQ(GetImageWidth(&turned), 2);
    ASSERT_EQ(GetImageHeight(&turned), 3);
    // Source (x, y) lands on (y, W - 1 - x).
    EXPECT_EQ(GetImageRow(&turned, 0)[1], 12);
    EXPECT_EQ(GetImageRow(&turned, 2)[0], 0);
    EXPECT_NEAR(turned.originY, 3, 1e-9);
    EXPECT_NEAR(turned.angle, std::numbers::pi / 2, 1e-12);
    FreeImagePixels(&turned);
}

TEST(ImageRotate, FreeAngleWithoutFillSetsTheUncoveredCorners)
{
    ImagePtr image(CreateBilevelImage(10, 10));
    SetBitsInRect(image.get(), 0, 0, 10, 10, 0);
    RasterImage turned;
    ASSERT_EQ(Rotate(&turned, image.get(), 45, false), 0);
    // The square's diagonal is 10 * 1.414 = 14.1, which gives a bounding square of 14.
    ASSERT_EQ(GetImageWidth(&turned), 14);
    ASSERT_EQ(GetImageHeight(&turned), 14);
    const auto rows = rowsOf(&turned);
    EXPECT_EQ(rows[0][0], '#');
    EXPECT_EQ(rows[0][13], '#');
    EXPECT_EQ(rows[13][0], '#');
    EXPECT_EQ(rows[13][13], '#');
    EXPECT_EQ(rows[7][7], '.');
    // Fourteen pixels end inside byte 1, so byte 2 is pure padding, and the set corner bits must
    // not run into it.
    EXPECT_EQ(GetImageRow(&turned, 0)[2], 0) << "padding stays clear";
    FreeImagePixels(&turned);
}

TEST(ImageRotate, FreeAngleDirections)
{
    // A dot right of centre: both mappings turn it up (counter-clockwise).
    std::vector<std::string> rows(21, std::string(21, '.'));
    rows[10][18] = '#';
    ImagePtr image = bilevelFrom(rows);
    RasterImage forward, inverse;
    ASSERT_EQ(Rotate(&forward, image.get(), 30, true), 0);
    // With fill false the uncovered corners are set, and a set dot could be mistaken for one.
    // After inverting, only the dot is clear, so find can look for a clear bit.
    Invert(image.get());
    ASSERT_EQ(Rotate(&inverse, image.get(), 30, false), 0);
    auto find = [](const RasterImage* im, bool set) {
        for (int y = 0; y < GetImageHeight(im); ++y)
            for (int x = 0; x < GetImageWidth(im); ++x)
                if (bool((GetImageRow(im, y)[x / 8] >> (7 - x % 8)) & 1) == set && x > GetImageWidth(im) / 2)
                    return y;
        return -1;
    };
    // The dot lies 8 pixels right of the centre, so 30 degrees lift it by about 8 * 0.5 = 4 rows,
    // and row numbers get smaller upwards.
    const int centre = GetImageHeight(&forward) / 2;
    EXPECT_LT(find(&forward, true), centre);
    EXPECT_LT(find(&inverse, false), centre);
    FreeImagePixels(&forward);
    FreeImagePixels(&inverse);
}

TEST(ImageRotate, OtherPixelTypesAreRefused)
{
    vl::test::ReportCatcher reports;
    RasterImage rgb, target;
    ASSERT_EQ(CreateImage(&rgb, 2, 2, kPixelRgb24), 0);
    EXPECT_EQ(Rotate(&target, &rgb, 90, false), kRasterUnsupported);
    EXPECT_EQ(Rotate(&target, &rgb, 12, false), kRasterUnsupported);
    EXPECT_TRUE(reports.saw("1 Rotate: Image type not supported"));
    EXPECT_TRUE(reports.saw("3 Rotate: Rotation d'image d'un angle = 12.000000"));
    EXPECT_EQ(Rotate(&target, &rgb, 0, false), 0) << "no turn is a copy of any type";
    FreeImagePixels(&target);
    FreeImagePixels(&rgb);
}

TEST(ImageRotate, InPlaceQuarterTurnsSwapResolutions)
{
    for (double degrees : {90.0, -90.0, 270.0, 180.0}) {
        ImagePtr page(CreateBilevelImage(30, 20));
        SetBitsInRect(page.get(), 0, 0, 20, 30, 0);
        SetResolutionX(page.get(), 200);
        SetResolutionY(page.get(), 300);
        ASSERT_EQ(RotateImageInPlace(page.get(), degrees), 0);
        // Of these angles only 180 keeps the width and the resolutions. The others make the 20 by
        // 30 page 30 wide, with 300 across and 200 down.
        const bool quarter = degrees != 180;
        EXPECT_EQ(GetImageWidth(page.get()), quarter ? 30 : 20);
        EXPECT_EQ(GetResolutionX(page.get()), quarter ? 300 : 200) << degrees;
        EXPECT_EQ(GetResolutionY(page.get()), quarter ? 200 : 300) << degrees;
    }
    RasterImage rgb;
    ASSERT_EQ(CreateImage(&rgb, 2, 3, kPixelRgb24), 0);
    // The failure is expected, so the report hook is taken out for this one call. EXPECT_EQ
    // carries on after a mismatch, so the default hook is put back either way.
    SetRasterReportHook(nullptr);
    EXPECT_EQ(RotateImageInPlace(&rgb, 90), kRasterFailed);
    SetRasterReportHook(DefaultRasterReportHook);
    EXPECT_EQ(GetImageWidth(&rgb), 3);
    FreeImagePixels(&rgb);
}

} // namespace

// The rows where column x of a page holding its paper as set bits has ink (clear bits, '.').
std::vector<int> inkRows(const std::vector<std::string>& rows, int x)
{
    // Rows are gathered from the top down, so front() is the top of the ink and back() its bottom;
    // the line test relies on that order.
    std::vector<int> ink;
    for (int y = 0; y < int(rows.size()); ++y)
        if (rows[std::size_t(y)][std::size_t(x)] == '.')
            ink.push_back(y);
    return ink;
}

// A staff line two pixels thick turned as a tilted scan is levelled: every column keeps one run of two or
// three pixels, and the run climbs or falls a row at a time, up on the right for a positive angle.
TEST(TurnBilevelInPlace, ThinLineStaysWholeAndEvenlyThick)
{
    for (double degrees : {2.5, -2.5, 4.85, -0.9}) {
        SCOPED_TRACE(degrees);
        std::vector<std::string> rows(60, std::string(120, '#'));
        // The line sits in the middle of the page, clear of the top and bottom edges: over the
        // columns 20 to 99, a slope of 4.85 degrees amounts to 79 * 0.085 = 6.7 rows.
        rows[29] = rows[30] = std::string(120, '.');
        ImagePtr page = bilevelFrom(rows);
        ASSERT_EQ(TurnBilevelInPlace(page.get(), degrees), 0);
        const std::vector<std::string> turned = rowsOf(page.get());
        int previousTop = -1;
        for (int x = 20; x < 100; ++x) {
            const std::vector<int> ink = inkRows(turned, x);
            // Has to be fatal, because front() and back() below are undefined on an empty vector.
            ASSERT_GE(ink.size(), 2u) << "column " << x;
            EXPECT_LE(ink.size(), 3u) << "column " << x;
            // Equal only when no row is missing in between: rows 28, 29 and 31 would span 4 but
            // number 3.
            EXPECT_EQ(ink.back() - ink.front() + 1, int(ink.size())) << "column " << x << " one run";
            if (previousTop >= 0) {
                EXPECT_LE(std::abs(ink.front() - previousTop), 1) << "column " << x;
            }
            previousTop = ink.front();
        }
        // Row numbers grow downwards, so left minus right is positive when the right end is
        // higher.
        const int rise = inkRows(turned, 20).front() - inkRows(turned, 99).front();
        EXPECT_EQ(rise > 0, degrees > 0);
    }
}

// What the turn uncovers at the corners is paper; the middle keeps its ink; a grey page is refused.
TEST(TurnBilevelInPlace, UncoveredCornersArePaper)
{
    // The page starts as all ink, that is clear bits, so a set bit after the turn can only be
    // paper brought in from outside.
    ImagePtr page = bilevelFrom(std::vector<std::string>(40, std::string(50, '.')));
    ASSERT_EQ(TurnBilevelInPlace(page.get(), 5), 0);
    const std::vector<std::string> rows = rowsOf(page.get());
    for (const auto& [y, x] : {std::pair{0, 0}, std::pair{0, 49}, std::pair{39, 0}, std::pair{39, 49}}) {
        EXPECT_EQ(rows[std::size_t(y)][std::size_t(x)], '#') << y << ", " << x;
    }
    EXPECT_EQ(rows[20][25], '.');
    ImagePtr grey = vl::test::greyFrom(4, 4, [](int, int) { return 128; });
    EXPECT_EQ(TurnBilevelInPlace(grey.get(), 5), kRasterUnsupported);
}
