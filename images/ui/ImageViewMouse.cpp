// CImageView's mouse: the selection (move, copy, drop), the line, brush and deskew tools, zoom clicks,
// and the ways a finished action is written into the page.

#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "images/ui/ImageDoc.h"
#include "images/ui/ImageView.h"
#include "images/ui/WaitStatus.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/SystemMetrics.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT IDC_THIN_CROSS = 292;
constexpr UINT IDC_MAGNIFIER = 20603;

// Taking the values as int makes them match the two %d of the formats; callers pass the LONG
// coordinates of a CPoint, which may have another size in a variable argument list.
CString pair(const char* format, int a, int b)
{
    CString s;
    s.Format(format, a, b);
    return s;
}

} // namespace

// --- Writing actions into the page -----------------------------------------------------------------

bool CImageView::liftSelection(bool erase, const RasterImage* image)
{
    // Makes the floating piece, held twice: the document keeps the image, m_floatingBitmap the
    // same piece scaled for the screen. Without an image from the caller it uses the piece already
    // floating, or has the document lift the tracked rectangle. False means that lifting, scaling
    // or erasing failed.
    CImageDoc* doc = GetImageDoc();
    const CRect r = trackerInPage(1);
    if (!image) {
        if (!doc->GetFloatingImage() && !doc->LiftRect(r.left, r.top, r.right, r.bottom))
            return false;
        image = doc->GetFloatingImage();
    }
    if (!m_floatingBitmap)
        m_floatingBitmap = std::make_unique<CBitmap>();
    // The scaled sides are cut to whole numbers but never fall below one: a 10 pixel piece at 8%
    // gives 0.8, which is cut to 0 and raised to 1, so the bitmap has a size.
    const int w = GetImageWidth(image), h = GetImageHeight(image);
    if (!StretchImageToBitmap(*m_floatingBitmap, image, CRect(0, 0, w, h),
                              CRect(0, 0, std::max(1, int(w * zoom())), std::max(1, int(h * zoom())))))
        return false;
    // With the erase the lift becomes a move, as the left button asks; without it the original
    // stays on the page and the piece is a copy, as the right button asks.
    return erase ? eraseRect(r.left, r.top, r.right, r.bottom) : true;
}

// Whitens a rectangle given in page pixels, with its corners in either order. The page is rendered
// at full size into m_pageBitmap, filled there and read back into the slot, so whatever
// m_pageBitmap held before is lost.
bool CImageView::eraseRect(int x1, int y1, int x2, int y2)
{
    CImageDoc* doc = GetImageDoc();
    RasterImage** slot = doc ? doc->GetCurrentImageSlot() : nullptr;
    if (!slot || !RenderPageBitmap(m_pageBitmap, *slot))
        return false;
    // The resolution is noted while the slot still holds the old image: the bitmap does not carry
    // it, so it has to be handed to ImageFromBitmap separately.
    const LONG xPels = GetImageDib(*slot)->biXPelsPerMeter, yPels = GetImageDib(*slot)->biYPelsPerMeter;
    // Only the part on the page is erased.
    CRect r(x1, y1, x2, y2);
    r.NormalizeRect();
    // A rectangle wholly off the page becomes empty here, and FillRect then paints nothing.
    r.IntersectRect(r, CRect(0, 0, GetImageWidth(*slot), GetImageHeight(*slot)));
    CClientDC window(this);
    {
        CDC memory;
        memory.CreateCompatibleDC(&window);
        CBitmap* old = memory.SelectObject(&m_pageBitmap);
        CBrush white(RGB(255, 255, 255));
        memory.FillRect(&r, &white);
        // The bitmap leaves the memory DC before ImageFromBitmap gets it, since GDI lets a bitmap
        // be selected into only one DC at a time and wants it deselected when its bits are read.
        memory.SelectObject(old);
    }
    if (!doc->ImageFromBitmap(&window, slot, m_pageBitmap, xPels, yPels))
        return false;
    doc->UpdateAllViews(nullptr);
    return true;
}

// Joins the collected points with lines and uses them up: the list is empty afterwards, so a
// second call draws nothing until new points are added. The DC gets its pen and drawing mode back.
void CImageView::drawStrokePoints(CDC* dc, int width, COLORREF colour, int mixMode)
{
    if (m_strokePoints.empty())
        return;
    CPoint start = m_strokePoints.front();
    // The first point is dropped only when others follow. Points (5,5) and (9,5) give one line
    // from the first to the second; a lone (5,5) stays in the list, equals start and is drawn as a
    // line to (6,5).
    if (m_strokePoints.size() > 1)
        m_strokePoints.erase(m_strokePoints.begin());
    CPen pen(PS_SOLID, width, colour);
    CPen* oldPen = dc->SelectObject(&pen);
    const int oldMode = dc->SetROP2(mixMode);
    dc->MoveTo(start);
    for (const CPoint& p : m_strokePoints) {
        // A single point is a line of no length, which a round pen still marks.
        if (p == start)
            dc->LineTo(p.x + 1, p.y);
        else
            dc->LineTo(p);
        start = p;
    }
    m_strokePoints.clear();
    dc->SetROP2(oldMode);
    dc->SelectObject(oldPen);
}

// Draws the finished action into a bitmap of the page at full size, which the caller has rendered.
// Line and brush are drawn with the pen width in page pixels; for the selection tool the floating
// piece is dropped. It reports no failure: where a step of the drop fails, the bitmap keeps the
// page as it was.
void CImageView::drawToolIntoBitmap(CBitmap& bitmap)
{
    CImageDoc* doc = GetImageDoc();
    const int tool = doc->GetTool();
    CRect rect = m_tracker.rect;
    // The selection frame runs one view pixel outside the selected area, so it is taken off before
    // the corners are turned into page pixels.
    if (tool == CImageDoc::kSelect)
        rect.DeflateRect(1, 1);
    const CPoint a = ViewToImagePoint(rect.TopLeft()), b = ViewToImagePoint(rect.BottomRight());
    CClientDC window(this);
    if (tool != CImageDoc::kSelect) {
        CDC memory;
        memory.CreateCompatibleDC(&window);
        CBitmap* old = memory.SelectObject(&bitmap);
        if (tool == CImageDoc::kLine) {
            CPen pen(PS_SOLID, doc->GetPenWidth(), doc->GetPenColor());
            CPen* oldPen = memory.SelectObject(&pen);
            memory.SetROP2(R2_COPYPEN);
            memory.MoveTo(a);
            memory.LineTo(b);
            memory.SelectObject(oldPen);
        } else if (tool == CImageDoc::kBrush) {
            drawStrokePoints(&memory, doc->GetPenWidth(), doc->GetPenColor(), R2_COPYPEN);
        }
        memory.SelectObject(old);
        return;
    }
    if (!m_floatingBitmap || !doc->GetFloatingImage())
        return;
    // The drop: the piece at full size onto the page.
    const RasterImage* source = doc->GetFloatingImage();
    RasterImage* bilevel = nullptr;
    if (m_floatingShownBilevel) {
        // The piece is reduced to two levels before the drop. A negative threshold counts as
        // failure and, like a failed conversion, abandons the drop.
        bilevel = NewImageRecord();
        const int threshold = ComputeAutoThreshold(source);
        if (!bilevel || threshold < 0 || BinarizeGrey(bilevel, source, threshold) != kRasterOk) {
            DeleteImage(bilevel);
            return;
        }
        source = bilevel;
    }
    CBitmap piece;
    const bool rendered = RenderPageBitmap(piece, source);
    // The size is read before the two-level copy is deleted, because source may point to that
    // copy.
    const int w = GetImageWidth(source), h = GetImageHeight(source);
    DeleteImage(bilevel);
    if (!rendered)
        return;
    const RasterImage* page = doc->GetCurrentImage();
    // The piece is never stretched: each side is the smaller of the piece and the tracked
    // rectangle. If rounding at the zoom makes the rectangle 98 page pixels wide for a piece of
    // 100, the last two columns are left out.
    CRect dest(a.x, a.y, a.x + std::min(w, int(b.x - a.x)), a.y + std::min(h, int(b.y - a.y)));
    CDC target, from;
    if (!target.CreateCompatibleDC(&window) || !from.CreateCompatibleDC(&window))
        return;
    CBitmap* oldTarget = target.SelectObject(&bitmap);
    CBitmap* oldFrom = from.SelectObject(&piece);
    if (doc->GetSelectionMode() == CImageDoc::kOpaque) {
        target.BitBlt(dest.left, dest.top, dest.Width(), dest.Height(), &from, 0, 0, SRCCOPY);
    } else {
        // The bitmap serves as its own mask below, read at the destination's corner, so the
        // rectangle is first cut to the page on all four sides.
        int sx = 0, sy = 0;
        dest.right = std::min<LONG>(dest.right, GetImageWidth(page));
        dest.bottom = std::min<LONG>(dest.bottom, GetImageHeight(page));
        // What hangs over the left edge is skipped in the piece as well: with left at -5 the copy
        // starts at column 5 of the piece and column 0 of the page. The top edge works the same
        // way.
        if (dest.left < 0) {
            sx = -dest.left;
            dest.left = 0;
        }
        if (dest.top < 0) {
            sy = -dest.top;
            dest.top = 0;
        }
        // Where the mask bit is set, the piece is combined by AND, so its white leaves the page as
        // it is; where the bit is clear, the result is black.
        if (dest.Width() > 0 && dest.Height() > 0)
            target.MaskBlt(dest.left, dest.top, dest.Width(), dest.Height(), &from, sx, sy, bitmap, dest.left,
                           dest.top, MAKEROP4(SRCAND, BLACKNESS));
    }
    from.SelectObject(oldFrom);
    target.SelectObject(oldTarget);
    InvalidateRect(nullptr, FALSE);
}

// Writes the current tool's action into the page. The page is rendered afresh first, so no
// feedback drawn on the screen bitmap gets into the image. The tracker rectangle, the stroke
// points and any floating piece must still be in place, as drawToolIntoBitmap reads them; callers
// clear them afterwards.
bool CImageView::commitToolStroke()
{
    CImageDoc* doc = GetImageDoc();
    RasterImage** slot = doc ? doc->GetCurrentImageSlot() : nullptr;
    if (!slot || !GetImageDib(*slot))
        return false;
    const LONG xPels = GetImageDib(*slot)->biXPelsPerMeter, yPels = GetImageDib(*slot)->biYPelsPerMeter;
    if (!RenderPageBitmap(m_pageBitmap, *slot))
        return false;
    drawToolIntoBitmap(m_pageBitmap);
    CClientDC window(this);
    const bool ok = doc->ImageFromBitmap(&window, slot, m_pageBitmap, xPels, yPels);
    InvalidateRect(nullptr, FALSE);
    doc->SetModifiedFlag();
    doc->UpdateAllViews(nullptr);
    return ok;
}

// --- Mouse -----------------------------------------------------------------------------------------

void CImageView::autoScroll(CPoint client)
{
    // Scrolls by 10 pixels when the pointer is within 10 pixels of an edge or beyond it. In a
    // window 15 pixels high a pointer at 8 is near both edges: dy becomes 10, then 0, and nothing
    // moves.
    CRect q;
    GetClientRect(&q);
    int dx = 0, dy = 0;
    if (q.bottom - client.y < 10)
        dy = 10;
    if (client.y - q.top < 10)
        dy -= 10;
    if (q.right - client.x < 10)
        dx = 10;
    if (client.x - q.left < 10)
        dx -= 10;
    if (dx || dy)
        OnScrollBy(CSize(dx, dy));
}

// Starts the tool's drag, or zooms in. The tracker and its hit test work in view coordinates,
// hence the conversion; zoomBy takes the client point.
void CImageView::OnLButtonDown(UINT, CPoint point)
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || !doc->GetCurrentImage())
        return;
    const CPoint p = toView(point);
    switch (doc->GetTool()) {
    case CImageDoc::kSelect: {
        const int hit = m_tracker.HitTest(p);
        // A press outside the selection is what drops a floating piece; releasing the button after
        // a move leaves it floating.
        if (hit == ImageRectTracker::kNone) {
            if (doc->GetFloatingImage()) {
                CWaitStatus wait;
                // The piece is written into the page before the document and the view let go of
                // it, since the drop reads both.
                commitToolStroke();
                doc->DropFloatingImage();
                m_floatingBitmap.reset();
                m_floatingShownBilevel = false;
            }
            doc->UpdateAllViews(nullptr);
        } else if (hit == ImageRectTracker::kInside) {
            if (!doc->GetFloatingImage()) {
                CWaitStatus wait;
                DrawToolFeedback();
                // The origin is set only when a piece is lifted. Dragging the same piece again
                // keeps it, so the status pane shows the whole distance since the lift.
                m_liftOrigin = m_tracker.rect.TopLeft();
                liftSelection(true, nullptr);
            }
        } else if (doc->GetFloatingImage()) {
            // A floating piece is not resized.
            return;
        }
        m_tracker.BeginTracking(this, p, hit);
        break;
    }
    case CImageDoc::kLine:
    case CImageDoc::kDeskew:
        m_tracker.BeginTracking(this, p, m_tracker.HitTest(p));
        DrawToolFeedback();
        break;
    case CImageDoc::kBrush:
        m_strokePoints.clear();
        // Stroke points are kept in page pixels, ready for the full-size page, while the tracker
        // stays in view coordinates.
        m_strokePoints.push_back(ViewToImagePoint(p));
        m_tracker.BeginTracking(this, p, ImageRectTracker::kNone);
        DrawToolFeedback();
        break;
    case CImageDoc::kZoom:
        // Index 11, the 400% step, is the last one.
        if (m_zoomIndex + 1 < 12)
            zoomBy(1, point, true);
        break;
    default:
        break;
    }
}

// Without a button only the position pane is updated. During a drag the window scrolls near its
// edges, the tracker follows the pointer and the panes show page pixels.
void CImageView::OnMouseMove(UINT nFlags, CPoint point)
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || !doc->GetCurrentImage())
        return;
    const CPoint p = toView(point);
    const CPoint pagePoint = ViewToImagePoint(p);
    const bool left = (nFlags & MK_LBUTTON) != 0, right = (nFlags & MK_RBUTTON) != 0;
    if (!left && !right) {
        setPane(2, pair("%d,%d", pagePoint.x, pagePoint.y));
        return;
    }
    if (!m_tracker.IsTracking())
        return;
    autoScroll(point);
    switch (doc->GetTool()) {
    case CImageDoc::kSelect:
        if (doc->GetFloatingImage()) {
            // The tracker rectangle is in view coordinates and InvalidateRect wants client ones,
            // so the scroll position is subtracted. The area is repainted both before and after
            // the move; without the first call the piece would leave a trail.
            CRect area = m_tracker.rect;
            area.NormalizeRect();
            area.OffsetRect(-GetScrollPosition());
            area.InflateRect(1, 1);
            InvalidateRect(&area, FALSE);
            m_tracker.TrackTo(p);
            area = m_tracker.rect;
            area.NormalizeRect();
            area.OffsetRect(-GetScrollPosition());
            area.InflateRect(1, 1);
            InvalidateRect(&area, FALSE);
            setPane(2, pair("%d,%d", pagePoint.x, pagePoint.y));
            const CPoint corner = m_tracker.rect.TopLeft();
            const CPoint moved =
                ViewToImagePoint(CPoint(corner.x - m_liftOrigin.x, corner.y - m_liftOrigin.y));
            setPane(3, pair("%dx%d", moved.x, moved.y));
        } else if (!right) {
            // The feedback is drawn with R2_NOTXORPEN, so drawing the old frame a second time
            // removes it. TrackTo has to come between the two calls; the line and deskew tools
            // rely on the same order.
            DrawToolFeedback();
            m_tracker.TrackTo(p);
            DrawToolFeedback();
            CRect r = m_tracker.rect;
            r.NormalizeRect();
            if (r.IsRectEmpty())
                return;
            const CPoint a = ViewToImagePoint(r.TopLeft()), b = ViewToImagePoint(r.BottomRight());
            setPane(2, pair("%d,%d", a.x, a.y));
            setPane(3, pair("%dx%d", std::abs(b.x - a.x), std::abs(b.y - a.y)));
        }
        break;
    case CImageDoc::kLine:
    case CImageDoc::kDeskew: {
        if (right)
            return;
        DrawToolFeedback();
        m_tracker.TrackTo(p);
        DrawToolFeedback();
        if (m_tracker.rect.IsRectEmpty())
            return;
        const CPoint a = ViewToImagePoint(m_tracker.rect.TopLeft());
        setPane(2, pair("%d,%d", std::abs(a.x), std::abs(a.y)));
        setPane(3, pair("%dx%d", std::abs(pagePoint.x), std::abs(pagePoint.y)));
        break;
    }
    case CImageDoc::kBrush:
        if (right)
            return;
        m_tracker.TrackTo(p);
        DrawToolFeedback();
        // The top left corner is brought up to the pointer after the feedback, so the next move
        // begins its stretch where this one ended instead of at the start of the stroke.
        m_tracker.rect.left = p.x;
        m_tracker.rect.top = p.y;
        m_strokePoints.push_back(pagePoint);
        setPane(2, pair("%d,%d", pagePoint.x, pagePoint.y));
        break;
    default:
        break;
    }
}

void CImageView::OnLButtonUp(UINT, CPoint)
{
    CImageDoc* doc = GetImageDoc();
    // Without the mouse capture no drag of this window is under way, and the release is ignored.
    if (!doc || CWnd::GetCapture() != this)
        return;
    switch (doc->GetTool()) {
    case CImageDoc::kSelect: {
        m_tracker.EndTracking(true);
        if (doc->GetFloatingImage())
            break;
        // The selection is cut to the page plus one pixel around it, the room for the frame that
        // is taken off again when the selection is turned into page pixels.
        CRect page = GetZoomedPageRect();
        page.InflateRect(1, 1);
        CRect r;
        r.IntersectRect(m_tracker.rect, page);
        m_tracker.rect = r;
        if (r.IsRectEmpty())
            break;
        const CPoint a = ViewToImagePoint(r.TopLeft());
        setPane(2, pair("%d,%d", a.x, a.y));
        break;
    }
    case CImageDoc::kLine:
    case CImageDoc::kBrush: {
        CWaitStatus wait;
        m_tracker.EndTracking(doc->GetTool() == CImageDoc::kBrush);
        // The undo image has to be saved before the page changes; if that fails, the stroke is not
        // written.
        if (doc->SaveUndoImage()) {
            commitToolStroke();
            m_tracker.rect.SetRectEmpty();
        }
        break;
    }
    case CImageDoc::kDeskew: {
        CWaitStatus wait;
        // The line is copied before EndTracking, so DeskewByLine gets the end points as the drag
        // left them.
        const CRect line = m_tracker.rect;
        m_tracker.EndTracking(true);
        doc->DeskewByLine(line.left, line.top, line.right, line.bottom);
        m_tracker.rect.SetRectEmpty();
        break;
    }
    default:
        m_tracker.EndTracking(true);
        break;
    }
}

void CImageView::OnRButtonDown(UINT, CPoint point)
{
    CImageDoc* doc = GetImageDoc();
    // A right press while this window holds the capture, as in a left drag, is ignored.
    if (!doc || !doc->GetCurrentImage() || CWnd::GetCapture() == this)
        return;
    const CPoint p = toView(point);
    if (doc->GetTool() == CImageDoc::kSelect) {
        const int hit = m_tracker.HitTest(p);
        if (hit != ImageRectTracker::kInside && doc->GetFloatingImage())
            return;
        if (hit == ImageRectTracker::kInside && !doc->GetFloatingImage()) {
            DrawToolFeedback();
            m_liftOrigin = m_tracker.rect.TopLeft();
            // Lifting without the erase makes the right drag a copy.
            liftSelection(false, nullptr);
        }
        m_tracker.BeginTracking(this, p, hit);
    } else if (doc->GetTool() == CImageDoc::kZoom && m_zoomIndex - 1 > 0) {
        zoomBy(-1, point, true);
    }
}

void CImageView::OnRButtonUp(UINT, CPoint)
{
    if (CWnd::GetCapture() == this && m_tracker.hitCode != ImageRectTracker::kInside)
        return;
    m_tracker.EndTracking(true);
}

BOOL CImageView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || nHitTest != HTCLIENT)
        return CScrollView::OnSetCursor(pWnd, nHitTest, message);
    CPoint mouse;
    GetCursorPos(&mouse);
    ScreenToClient(&mouse);
    const CPoint p = toView(mouse);
    switch (doc->GetTool()) {
    case CImageDoc::kSelect: {
        const int hit = m_tracker.HitTest(p);
        // A floating piece can be moved but not resized, so only its inside gets a cursor from the
        // table.
        if (doc->GetFloatingImage() && hit != ImageRectTracker::kInside)
            break;
        static const LPCTSTR kCursors[] = {IDC_ARROW,    IDC_SIZEALL,  IDC_SIZEWE,   IDC_SIZEWE,
                                           IDC_SIZENS,   IDC_SIZENS,   IDC_SIZENWSE, IDC_SIZENWSE,
                                           IDC_SIZENESW, IDC_SIZENESW, IDC_ARROW,    IDC_ARROW};
        // The hit code is the index into the table, whose order must follow the codes; the clamp
        // keeps any other value within the twelve entries.
        SetCursor(LoadCursor(nullptr, kCursors[std::clamp(hit, 0, 11)]));
        return TRUE;
    }
    case CImageDoc::kLine:
    case CImageDoc::kBrush:
    case CImageDoc::kDeskew:
        // If the resource cannot be loaded, the system cross stands in; the magnifier falls back
        // to the base class instead.
        if (HCURSOR cursor = vl::loadCursorResource(IDC_THIN_CROSS)) {
            SetCursor(cursor);
            return TRUE;
        }
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        return TRUE;
    case CImageDoc::kZoom:
        if (HCURSOR cursor = vl::loadCursorResource(IDC_MAGNIFIER)) {
            SetCursor(cursor);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CScrollView::OnSetCursor(pWnd, nHitTest, message);
}
