/*
 * Reads a glyph box pixel by pixel from an image, or answers from a 64 x 64 grid filled
 * beforehand. One route crops the box, measures its ink and samples around the centre of mass; the
 * others stretch the box to the grid. The mode flag decides which source the virtual GetPixel,
 * GetWidth and GetHeight use, so measuring code switches to raw mode first and restores the flag
 * afterwards. The image pointer is kept, not owned, and raw reads go back to it.
 */
#include "recognition/classify/PictureInterface.h"

#include "recognition/text/Image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <numbers>

int RoundFeature(double x)
{
    double a = 100.0 * x;
    if (std::fmod(std::trunc(a), 10.0) > 5.0)
        a += 10.0;
    double b = a * 0.1;
    if (std::fmod(std::trunc(b), 10.0) > 5.0)
        b += 10.0;
    const double r = std::trunc(b * 0.1);
    if (!(r > double(INT_MIN)))
        return r < 0 ? INT_MIN : 0; // NaN reads as 0
    return r < double(INT_MAX) ? int(r) : INT_MAX;
}

namespace {

// Where the grid's cells sample a box of `extent` pixels from `origin`: the same for every row and
// column, so rounded once per position rather than per cell.
void scaledSamples(int origin, int extent, int (&out)[kGlyphGridSize])
{
    // The last sample can round up to origin + extent: with extent 10, 63 * 10 / 64 = 9.84 gives
    // 10. Callers pass right - left, so that is still the inclusive edge.
    for (int i = 0; i < kGlyphGridSize; ++i)
        out[i] = origin + RoundFeature(double(i) * extent / kGlyphGridSize);
}

} // namespace

int CPictureInterface::imagePixel(int x, int y) const
{
    if (!m_image || m_image->IsEmpty() || x < 0 || y < 0 || x >= m_image->GetWidth() ||
        y >= m_image->GetHeight())
        return -1;
    return m_image->GetPixel(x, y);
}

int CPictureInterface::GetPixel(int x, int y) const
{
    if (!m_image)
        return -1;
    // Widened before adding, so a large offset cannot overflow int and wrap back into the box.
    const long long ix = (long long)m_left + x, iy = (long long)m_top + y;
    if (ix < m_left || ix > m_right || iy < m_top || iy > m_bottom)
        return -1;
    return imagePixel(int(ix), int(iy));
}

int CPictureInterface::GetWidth() const
{
    // m_right is inclusive, so columns 0 to 9 answer 9. The minimum of 1 keeps areas nonzero even
    // for an empty box.
    return std::max(1, m_right - m_left);
}

int CPictureInterface::GetHeight() const
{
    return std::max(1, m_bottom - m_top);
}

CNormalizedPictureInterface::CNormalizedPictureInterface()
{
    std::fill(std::begin(m_grid), std::end(m_grid), 0);
}

int CNormalizedPictureInterface::GetPixel(int x, int y) const
{
    if (!m_normalized)
        return CPictureInterface::GetPixel(x, y);
    if (x < 0 || y < 0 || x >= kGlyphGridSize || y >= kGlyphGridSize)
        return -1;
    return m_grid[x * kGlyphGridSize + y];
}

int CNormalizedPictureInterface::GetWidth() const
{
    return m_normalized ? kGlyphGridSize : CPictureInterface::GetWidth();
}

int CNormalizedPictureInterface::GetHeight() const
{
    return m_normalized ? kGlyphGridSize : CPictureInterface::GetHeight();
}

void CNormalizedPictureInterface::attach(const CImage* image, const RECT& rect, int x0, int y0)
{
    m_image = image;
    m_width = rect.right - rect.left;
    m_height = rect.bottom - rect.top;
    m_left = x0;
    m_top = y0;
    m_right = x0 + m_width - 1;
    m_bottom = y0 + m_height - 1;
}

void CNormalizedPictureInterface::AttachAndNormalize(const CImage* image, const RECT& rect, int x0, int y0)
{
    attach(image, rect, x0, y0);
    crop();
    Normalize();
}

void CNormalizedPictureInterface::crop()
{
    const bool mode = m_normalized;
    m_normalized = false;
    // A tenth of the width, at most 3: a width of 20 tolerates 2 set pixels in a row, and 26 or
    // more tolerates 3.
    const int tolerance = std::min(3, RoundFeature(0.1 * (m_right - m_left)));
    auto nearlyEmpty = [&](int y) {
        int count = 0;
        for (int x = 0; x <= m_right - m_left; ++x)
            if (!m_image || CPictureInterface::GetPixel(x, y) == 1)
                if (++count > tolerance)
                    return false;
        return true;
    };
    int topRows = 0;
    for (int y = 0; y < m_bottom - m_top && nearlyEmpty(y); ++y)
        ++topRows;
    // Rows are counted from the old m_top, so it moves only after the bottom scan. If every row is
    // nearly empty, m_bottom ends above m_top and each later raw read gives -1, which makes the
    // glyph blank.
    const int top = m_top;
    for (int y = m_bottom - top; y >= 0 && nearlyEmpty(y); --y)
        --m_bottom;
    m_top += topRows;
    m_normalized = mode;
}

void CNormalizedPictureInterface::Normalize()
{
    const bool mode = m_normalized;
    // GetWidth, GetHeight and GetPixel are virtual and would answer from the old grid in
    // normalized mode.
    m_normalized = false;
    const int w = GetWidth(), h = GetHeight();
    long long n = 0;
    double sumX = 0.0, sumY = 0.0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (GetPixel(x, y) == 1) {
                ++n;
                sumX += x;
                sumY += y;
            }
    const double area = double(w) * double(h);
    m_inkDensity = double(n) / area;
    m_centroid = n ? POINT{RoundFeature(sumX / double(n)), RoundFeature(sumY / double(n))} : POINT{0, 0};
    m_centroidCopy = m_centroid;
    m_halfSize = {w / 2, h / 2};

    // An empty box has no farthest pixel: the centroid stands in, so the grid samples around it.
    m_farthest = m_centroid;
    long long best = -1;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (GetPixel(x, y) == 1) {
                const long long dx = x - m_centroid.x, dy = y - m_centroid.y, d = dx * dx + dy * dy;
                // The strict comparison keeps the first of equally distant pixels, scanning column
                // by column.
                if (d > best) {
                    best = d;
                    m_farthest = {x, y};
                }
            }
    const double r = std::sqrt(double(std::max(0LL, best)));
    // The sampled square reaches just past the farthest pixel: a distance of 10 gives side 22 and
    // scale 0.34375. The side is at least 2, so the divisions by m_scale below are never by zero.
    const double side = 2.0 * std::trunc(r) + 2.0;
    m_scale = side / kGlyphGridSize;
    m_angle = std::atan2(double(m_farthest.y - m_centroid.y), double(m_farthest.x - m_centroid.x)) +
              std::numbers::pi / 2;

    // The sample offsets are the same for every row and column: rounded once per position.
    int offset[kGlyphGridSize];
    for (int i = 0; i < kGlyphGridSize; ++i)
        offset[i] = RoundFeature((i - 32) * m_scale);
    // Samples outside the box answer -1 and are stored as clear. The picture itself is not rotated
    // by m_angle.
    for (int x = 0; x < kGlyphGridSize; ++x)
        for (int y = 0; y < kGlyphGridSize; ++y)
            m_grid[x * kGlyphGridSize + y] =
                GetPixel(m_centroid.x + offset[x], m_centroid.y + offset[y]) == 1 ? 1 : 0;

    const POINT centre = m_centroid;
    const double a = -m_angle;
    // Moves a point from box to grid coordinates, turning it by -m_angle so that the farthest
    // pixel lies straight above the centre. At distance 10 and scale 0.34375 it lands 29 cells up,
    // at (32, 3). `centre` holds the box centroid because m_centroid is itself overwritten, ending
    // at (32, 32).
    auto toGrid = [&](POINT p) {
        const double u = (p.x - centre.x) / m_scale, v = (p.y - centre.y) / m_scale;
        return POINT{RoundFeature(u * std::cos(a) - v * std::sin(a)) + 32,
                     RoundFeature(v * std::cos(a) + u * std::sin(a)) + 32};
    };
    m_farthest = toGrid(m_farthest);
    m_halfSize = toGrid(m_halfSize);
    m_centroid = toGrid(m_centroid);
    m_normalized = mode;
}

void CNormalizedPictureInterface::AttachAndScale(const CImage* image, const RECT& rect, int x0, int y0)
{
    attach(image, rect, x0, y0);
    // Fills only the grid: centroid, angle, scale and ink density keep their earlier values.
    fillByScaling();
}

void CNormalizedPictureInterface::fillByScaling()
{
    const int w = std::max(1, m_right - m_left), h = std::max(1, m_bottom - m_top);
    int columns[kGlyphGridSize], rows[kGlyphGridSize];
    scaledSamples(m_left, w, columns);
    scaledSamples(m_top, h, rows);
    for (int x = 0; x < kGlyphGridSize; ++x)
        for (int y = 0; y < kGlyphGridSize; ++y) {
            const int sx = columns[x], sy = rows[y];
            // Unlike in Normalize, samples outside the box, or without an image, count as set;
            // those inside the box but off the image are clear.
            const bool outside = !m_image || sx < m_left || sx > m_right || sy < m_top || sy > m_bottom;
            m_grid[x * kGlyphGridSize + y] = outside || imagePixel(sx, sy) == 1 ? 1 : 0;
        }
}

CNormalizedPictureInterfaceOld::CNormalizedPictureInterfaceOld()
{
    std::fill(std::begin(m_grid), std::end(m_grid), 0);
}

int CNormalizedPictureInterfaceOld::GetPixel(int x, int y) const
{
    if (m_normalized) {
        if (x < 0 || y < 0 || x >= kGlyphGridSize || y >= kGlyphGridSize)
            return -1;
        return m_grid[x * kGlyphGridSize + y];
    }
    const long long ix = (long long)m_left + x, iy = (long long)m_top + y;
    if (!m_image || ix < 0 || ix > m_right || iy < 0 || iy > m_bottom)
        return -1;
    return imagePixel(int(ix), int(iy));
}

int CNormalizedPictureInterfaceOld::GetWidth() const
{
    return m_normalized ? kGlyphGridSize : CPictureInterface::GetWidth();
}

int CNormalizedPictureInterfaceOld::GetHeight() const
{
    return m_normalized ? kGlyphGridSize : CPictureInterface::GetHeight();
}

bool CNormalizedPictureInterfaceOld::Scale()
{
    const int w = std::max(1, m_right - m_left), h = std::max(1, m_bottom - m_top);
    int columns[kGlyphGridSize], rows[kGlyphGridSize];
    scaledSamples(m_left, w, columns);
    scaledSamples(m_top, h, rows);
    for (int x = 0; x < kGlyphGridSize; ++x)
        for (int y = 0; y < kGlyphGridSize; ++y) {
            const int sx = columns[x], sy = rows[y];
            const bool outside = !m_image || sx < 0 || sx > m_right || sy < 0 || sy > m_bottom;
            m_grid[x * kGlyphGridSize + y] = outside || imagePixel(sx, sy) == 1 ? 1 : 0;
        }
    return true;
}

void CNormalizedPictureInterfaceOld::AttachImage(const CImage* image)
{
    m_image = image;
    m_left = 0;
    m_top = 0;
    // Without an image the box is empty and Scale sets every cell.
    m_right = image ? image->GetWidth() - 1 : -1;
    m_bottom = image ? image->GetHeight() - 1 : -1;
    m_width = m_right - m_left;
    m_height = m_bottom - m_top;
    Scale();
}
