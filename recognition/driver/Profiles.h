#pragma once
// Profiles (one signed 16-bit value per column of a rectangle) turned into depth counts and value
// histograms, and the first strong peak of such a histogram.

#include "recognition/driver/Rect16.h"

#include <cstdint>

// Words of a value histogram record: 0-3 the rectangle, 4-5 zero, 6 the peak floor base and 7 the
// reference height (both set by the caller), then the count of each value 0 .. bottom - top - 1.
constexpr int kHistogramHeaderWords = 8;
constexpr int kHistogramFloorWord = 6;
constexpr int kHistogramReferenceWord = 7;

// counts[i] = the number of columns x in [first, min(end, right)) whose profile value is at least i,
// for i below bottom - top.
void CountColumnsReaching(const TRect16& rect, int first, int end, const std::int16_t* profile,
                          std::int16_t* counts);
// Counts the right - left profile values into the record (8 + bottom - top words); the largest count
// among the values 2 and above (0 when bottom - top <= 2). Values outside the histogram are skipped.
int BuildValueHistogram(const TRect16& rect, const std::int16_t* profile, std::int16_t* record);
// The first strong peak's value; 4087 less one for each threshold tried in vain.
int FindHistogramPeak(const std::int16_t* record);
