/*
 * Draws cubic Bezier curves through a GDI device context, as a band that swells toward its middle
 * or as a dashed line. For the band, the curve is walked in small steps, and each step worth
 * keeping is pushed out by half the local thickness to both sides and snapped to whole units. That
 * list of samples then becomes many short lines or, when the DC is printing, one outline. Ink
 * comes from the pen the caller has selected in the DC, and nothing is remembered between calls.
 */
#include "render/ThickBezier.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct Vec
{
    double x = 0, y = 0;
    Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
    Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
    Vec operator*(double k) const { return {x * k, y * k}; }
};

Vec vec(const POINT& p)
{
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

LONG roundToLong(double v)
{
    return static_cast<LONG>(std::lround(v));
}

POINT rounded(Vec v)
{
    return {roundToLong(v.x), roundToLong(v.y)};
}

// Moves one unit and stops at the target, so repeated calls cannot overshoot.
int towards(int from, int to)
{
    return from < to ? from + 1 : from > to ? from - 1 : from;
}

// One axis of the gap control: the integer distance of the two edges follows the true one.
void controlGap(int& e1, int& e2, double true1, double true2, int curve)
{
    const int integer = std::abs(e1 - e2);
    // Edges rounded separately can miss the rounded true gap by one: 10.4 and 12.6 become 10 and
    // 13, a gap of 3 where 2.2 asks for 2. One unit of correction is therefore enough.
    const long wanted = std::lround(std::fabs(true1 - true2));
    if (integer == wanted)
        return;
    // Widening pushes the nearer edge outward and narrowing pulls the farther one in, which keeps
    // the band balanced about the curve. With edges 10 and 13 and the curve at 12, the first edge
    // moves to 11.
    const bool firstNearer = std::abs(e1 - curve) < std::abs(e2 - curve);
    if (integer < wanted) {
        int& e = firstNearer ? e1 : e2; // a tie moves the second edge
        const int other = firstNearer ? e2 : e1;
        e += e < other ? -1 : 1;
    } else {
        int& e = firstNearer ? e2 : e1;
        const int other = firstNearer ? e1 : e2;
        e = towards(e, other);
    }
}

void segment(CDC* dc, POINT a, POINT b)
{
    dc->MoveTo(a.x, a.y);
    dc->LineTo(b.x, b.y);
}

// Fills the quadrilateral a1-b1-b2-a2 by drawing its sides a1-b1 and a2-b2 again and again, one unit
// apart, each moving toward the other until they meet.
void fillQuad(CDC* dc, POINT a1, POINT b1, POINT a2, POINT b2)
{
    // A round closes up to two units per pair of ends; the guard bounds the work for very distant
    // sides.
    for (int guard = 0; guard < 4096; ++guard) {
        segment(dc, a1, b1);
        segment(dc, a2, b2);
        if (a1.x == a2.x && a1.y == a2.y && b1.x == b2.x && b1.y == b2.y)
            break;
        // The two ends converge independently, y before x and one axis per round. From y 0 and 3
        // they go to 1 and 2, then both to 2; the second point moves only if the first has not
        // already reached it.
        for (auto [p, q] : {std::pair<POINT*, POINT*>{&a1, &a2}, {&b1, &b2}}) {
            if (p->y != q->y) {
                const int py = p->y;
                p->y = towards(p->y, q->y);
                if (p->y != q->y)
                    q->y = towards(q->y, py);
            } else if (p->x != q->x) {
                const int px = p->x;
                p->x = towards(p->x, q->x);
                if (p->x != q->x)
                    q->x = towards(q->x, px);
            }
        }
    }
}

// The curve's samples: its centre and its two edges at each kept step.
struct ThickBezierSample
{
    POINT edge1, edge2, point;
};

std::vector<ThickBezierSample> thickBezierSamples(const POINT points[4], int width)
{
    std::vector<ThickBezierSample> samples;
    const Vec p0 = vec(points[0]), p1 = vec(points[1]), p2 = vec(points[2]), p3 = vec(points[3]);
    // Wide curves need more steps to stay smooth; widths beyond any slur are cut.
    const int n = std::max(20 * std::min(width, 1000), 100);
    const double h = 1.0 / n, h2 = h * h, h3 = h2 * h;
    const Vec a = (p1 - p0) * 3, b = (p2 - p1 * 2 + p0) * 3, c = p3 - p2 * 3 + p1 * 3 - p0;
    // Forward differences of p0 + a*t + b*t^2 + c*t^3: after this setup each step costs only
    // additions. d1 is the chord to the next step and doubles as the tangent.
    Vec d1 = a * h + b * h2 + c * h3, d2 = b * (2 * h2) + c * (6 * h3);
    const Vec d3 = c * (6 * h3);
    Vec p = p0;
    Vec prevDir;
    double prevThickness = 0;
    double carry = 0;
    for (int i = 0; i <= n; ++i) {
        const double half = n / 2.0;
        // t rises from 0 at the ends to n/2 in the middle, so f runs from 0.25 to 0.8 and the
        // thickness from 0.3125 of the width to the full width. For width 4 that is 1.25 to 4, the
        // full value holding from step 40 to 60 of 100.
        const double t = half - std::fabs(half - i);
        const double f = std::min(std::max(n / 8.0, t) / half, 0.8);
        const double thickness = 1.25 * width * f;
        const Vec here = p, tangent = d1;
        // The walk must advance before any of the skips below, or the following steps would repeat
        // this position.
        p = p + d1;
        d1 = d1 + d2;
        d2 = d2 + d3;
        // A step of almost no length, as where control points coincide, has no usable direction
        // and would divide by zero.
        const double length = std::hypot(tangent.x, tangent.y);
        if (length < 0.0001)
            continue;
        const Vec dir = tangent * (1.0 / length);
        const Vec offset{dir.y * thickness / 2, -dir.x * thickness / 2};
        const Vec e1 = here + offset, e2 = here - offset;
        const bool last = i == n;
        // The end is taken from the input, free of the error summed up over the steps. The carry
        // also runs through steps that are dropped below.
        const POINT point = last ? points[3] : POINT{roundToLong(here.x), RoundCarry(here.y, &carry)};

        // Thins out steps that turn by less than about 1.7 degrees with little change of
        // thickness, or that lie within a unit of the last kept point. Comparing with the kept
        // sample, not the previous step, lets a slow bend add up until it counts. The first step
        // and the last two are exempt.
        if (!samples.empty() && i < n - 1) {
            const double cross = dir.x * prevDir.y - dir.y * prevDir.x;
            if (std::fabs(cross) < 0.03 && std::fabs(thickness - prevThickness) < 1.0)
                continue;
            const POINT prevPoint = samples.back().point;
            if (std::abs(point.x - prevPoint.x) < 2 && std::abs(point.y - prevPoint.y) < 2)
                continue;
        }

        ThickBezierSample sample{point, point, point};
        if (last) {
            sample.edge1 = sample.edge2 = points[3];
        } else if (thickness > 0.3) {
            sample.edge1 = rounded(e1);
            sample.edge2 = rounded(e2);
            controlGap(sample.edge1.x, sample.edge2.x, e1.x, e2.x, point.x);
            controlGap(sample.edge1.y, sample.edge2.y, e1.y, e2.y, point.y);
        }
        samples.push_back(sample);
        prevDir = dir;
        prevThickness = thickness;
    }
    return samples;
}

// On screen the curve is drawn in pixel-wide lines, so that its edges fall on the pixels the program
// expects.
void drawThickBezierInLines(CDC* dc, const std::vector<ThickBezierSample>& samples, bool filled)
{
    for (size_t i = 1; i < samples.size(); ++i) {
        const ThickBezierSample& from = samples[i - 1];
        const ThickBezierSample& to = samples[i];
        if (filled) {
            fillQuad(dc, from.edge1, to.edge1, from.edge2, to.edge2);
            segment(dc, {(from.edge1.x + from.edge2.x) / 2, (from.edge1.y + from.edge2.y) / 2},
                    {(to.edge1.x + to.edge2.x) / 2, (to.edge1.y + to.edge2.y) / 2});
            segment(dc, from.point, to.point);
        } else {
            segment(dc, from.edge1, to.edge1);
            segment(dc, from.edge2, to.edge2);
            if (i + 1 == samples.size())
                segment(dc, to.edge2, to.edge1);
        }
    }
}

// On paper the curve is one outline, filled in the pen's colour: a printer or PDF file gets one path
// instead of thousands of short lines.
void drawThickBezierAsOutline(CDC* dc, const std::vector<ThickBezierSample>& samples, bool filled)
{
    std::vector<POINT> outline;
    outline.reserve(samples.size() * 2);
    for (const ThickBezierSample& sample : samples)
        outline.push_back(sample.edge1);
    // Going back along the second edge makes one ring around the band instead of two crossing
    // strokes.
    for (auto it = samples.rbegin(); it != samples.rend(); ++it)
        outline.push_back(it->edge2);
    const int count = static_cast<int>(outline.size());
    if (!filled) {
        // Polyline does not close its figure, unlike Polygon, so the first point is repeated; this
        // relies on the caller passing at least two samples.
        outline.push_back(outline.front());
        dc->Polyline(outline.data(), count + 1);
        return;
    }
    LOGPEN pen{};
    CPen* current = dc->GetCurrentPen();
    if (!current || current->GetObject(sizeof pen, &pen) == 0)
        return;
    CBrush ink(pen.lopnColor);
    CBrush* old = dc->SelectObject(&ink);
    dc->Polygon(outline.data(), count);
    // The brush is local and must leave the DC before it is destroyed.
    dc->SelectObject(old);
}

} // namespace

// Picks the floor of value or the integer above, whichever is nearer to value plus the carry, ties
// going up. The carry left behind is the result minus value: starting at 0, 2.4 gives 2 and leaves
// -0.4, then 2.6 aims at 2.2 and gives 2 again. A null carry means plain rounding.
int RoundCarry(double value, double* carry)
{
    const double target = value + (carry ? *carry : 0.0);
    const double low = std::floor(value);
    const double high = low + 1;
    const double chosen = (target - low < high - target) ? low : high;
    if (carry)
        *carry = chosen - value;
    return static_cast<int>(chosen);
}

void DrawThickBezier(CDC* dc, const POINT points[4], int width, bool filled)
{
    if (!dc || !points)
        return;
    // Coinciding ends draw nothing, even if the control points would form a loop.
    if (points[0].x == points[3].x && points[0].y == points[3].y)
        return;
    // Widths of 1 and below, negative ones included, give a single pen stroke, and filled has no
    // effect.
    if (width <= 1) {
        dc->PolyBezier(points, 4);
        return;
    }
    dc->MoveTo(points[0].x, points[0].y);
    const std::vector<ThickBezierSample> samples = thickBezierSamples(points, width);
    if (samples.size() < 2)
        return;
    if (dc->IsPrinting())
        drawThickBezierAsOutline(dc, samples, filled);
    else
        drawThickBezierInLines(dc, samples, filled);
}

void DrawDashedBezier(CDC* dc, const POINT points[4], int dash, int gap)
{
    if (!dc || !points)
        return;
    const Vec p0 = vec(points[0]), p1 = vec(points[1]), p2 = vec(points[2]), p3 = vec(points[3]);
    const auto at = [&](double t) {
        const double u = 1 - t;
        return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
    };
    // Walks the curve in short chords, switching between ink and gap by the length walked.
    constexpr int kSteps = 256;
    // Raising both lengths to at least 1 keeps the fmod divisor above zero.
    const double period = std::max(dash, 1) + std::max(gap, 1);
    const double ink = std::max(dash, 1);
    double walked = 0;
    Vec from = p0;
    bool drawing = false;
    for (int i = 1; i <= kSteps; ++i) {
        const Vec to = at(static_cast<double>(i) / kSteps);
        // The start of a chord decides for all of it: with dash 6 and gap 4, a chord starting at
        // 5.9 is inked whole, so a dash may run over by up to one chord.
        const bool inDash = std::fmod(walked, period) < ink;
        // Only a new dash needs a MoveTo, as each LineTo leaves the position at the start of the
        // next chord.
        if (inDash && !drawing)
            dc->MoveTo(roundToLong(from.x), roundToLong(from.y));
        if (inDash)
            dc->LineTo(roundToLong(to.x), roundToLong(to.y));
        drawing = inDash;
        walked += std::hypot(to.x - from.x, to.y - from.y);
        from = to;
    }
}
