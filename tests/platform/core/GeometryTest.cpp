#include "platform/core/Geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(CRect, ContainmentAndEmptinessFollowExclusiveEdges)
{
    const struct {
        CRect rect;
        CPoint point;
        bool inside;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0}, true},    {{0, 0, 10, 10}, {9, 9}, true},  {{0, 0, 10, 10}, {10, 5}, false},
        {{0, 0, 10, 10}, {5, 10}, false},  {{0, 0, 10, 10}, {-1, 0}, false}, {{5, 5, 5, 9}, {5, 5}, false},
        {{10, 10, 0, 0}, {5, 5}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rect.PtInRect(c.point) != FALSE, c.inside) << c.point.x << "," << c.point.y;

    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    EXPECT_TRUE(CRect(10, 10, 0, 0).IsRectEmpty());
    EXPECT_FALSE(CRect(10, 10, 0, 0).IsRectNull());
    EXPECT_EQ(CRect(2, 3, 12, 8).Width(), 10);
    EXPECT_EQ(CRect(2, 3, 12, 8).Height(), 5);
    EXPECT_EQ(CRect(10, 10, 0, 0).Width(), -10);
}

TEST(CRect, NormalizeSwapsReversedEdges)
{
    CRect r(10, 20, 0, 5);
    r.NormalizeRect();
    EXPECT_EQ(r, CRect(0, 5, 10, 20));
}

TEST(CRect, IntersectionUnionAndSubtractionTable)
{
    const CRect none;
    const struct {
        CRect a, b;
        CRect intersection;
        BOOL intersects;
        CRect unionRect;
        CRect difference;
        BOOL differs;
    } cases[] = {
        // Overlapping corners.
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}, {0, 0, 10, 10}, TRUE},
        // Touching edges share no pixel.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, none, FALSE, {0, 0, 20, 10}, {0, 0, 10, 10}, TRUE},
        // b covers a's right half: the difference is the left half.
        {{0, 0, 10, 10}, {5, -5, 20, 20}, {5, 0, 10, 10}, TRUE, {0, -5, 20, 20}, {0, 0, 5, 10}, TRUE},
        // b covers a's top: the difference is the bottom.
        {{0, 0, 10, 10}, {-1, -1, 11, 4}, {0, 0, 10, 4}, TRUE, {-1, -1, 11, 10}, {0, 4, 10, 10}, TRUE},
        // b inside a: the difference is no rectangle, so a is kept.
        {{0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}, TRUE, {0, 0, 10, 10}, {0, 0, 10, 10}, TRUE},
        // b covers a: nothing is left.
        {{2, 2, 4, 4}, {0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {0, 0, 10, 10}, none, FALSE},
        // An empty operand: union is the other one.
        {{0, 0, 0, 0}, {1, 1, 3, 3}, none, FALSE, {1, 1, 3, 3}, none, FALSE},
    };
    for (const auto& c : cases) {
        CRect i(99, 99, 99, 99), u, d;
        EXPECT_EQ(i.IntersectRect(&c.a, &c.b), c.intersects);
        EXPECT_EQ(i, c.intersection);
        EXPECT_EQ(c.a & c.b, c.intersection);
        EXPECT_TRUE(u.UnionRect(&c.a, &c.b));
        EXPECT_EQ(u, c.unionRect);
        EXPECT_EQ(d.SubtractRect(&c.a, &c.b), c.differs);
        EXPECT_EQ(d, c.difference);
    }
    CRect u(1, 1, 1, 1);
    EXPECT_FALSE(u.UnionRect(&none, &none));
    EXPECT_TRUE(u.IsRectNull());
}

TEST(CRect, OffsetInflateAndPoints)
{
    CRect r(0, 0, 10, 10);
    r.OffsetRect(5, -5);
    EXPECT_EQ(r, CRect(5, -5, 15, 5));
    r.InflateRect(1, 2);
    EXPECT_EQ(r, CRect(4, -7, 16, 7));
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(5, -5, 13, 3));
    EXPECT_EQ(r.CenterPoint(), CPoint(9, -1));
    EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    // A mouse message's packed coordinates are signed 16-bit values.
    EXPECT_EQ(CPoint(static_cast<LPARAM>(MAKELPARAM(-3, 7))), CPoint(-3, 7));
}

} // namespace
