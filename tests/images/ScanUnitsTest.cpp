/*
 * Checks unit conversion for scans and the table of paper sizes, each by running a list of cases
 * through the functions. Input that cannot be answered, such as an unknown unit or paper index,
 * must give 0.
 */
#include "images/ScanUnits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ScanUnits, ConvertsBetweenPixelsInchesAndMetres)
{
    using namespace vl::units;
    struct Case
    {
        double value;
        int from;
        int to;
        double resolution;
        double expected;
    };
    const Case cases[] = {
        {1.0, kInches, kMetres, 0.0, 0.0254},
        {1.0, kMetres, kInches, 0.0, 39.37007874015748},
        {300.0, kPixels, kInches, 300.0, 1.0},
        {11811.0, kPixels, kMetres, 11811.0, 1.0},
        {2.0, kInches, kPixels, 300.0, 600.0},
        {0.5, kMetres, kPixels, 11811.0, 5905.5},
        {7.25, kMetres, kMetres, 0.0, 7.25},
        {7.25, kPixels, kPixels, 0.0, 7.25},
        // No resolution: no length (not an endless one).
        {300.0, kPixels, kInches, 0.0, 0.0},
        {2.0, kInches, kPixels, 0.0, 0.0},
        // Units it does not know.
        {1.0, 3, kInches, 300.0, 0.0},
        {1.0, kInches, -1, 300.0, 0.0},
        {1.0, 3, 3, 300.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.from << "->" << c.to << " @" << c.resolution);
        const double got = ConvertUnits(c.value, c.from, c.to, c.resolution);
        EXPECT_TRUE(std::isfinite(got));
        EXPECT_DOUBLE_EQ(got, c.expected);
    }
}

// Valid indices run from 0 to 3, and 0 and 3 share one size.
TEST(ScanUnits, PaperSizesOfTheScanDialogs)
{
    struct Case
    {
        int index;
        double width;
        double height;
    };
    const Case cases[] = {{0, 8.5, 11.0}, {1, 8.284, 11.716}, {2, 8.5, 14.0},  {3, 8.5, 11.0},
                          {-1, 0.0, 0.0}, {4, 0.0, 0.0},      {1000, 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_DOUBLE_EQ(GetPaperWidthInches(c.index), c.width);
        EXPECT_DOUBLE_EQ(GetPaperHeightInches(c.index), c.height);
    }
}

} // namespace
