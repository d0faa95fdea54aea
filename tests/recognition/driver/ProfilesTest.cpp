/*
 * Checks the helpers that work on profiles, arrays of 16-bit values: threshold searches, depth
 * counts, a histogram of values with its peak search, and line and parabola fits. The tests pass
 * small literal arrays and compare the results with fixed numbers. Where a method belongs to the
 * run-length image, the object is constructed without pixels and the data comes in as the array.
 */
#include "recognition/driver/Profiles.h"

#include "recognition/driver/RunLengthImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Profiles, ThresholdSearchesFromTheRight)
{
    TPageBitmapInfo info;
    std::int16_t sixth = 50, unit = 4;
    CRunLengthImage image(info, sixth, unit);
    const std::int16_t profile[] = {1, 5, 2, 7, 7};
    // Entry i stands for column left + i. From the right, the first value below 5 is the 2 in
    // entry 2, hence column 12.
    const TRect16 rect{10, 0, 15, 9};
    EXPECT_EQ(image.LastIndexBelow(5, rect, profile), 12);
    EXPECT_EQ(image.LastIndexAtLeast(6, rect, profile), 14);
    EXPECT_EQ(image.LastIndexBelow(1, rect, profile), 9) << "none: left - 1";
}

TEST(Profiles, DepthCountsAndValueHistogram)
{
    const TRect16 rect{0, 0, 5, 4};
    const std::int16_t profile[] = {3, 0, 2, 9, 1};
    std::int16_t counts[4];
    // The columns 1 to 4 are half-open, so 0, 2 and 9 take part; counts[d] is how many of them are
    // at least d.
    CountColumnsReaching(rect, 1, 4, profile, counts);
    EXPECT_EQ(std::vector<int>(counts, counts + 4), (std::vector<int>{3, 2, 2, 1}));
    CountColumnsReaching(rect, -3, 99, profile, counts);
    EXPECT_EQ(counts[0], 5) << "columns outside the rectangle are not read";

    // Eight header words, then one bin for each value from 0 to height - 1.
    std::int16_t record[8 + 4];
    EXPECT_EQ(BuildValueHistogram(TRect16{0, 0, 3, 4}, std::vector<std::int16_t>{0, 1, 1}.data(), record), 0);
    EXPECT_EQ(record[8 + 1], 2);
    EXPECT_EQ(record[2], 3);
    EXPECT_EQ(BuildValueHistogram(rect, profile, record), 1) << "the value 9 lies outside and is skipped";
}

// The copy into the bins is not bounded: `height` must be at least the number of counts.
std::vector<std::int16_t> histogram(int height, int floorBase, int reference, std::vector<std::int16_t> counts)
{
    std::vector<std::int16_t> record(8 + std::size_t(height), 0);
    record[3] = std::int16_t(height);
    record[6] = std::int16_t(floorBase);
    record[7] = std::int16_t(reference);
    for (std::size_t v = 0; v < counts.size(); ++v)
        record[8 + v] = counts[v];
    return record;
}

TEST(Profiles, FirstStrongPeak)
{
    EXPECT_EQ(FindHistogramPeak(histogram(20, 0, 16, {0, 0, 6, 6, 6, 1}).data()), 4084) << "thresholds 10, 8 and 6";
    EXPECT_EQ(FindHistogramPeak(histogram(20, 0, 16, {0, 0, 1, 3, 11, 13, 12, 2}).data()), 5);
    EXPECT_EQ(FindHistogramPeak(histogram(20, 4000, 16, {}).data()), 4087) << "the floor reaches the cap";
    EXPECT_EQ(FindHistogramPeak(histogram(20, 0, 4, {0, 0, 0, 9, 9}).data()), 4) << "no step: the first peak";
}

TEST(Profiles, LineAndParabolaFits)
{
    TPageBitmapInfo info;
    std::int16_t sixth = 50, unit = 1;
    CRunLengthImage image(info, sixth, unit);
    float slope = 9, intercept = 9, error = 9;
    // Entry 0 is left out and the first zero after it ends the data, so only 1, 2, 3 at x = 1 to 3
    // shape the line, not the 8.
    EXPECT_EQ(image.FitLine(std::vector<std::int16_t>{5, 1, 2, 3, 0, 8}.data(), 6, slope, intercept, error), 4);
    EXPECT_FLOAT_EQ(slope, 1);
    EXPECT_NEAR(intercept, 0, 1e-6);
    EXPECT_NEAR(error, 0, 1e-6);
    EXPECT_EQ(image.FitLine(std::vector<std::int16_t>{5, 0, 2, 3}.data(), 4, slope, intercept, error), 0);
    EXPECT_EQ(error, 0);

    std::vector<std::int16_t> curve(12, 0);
    for (int x = 1; x < 12; ++x)
        curve[std::size_t(x)] = std::int16_t(x * x + 1);
    float a = 0, b = 0, c = 0;
    // The fit counts (0, 0) as a point, so it is near y = x^2 + 1, not exact.
    EXPECT_EQ(image.FitParabola(curve.data(), 12, a, b, c, error), 12);
    EXPECT_NEAR(a, 1, 0.1);
    EXPECT_GT(error, 0);
}

} // namespace
