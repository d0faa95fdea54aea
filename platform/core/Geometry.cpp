/*
 * Does the arithmetic of points and rectangles whose right and bottom edges lie outside.
 * IntersectRect and UnionRect copy both inputs before writing, so the target may be one of them,
 * and the & and | operators are built on these two. Adding or subtracting a point moves a
 * rectangle without changing its size.
 */
#include "platform/core/Geometry.h"

#include <algorithm>

CPoint& CPoint::operator+=(SIZE s)
{
    Offset(s.cx, s.cy);
    return *this;
}
CPoint& CPoint::operator-=(SIZE s)
{
    Offset(-s.cx, -s.cy);
    return *this;
}
CPoint& CPoint::operator+=(POINT p)
{
    Offset(p.x, p.y);
    return *this;
}
CPoint& CPoint::operator-=(POINT p)
{
    Offset(-p.x, -p.y);
    return *this;
}
CPoint CPoint::operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
CPoint CPoint::operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
CPoint CPoint::operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
CSize CPoint::operator-(POINT p) const { return CSize(x - p.x, y - p.y); }

void CRect::NormalizeRect()
{
    // Each axis is put in order on its own, so a rectangle dragged up or leftwards gets a proper
    // width and height.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b)
{
    const CRect ra(*a), rb(*b);
    if (ra.IsRectEmpty() || rb.IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
    }
    CRect r(std::max(ra.left, rb.left), std::max(ra.top, rb.top), std::min(ra.right, rb.right),
            std::min(ra.bottom, rb.bottom));
    // Rectangles that only touch share nothing: (0,0,10,10) and (10,0,20,10) give left = right =
    // 10, hence the zero rectangle.
    if (r.IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
    }
    *this = r;
    return TRUE;
}

BOOL CRect::UnionRect(LPCRECT a, LPCRECT b)
{
    const CRect ra(*a), rb(*b);
    // An empty operand is left out, so its coordinates do not stretch the result.
    if (ra.IsRectEmpty()) {
        if (rb.IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        *this = rb;
        return TRUE;
    }
    if (rb.IsRectEmpty()) {
        *this = ra;
        return TRUE;
    }
    // The bounding box can hold area that neither has: (0,0,10,10) and (20,20,30,30) give
    // (0,0,30,30).
    SetRect(std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
            std::max(ra.bottom, rb.bottom));
    return TRUE;
}

BOOL CRect::SubtractRect(LPCRECT a, LPCRECT b)
{
    const CRect ra(*a);
    CRect cut;
    if (ra.IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
    }
    *this = ra;
    if (!cut.IntersectRect(&ra, b))
        return TRUE;
    // b covers a whole side's span: the rest is one rectangle.
    if (cut.left == ra.left && cut.right == ra.right) {
        // Taking (0,0,10,4) from (0,0,10,10) leaves (0,4,10,10). A band touching neither the top
        // nor the bottom would leave two pieces, so the copy of a stays.
        if (cut.top == ra.top)
            top = cut.bottom;
        else if (cut.bottom == ra.bottom)
            bottom = cut.top;
    } else if (cut.top == ra.top && cut.bottom == ra.bottom) {
        if (cut.left == ra.left)
            left = cut.right;
        else if (cut.right == ra.right)
            right = cut.left;
    }
    // Reached with no area when b covers all of a: the top edge has then moved down to the bottom.
    if (IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
    }
    return TRUE;
}

CRect CRect::operator&(const RECT& r) const
{
    CRect out;
    out.IntersectRect(this, &r);
    return out;
}
CRect CRect::operator|(const RECT& r) const
{
    CRect out;
    out.UnionRect(this, &r);
    return out;
}
CRect& CRect::operator&=(const RECT& r)
{
    const CRect copy(*this);
    IntersectRect(&copy, &r);
    return *this;
}
CRect& CRect::operator|=(const RECT& r)
{
    const CRect copy(*this);
    UnionRect(&copy, &r);
    return *this;
}
CRect CRect::operator+(POINT p) const
{
    CRect out(*this);
    out.OffsetRect(p);
    return out;
}
CRect CRect::operator-(POINT p) const
{
    CRect out(*this);
    out.OffsetRect(-p.x, -p.y);
    return out;
}
CRect& CRect::operator+=(POINT p)
{
    OffsetRect(p);
    return *this;
}
CRect& CRect::operator-=(POINT p)
{
    OffsetRect(-p.x, -p.y);
    return *this;
}
