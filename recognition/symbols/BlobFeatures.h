#pragma once
// The description of a blob that the dynamics and pedal matchers compare: the blob's rectangle shrunk to
// its black pixels, and its feature vector, of which features 37 to 42 are the shape's six
// rotation-invariant moment values in thousandths (spread, elongation, two third-order skews and the two
// mixed invariants) and feature 43 its black pixel count.

#include "recognition/driver/Rect16.h"

#include <array>
#include <cstdint>

class CRunLengthImage;

constexpr int kBlobFeatures = 44;

struct TBlobFeatures
{
    std::array<std::int32_t, kBlobFeatures> f{};
};

// Shrinks rect (clipped to the page) to the black pixels inside it; false, with the rectangle untouched,
// when fewer than two columns or rows hold ink.
bool ShrinkToInk(const CRunLengthImage& runs, TRect32& rect);
// Shrinks rect to the black pixels inside it (clipped to the page) and describes them; false, with the
// rectangle and features untouched, when fewer than two columns or rows hold ink.
bool DescribeBlob(const CRunLengthImage& runs, TRect32& rect, TBlobFeatures& features);
