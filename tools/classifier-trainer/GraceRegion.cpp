/*
 * Cuts a stem with its head out of a one-bit page, or returns null as soon as one of its shape
 * tests fails. The area is clamped and raised first, then its fullest column is found, that
 * column's longest run gives the top, and the rows below are followed while they hold enough ink.
 * Limits in spaces are compared as scaled integers, so 10 * n > 31 * s means more than 3.1 spaces.
 */
#include "tools/classifier-trainer/GraceRegion.h"

#include "recognition/text/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace trainer {

namespace {

// The black run of column x holding row y: [start, end), or an empty run at y when white.
void runAt(const CImage& page, int x, int y, int& start, int& end)
{
    start = end = y;
    if (!page.GetPixel(x, y))
        return;
    while (start > 0 && page.GetPixel(x, start - 1))
        --start;
    while (end < page.GetHeight() && page.GetPixel(x, end))
        ++end;
}

} // namespace

std::unique_ptr<CImage> CutGraceRegion(const CImage& page, GraceSearchArea area, int space, int hollowWidth)
{
    const int s = space, wh = hollowWidth;
    area.left = std::max(0, area.left);
    area.top = std::max(0, area.top);
    area.right = std::min(page.GetWidth(), area.right);
    area.bottom = std::min(page.GetHeight(), area.bottom);
    if (s <= 0 || wh <= 0 || area.right <= area.left || area.bottom <= area.top)
        return nullptr;

    // Black mass; a stroke reaching above the area takes its top along while the area is under 8 spaces.
    std::int64_t mass = 0;
    std::vector<int> columns(std::size_t(area.right - area.left), 0);
    for (int x = area.left; x < area.right; ++x) {
        int start = 0, end = 0;
        runAt(page, x, area.top, start, end);
        if (start < area.top && area.bottom - area.top < 8 * s)
            area.top = start;
    }
    // Counting waits until the top has settled, since the loop above may raise it at any column.
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y)
            if (page.GetPixel(x, y))
                ++mass, ++columns[std::size_t(x - area.left)];
    // At least a square of the hollow-head width must be black: 144 pixels for a width of 12.
    if (mass < std::int64_t(wh) * wh)
        return nullptr;

    const int maximum = *std::max_element(columns.begin(), columns.end());
    // The fullest column needs 1.6 spaces of ink, perhaps in several runs: 32 pixels for a space
    // of 20.
    if (10 * maximum < 16 * s)
        return nullptr;
    // Of equally full columns the leftmost is taken.
    const int x = area.left + int(std::find(columns.begin(), columns.end(), maximum) - columns.begin());
    int y0 = 0, n = 0;
    for (int y = area.top; y < area.bottom;) {
        int start = 0, end = 0;
        runAt(page, x, y, start, end);
        if (end <= y) {
            ++y;
            continue;
        }
        // A run may reach beyond the area, and only the part inside counts. Of equal runs the
        // upper one stays.
        start = std::max(start, area.top);
        end = std::min(end, area.bottom);
        if (end - start > n)
            y0 = start, n = end - start;
        y = end;
    }
    // With a space of 20, runs of 30 to 62 pixels pass.
    if (10 * n > 31 * s || 2 * n < 3 * s)
        return nullptr;

    const int left = std::max(0, x - wh / 2), right = std::min(page.GetWidth(), x + wh / 2 + 1);
    int bottom = y0 + n;
    // A fifth of the window's width, at least one pixel: a hollow width of 12 gives 13 columns and
    // asks for 3 black pixels in a row.
    const int least = std::max(1, int(std::lround(0.2 * (right - left))));
    const auto ink = [&](int y) {
        int count = 0;
        for (int xx = left; xx < right; ++xx)
            count += page.GetPixel(xx, y);
        return count;
    };
    // The loop may go one row past 3.5 spaces, which is how the test below recognizes a head that
    // reaches too far: with a space of 20 it stops at 71 rows, and 70 still pass.
    while (bottom < page.GetHeight() && 2 * (bottom - y0) <= 7 * s && ink(bottom) >= least)
        ++bottom;
    if (2 * (bottom - y0) > 7 * s)
        return nullptr;

    auto region = std::make_unique<CImage>(right - left, bottom - y0);
    for (int y = y0; y < bottom; ++y)
        for (int xx = left; xx < right; ++xx)
            region->SetPixel(xx - left, y - y0, page.GetPixel(xx, y));
    return region;
}

} // namespace trainer
