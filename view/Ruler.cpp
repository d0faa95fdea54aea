#include "view/Ruler.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObject.h"
#include "platform/wnd/SystemMetrics.h"
#include "score/SelectionRect.h"
#include "view/ScrollZoomView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Labels at least this many pixels apart.
constexpr double kLabelSpacing = 30.0;

struct Pens
{
    CPen shadow, light, face, black, white;
    CBrush faceBrush, whiteBrush;
};

// A five-point marker around p with its one-pixel bevel: the light part of the inner polyline first.
void drawMarker(CDC& dc, const POINT (&outline)[5], const POINT (&inner)[5], int lightFrom, int lightTo,
                CBrush& fill, CPen& black, CPen& light, CPen& shadow)
{
    dc.SelectObject(&fill);
    dc.SelectObject(&black);
    dc.Polygon(outline, 5);
    // The bevel walks the inner points round from the light part's start.
    std::vector<POINT> lit, dark;
    for (int i = lightFrom; i <= lightTo; ++i)
        lit.push_back(inner[i % 5]);
    // Indices past 4 wrap round to the start, and both parts include the corners where they meet,
    // so the bevel closes: a light part from 0 to 1 leaves 1, 2, 3, 4, 0 for the dark one.
    for (int i = lightTo; i <= lightFrom + 5; ++i)
        dark.push_back(inner[i % 5]);
    dc.SelectObject(&light);
    dc.Polyline(lit.data(), static_cast<int>(lit.size()));
    dc.SelectObject(&shadow);
    dc.Polyline(dark.data(), static_cast<int>(dark.size()));
}

} // namespace

void Ruler::AddRulerMark(std::int32_t position, std::uint32_t id, BYTE side, BYTE style)
{
    AddRulerMarkColored(position, id, side, style, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW),
                        GetSysColor(COLOR_3DLIGHT));
}

void Ruler::AddRulerMarkColored(std::int32_t position, std::uint32_t id, BYTE side, BYTE style, COLORREF fill,
                                COLORREF shadow, COLORREF light)
{
    // A position below 0 is stored as 0, the same limit RulerDrag keeps. An id of 0 can be drawn
    // but not dragged, since m_active uses 0 for no mark.
    m_marks.push_back({side, style, light, shadow, fill, id, std::max(position, 0)});
}

Ruler::Scale Ruler::ComputeScale(double start, double origin, double end, double unit)
{
    Scale scale;
    // No zoom yet: no unit length, no scale.
    if (!(unit > 0) || !std::isfinite(unit) || !std::isfinite(start) || !std::isfinite(origin) ||
        !std::isfinite(end))
        return scale;
    // Taking the whole units out of the origin leaves the first label on the unit grid that passes
    // through the page origin. With unit 40, origin 100 and start 0, n is 2 and the first label
    // stands at 20; scrolled by 250 (start -250) it stands at -230, off the band, and the loop
    // runs on into view.
    const double n = std::trunc(origin / unit);
    const double first = std::trunc(start + (origin - n * unit));
    // Labels skip whole units until they are far enough apart: a unit of 12 pixels gives k = 3 and
    // a spacing of 36, a unit of 40 gives k = 1.
    const double k = std::max(std::ceil(kLabelSpacing / unit), 1.0);
    const double spacing = k * unit;
    const double stop = start + end;
    const double divisor = std::max(std::trunc(unit), 1.0);
    for (double x = first; x < stop + spacing / 2; x += spacing) {
        // Counted from the page origin: with unit 40, start 0 and origin 100, x = 20 gives -2 and
        // x = 140 gives 1. The text drops the sign, so numbers grow in both directions from the
        // origin.
        const long long units = static_cast<long long>((std::trunc(x) - start - origin) / divisor);
        CString text;
        text.Format("%lld", std::llabs(units));
        scale.labels.emplace_back(TruncToInt(x), text);
    }
    // Ticks divide a single unit, so they appear only when each unit has its label. They start
    // before the first label to cover the piece ahead of it: with labels at 20 and 60, half ticks
    // fall at 0 and 40, quarter ticks at 10, 30 and 50.
    if (k == 1) {
        for (double x = first - spacing / 2; x < stop; x += spacing)
            scale.halfTicks.push_back(TruncToInt(x));
        for (double x = first - spacing / 4; x < stop; x += spacing) {
            scale.quarterTicks.push_back(TruncToInt(x));
            if (x + spacing / 2 < stop)
                scale.quarterTicks.push_back(TruncToInt(x + spacing / 2));
        }
    }
    return scale;
}

void Ruler::DrawRuler(CDC* dc)
{
    if (!dc || !m_view)
        return;
    CRect client;
    m_view->GetClientRect(&client);
    const bool horizontal = m_orientation == kHorizontal;
    const int width = horizontal ? client.Width() : kBand;
    const int height = horizontal ? kBand : client.Height();
    if (width <= 0 || height <= 0)
        return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_3DLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    CBitmap bitmap;
    CDC memory;
    // The ruler is composed off screen and copied in one go, which avoids flicker; if either
    // object can't be made, the screen is left as it was.
    if (!memory.CreateCompatibleDC(dc) || !bitmap.CreateCompatibleBitmap(dc, width, height))
        return;
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    Pens p;
    p.shadow.CreatePen(PS_SOLID, 0, shadow);
    p.light.CreatePen(PS_SOLID, 0, light);
    p.face.CreatePen(PS_SOLID, 0, face);
    p.black.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    p.white.CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    p.faceBrush.CreateSolidBrush(face);
    p.whiteBrush.CreateSolidBrush(RGB(255, 255, 255));
    CPen* oldPen = memory.SelectObject(&p.face);
    CBrush* oldBrush = memory.SelectObject(&p.faceBrush);

    memory.Rectangle(0, 0, width, height);
    memory.SelectObject(&p.light);
    memory.MoveTo(0, 0);
    memory.LineTo(horizontal ? width : 0, horizontal ? 0 : height);
    memory.SelectObject(&p.shadow);
    memory.MoveTo(horizontal ? 0 : kBand - 1, horizontal ? kBand - 1 : 0);
    memory.LineTo(horizontal ? width : kBand - 1, horizontal ? kBand - 1 : height);

    CPoint origin;
    m_view->GetPageOrigin(1, origin);
    const CPoint scroll = m_view->GetScrollPosition();
    CSize page;
    m_view->GetPageSize(page);
    const double zoom = m_view->GetZoom();
    memory.SelectObject(&p.whiteBrush);
    memory.SelectObject(&p.black);

    CFont font;
    // Escapement and orientation are in tenths of a degree, so 900 turns the vertical ruler's
    // labels to read upwards.
    font.CreateFont(-10, 0, horizontal ? 0 : 900, horizontal ? 0 : 900, 400, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                    "Arial");
    auto drawScale = [&](double start, double pageOrigin, double end) {
        const Scale scale = ComputeScale(start, pageOrigin, end, m_view->GetPixelsPerDisplayUnit());
        CFont* oldFont = memory.SelectObject(&font);
        memory.SetTextAlign(TA_CENTER | TA_BASELINE);
        memory.SetBkMode(TRANSPARENT);
        memory.SetTextColor(RGB(0, 0, 0));
        for (const auto& [along, text] : scale.labels)
            memory.TextOut(horizontal ? along : 13, horizontal ? 13 : along, text);
        auto tick = [&](int along, int from, int to) {
            memory.MoveTo(horizontal ? along : from, horizontal ? from : along);
            memory.LineTo(horizontal ? along : to, horizontal ? to : along);
        };
        for (int along : scale.halfTicks)
            tick(along, 8, 12);
        for (int along : scale.quarterTicks)
            tick(along, 9, 11);
        memory.SelectObject(oldFont);
    };

    if (horizontal) {
        // Coordinate 0 now lies just past the corner square, which is why the mouse methods
        // subtract kBand before converting.
        memory.SetViewportOrg(kBand, 0);
        const int x0 = origin.x - scroll.x;
        memory.Rectangle(x0, 3, x0 + DocToDevice(page.cx, zoom), 17);
        // Start and end add up to the width, so ComputeScale stops at the far edge whatever the
        // scroll position.
        drawScale(-scroll.x, origin.x, scroll.x + width);
        for (const Mark& m : m_marks) {
            // Zoom is a percentage: at zoom 50 a mark at 200 is drawn 100 pixels from the page
            // edge. Side 0 has its tip at 10 and its body below, the other side its tip at 9 and
            // its body above, matching the split at 10 in RulerHitTest.
            const int x = TruncToInt(m.position * zoom * 0.01 + x0);
            if (m.side == 0) {
                const POINT outline[5] = {{x, 10}, {x - 5, 15}, {x - 5, 17}, {x + 5, 17}, {x + 5, 15}};
                const POINT inner[5] = {{x, 11}, {x - 4, 15}, {x - 4, 16}, {x + 4, 16}, {x + 4, 15}};
                drawMarker(memory, outline, inner, 0, 1, p.faceBrush, p.black, p.light, p.shadow);
            } else {
                const POINT outline[5] = {{x, 9}, {x - 5, 4}, {x - 5, 2}, {x + 5, 2}, {x + 5, 4}};
                const POINT inner[5] = {{x, 8}, {x - 4, 4}, {x - 4, 3}, {x + 4, 3}, {x + 4, 4}};
                drawMarker(memory, outline, inner, 1, 3, p.faceBrush, p.black, p.light, p.shadow);
            }
        }
    } else {
        memory.SetViewportOrg(0, kBand);
        const int y0 = origin.y - scroll.y;
        memory.Rectangle(3, y0, 17, y0 + DocToDevice(page.cy, zoom));
        drawScale(-scroll.y, origin.y, scroll.y + height);
        for (const Mark& m : m_marks) {
            const int y = TruncToInt(m.position * zoom * 0.01 + y0);
            // Style 1 is a T made of two thin rectangles in the system face colour; the mark's own
            // colours serve only the five-point form below.
            if (m.style == 1) {
                memory.SelectObject(&p.faceBrush);
                memory.SelectObject(&p.black);
                if (m.side == 0) {
                    memory.Rectangle(16, y - 5, 18, y + 5);
                    memory.Rectangle(13, y - 1, 18, y + 1);
                } else {
                    memory.Rectangle(2, y - 5, 4, y + 5);
                    memory.Rectangle(2, y - 1, 7, y + 1);
                }
                continue;
            }
            CBrush fill;
            fill.CreateSolidBrush(m.fill);
            CPen lit;
            lit.CreatePen(PS_SOLID, 0, m.light);
            CPen dark;
            dark.CreatePen(PS_SOLID, 0, m.shadow);
            if (m.side == 0) {
                const POINT outline[5] = {{10, y}, {15, y - 5}, {17, y - 5}, {17, y + 5}, {15, y + 5}};
                const POINT inner[5] = {{11, y}, {15, y - 4}, {16, y - 4}, {16, y + 4}, {15, y + 4}};
                drawMarker(memory, outline, inner, 0, 1, fill, p.black, lit, dark);
            } else {
                const POINT outline[5] = {{9, y}, {4, y - 5}, {2, y - 5}, {2, y + 5}, {4, y + 5}};
                const POINT inner[5] = {{8, y}, {4, y - 4}, {3, y - 4}, {3, y + 4}, {4, y + 4}};
                drawMarker(memory, outline, inner, 1, 3, fill, p.black, lit, dark);
            }
            // The mark's own brush and pens are destroyed at the end of this pass, so the DC must
            // let go of them first.
            memory.SelectObject(&p.black);
            memory.SelectObject(&p.faceBrush);
        }
    }

    // The corner square both rulers share.
    memory.SetViewportOrg(0, 0);
    memory.SelectObject(&p.light);
    memory.SelectObject(&p.faceBrush);
    memory.Rectangle(0, 0, kBand, kBand);
    memory.SelectObject(&p.shadow);
    memory.MoveTo(kBand - 2, 0);
    memory.LineTo(kBand - 2, kBand - 2);
    memory.LineTo(0, kBand - 2);

    // BitBlt reads its source in the memory DC's logical coordinates, so the viewport origin has
    // to be back at 0 by now or the picture would be copied shifted by kBand.
    dc->BitBlt(0, 0, width, height, &memory, 0, 0, SRCCOPY);
    // The pens, brushes and bitmap are about to be destroyed, and GDI does not delete an object
    // that is still selected into a DC.
    memory.SelectObject(oldPen);
    memory.SelectObject(oldBrush);
    memory.SelectObject(oldBitmap);
}

// Reverses the drawing's mapping: with scroll 0, origin 30 and zoom 50, 130 pixels along gives
// 200. Without a view or a positive zoom it returns false and leaves doc untouched.
bool Ruler::toDocument(double along, double& doc) const
{
    if (!m_view || !(m_view->GetZoom() > 0))
        return false;
    CPoint origin;
    m_view->GetPageOrigin(1, origin);
    const CPoint scroll = m_view->GetScrollPosition();
    const bool horizontal = m_orientation == kHorizontal;
    doc = ((horizontal ? scroll.x : scroll.y) + along - (horizontal ? origin.x : origin.y)) * 100.0 /
          m_view->GetZoom();
    return true;
}

void Ruler::RulerHitTest(int x, int y)
{
    const bool horizontal = m_orientation == kHorizontal;
    const BYTE side = (horizontal ? y : x) < 10 ? 1 : 0;
    const int along = (horizontal ? x : y) - kBand;
    m_active = 0;
    double d = 0;
    double beyond = 0;
    if (!toDocument(along, d) || !toDocument(along + 5, beyond))
        return;
    const long long doc = static_cast<long long>(d);
    // Five pixels expressed in document units, so the reach on screen stays about the same at
    // different zooms: 5 units at zoom 100, 10 at zoom 50.
    const long long tolerance = static_cast<long long>(beyond) - doc;
    // The loop does not stop at a hit: where marks overlap the last one wins, which is also the
    // one drawn on top.
    for (const Mark& m : m_marks)
        if (m.side == side && std::llabs(m.position - doc) < tolerance)
            m_active = m.id;
}

// Moves the held mark in the ruler's own list only, without telling the view or repainting. Marks
// that share the id move together.
void Ruler::RulerDrag(int c)
{
    double d = 0;
    if (!m_active || !toDocument(c - kBand, d))
        return;
    for (Mark& m : m_marks)
        if (m.id == m_active)
            m.position = std::max(TruncToInt(d), 0);
}

void Ruler::RulerEndDrag()
{
    for (const Mark& m : m_marks)
        if (m_active && m.id == m_active) {
            // Called even if the mark never moved, and while m_active is still set. Leaving the
            // loop right after means m_marks is not walked further should the view change the
            // marks during the call.
            if (m_view)
                m_view->ApplyRulerMark(m.id, m.position);
            break;
        }
    m_active = 0;
}
