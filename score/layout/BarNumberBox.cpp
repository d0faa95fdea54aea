#include "score/layout/BarNumberBox.h"

#include "elements/HitAreaPool.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::int32_t kBarNumberBoxStep = 256;
// Samples of the curve across the number's width: the arch is smooth enough that a finer walk moves its
// highest point by a hair.
constexpr int kBarNumberBoxSamples = 16;

double barNumberBoxBezier(const int* v, double t)
{
    const double u = 1 - t;
    return u * u * u * v[0] + 3 * u * u * t * v[1] + 3 * u * t * t * v[2] + t * t * t * v[3];
}

// The curve's parameter at x; its x runs from its first end to its last, its controls between them.
double barNumberBoxParameterAt(const int* xs, double x)
{
    double low = 0, high = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (barNumberBoxBezier(xs, mid) < x ? low : high) = mid;
    }
    return (low + high) / 2;
}

// The highest point of the Bezier between left and right, or INT32_MIN when it does not reach there.
std::int64_t barNumberBoxCurvePeak(const int* xs, const int* ys, LONG left, LONG right)
{
    if (left > right || right < xs[0] || left > xs[3])
        return INT32_MIN;
    const double from = barNumberBoxParameterAt(xs, double(left)),
                 to = barNumberBoxParameterAt(xs, double(right));
    double peak = INT32_MIN;
    for (int i = 0; i <= kBarNumberBoxSamples; ++i)
        peak = std::max(peak, barNumberBoxBezier(ys, from + (to - from) * i / kBarNumberBoxSamples));
    return std::int64_t(peak);
}

} // namespace

namespace vl {

BarNumberBox barNumberBox(const CLineStaff& row, LONG x, int number)
{
    // Digits of the bar-number style are about two thirds of a space wide and a space and a half high.
    const LONG space = row.GetLineSpacing();
    const LONG half = LONG(std::to_string(number).size()) * space / 3 + space / 4;
    BarNumberBox box;
    box.left = x - half;
    box.right = x + half;
    const auto topLine = static_cast<std::int32_t>((kNoteOwnStaff | std::uint32_t(row.GetTopStep())) << 8);
    std::int64_t bottom = std::int64_t(topLine) + kBarNumberBoxStep;
    CHitAreaPool* pool = row.GetAreaPool();
    static const std::vector<int> kNoAreas;
    for (int index : pool ? row.GetAreas() : kNoAreas) {
        const CLayoutArea* area = pool->Get(index);
        if (!area || area->m_rect.right < box.left || area->m_rect.left > box.right)
            continue;
        const auto* slur = dynamic_cast<const CSlurChunk*>(area->m_owner);
        if (!slur)
            continue;
        int xs[4] = {}, ys[4] = {};
        slur->CurvePoints(area->m_rect.left, area->m_rect.right, int(space), true, xs, ys);
        // The curve is cut to its piece's area where it draws.
        const LONG left = std::max(box.left, area->m_rect.left),
                   right = std::min(box.right, area->m_rect.right);
        const std::int64_t peak = barNumberBoxCurvePeak(xs, ys, left, right);
        if (peak != INT32_MIN)
            bottom = std::max(bottom, peak + kBarNumberBoxStep);
    }
    box.bottom = static_cast<std::int32_t>(std::min<std::int64_t>(bottom, INT32_MAX - 6 * kBarNumberBoxStep));
    box.lift = box.bottom - (topLine + kBarNumberBoxStep);
    box.top = box.bottom + 3 * kBarNumberBoxStep;
    return box;
}

} // namespace vl
