/*
 * Averages coordinate powers over the black pixels, shifts the averages to the centroid and
 * combines them into rotation-invariant figures. Compute must run first: it sets the rectangle and
 * the pixel count RawMoment divides by, then fills the central moments that the const methods
 * read. The black runs are gathered on the first pass and replayed for each later moment of the
 * same rectangle.
 */
#include "recognition/symbols/ShapeMoments.h"

#include "recognition/driver/RunLengthImage.h"

#include <algorithm>
#include <cmath>

template <typename Visit> void TShapeMoments::forBlack(Visit visit)
{
    const std::array<std::int32_t, 4> rectangle{left, top, right, bottom};
    if (m_blackOf != rectangle) {
        m_black.clear();
        for (int x = left; x < right; ++x) {
            int y = top;
            while (y < bottom) {
                int start = 0, end = 0;
                const bool black = runs.FindRunInColumn(x, y, start, end) == 0;
                // Clips the run to the rectangle and moves at least one row on, so the loop ends:
                // with bottom 20, a run ending at 25 stops at 20.
                const int stop = std::min(std::max(end, y + 1), int(bottom));
                if (black)
                    m_black.push_back({x - left, y - top, stop - top});
                y = stop;
            }
        }
        m_blackOf = rectangle;
    }
    for (const BlackRun& run : m_black)
        for (int i = run.from; i < run.to; ++i)
            visit(run.j, i);
}

static double power(double v, int n)
{
    if (n < 0)
        return 1.0 / power(v, -n);
    double r = 1.0;
    for (int k = 0; k < n; ++k)
        r *= v;
    return r;
}

double TShapeMoments::RawMoment(int p, int q)
{
    const int w = right - left, h = bottom - top;
    // Also keeps the division by count below from meeting zero.
    if (count == 0 || w < 2 || h < 2)
        return 0.0;
    scale = 0.5 * std::sqrt(double(w) * w + double(h) * h);
    const double s = scale;
    // Each column's and each row's power once, not once per pixel.
    m_xPowers.resize(std::size_t(w));
    // The centre is a whole pixel: a width of 5 gives offsets -2 to 2, a width of 4 gives -2 to 1.
    for (int j = 0; j < w; ++j)
        m_xPowers[std::size_t(j)] = power((j - w / 2) / s, p);
    m_yPowers.resize(std::size_t(h));
    for (int i = 0; i < h; ++i)
        m_yPowers[std::size_t(i)] = power((i - h / 2) / s, q);
    double sum = 0.0;
    forBlack([&](int j, int i) { sum += m_xPowers[std::size_t(j)] * m_yPowers[std::size_t(i)]; });
    return sum / count;
}

void TShapeMoments::Compute(int l, int t, int r, int b)
{
    m00 = 1.0;
    left = l;
    top = t;
    right = r;
    bottom = b;
    count = 0;
    int n = 0;
    // Counts through the same walk that sums the moments, so the divisor matches the pixels
    // summed.
    forBlack([&](int, int) { ++n; });
    count = n;
    centroidX = RawMoment(1, 0) / m00;
    centroidY = RawMoment(0, 1) / m00;
    m11 = RawMoment(1, 1);
    m20 = RawMoment(2, 0);
    m02 = RawMoment(0, 2);
    m03 = RawMoment(0, 3);
    m30 = RawMoment(3, 0);
    m12 = RawMoment(1, 2);
    m21 = RawMoment(2, 1);
    const double cx = centroidX, cy = centroidY;
    // Raw moments are means, so the shift needs no further division: x' values 0 and 0.5 give cx
    // 0.25, m20 0.125 and mu20 0.0625.
    mu20 = m20 - cx * cx * m00;
    mu02 = m02 - cy * cy * m00;
    mu11 = m11 - m00 * cy * cx;
    mu30 = m30 - 3 * m20 * cx + 2 * cx * cx * cx * m00;
    mu03 = m03 - 3 * m02 * cy + 2 * cy * cy * cy * m00;
    mu21 = m21 - cy * m20 - 2 * m11 * cx + 2 * m00 * cy * cx * cx;
    mu12 = m12 - m02 * cx - 2 * m11 * cy + 2 * cy * cy * m00 * cx;
}

double TShapeMoments::Spread() const
{
    return mu20 + mu02;
}

double TShapeMoments::Elongation() const
{
    // The difference of the variances along the two principal axes, whose sum is Spread; 0 when
    // both are equal.
    return std::sqrt((mu20 - mu02) * (mu20 - mu02) + 4 * mu11 * mu11);
}

double TShapeMoments::Skew3() const
{
    const double a = mu30 - 3 * mu12, b = 3 * mu21 - mu03;
    return std::sqrt(a * a + b * b);
}

double TShapeMoments::Skew4() const
{
    const double a = mu30 + mu12, b = mu21 + mu03;
    return std::sqrt(a * a + b * b);
}

double TShapeMoments::Invariant5() const
{
    const double a = mu30 + mu12, b = mu21 + mu03;
    const double i5 =
        (mu30 - 3 * mu12) * a * (a * a - 3 * b * b) + (3 * mu21 - mu03) * b * (3 * a * a - b * b);
    // The combination can be negative, so the root is taken of its magnitude and the sign is lost.
    return std::sqrt(std::fabs(i5));
}

double TShapeMoments::Invariant6() const
{
    const double a = mu30 + mu12, b = mu21 + mu03;
    const double i6 = (mu20 - mu02) * (a * a - b * b) + 4 * mu11 * a * b;
    return std::sqrt(std::fabs(i6));
}
