/*
 * Measures a blob on the run-length page. ShrinkToInk walks each column run by run to find the
 * bounds of the ink, and DescribeBlob computes the shape moments inside those bounds only, so
 * surrounding paper in the caller's rectangle does not matter.
 */
#include "recognition/symbols/BlobFeatures.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/ShapeMoments.h"

#include <algorithm>
#include <cmath>

bool ShrinkToInk(const CRunLengthImage& runs, TRect32& rect)
{
    TRect32 clipped = rect;
    runs.ClampRect32ToPage(clipped);
    // The bounds start inside out, so a rectangle without ink ends with no positive extent and is
    // refused below.
    int left = clipped.right, right = clipped.left, top = clipped.bottom, bottom = clipped.top;
    for (int x = clipped.left; x < clipped.right; ++x)
        for (int y = clipped.top; y < clipped.bottom;) {
            const TPixelRun run = TPixelRun::InColumn(runs, x, y);
            // Moving on by at least one row keeps the loop from stalling on an empty run.
            const int stop = std::min(std::max(run.end, y + 1), int(clipped.bottom));
            if (run.black && run.end > y) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, stop);
            }
            y = stop;
        }
    if (right - left < 2 || bottom - top < 2)
        return false;
    rect = TRect32{left, top, right, bottom};
    return true;
}

bool DescribeBlob(const CRunLengthImage& runs, TRect32& rect, TBlobFeatures& features)
{
    TRect32 ink = rect;
    if (!ShrinkToInk(runs, ink))
        return false;
    const int left = ink.left, top = ink.top, right = ink.right, bottom = ink.bottom;
    TShapeMoments moments(runs);
    moments.Compute(left, top, right, bottom);
    const double values[6] = {moments.Spread(), moments.Elongation(), moments.Skew3(),
                              moments.Skew4(),  moments.Invariant5(), moments.Invariant6()};
    features = TBlobFeatures{};
    // Thousandths are rounded to nearest: 0.1236 is stored as 124. Features 0 to 36 stay 0.
    for (int k = 0; k < 6; ++k)
        features.f[std::size_t(37 + k)] = std::int32_t(std::lround(1000.0 * values[k]));
    features.f[43] = moments.count;
    rect = ink;
    return true;
}
