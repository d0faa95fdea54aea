/*
 * Follows a glyph from its image to its feature vector. CNormalizedPictureInterface crops a box
 * and maps it onto a 64 x 64 grid, either at one scale around the centroid or stretched on each
 * axis; CGlyphFeatures computes from that grid, and Collect copies the values into a CVector. The
 * Glyph helper runs these steps in the required order, while the picture and stroke-direction
 * tests drive their classes directly. Most expected values follow from simple shapes such as bars,
 * solid boxes and blank images.
 */
#include "recognition/classify/GlyphFeatures.h"

#include "recognition/classify/Vector.h"
#include "tests/recognition/classify/GlyphTestImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using vl::test::blankImage;
using vl::test::fillRect;

TEST(RoundFeature, KeepsTheRecognizersRoundingRule)
{
    // The rounding is not the usual one. A fraction of 0.546875 still goes down (2.546875 gives 2)
    // and 0.5625 goes up, so the turning point lies between them. Negative values are cut towards
    // zero, as -2.7 gives -2, and huge values saturate at INT_MAX.
    const struct
    {
        double x;
        int expected;
    } cases[] = {{4.6875, 5}, {4.5, 4},      {0.625, 1},   {0.5625, 1},   {0.5, 0},        {0.375, 0},
                 {7.0, 7},    {-2.7, -2},    {2.625, 3},   {2.546875, 2}, {2.5, 2},        {0.0, 0},
                 {64.0, 64},  {-0.96875, 0}, {0.53125, 0}, {-1.0, -1},    {1e300, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundFeature(c.x), c.expected) << c.x;
    // Converting NaN to int is undefined in C++, so the function has to handle it before any cast.
    EXPECT_EQ(RoundFeature(std::nan("")), 0);
}

// The picture of a glyph box on `image`, normalized by centroid.
struct Glyph
{
    explicit Glyph(std::unique_ptr<CImage> picture, bool byCentroid = true) : image(std::move(picture))
    {
        // Right and bottom are set to the image size, yet the measured size comes out one less
        // than the pixel count: an image 11 wide gives a width of 10.
        const RECT rect{0, 0, image->GetWidth(), image->GetHeight()};
        if (byCentroid)
            normalized.AttachAndNormalize(image.get(), rect, 0, 0);
        else
            normalized.AttachAndScale(image.get(), rect, 0, 0);
        // The order matters: the picture must be attached before Compute reads it, and Collect
        // copies what Compute has produced.
        features.SetPicture(&normalized);
        features.Compute();
        features.Collect(kGlyphFeatureCount, vector, width, height);
    }
    // The features refer to the picture and the picture to the image, so the members are declared
    // in that order and destroyed in reverse.
    std::unique_ptr<CImage> image;
    CNormalizedPictureInterface normalized;
    CGlyphFeatures features;
    CVector vector{kGlyphFeatureCount};
    int width = 0;
    int height = 0;
};

TEST(CNormalizedPictureInterface, OnePixelFillsTheGridFromOneToFortyNine)
{
    auto image = blankImage(9, 9);
    image->SetPixel(4, 4, 1);
    CNormalizedPictureInterface picture;
    picture.AttachAndScale(image.get(), RECT{0, 0, 9, 9}, 0, 0);
    picture.Normalize();
    // One grid step is 1/32 of an image pixel around the centre 32. Column 49 lies 17/32 = 0.53125
    // away, which RoundFeature takes to 0, and column 50 lies 0.5625 away, which goes to 1. On the
    // left, column 1 gives -0.96875 and so 0, and column 0 gives -1. Hence the uneven span from 1
    // to 49.
    EXPECT_DOUBLE_EQ(picture.GetScale(), 2.0 / 64);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            ASSERT_EQ(picture.GetPixel(x, y), x >= 1 && x <= 49 && y >= 1 && y <= 49 ? 1 : 0)
                << x << "," << y;
    // Coordinates off the grid answer -1, so a caller can tell them from clear pixels, but must
    // not add them up or test them as plain truth values.
    EXPECT_EQ(picture.GetPixel(64, 0), -1);
    EXPECT_EQ(picture.GetPixel(-1, 5), -1);
    EXPECT_EQ(picture.GetCentroid().x, 32);
    EXPECT_EQ(picture.GetCentroid().y, 32);
    EXPECT_TRUE(picture.IsNormalizedMode());
}

TEST(CNormalizedPictureInterface, CropsNearlyEmptyRows)
{
    // A one-pixel noise row on top of a 20 x 10 block: the tolerance is 2 pixels.
    auto image = blankImage(20, 14);
    image->SetPixel(3, 0, 1);
    fillRect(*image, 0, 2, 19, 11);
    CNormalizedPictureInterface picture;
    picture.AttachAndNormalize(image.get(), RECT{0, 0, 20, 14}, 0, 0);
    // Row 0 holds 1 pixel and row 1 none, both within the tolerance of 2; row 2 holds 20 and
    // becomes the top.
    EXPECT_EQ(picture.GetTop(), 2);
    EXPECT_EQ(picture.GetBottom(), 11);
    // The raw box size is read with normalized mode off. It is the difference of the edges, 11 - 2
    // = 9, although the block has ten rows.
    picture.SetNormalizedMode(false);
    EXPECT_EQ(picture.GetHeight(), 9);
    EXPECT_EQ(picture.GetWidth(), 19);
    EXPECT_EQ(RoundFeature(0.1 * 19), 2) << "the tolerance";

    // Every row holds at most the tolerance: cropped to nothing, the raw height reads 1.
    auto sparse = blankImage(30, 6);
    // The raw width is 29, so the tolerance is RoundFeature(2.9) = 3, and a single pixel per row
    // never exceeds it.
    for (int y = 0; y < 6; ++y)
        sparse->SetPixel(y, y, 1);
    CNormalizedPictureInterface empty;
    empty.AttachAndNormalize(sparse.get(), RECT{0, 0, 30, 6}, 0, 0);
    EXPECT_LT(empty.GetBottom(), empty.GetTop());
    empty.SetNormalizedMode(false);
    EXPECT_EQ(empty.GetHeight(), 1);
}

TEST(CNormalizedPictureInterface, EmptyBoxSamplesAroundItsCentroid)
{
    auto image = blankImage(10, 10);
    CNormalizedPictureInterface picture;
    picture.AttachAndNormalize(image.get(), RECT{0, 0, 10, 10}, 0, 0);
    // Without ink there is no farthest pixel, so the point falls back to the centroid.
    EXPECT_EQ(picture.GetFarthestPoint().x, picture.GetCentroid().x);
    EXPECT_EQ(picture.GetFarthestPoint().y, picture.GetCentroid().y);
    EXPECT_DOUBLE_EQ(picture.GetInkDensity(), 0.0);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            ASSERT_EQ(picture.GetPixel(x, y), 0);
}

TEST(CNormalizedPictureInterface, CentroidKeepsProportionsAndScalingStretches)
{
    auto wide = blankImage(40, 10);
    fillRect(*wide, 0, 0, 39, 9);
    CNormalizedPictureInterface picture;
    picture.AttachAndNormalize(wide.get(), RECT{0, 0, 40, 10}, 0, 0);
    int rowsSet = 0, columnsSet = 0;
    // Inside the grid GetPixel gives 0 or 1, so the sums are the lengths of the lines through the
    // centre. The solid bar is four times as wide as high, so a factor of 3 leaves room for
    // rounding.
    for (int i = 0; i < 64; ++i) {
        rowsSet += picture.GetPixel(32, i);
        columnsSet += picture.GetPixel(i, 32);
    }
    EXPECT_LT(rowsSet * 3, columnsSet) << "the same scale on both axes";
    EXPECT_EQ(picture.GetFarthestPoint().x, 32) << "the farthest point lies straight above the centroid";
    EXPECT_LT(picture.GetFarthestPoint().y, 32);

    // The same picture object is attached again, this time stretching each axis by itself, so the
    // 40 x 10 bar covers every cell.
    picture.AttachAndScale(wide.get(), RECT{0, 0, 40, 10}, 0, 0);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            ASSERT_EQ(picture.GetPixel(x, y), 1);
}

TEST(CGlyphFeatures, BlankPicture)
{
    Glyph glyph(blankImage(10, 30));
    EXPECT_EQ(glyph.vector.GetAt(0), 1.0) << "a blank box crops to nothing: 9 x 1";
    for (int i = 1; i < kGlyphFeatureCount; ++i) {
        // Features 119 to 150 are distances to the first ink; with no ink they run across the
        // whole grid and read 64 instead of 0.
        const bool profile = i >= 119 && i <= 150;
        ASSERT_EQ(glyph.vector.GetAt(i), profile ? 64.0 : 0.0) << i;
    }
}

TEST(CGlyphFeatures, AspectRatioOfTheRawBox)
{
    // The aspect is ten times height over width, capped at 99, with each side one less than its
    // pixel count. An 11 x 31 image gives 10 * 30 / 10 = 30, and 21 x 11 gives 10 * 10 / 20 = 5.
    // For 5 x 41 the result would be 100, so it is capped.
    const struct
    {
        int width, height;
        double expected;
    } cases[] = {{11, 31, 30.0}, {5, 41, 99.0}, {3, 40, 99.0}, {21, 11, 5.0}};
    for (const auto& c : cases) {
        auto image = blankImage(c.width, c.height);
        fillRect(*image, 0, 0, c.width - 1, c.height - 1);
        Glyph glyph(std::move(image), false);
        EXPECT_EQ(glyph.vector.GetAt(0), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(glyph.width, c.width - 1);
        EXPECT_EQ(glyph.height, c.height - 1);
        EXPECT_TRUE(glyph.normalized.IsNormalizedMode()) << "Collect leaves the picture normalized";
    }
}

TEST(CGlyphFeatures, StrokeDirectionsAndTies)
{
    // Pixels are stored row by row, at y * 64 + x.
    unsigned char pixels[64 * 64]{};
    for (int y = 5; y < 40; ++y)
        pixels[y * 64 + 10] = 1; // a vertical stroke
    for (int x = 20; x < 60; ++x)
        pixels[50 * 64 + x] = 1; // a horizontal stroke
    pixels[2 * 64 + 40] = 1;     // a lone pixel: every run is 1
    CStrokeDirectionMap map;
    map.Compute(pixels);
    for (int y = 5; y < 40; ++y)
        ASSERT_EQ(map.GetCode(10, y), 1);
    for (int x = 20; x < 60; ++x)
        ASSERT_EQ(map.GetCode(x, 50), 2);
    EXPECT_EQ(map.GetCode(40, 2), 1) << "a tie goes to the earlier direction";
    EXPECT_EQ(map.GetCode(0, 0), 0);
    // GetMaxRun counts directions from 0 while GetCode counts from 1, because code 0 means a clear
    // pixel. The strokes cover rows 5 to 39 and columns 20 to 59, hence 35 and 40.
    EXPECT_EQ(map.GetMaxRun(0), 35);
    EXPECT_EQ(map.GetMaxRun(1), 40);
    EXPECT_EQ(map.GetMaxRun(2), 1);

    unsigned char diagonal[64 * 64]{};
    for (int i = 0; i < 64; ++i) {
        diagonal[i * 64 + i] = 1;
        diagonal[(63 - i) * 64 + i] = 1;
    }
    // Computing again on the same map must replace the earlier codes and runs.
    map.Compute(diagonal);
    EXPECT_EQ(map.GetMaxRun(2), 64);
    EXPECT_EQ(map.GetMaxRun(3), 64);
    EXPECT_EQ(map.GetCode(10, 10), 3);
    EXPECT_EQ(map.GetCode(10, 53), 4);
}

TEST(CGlyphFeatures, TopRowSetGivesTopProfileZero)
{
    auto image = blankImage(20, 20);
    fillRect(*image, 0, 0, 19, 19);
    Glyph glyph(std::move(image), false);
    // A solid box is the opposite of the blank picture: ink is met at once, so these distances
    // fall from 64 to 0.
    for (int i = 119; i <= 150; ++i)
        EXPECT_EQ(glyph.vector.GetAt(i), 0.0) << i;
    for (int i = 151; i <= 182; ++i)
        EXPECT_EQ(glyph.vector.GetAt(i), 64.0) << i;
    EXPECT_EQ(glyph.vector.GetAt(117), 64.0);
    EXPECT_EQ(glyph.vector.GetAt(118), 64.0);
    for (int i = 101; i <= 116; ++i)
        EXPECT_EQ(glyph.vector.GetAt(i), 100.0) << i;
}

TEST(CGlyphFeatures, CollectNeverWritesPastItsVector)
{
    auto image = blankImage(12, 20);
    fillRect(*image, 2, 2, 9, 17);
    Glyph glyph(std::move(image));
    CVector shortVector(10);
    int width = 0, height = 0;
    glyph.features.Collect(kGlyphFeatureCount, shortVector, width, height); // ASan guards the end
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(shortVector.GetAt(i), glyph.vector.GetAt(i));
    CVector longVector(200);
    // Asking for more features than exist must leave the rest of the vector alone: the last
    // feature is 182, so entry 183 keeps its 0.
    glyph.features.Collect(500, longVector, width, height);
    EXPECT_EQ(longVector.GetAt(183), 0.0);
}
} // namespace
