/*
 * Compares the complete feature vectors of three drawn glyphs with stored numbers, so that any
 * change in cropping, scaling or feature computation shows up. Each drawing is computed from plain
 * arithmetic and needs no font or image file. featuresOf takes a drawing through normalization by
 * centroid, Compute and Collect and returns whole numbers, which the test compares with the table.
 * The expected lists are tied to one value of kGlyphFeatureVersion, checked first.
 */
#include "recognition/classify/GlyphFeatures.h"

#include "recognition/classify/Vector.h"
#include "tests/recognition/classify/GlyphTestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {
// Pictures drawn in code whose 183 features are pinned: a changed value means a changed feature, and
// that must raise kGlyphFeatureVersion so that models trained on the old features are refused.
std::unique_ptr<CImage> ring()
{
    // The centre (14.5, 19.5) is the midpoint of columns 0 to 29 and rows 0 to 39, which keeps the
    // ring symmetric on an even-sized image.
    auto image = vl::test::blankImage(30, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) {
            // r is the squared distance, so no root is needed and the inner edge lies at about
            // 0.74 of the radius. In row 19, column 0 gives just over 1 and stays clear, columns 1
            // to 3 are set, and column 4 gives 0.525 and is clear again.
            const double dx = (x - 14.5) / 14.5, dy = (y - 19.5) / 19.5, r = dx * dx + dy * dy;
            image->SetPixel(x, y, r <= 1.0 && r >= 0.55);
        }
    return image;
}

std::unique_ptr<CImage> corner()
{
    auto image = vl::test::blankImage(20, 36);
    // fillRect includes its right and bottom edges, so both strokes are 5 pixels thick. They share
    // columns 0 to 4 of rows 31 to 35, which does no harm because pixels are set, not toggled.
    vl::test::fillRect(*image, 0, 0, 4, 35);
    vl::test::fillRect(*image, 0, 31, 19, 35);
    return image;
}

std::unique_ptr<CImage> slash()
{
    auto image = vl::test::blankImage(24, 48);
    for (int y = 0; y < 48; ++y)
        for (int t = 0; t < 4; ++t)
            image->SetPixel(std::min(23, (47 - y) / 2 + t), y, 1);
    return image;
}

std::vector<int> featuresOf(const CImage& image)
{
    // The picture and the features are locals that refer to each other, so everything is copied
    // into plain values before returning.
    CNormalizedPictureInterface picture;
    picture.AttachAndNormalize(&image, RECT{0, 0, image.GetWidth(), image.GetHeight()}, 0, 0);
    CGlyphFeatures features;
    features.SetPicture(&picture);
    features.Compute();
    CVector vector(kGlyphFeatureCount);
    int width = 0, height = 0;
    features.Collect(kGlyphFeatureCount, vector, width, height);
    std::vector<int> values;
    for (int i = 0; i < kGlyphFeatureCount; ++i) {
        // The cast to int below would silently drop a fraction, and a changed feature could then
        // still match its pinned value, so whole numbers are checked first.
        EXPECT_EQ(vector.GetAt(i), std::trunc(vector.GetAt(i))) << "feature " << i << " is an integer";
        values.push_back(int(vector.GetAt(i)));
    }
    return values;
}

TEST(CGlyphFeatures, PinnedFeaturesOfDrawnPictures)
{
    EXPECT_EQ(kGlyphFeatureVersion, 1) << "update the pinned values with the version";
    const struct
    {
        const char* name;
        std::unique_ptr<CImage> image;
        // Entry i is feature i, though the printed rows do not line up between drawings. The
        // corner starts with 18: its raw box is 19 x 35, and ten times 35 / 19 is 18.4, rounded
        // down.
        std::vector<int> expected;
    } cases[] = {
        {"ring", ring(), {12, 42, 34, 23, 23, 2,  1,  0,  1,  11, 2,  2,  4,   11, 2,  3,  2,  3,  1,  2,  0,
                          6,  13, 4,  8,  0,  0,  0,  0,  0,  0,  0,  0,  5,   13, 8,  3,  5,  14, 8,  4,  0,
                          0,  0,  0,  0,  0,  0,  0,  5,  13, 3,  7,  3,  2,   2,  1,  11, 2,  4,  2,  11, 2,
                          2,  3,  4,  2,  1,  3,  12, 59, 14, 14, 93, 0,  3,   3,  99, 0,  0,  0,  19, 58, 11,
                          11, 93, 0,  3,  4,  9,  63, 12, 15, 6,  75, 12, 8,   81, 3,  8,  7,  7,  58, 57, 14,
                          36, 3,  0,  38, 37, 1,  0,  38, 11, 57, 53, 19, 111, 86, 64, 11, 2,  1,  1,  1,  6,
                          21, 64, 9,  0,  0,  0,  0,  4,  19, 16, 12, 9,  9,   9,  9,  11, 16, 14, 10, 7,  7,
                          7,  7,  9,  14, 0,  0,  20, 37, 24, 20, 17, 15, 15,  15, 19, 21, 29, 35, 6,  0,  15,
                          30, 23, 18, 13, 13, 13, 10, 10, 12, 14, 12, 16, 19,  30, 25}},
        {"corner",
         corner(),
         {18,  53, 30, 16, 8,   0,  0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   22, 3,
          3,   3,  23, 3,  3,   3,  23,  5,  4,  3,  9,  5,  1,  1,  3,  0,  0,  0,  3,  0,  0,   0,  4,
          4,   2,  1,  4,  11,  4,  3,   0,  0,  0,  0,  0,  0,  0,  0,  0,  2,  0,  0,  1,  5,   1,  1,
          100, 0,  0,  0,  100, 0,  0,   0,  74, 26, 0,  0,  27, 73, 0,  0,  0,  0,  0,  0,  100, 0,  0,
          0,   31, 69, 0,  0,   0,  100, 0,  0,  0,  41, 6,  0,  0,  44, 6,  0,  0,  44, 18, 5,   0,  16,
          37,  16, 53, 30, 64,  64, 64,  1,  1,  46, 46, 64, 64, 64, 64, 10, 10, 10, 10, 64, 25,  25, 25,
          25,  25, 25, 25, 64,  31, 31,  31, 31, 31, 9,  9,  64, 0,  0,  0,  0,  0,  0,  39, 53,  19, 8,
          8,   8,  8,  6,  0,   0,  6,   8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  19, 30, 15, 0,   0}},
        {"slash",
         slash(),
         {18, 11, 6,  5,  12, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,
          0,  0,  0,  0,  0,  0,  3,  1,  1,  3,  2,  1,  1,  2,  2, 1,  1,  2,  3,  2,  1,  3,  0,
          0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0,  0,  0,  0,  0,
          85, 0,  0,  14, 58, 0,  0,  42, 94, 0,  0,  6,  68, 0,  0, 32, 0,  0,  0,  0,  81, 0,  0,
          19, 71, 0,  0,  29, 0,  0,  0,  0,  0,  0,  24, 0,  0,  4, 30, 0,  0,  30, 3,  0,  0,  25,
          0,  0,  57, 31, 64, 64, 45, 26, 13, 3,  64, 64, 64, 64, 4, 12, 27, 43, 64, 64, 42, 38, 34,
          29, 26, 21, 17, 16, 17, 18, 22, 26, 30, 34, 38, 42, 0,  0, 0,  0,  5,  10, 10, 11, 10, 10,
          10, 5,  0,  0,  0,  0,  1,  4,  5,  5,  5,  5,  5,  5,  5, 5,  5,  5,  5,  5,  5,  0}},
    };
    // The cases own their images through unique_ptr and cannot be copied, hence the reference.
    for (const auto& c : cases) {
        const std::vector<int> got = featuresOf(*c.image);
        // GoogleTest shortens long containers in its messages. This text lists all the values in
        // the form of the table, so that a deliberate feature change can be carried over from the
        // failure output.
        std::string text;
        for (int v : got)
            text += std::to_string(v) + ", ";
        EXPECT_EQ(got, c.expected) << c.name << ": " << text;
    }
}
} // namespace
