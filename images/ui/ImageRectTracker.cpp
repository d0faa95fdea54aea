/*
 * Turns mouse positions into a moved, resized or newly drawn rectangle and paints it as a frame or
 * a line. BeginTracking stores the hit code and starting point of a drag, TrackTo applies each
 * later point according to that code, and EndTracking clears it. While the code is set, HitTest
 * answers with it, so the zone cannot change in the middle of a drag.
 */
#include "images/ui/ImageRectTracker.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiDefs.h"
#include "platform/gdi/GdiObject.h"
#include "platform/wnd/Wnd.h"

int ImageRectTracker::HitTest(CPoint p) const
{
    if (hitCode != kNone)
        return hitCode;
    if (rect.IsRectEmpty())
        return kNone;
    // A 40 by 40 rectangle at (10, 10) gets an outer edge of 6 to 54 and an inner one of 14 to 46,
    // a band 8 units wide. If a side is under 8 units, the inner rectangle turns inside out and
    // holds no point, and the tests for the right side come first.
    CRect outer = rect;
    outer.NormalizeRect();
    CRect inner = outer;
    outer.InflateRect(kBorder, kBorder);
    if (!outer.PtInRect(p))
        return kNone;
    inner.DeflateRect(kBorder, kBorder);
    if (inner.PtInRect(p))
        return kInside;
    if (p.x >= inner.right) {
        if (p.y >= inner.bottom)
            return kBottomRight;
        return p.y < inner.top ? kTopRight : kRight;
    }
    if (p.x <= inner.left) {
        if (p.y >= inner.bottom)
            return kBottomLeft;
        return p.y < inner.top ? kTopLeft : kLeft;
    }
    return p.y < inner.bottom ? kTop : kBottom;
}

void ImageRectTracker::BeginTracking(CWnd* wnd, CPoint p, int code, DWORD extraWord)
{
    // A press outside the rectangle starts a new one without size at p, dragged by its
    // bottom-right corner.
    if (code == kNone) {
        rect.SetRect(p.x, p.y, p.x, p.y);
        code = kBottomRight;
    } else if (code == kNewFromPoint || code == kSpanFromLast) {
        rect.SetRect(p.x, p.y, p.x, p.y);
    }
    hitCode = code;
    if (wnd)
        wnd->SetCapture();
    last = p;
    extra = extraWord;
}

void ImageRectTracker::TrackTo(CPoint p)
{
    switch (hitCode) {
    case kInside:
        rect.OffsetRect(p.x - last.x, p.y - last.y);
        break;
    case kLeft:
        rect.left = p.x;
        break;
    case kRight:
        rect.right = p.x;
        break;
    case kTop:
        rect.top = p.y;
        break;
    case kBottom:
        rect.bottom = p.y;
        break;
    case kTopLeft:
        rect.left = p.x;
        rect.top = p.y;
        break;
    case kBottomRight:
    case kNewFromPoint:
        rect.right = p.x;
        rect.bottom = p.y;
        break;
    case kTopRight:
        rect.top = p.y;
        rect.right = p.x;
        break;
    case kBottomLeft:
        rect.left = p.x;
        rect.bottom = p.y;
        break;
    case kSpanFromLast:
        rect.SetRect(last.x, last.y, p.x, p.y);
        break;
    default:
        break;
    }
    // kInside and kSpanFromLast measure from this point on the next call; without it a move would
    // add the whole distance again.
    last = p;
}

bool ImageRectTracker::EndTracking(bool normalize)
{
    hitCode = kNone;
    if (CWnd::GetCapture())
        ReleaseCapture();
    if (!normalize)
        return true;
    rect.NormalizeRect();
    if (rect.IsRectEmpty()) {
        rect.right = rect.left;
        rect.bottom = rect.top;
        return false;
    }
    return true;
}

void ImageRectTracker::DrawFrame(CDC* dc, bool resetOrigin, const CRect* clip) const
{
    if (!dc)
        return;
    CRect r = rect;
    r.NormalizeRect();
    const CPoint oldOrigin = resetOrigin ? dc->SetViewportOrg(0, 0) : dc->GetViewportOrg();
    const int oldMode = dc->SetROP2(R2_NOTXORPEN);
    // With R2_NOTXORPEN a black pen inverts the pixels below it.
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    if (!clip) {
        dc->Rectangle(&r);
    } else {
        // Only the sides that the clip rectangle touched were damaged.
        CRect near = *clip;
        near.InflateRect(1, 1);
        const auto on = [&near](int a, int lo, int hi) { return a >= lo && a <= hi; };
        if (on(r.left, near.left, near.right)) {
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.left, r.bottom);
        }
        // Rectangle leaves out the right and bottom edges, so the drawn side lies one pixel before
        // r.right.
        if (on(r.right - 1, near.left, near.right)) {
            dc->MoveTo(r.right - 1, r.top);
            dc->LineTo(r.right - 1, r.bottom);
        }
        if (on(r.top, near.top, near.bottom)) {
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.right, r.top);
        }
        if (on(r.bottom - 1, near.top, near.bottom)) {
            dc->MoveTo(r.left, r.bottom - 1);
            dc->LineTo(r.right, r.bottom - 1);
        }
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    dc->SetROP2(oldMode);
    if (resetOrigin)
        dc->SetViewportOrg(oldOrigin);
}

void ImageRectTracker::DrawLine(CDC* dc, int width, COLORREF colour, int mixMode) const
{
    if (!dc)
        return;
    CPen pen(PS_SOLID, width, colour);
    CPen* oldPen = dc->SelectObject(&pen);
    const int oldMode = dc->SetROP2(mixMode);
    // The corners are used unordered: from (10, 50) to (40, 20) the line rises, while a normalized
    // rectangle would give the falling diagonal.
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right, rect.bottom);
    dc->SetROP2(oldMode);
    dc->SelectObject(oldPen);
}
