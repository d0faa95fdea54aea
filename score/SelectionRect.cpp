/*
 * Converts points between device pixels and document units at a percent zoom, and keeps the state
 * of a dragged band. SetAnchor starts a drag, SetCurrent advances it while remembering the point
 * before, and PrepareFrames turns both into the new and old frames for a drawing. PrepareFrames
 * also advances the scroll history, so it belongs once in each drawing.
 */
#include "score/SelectionRect.h"

#include <cmath>
#include <cstdlib>
#include <limits>

int TruncToInt(double value)
{
    if (!std::isfinite(value))
        return value > 0 ? std::numeric_limits<int>::max()
                         : (value < 0 ? std::numeric_limits<int>::min() : 0);
    // Tested before the cast, because converting a double outside the range of int is undefined.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int DeviceToDoc(double device, double zoom)
{
    // Written as a negation so that a NaN zoom ends here too.
    if (!(zoom > 0))
        return 0;
    return TruncToInt(device * (1.0 / zoom) * 100.0);
}

int DocToDevice(double doc, double zoom)
{
    return TruncToInt(doc * zoom * 0.01);
}

// Keeps the document point exactly as given. Going through pixels would lose units: document 33 at
// zoom 50 is pixel 16, and pixel 16 leads back to 32.
void MakeViewPoint(ViewPoint& out, const POINT& doc, double zoom)
{
    out.deviceX = DocToDevice(doc.x, zoom);
    out.deviceY = DocToDevice(doc.y, zoom);
    out.docX = doc.x;
    out.docY = doc.y;
}

void ViewPointFromDevice(ViewPoint& out, const POINT& device, double zoom)
{
    out.deviceX = device.x;
    out.deviceY = device.y;
    out.docX = DeviceToDoc(device.x, zoom);
    out.docY = DeviceToDoc(device.y, zoom);
}

void OffsetViewPoint(ViewPoint& point, int dx, int dy, double zoom)
{
    ViewPointFromDevice(point, CPoint(point.deviceX + dx, point.deviceY + dy), zoom);
}

void CSelectionRect::copyPoint(ViewPoint& to, const ViewPoint& from)
{
    // The extra word is left out, so the target keeps its own.
    to.deviceX = from.deviceX;
    to.deviceY = from.deviceY;
    to.docX = from.docX;
    to.docY = from.docY;
}

void CSelectionRect::SetAnchor(const ViewPoint& point)
{
    copyPoint(m_anchor, point);
    copyPoint(m_current, point);
    copyPoint(m_previous, point);
}

void CSelectionRect::SetCurrent(const ViewPoint& point)
{
    // The order matters: the old current point must be saved before it is overwritten.
    copyPoint(m_previous, m_current);
    copyPoint(m_current, point);
}

bool CSelectionRect::IsLarge() const
{
    // Widened to 64 bits so that the difference of two extreme positions cannot overflow. A
    // distance of exactly 40 is not large.
    return std::abs(static_cast<long long>(m_anchor.deviceX) - m_current.deviceX) > 40 ||
           std::abs(static_cast<long long>(m_anchor.deviceY) - m_current.deviceY) > 40;
}

CRect CSelectionRect::OffsetRectBy(const CRect& rect, int dx, int dy)
{
    CRect moved = rect;
    moved.OffsetRect(dx, dy);
    return moved;
}

// The old frame matches the one last drawn when SetCurrent ran once since then. A scroll from 100
// to 130 shifts the client rectangle by -30. The frames run from anchor to current and may have
// swapped corners; GetDeviceRect orders them.
CSelectionRect::Frames CSelectionRect::PrepareFrames(const CRect& client, int scrollX, int scrollY)
{
    Frames frames;
    frames.current = CRect(m_anchor.deviceX, m_anchor.deviceY, m_current.deviceX, m_current.deviceY);
    frames.old = CRect(m_anchor.deviceX, m_anchor.deviceY, m_previous.deviceX, m_previous.deviceY);
    m_scrollBefore = m_scrollNow;
    m_scrollNow = CPoint(scrollX, scrollY);
    frames.shiftedClient =
        OffsetRectBy(client, m_scrollBefore.x - m_scrollNow.x, m_scrollBefore.y - m_scrollNow.y);
    frames.hasOld = !m_firstDraw;
    m_firstDraw = false;
    return frames;
}

CRect CSelectionRect::GetDeviceRect() const
{
    CRect r(m_anchor.deviceX, m_anchor.deviceY, m_current.deviceX, m_current.deviceY);
    r.NormalizeRect();
    return r;
}

CRect CSelectionRect::GetDocRect() const
{
    CRect r(m_anchor.docX, m_anchor.docY, m_current.docX, m_current.docY);
    r.NormalizeRect();
    return r;
}
