#include "render/ThickBezier.h"

#include "platform/gdi/DC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

int towards(int from, int to)
{
    return from < to ? from + 1 : from > to ? from - 1 : from;
}

// One axis of the gap control: the integer distance of the two edges follows the true one.
void controlGap(int& e1, int& e2, double true1, double true2, int curve)
{
    const int integer = std::abs(e1 - e2);
    const long wanted = std::lround(std::fabs(true1 - true2));
    if (integer == wanted)
        return;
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
    for (int guard = 0; guard < 4096; ++guard) {
        segment(dc, a1, b1);
        segment(dc, a2, b2);
        if (a1.x == a2.x && a1.y == a2.y && b1.x == b2.x && b1.y == b2.y)
            break;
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

} // namespace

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
    if (points[0].x == points[3].x && points[0].y == points[3].y)
        return;
    if (width <= 1) {
        dc->PolyBezier(points, 4);
        return;
    }
    const Vec p0 = vec(points[0]), p1 = vec(points[1]), p2 = vec(points[2]), p3 = vec(points[3]);
    // Wide curves need more steps to stay smooth; widths beyond any slur are cut.
    const int n = std::max(20 * std::min(width, 1000), 100);
    const double h = 1.0 / n, h2 = h * h, h3 = h2 * h;
    const Vec a = (p1 - p0) * 3, b = (p2 - p1 * 2 + p0) * 3, c = p3 - p2 * 3 + p1 * 3 - p0;
    Vec d1 = a * h + b * h2 + c * h3, d2 = b * (2 * h2) + c * (6 * h3);
    const Vec d3 = c * (6 * h3);
    Vec p = p0;
    dc->MoveTo(points[0].x, points[0].y);

    bool havePrevious = false;
    POINT prev1{}, prev2{}, prevPoint{};
    Vec prevDir;
    double prevThickness = 0;
    double carry = 0;
    for (int i = 0; i <= n; ++i) {
        const double half = n / 2.0;
        const double t = half - std::fabs(half - i);
        const double f = std::min(std::max(n / 8.0, t) / half, 0.8);
        const double thickness = 1.25 * width * f;
        const Vec here = p, tangent = d1;
        p = p + d1;
        d1 = d1 + d2;
        d2 = d2 + d3;
        const double length = std::hypot(tangent.x, tangent.y);
        if (length < 0.0001)
            continue;
        const Vec dir = tangent * (1.0 / length);
        const Vec offset{dir.y * thickness / 2, -dir.x * thickness / 2};
        const Vec e1 = here + offset, e2 = here - offset;
        const bool last = i == n;
        const POINT point = last ? points[3] : POINT{roundToLong(here.x), RoundCarry(here.y, &carry)};

        if (havePrevious && i < n - 1) {
            const double cross = dir.x * prevDir.y - dir.y * prevDir.x;
            if (std::fabs(cross) < 0.03 && std::fabs(thickness - prevThickness) < 1.0)
                continue;
            if (std::abs(point.x - prevPoint.x) < 2 && std::abs(point.y - prevPoint.y) < 2)
                continue;
        }

        POINT edge1, edge2;
        if (last) {
            edge1 = edge2 = points[3];
        } else if (thickness <= 0.3) {
            edge1 = edge2 = point;
        } else {
            edge1 = rounded(e1);
            edge2 = rounded(e2);
            controlGap(edge1.x, edge2.x, e1.x, e2.x, point.x);
            controlGap(edge1.y, edge2.y, e1.y, e2.y, point.y);
        }

        if (havePrevious) {
            if (filled) {
                fillQuad(dc, prev1, edge1, prev2, edge2);
                segment(dc, {(prev1.x + prev2.x) / 2, (prev1.y + prev2.y) / 2},
                        {(edge1.x + edge2.x) / 2, (edge1.y + edge2.y) / 2});
                segment(dc, prevPoint, point);
            } else {
                segment(dc, prev1, edge1);
                segment(dc, prev2, edge2);
                if (last)
                    segment(dc, edge2, edge1);
            }
        }
        havePrevious = true;
        prev1 = edge1;
        prev2 = edge2;
        prevPoint = point;
        prevDir = dir;
        prevThickness = thickness;
    }
}
