#include "images/LocalThreshold.h"

#include "images/ImageOps.h"
#include "tests/images/StaffPages.h"

#include <gtest/gtest.h>

namespace {

using vl::test::ImagePtr;

// A grey scan of staves 20 pixels apart (1000 x 1300, ink 25 on paper 235), lit from full light at the
// left down to `darkest` at the right, with the other side of the sheet (the page turned over) showing
// through at `showThrough` strength.
ImagePtr litScan(double darkest, double showThrough)
{
    ImageHandle handle = vl::test::greyStaffScan(20, 300);
    ImagePtr scan(*handle);
    delete handle;
    const int width = GetImageWidth(scan.get()), height = GetImageHeight(scan.get());
    ImagePtr lit = vl::test::greyFrom(width, height, [&](int x, int y) {
        const double back = (235.0 - GetImageRow(scan.get(), height - 1 - y)[width - 1 - x]) / 210.0;
        const double light = 1.0 - (1.0 - darkest) * x / (width - 1);
        return int(GetImageRow(scan.get(), y)[x] * (1.0 - showThrough * back) * light);
    });
    SetResolutionX(lit.get(), 300);
    SetResolutionY(lit.get(), 300);
    return lit;
}

// Ink (set bits) of a file-convention bilevel picture in a rectangle, as a share of its pixels.
double inkShare(const RasterImage* bilevel, int x0, int y0, int x1, int y1)
{
    long ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ink += (GetImageRow(bilevel, y)[x >> 3] >> (7 - (x & 7))) & 1;
    return double(ink) / double((x1 - x0) * (y1 - y0));
}

ImagePtr globalThreshold(const RasterImage* grey)
{
    ImagePtr bilevel(NewImageRecord());
    EXPECT_EQ(BinarizeGrey(bilevel.get(), grey, ComputeAutoThreshold(grey)), kRasterOk);
    return bilevel;
}

ImagePtr paperLevelThreshold(const RasterImage* grey)
{
    ImagePtr bilevel(NewImageRecord());
    EXPECT_EQ(BinarizeGreyByPaperLevel(bilevel.get(), grey, 30), kRasterOk);
    return bilevel;
}

TEST(LocalThreshold, UnevenLightAndShowThroughStayPaperWhereTheGlobalThresholdFails)
{
    ImagePtr lit = litScan(0.4, 0.35);
    ImagePtr local = paperLevelThreshold(lit.get());
    ImagePtr global = globalThreshold(lit.get());
    ImagePtr even = globalThreshold(litScan(1.0, 0.0).get());
    // A band down the shaded right side: staff lines and stems, shaded paper and show-through.
    const double ink = inkShare(even.get(), 850, 100, 900, 1200);
    EXPECT_NEAR(inkShare(local.get(), 850, 100, 900, 1200), ink, 0.005);
    EXPECT_GT(inkShare(global.get(), 850, 100, 900, 1200), 0.5) << "one threshold blackens the shaded paper";
    EXPECT_NEAR(BlackFraction(local.get()), BlackFraction(even.get()), 0.005);
    // The staff lines stay whole on both sides of the page.
    for (int x : {150, 800})
        EXPECT_EQ(inkShare(local.get(), x, 160, x + 60, 162), 1.0) << x;
    EXPECT_EQ(GetResolutionX(local.get()), GetResolutionX(lit.get()));
}

TEST(LocalThreshold, EvenlyLitPageIsThresholdedAsTheGlobalThresholdWould)
{
    ImagePtr scan = litScan(1.0, 0.0);
    ImagePtr local = paperLevelThreshold(scan.get());
    ImagePtr global = globalThreshold(scan.get());
    EXPECT_TRUE(vl::test::samePixels(local.get(), global.get()));
}

TEST(LocalThreshold, PageHandlesKeepTheHolderPolarityAndRefuseWhatTheyCannotRead)
{
    ImagePtr scan = litScan(0.5, 0.2);
    RasterImage* raw = scan.release();
    ASSERT_EQ(ThresholdPageByPaperLevel(&raw, 30), kRasterOk);
    ImagePtr page(raw);
    EXPECT_EQ(GetPixelType(page.get()), kPixelBilevel);
    EXPECT_GT(BlackFraction(page.get()), 0.5) << "paper as set bits";
    EXPECT_EQ(ThresholdPageByPaperLevel(&raw, 30), kRasterOk) << "a bilevel page is kept";
    EXPECT_EQ(ThresholdPageByPaperLevel(nullptr, 30), kRasterFailed);
    ImagePtr palette(NewImageRecord());
    ASSERT_EQ(CreateImage(palette.get(), 40, 40, kPixelGrey4), kRasterOk);
    RasterImage* four = palette.get();
    EXPECT_EQ(ThresholdPageByPaperLevel(&four, 30), kRasterFailed);
    EXPECT_EQ(GetPixelType(palette.get()), kPixelGrey4) << "unchanged";
}

} // namespace
