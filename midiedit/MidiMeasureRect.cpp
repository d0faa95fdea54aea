/*
 * Keeps the note bars of one grid cell and answers where they are and how they look. AddRect and
 * Clear mirror each other: a bar is registered with its event under the view when it comes in, and
 * unregistered before it is deleted. Bars are stored relative to the cell's corner, so hit testing
 * and drawing both shift by the scaled cell position first.
 */
#include "midiedit/MidiMeasureRect.h"

#include "midi/MidiMeasure.h"
#include "midi/TrackEvent.h"
#include "midiedit/MidiRect.h"
#include "midiedit/MidiViewBase.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "render/ScoreFontSet.h"

#include <algorithm>

CMidiMeasureRect::~CMidiMeasureRect()
{
    Clear();
}

void CMidiMeasureRect::Clear()
{
    for (CMidiRect* rect : m_rects) {
        // The event must forget the bar before the delete, or a later lookup for this view would
        // return a dead pointer.
        if (CMidiTrackEvent* event = rect->GetEvent())
            event->UnregisterViewItem(m_view);
        rect->Unlink();
        delete rect;
    }
    m_rects.clear();
}

void CMidiMeasureRect::AddRect(CMidiRect* rect)
{
    rect->SetCell(this);
    if (CMidiTrackEvent* event = rect->GetEvent())
        event->RegisterViewItem(m_view, rect);
    m_rects.push_back(rect);
}

CRect CMidiMeasureRect::ScaleRect(double zoomX, double zoomY) const
{
    return CRect(static_cast<int>(left * zoomX), static_cast<int>(top * zoomY), static_cast<int>(right * zoomX),
                 static_cast<int>(bottom * zoomY));
}

bool CMidiMeasureRect::HitTest(int x, int y, double zoomX, double zoomY) const
{
    const CRect r = ScaleRect(zoomX, zoomY);
    // Edges count as inside, so a point on a shared border hits both neighbouring cells.
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

CMidiRect* CMidiMeasureRect::FindRectAt(int x, int y, double zoomX, double zoomY) const
{
    const CRect cell = ScaleRect(zoomX, zoomY);
    x -= cell.left;
    y -= cell.top;
    // Where bars overlap, the one added first wins.
    for (CMidiRect* rect : m_rects) {
        const CRect r = rect->ScaleRect(zoomX, zoomY);
        if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom)
            return rect;
    }
    return nullptr;
}

void CMidiMeasureRect::Draw(CDC* dc, double zoomX, double zoomY) const
{
    CPen white(PS_SOLID, 0, RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&white);
    const CRect cell = ScaleRect(zoomX, zoomY);
    if (m_measure && m_measure->GetRepeatLast()) {
        CScoreFontSet& fonts = m_view->GetScoreFontSet();
        fonts.Attach(dc, std::max(cell.Height() / 16, 1));
        fonts.DrawMeasureRepeatSign(cell.CenterPoint().x, cell.CenterPoint().y);
    } else {
        const CPoint origin = dc->OffsetViewportOrg(cell.left, cell.top);
        for (const CMidiRect* rect : m_rects)
            rect->Draw(dc, zoomX, zoomY, m_outline);
        dc->SetViewportOrg(origin);
    }
    // The old pen goes back before the local one is destroyed.
    dc->SelectObject(oldPen);
}
