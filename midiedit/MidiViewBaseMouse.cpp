// CMidiViewBase: the mouse: hover, time cursor, rubber band, resizing, zoom clicks, shuttle seek and
// auto-scrolling.

#include "midiedit/MidiViewBase.h"

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/TrackEvent.h"
#include "midiedit/MidiMeasureRect.h"
#include "midiedit/MidiRect.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WindowDC.h"
#include "platform/msg/Messages.h"
#include "platform/wnd/Cursor.h"
#include "playback/MidiPlayRun.h"

#include <algorithm>
#include <climits>

namespace {
// The palette's zoom cursor.
constexpr UINT kZoomCursor = 20603;
constexpr COLORREF kDragColour = RGB(128, 128, 128);
// The two factors are reciprocals, so a step in and a step out cancel: 1.5 times 2/3 is 1.
constexpr double kZoomClickIn = 1.5, kZoomClickOut = 2.0 / 3.0;
// In pixels. Both sides of a zoom band must exceed this, or OnLButtonUp takes the drag for a
// click.
constexpr int kMinZoomBand = 5;

// Within b - 2 to b + 1 of a boundary at b.
bool nearBoundary(int value, int boundary)
{
    // Not symmetric: a boundary at 100 answers to 98, 99, 100 and 101.
    return boundary - 2 <= value && value <= boundary + 1;
}

CMidiPlayRun* playRunOf(CMidi* song)
{
    // The cast gives null for a play run of another type, as for no song or no run, so callers
    // must test the result.
    return song ? dynamic_cast<CMidiPlayRun*>(song->GetPlayRun()) : nullptr;
}
} // namespace

void CMidiViewBase::giveUpHot()
{
    // The bounds are invalidated while the pointer is still held; m_prevHot then keeps the rect
    // that was dropped.
    if (m_hot) {
        m_hot->Highlight(false);
        InvalidateBounds(m_hot);
    }
    m_prevHot = m_hot;
    m_hot = nullptr;
}

BOOL CMidiViewBase::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest != HTCLIENT)
        return CMidiScrView::OnSetCursor(pWnd, nHitTest, message);
    // HoverAt would overwrite m_rowBoundary and m_columnBoundary, which tell the running drag what
    // it resizes.
    if (m_resizing)
        return TRUE;
    CPoint point;
    GetCursorPos(&point);
    ScreenToClient(&point);
    // With no row shown there is nothing to hit, but zoom mode still needs its own cursor.
    if (!firstShownRow() && !IsZoomMode())
        return CMidiScrView::OnSetCursor(pWnd, nHitTest, message);
    const LPCTSTR cursor = HoverAt(point);
    // A null name from HoverAt stands for the zoom cursor, which is a resource and not a system
    // cursor.
    const HCURSOR handle = cursor ? LoadCursor(nullptr, cursor) : vl::loadCursorResource(kZoomCursor);
    SetCursor(handle ? handle : LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

// Works out what lies under a client point and leaves it in m_hot, m_rowBoundary and
// m_columnBoundary, where OnLButtonDown picks the boundaries up to decide whether a press starts a
// resize. Returns the system cursor to show, or null for the zoom cursor.
LPCTSTR CMidiViewBase::HoverAt(CPoint point)
{
    if (IsZoomMode()) {
        giveUpHot();
        return nullptr;
    }
    const CPoint scroll = GetScrollPosition();
    // Pixels from the grid's origin, scroll included but zoom not taken out: with a header of 60
    // and a scroll of 40, client x 150 becomes 130.
    const int lx = point.x + scroll.x - m_headerWidth;
    const int ly = point.y + scroll.y - m_rulerHeight;
    // The highlight comes off before the search and may go back on the same rect. The old pointer
    // is kept so that a repaint follows only a real change.
    CMidiRect* old = m_hot;
    if (m_hot)
        m_hot->Highlight(false);
    m_prevHot = m_hot;
    m_hot = nullptr;
    // -1 means no boundary, 0 the edge of the ruler or header, and n above 0 the far edge of the
    // nth shown row or measure.
    m_rowBoundary = m_columnBoundary = -1;
    LPCTSTR cursor = IDC_ARROW;
    const Row* first = firstShownRow();
    if (!first)
        return cursor;
    if (point.x > m_headerWidth && point.y > m_rulerHeight) {
        // firstShownRow returned a row, so GetFirstRow is not negative here and the cast keeps its
        // value.
        for (int r = GetFirstRow(); static_cast<size_t>(r) < m_rows.size() && !m_hot; ++r)
            for (const CMidiMeasureRect& cell : m_rows[static_cast<size_t>(r)])
                if (cell.HitTest(lx, ly, m_zoomX, m_zoomY)) {
                    m_hot = cell.FindRectAt(lx, ly, m_zoomX, m_zoomY);
                    if (m_hot)
                        m_hot->Highlight(true);
                    // The point lies in this cell, so the rest of the row is skipped. The outer
                    // loop goes on to the next row only if the cell had no rect there.
                    break;
                }
    } else {
        if (nearBoundary(point.y, m_rulerHeight)) {
            m_rowBoundary = 0;
            cursor = IDC_SIZENS;
        }
        if (point.x < m_headerWidth && point.y > m_rulerHeight) {
            double bottom = 0.0;
            for (int r = GetFirstRow(); r < GetRowEnd(); ++r) {
                // The sum stays a double and is cut to whole pixels only for the test, so rounding
                // does not add up from row to row.
                bottom += GetRowHeight(r) * m_zoomY;
                if (nearBoundary(ly, static_cast<int>(bottom))) {
                    // Adding 1 keeps 0 free for the ruler's edge: with first row 2, the bottom of
                    // row 4 is boundary 3.
                    m_rowBoundary = r - GetFirstRow() + 1;
                    cursor = IDC_SIZENS;
                    break;
                }
            }
        }
        if (nearBoundary(point.x, m_headerWidth)) {
            m_columnBoundary = 0;
            cursor = IDC_SIZEWE;
        }
        if (point.y < m_rulerHeight && point.x > m_headerWidth) {
            int index = 0;
            // The first shown row can stand for all rows, because BuildMeasureRects gives the
            // cells of one column the same left and right.
            for (const CMidiMeasureRect& cell : *first) {
                if (nearBoundary(lx, static_cast<int>(cell.right * m_zoomX))) {
                    m_columnBoundary = index + 1;
                    cursor = IDC_SIZEWE;
                    break;
                }
                ++index;
            }
        }
    }
    // Moving about within one rect ends here without a new tooltip or a repaint.
    if (m_hot != old) {
        if (m_hot) {
            CString text;
            GetItemText(text, m_hot);
            UpdateToolTip(text, false);
        }
        InvalidateBounds(old);
        InvalidateBounds(m_hot);
    }
    return cursor;
}

// Picks one kind of drag for the press, in this order: zoom band, boundary resize, shuttle seek,
// selection band in the edit layer. The chosen flags steer OnMouseMove and OnLButtonUp; with none
// set, the release counts as a plain click.
void CMidiViewBase::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Both corners start at the press, so a band released without a move is an empty one at that
    // point.
    m_anchor = m_current = point;
    const bool inGrid = point.x > m_headerWidth && point.y > m_rulerHeight;
    auto startBand = [this] {
        // m_mouseDown says that no drag shape is on the screen yet; trackDrag clears it after its
        // first drawing.
        m_mouseDown = m_rubberBand = true;
        SetCapture();
    };
    if (IsZoomMode() && inGrid) {
        startBand();
    } else if (m_rowBoundary >= 0 || m_columnBoundary >= 0) {
        m_mouseDown = m_resizing = true;
        SetCapture();
    } else if (IsShuttleOn() && point.x > m_headerWidth) {
        if (CMidi* song = GetMidi()) {
            // A song that cannot seek while playing is restarted in linear mode first. The play
            // run is fetched only afterwards, so that it belongs to the restarted playback.
            if (!song->CanSeekWhilePlaying()) {
                song->StopPlayback();
                song->StartPlaybackLinear();
            }
            if (CMidiPlayRun* run = playRunOf(song))
                run->SetPlayPosition(ClientToLogical(point.x, point.y).x);
            m_shuttleSeek = true;
            SetCapture();
        }
    } else if (inGrid && GetLayerMode() == kEditLayer) {
        startBand();
    }
    CMidiScrView::OnLButtonDown(nFlags, point);
    // The timer keeps the view scrolling while the mouse rests beyond an edge. A boundary drag
    // does without it, since its lines do not scroll the view.
    if (IsDragging() && m_rowBoundary < 0 && m_columnBoundary < 0)
        SetTimer(kAutoScrollTimer, kAutoScrollPeriod);
}

// Returns the pixels to scroll for a point on or beyond the grid's edges: half the overshoot, cut
// to the distance left to scroll. The chain tests x before y and moves one axis per call, so a
// point past a corner scrolls sideways or not at all.
CSize CMidiViewBase::GetAutoScrollDelta(CPoint point) const
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    CSize delta(0, 0);
    if (point.x <= m_headerWidth) {
        // Both numbers are negative, so max picks the smaller step: header 60, x 40 and scroll 4
        // give max(-10, -4), which is -4.
        if (scroll.x > 0)
            delta.cx = std::max((point.x - m_headerWidth) / 2, -scroll.x);
    } else if (point.x >= client.right) {
        const int limit = GetScrollLimitPixels(SB_HORZ);
        // With a right edge of 800, x 830, scroll 490 and limit 500 this is min(15, 10), which is
        // 10.
        if (scroll.x < limit)
            delta.cx = std::min((point.x - client.right) / 2, limit - scroll.x);
    } else if (point.y <= m_rulerHeight) {
        if (scroll.y > 0)
            delta.cy = std::max((point.y - m_rulerHeight) / 2, -scroll.y);
    } else if (point.y >= client.bottom) {
        const int limit = GetScrollLimitPixels(SB_VERT);
        if (scroll.y < limit)
            delta.cy = std::min((point.y - client.bottom) / 2, limit - scroll.y);
    }
    return delta;
}

void CMidiViewBase::OnMouseMove(UINT nFlags, CPoint point)
{
    // Left of the grid the logical x is negative, so the time shown is held at 0.
    if (m_part)
        if (CMainFrame* main = GetMainFrame())
            main->GetStatusBar().SetPaneText(2, m_part->FormatTime(std::max(ClientToLogical(point.x, point.y).x, 0)));
    if (m_rubberBand || m_resizing)
        trackDrag(point);
    if (m_shuttleSeek) {
        const CSize delta = GetAutoScrollDelta(point);
        if (delta.cx || delta.cy) {
            const CPoint scroll = GetScrollPosition();
            ScrollToPixels(scroll.x + delta.cx, scroll.y + delta.cy);
            UpdateWindow();
            // The content has moved by delta, so the point moves back by it and still names the
            // tick that was under the mouse before the scroll.
            point.Offset(-delta.cx, -delta.cy);
        }
        CMidi* song = GetMidi();
        // Songs that cannot seek while playing are positioned once, at the press, and do not
        // follow the mouse.
        if (song && song->CanSeekWhilePlaying())
            if (CMidiPlayRun* run = playRunOf(song))
                run->SetPositionLinear(ClientToLogical(point.x, point.y).x);
    }
    CMidiScrView::OnMouseMove(nFlags, point);
}

// Draws the band or the resize line in XOR mode, where drawing the same shape twice restores the
// pixels. Each call therefore first repeats the shape of the last call, then draws the new one and
// remembers it in m_current.
void CMidiViewBase::trackDrag(CPoint point)
{
    const CSize delta = GetAutoScrollDelta(point);
    CClientDC dc(this);
    // The band stays inside the grid, while a resize line runs across ruler and headers as well.
    if (!m_resizing) {
        const CRect grid = GridArea();
        dc.IntersectClipRect(&grid);
    }
    CPen pen(PS_SOLID, 0, kDragColour);
    CPen* oldPen = dc.SelectObject(&pen);
    const int oldRop = dc.SetROP2(R2_XORPEN);
    CRect client;
    GetClientRect(&client);
    if (m_rubberBand) {
        CBrush* oldBrush = static_cast<CBrush*>(dc.SelectStockObject(HOLLOW_BRUSH));
        // The old band must go before the scroll, as its coordinates fit only the content's
        // present position.
        if (!m_mouseDown)
            dc.Rectangle(m_anchor.x, m_anchor.y, m_current.x, m_current.y);
        if (delta.cx || delta.cy) {
            const CPoint scroll = GetScrollPosition();
            ScrollToPixels(scroll.x + delta.cx, scroll.y + delta.cy);
            // Paints the scrolled view at once. A paint arriving after the new band was drawn
            // would wipe parts of it, and the next XOR would then draw them instead of erasing
            // them.
            UpdateWindow();
            // The anchor stays with the content: a scroll of 15 moves an anchor at 200 to 185, and
            // the moving corner from 830 to 815.
            m_anchor.Offset(-delta.cx, -delta.cy);
        }
        point.Offset(-delta.cx, -delta.cy);
        dc.Rectangle(m_anchor.x, m_anchor.y, point.x, point.y);
        dc.SelectObject(oldBrush);
    } else if (m_rowBoundary >= 0) {
        if (!m_mouseDown) {
            dc.MoveTo(0, m_current.y);
            dc.LineTo(client.right, m_current.y);
        }
        dc.MoveTo(0, point.y);
        dc.LineTo(client.right, point.y);
    } else {
        if (!m_mouseDown) {
            dc.MoveTo(m_current.x, 0);
            dc.LineTo(m_current.x, client.bottom);
        }
        dc.MoveTo(point.x, 0);
        dc.LineTo(point.x, client.bottom);
    }
    // The pen is local, so it has to leave the DC before it is destroyed.
    dc.SetROP2(oldRop);
    dc.SelectObject(oldPen);
    // From here on a shape is on the screen, and the next call must erase it.
    m_mouseDown = false;
    // This has to be the very point that was drawn, scroll shift included, or the next XOR leaves
    // traces.
    m_current = point;
}

void CMidiViewBase::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kAutoScrollTimer) {
        CMidiScrView::OnTimer(nIDEvent);
        return;
    }
    // The captured mouse's last position.
    const CPoint point = GetLastMouse();
    const CSize delta = GetAutoScrollDelta(point);
    // The last position is replayed as a mouse move, so one path does both scrolling and tracking.
    // With nothing to scroll the band would only be redrawn in place, so the move is dropped.
    if (delta.cx || delta.cy)
        OnMouseMove(0, point);
}

// Row and height are in unzoomed units. One zoom serves all rows, so the change is shared among
// the n shown rows down to this one. For h 40, n 2, height 60 and zoom 1 the result is (40 + 20 /
// 2) / 40 = 1.25; two rows of 40 then end at 100 instead of 80, which is the 20 that was asked
// for.
void CMidiViewBase::ResizeRows(int row, int height)
{
    const int h = GetRowHeight(row);
    const int n = row - GetFirstRow() + 1;
    // A row of no height or a row above the first gives no scale: the zoom stays.
    if (h == 0 || n <= 0)
        return;
    m_zoomY = m_zoomY * (h + static_cast<double>(height - h) / n) / h;
}

// Turns the distance from the anchor into a new ruler height, header width or zoom. Boundary 0
// changes a fixed strip and returns early; the others compute a zoom and hand it to SetZoom.
void CMidiViewBase::finishResize(CPoint point)
{
    const int dx = point.x - m_anchor.x;
    const int dy = point.y - m_anchor.y;
    const double oldX = m_zoomX, oldY = m_zoomY;
    if (m_rowBoundary == 0) {
        SetRulerHeight(m_rulerHeight + dy);
        UpdateScrollSizes();
        Invalidate(FALSE);
        return;
    }
    if (m_rowBoundary > 0) {
        const int row = GetFirstRow() + m_rowBoundary - 1;
        // The drag is in pixels and the height is not, so zoom is divided out: 30 pixels at zoom
        // 1.5 add 20.
        ResizeRows(row, GetRowHeight(row) + static_cast<int>(dy / m_zoomY));
    } else if (m_columnBoundary == 0) {
        SetHeaderWidth(m_headerWidth + dx);
        Invalidate(FALSE);
        return;
    } else if (m_columnBoundary > 0) {
        const Row* first = firstShownRow();
        // Boundaries count from 1, so the last cell's edge equals the size and the cell itself
        // sits one lower.
        if (first && static_cast<size_t>(m_columnBoundary) <= first->size()) {
            const CMidiMeasureRect& cell = *std::next(first->begin(), m_columnBoundary - 1);
            const CMidiSystem* system = cell.GetMeasure() ? cell.GetMeasure()->GetSystem() : nullptr;
            // The dragged edge in pixels over its tick gives the new zoom: right and end 960 at
            // zoom 0.5 lie at 480, and a drag of 120 makes 600 / 960 = 0.625.
            const int end = system ? system->GetEndTime() : 0;
            // A system that ends at tick 0 gives no scale: the zoom stays.
            if (end > 0)
                m_zoomX = (static_cast<int>(cell.right * m_zoomX) + dx) / static_cast<double>(end);
        }
    } else {
        return;
    }
    const double newX = m_zoomX, newY = m_zoomY;
    // The new zoom was worked out in the members. The old one goes back first, so that SetZoom
    // starts from the zoom that is on the screen.
    m_zoomX = oldX;
    m_zoomY = oldY;
    SetZoom(newX, newY);
}

// Finishes what OnLButtonDown began. done is set once a band or resize has been dealt with;
// whatever is left falls through to a zoom click, the end of a shuttle seek or a plain click.
void CMidiViewBase::OnLButtonUp(UINT nFlags, CPoint point)
{
    KillTimer(kAutoScrollTimer);
    // m_current is the corner drawn last. A drag may run up or left, so the corners are put in
    // order before widths are compared.
    CRect band(m_anchor, m_current);
    band.NormalizeRect();
    const bool zoomMode = IsZoomMode();
    const bool dragged = m_resizing || m_rubberBand || m_shuttleSeek;
    bool done = false;
    if ((m_resizing && firstShownRow()) || m_rubberBand) {
        if (m_rubberBand && zoomMode) {
            // A band of 6 by 6 zooms; one of 5 by 40 leaves done false and becomes a zoom click
            // below.
            if (band.Width() > kMinZoomBand && band.Height() > kMinZoomBand) {
                ZoomToRect(band);
                done = true;
            }
        } else if (m_rubberBand) {
            if (GetLayerMode() == kEditLayer) {
                SelectInRect(band);
                UpdateDocumentViews(kHintSelection);
            }
            done = true;
        } else {
            finishResize(point);
            done = true;
        }
    } else if (m_resizing) {
        // With no row shown there is nothing to resize, but the release must not pass for a click
        // either.
        done = true;
    }
    if (!done && zoomMode && (m_rubberBand || !dragged)) {
        ZoomClick(point, kZoomClickIn);
    } else if (!done && m_shuttleSeek) {
        CMidi* song = GetMidi();
        if (song && song->CanSeekWhilePlaying())
            if (CMidiPlayRun* run = playRunOf(song)) {
                // The position is read before playback stops and set again afterwards, so the run
                // stays where the seek ended.
                const int position = run->GetPosition();
                song->StopPlayback();
                run->SetPlayPosition(position);
            }
        m_shuttleSeek = false;
    } else if (!done) {
        // A plain click moves the time cursor to the tick under the mouse and drops the selection.
        SetCursorTime(ClientToLogical(point.x, point.y).x);
        if (CMidi* song = GetMidi())
            song->DeselectAll(true);
        UpdateDocumentViews(kHintSelection);
    }
    // The drag state is cleared before the capture goes, because ReleaseCapture sends its
    // capture-changed message at once and handlers should find no drag running.
    m_rubberBand = m_resizing = m_shuttleSeek = false;
    m_mouseDown = false;
    if (GetCapture() == this)
        ReleaseCapture();
    CMidiScrView::OnLButtonUp(nFlags, point);
}

void CMidiViewBase::OnRButtonUp(UINT nFlags, CPoint point)
{
    if (IsZoomMode())
        ZoomClick(point, kZoomClickOut);
    else
        CMidiScrView::OnRButtonUp(nFlags, point);
}

// Takes a band in client pixels, selects the events whose rects touch it and moves the song's
// cursor to the earliest of them. Nothing is deselected here, so the band adds to an existing
// selection.
void CMidiViewBase::SelectInRect(const CRect& rect)
{
    CMidi* song = GetMidi();
    if (!song)
        return;
    const CPoint scroll = GetScrollPosition();
    CRect band(rect);
    // From client pixels to zoomed grid pixels, the scale in which the rects are compared below.
    band.OffsetRect(scroll.x - m_headerWidth, scroll.y - m_rulerHeight);
    // INT_MAX marks that no event was hit.
    int earliest = INT_MAX;
    for (int r = std::max(GetFirstRow(), 0); static_cast<size_t>(r) < m_rows.size(); ++r) {
        const Row& row = m_rows[static_cast<size_t>(r)];
        if (row.empty())
            continue;
        // Rows run downwards, so once one starts below the band the later ones do too.
        if (static_cast<int>(row.front().top * m_zoomY) > band.bottom)
            break;
        if (static_cast<int>(row.front().bottom * m_zoomY) < band.top)
            continue;
        for (const CMidiMeasureRect& cell : row)
            for (const CMidiRect* rect : cell.GetRects()) {
                CMidiTrackEvent* event = rect->GetEvent();
                const CRect bounds = rect->GetBounds();
                const CRect scaled(static_cast<int>(bounds.left * m_zoomX), static_cast<int>(bounds.top * m_zoomY),
                                   static_cast<int>(bounds.right * m_zoomX),
                                   static_cast<int>(bounds.bottom * m_zoomY));
                // Edges count: a click without a drag is a band of no width.
                if (!event || scaled.left > band.right || band.left > scaled.right || scaled.top > band.bottom ||
                    band.top > scaled.bottom)
                    continue;
                event->Select();
                // The edit layer goes by the event's alternative time, other layers by its
                // absolute time.
                earliest = std::min(earliest, GetLayerMode() == kEditLayer ? event->GetAbsoluteAltTime()
                                                                           : event->GetAbsoluteTime());
            }
    }
    // An empty band puts the cursor at its left edge: 300 pixels at zoom 0.5 is tick 600, before
    // snapping.
    if (earliest == INT_MAX)
        earliest = static_cast<int>(band.left / m_zoomX);
    song->SetCursorTime(SnapTime(earliest, 0));
    if (CVelmora4Doc* doc = GetDocument())
        doc->NotifyMidiViews(this, static_cast<DWORD>(kHintCursorTime), nullptr);
}
