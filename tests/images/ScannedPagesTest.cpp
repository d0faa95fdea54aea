// The real pages of the shared recognition corpus through the readers.

#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vl::test::SetPtr;

// Yields an empty string when there is no corpus directory, which the tests take as their cue to
// skip. The file itself is not looked for here, so a page absent from a corpus that does exist
// fails its test at the load.
std::string page(const char* name)
{
    const std::string dir = vl::test::omrDir();
    return dir.empty() ? std::string() : dir + "/" + name;
}

TEST(ScannedPages, Group4PageLoadsAtItsResolution)
{
    const std::string path = page("dev-l1-001/page-1.tif");
    if (path.empty())
        GTEST_SKIP() << "no shared test pages";
    DWORD format = 0;
    SetPtr set(LoadImageFile(path.c_str(), false, &format));
    ASSERT_TRUE(set);
    EXPECT_EQ(format, 4u);
    ASSERT_EQ(set->count, 1);
    const RasterImage* image = GetSetPage(set.get(), 0);
    EXPECT_EQ(GetImageWidth(image), 2550);
    EXPECT_EQ(GetImageHeight(image), 3300);
    EXPECT_EQ(GetResolutionX(image), 300);
    const double ink = BlackFraction(image);
    // The two bounds also pin the polarity: a page read with ink and paper exchanged would count
    // as mostly ink and break the upper one.
    EXPECT_GT(ink, 0.005);
    EXPECT_LT(ink, 0.2) << "ink is the set minority";
}

TEST(ScannedPages, BitmapAndTiffOfOnePageAgree)
{
    const std::string bmp = page("dev-l2-001/page-1.bmp");
    if (bmp.empty())
        GTEST_SKIP() << "no shared test pages";
    DWORD format = 0;
    SetPtr fromBmp(LoadImageFile(bmp.c_str(), false, &format));
    ASSERT_TRUE(fromBmp);
    EXPECT_EQ(format, DWORD(kFormatBmp));
    // Needs no empty check of its own, since both paths come from the same directory.
    SetPtr fromTiff(LoadImageFile(page("dev-l2-001/page-1.tif").c_str(), false, nullptr));
    ASSERT_TRUE(fromTiff);
    EXPECT_TRUE(vl::test::samePixels(GetSetPage(fromBmp.get(), 0), GetSetPage(fromTiff.get(), 0)));
    // The bitmap states 11811 pixels per metre: 300 dots per inch, as its TIFF twin says.
    EXPECT_EQ(GetResolutionX(GetSetPage(fromBmp.get(), 0)), 300);
    EXPECT_EQ(GetResolutionX(GetSetPage(fromTiff.get(), 0)), 300);
}

TEST(ScannedPages, GreyLzwPageThresholdsCloseToItsBilevelTwin)
{
    const std::string grey = page("dev-l1-001/page-1.grey.tif");
    if (grey.empty())
        GTEST_SKIP() << "no shared test pages";
    DWORD format = 0;
    SetPtr asIs(LoadImageFileAsIs(grey.c_str(), &format));
    ASSERT_TRUE(asIs);
    EXPECT_EQ(format, 5u);
    EXPECT_EQ(GetPixelType(GetSetPage(asIs.get(), 0)), kPixelGrey8);
    const int threshold = ComputeAutoThreshold(GetSetPage(asIs.get(), 0));
    EXPECT_GT(threshold, 60);
    EXPECT_LT(threshold, 254);
    // Pages count from 1 in this call but from 0 in GetSetPage. The result is a bare pointer, so
    // it is deleted by hand below.
    RasterImage* thresholded = LoadImageFilePage(grey.c_str(), 1, false, nullptr);
    ASSERT_NE(thresholded, nullptr);
    SetPtr clean(LoadImageFile(page("dev-l1-001/page-1.tif").c_str(), false, nullptr));
    ASSERT_TRUE(clean);
    const double a = BlackFraction(thresholded), b = BlackFraction(GetSetPage(clean.get(), 0));
    // The margin is relative to the bilevel page: if that has 0.04 ink, the thresholded one may
    // lie between 0.03 and 0.05.
    EXPECT_NEAR(a, b, b * 0.25) << a << " vs " << b;
    DeleteImage(thresholded);
}

} // namespace
