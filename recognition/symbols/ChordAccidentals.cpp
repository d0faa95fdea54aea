#include "recognition/symbols/ChordAccidentals.h"

#include "recognition/driver/RunLengthImage.h"

#include <algorithm>

int SlantedRunProfile(const CRunLengthImage& runs, const TRect16& rect, std::int16_t* profile, int words,
                      int& maximum, int& minimum, int direction)
{
    maximum = 0;
    minimum = 4095;
    const int n = rect.right - rect.left;
    if (!profile || n <= 0)
        return 0;
    const int count = std::min(n, words);
    for (int i = 0; i < count; ++i) {
        const int step = i * (rect.bottom - rect.top) / n;
        const int y = direction < 0 ? rect.bottom - step : rect.top + step;
        int start = 0, end = 0;
        const bool black = runs.FindRunInColumn(rect.left + i, y, start, end) == 0;
        const int v = black ? end - y : 0;
        profile[i] = std::int16_t(v);
        maximum = std::max(maximum, v);
        minimum = std::min(minimum, v);
    }
    return count;
}

namespace {

bool holds(const TRect16& r, int x, int y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

bool cornerIn(const TRect16& a, const TRect16& b)
{
    return holds(b, a.left, a.top) || holds(b, a.right, a.top) || holds(b, a.left, a.bottom) ||
           holds(b, a.right, a.bottom);
}

} // namespace

int OverlapPerMille(const TRect16& a, const TRect16& b)
{
    // An empty rectangle covers nothing (and would divide by 0).
    const long long area = static_cast<long long>(a.right - a.left) * (a.bottom - a.top);
    if (area <= 0 || !(cornerIn(a, b) || cornerIn(b, a)))
        return 0;
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (w <= 0 || h <= 0)
        return 0;
    return int(static_cast<long long>(w) * h * 1000 / area);
}

void BoundingRect16(TRect16& out, const TRect16& a, const TRect16& b)
{
    out.left = std::min(a.left, b.left);
    out.top = std::min(a.top, b.top);
    out.right = std::max(a.right, b.right);
    out.bottom = std::max(a.bottom, b.bottom);
}
