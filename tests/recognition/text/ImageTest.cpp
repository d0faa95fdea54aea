/*
 * Pins how CImage stores and copies one-bit pixels and how CBilevelImageIterator walks over them.
 * Callers count rows from the top while the raster keeps the bottom row first, and the iterator
 * reads a set pixel as black.
 */
#include "recognition/text/Image.h"

#include "images/RasterImage.h"
#include "recognition/text/ImageIterator.h"

#include <gtest/gtest.h>

namespace {

// A row one pixel wide still takes 4 bytes, so of three rows the top one starts at byte 8. The
// leftmost pixel is the high bit of its byte.
TEST(CImage, RowsAreTopDownOverBottomUpStorage)
{
    CImage image(1, 3);
    ASSERT_FALSE(image.IsEmpty());
    image.Fill(0);
    EXPECT_EQ(image.GetRowStep(), -4);
    image.SetPixel(0, 0, 1);
    const RasterImage* raster = image.GetRasterImage();
    EXPECT_EQ(GetImageBits(raster)[8] & 0x80, 0x80) << "the top row is the last in memory";
    image.SetPixel(0, 2, 1);
    EXPECT_EQ(GetImageBits(raster)[0] & 0x80, 0x80);
    EXPECT_EQ(image.GetPixel(0, 1), 0);
    image.SetPixel(0, 0, 0);
    EXPECT_EQ(image.GetPixel(0, 0), 0);
}

TEST(CImage, PasteClipsAndCopiesClearPixels)
{
    CImage source(10, 10), target(8, 8);
    source.Fill(0);
    target.Fill(1);
    source.SetPixel(0, 0, 1);
    target.Paste(2, 3, source);
    int clear = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            clear += target.GetPixel(x, y) == 0;
    // From (2, 3) only 6 columns and 5 rows fit into the target, and one of those 30 pixels is set
    // in the source.
    EXPECT_EQ(clear, 6 * 5 - 1);
    EXPECT_EQ(target.GetPixel(2, 3), 1);
    EXPECT_EQ(target.GetPixel(1, 3), 1);
    EXPECT_EQ(target.GetPixel(7, 7), 0);

    CImage copy(target.GetRasterImage());
    EXPECT_NE(copy.GetRasterImage(), target.GetRasterImage());
    EXPECT_EQ(copy.GetPixel(7, 7), 0);
    EXPECT_EQ(copy.GetWidth(), 8);
}

TEST(CBilevelImageIterator, StepsAcrossBytesAndRows)
{
    CImage image(20, 3);
    image.Fill(0);
    image.SetPixel(8, 1, 1);
    image.SetPixel(7, 2, 1);
    CBilevelImageIterator it(&image);
    it.SetPos(7, 1);
    EXPECT_EQ(it.GetValue(), 255);
    it.NextX();
    EXPECT_EQ(it.GetX(), 8);
    EXPECT_EQ(it.GetValue(), 0) << "a set pixel reads as black";
    it.NextY();
    it.PrevX();
    EXPECT_EQ(it.GetValue(), 0);
    it.PrevY();
    it.NextX();
    double r = 1, g = 1, b = 1;
    it.GetRGB(r, g, b);
    EXPECT_EQ(r + g + b, 0);
    // Values up to 126 set the pixel and values from 127 clear it.
    it.SetValue(126);
    EXPECT_EQ(image.GetPixel(8, 1), 1);
    it.SetValue(127);
    EXPECT_EQ(image.GetPixel(8, 1), 0);
    EXPECT_EQ(it.GetGrey(), 255.0);
}

} // namespace
