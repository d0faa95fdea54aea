/*
 * Scrolls a view's contents in pixels, with the scroll bars' positions as the only record of the
 * offset. Bar messages and wheel turns become a distance for OnScrollBy, while ScrollToPosition
 * takes a place; both clamp to the bars' limits, set the bars and shift the window by the
 * difference. UpdateBars sets the ranges again when the sizes or the window change. OnPrepareDC
 * moves the drawing origin by the same position, so repainted parts line up with shifted ones.
 */
#include "platform/docview/ScrollView.h"

#include "platform/gdi/DC.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

namespace {
// Lines scrolled per wheel notch, as the desktop default.
constexpr int kWheelLines = 3;
} // namespace

CScrollView::CScrollView() = default;

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalDev = CSize(std::max<LONG>(sizeTotal.cx, 0), std::max<LONG>(sizeTotal.cy, 0));
    m_pageDev = sizePage;
    // The page has to be settled before the line, which derives from it. A total height of 2000
    // with no sizes given yields a page of 200 and a line of 20; a total of 50 yields 5, and the
    // line is raised from 0 to 1 so that it still moves.
    if (m_pageDev.cx <= 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy <= 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    m_lineDev = sizeLine;
    if (m_lineDev.cx <= 0)
        m_lineDev.cx = std::max<LONG>(m_pageDev.cx / 10, 1);
    if (m_lineDev.cy <= 0)
        m_lineDev.cy = std::max<LONG>(m_pageDev.cy / 10, 1);
    // Before the window exists there are no bars to set; the sizes are kept, and OnSize applies
    // them later.
    if (m_hWnd)
        UpdateBars();
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

CPoint CScrollView::GetDeviceScrollPosition() const
{
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

CPoint CScrollView::GetScrollPosition() const
{
    return GetDeviceScrollPosition();
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    if (pDC && !pDC->IsPrinting()) {
        // At a vertical position of 300 the origin is -300, so the point drawn at y = 300 lands on
        // the top edge of the window.
        const CPoint pos = GetDeviceScrollPosition();
        pDC->SetViewportOrg(-pos.x, -pos.y);
    }
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::ScrollToPosition(POINT pt)
{
    const CPoint now = GetDeviceScrollPosition();
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    const CPoint target(std::clamp<LONG>(pt.x, 0, std::max(GetScrollLimit(SB_HORZ), 0)),
                        std::clamp<LONG>(pt.y, 0, std::max(GetScrollLimit(SB_VERT), 0)));
    SetScrollPos(SB_HORZ, target.x);
    SetScrollPos(SB_VERT, target.y);
    // The position is read back, so the contents move by what the bars really took. Going from 100
    // to 140 shifts them by -40, that is, upwards.
    const CPoint moved = GetDeviceScrollPosition();
    if (moved != now)
        ScrollWindow(now.x - moved.x, now.y - moved.y);
}

void CScrollView::UpdateBars()
{
    // Setting a bar can resize the client area and so call this again through OnSize. The nested
    // call returns at once, and the second round measures the new size.
    if (m_insideUpdate)
        return;
    m_insideUpdate = true;
    // Showing one bar narrows the client area, which may call for the other: settle in two rounds.
    for (int round = 0; round < 2; ++round) {
        CRect client;
        GetClientRect(&client);
        const CPoint before = GetDeviceScrollPosition();
        // The range includes its last value, hence the total less one. A total of 1000 in a client
        // width of 300 gives a range of 0 to 999 with a page of 300, so the furthest position is
        // 700, where the last 300 pixels fill the window.
        SCROLLINFO h{sizeof(SCROLLINFO),
                     SIF_RANGE | SIF_PAGE,
                     0,
                     std::max<LONG>(m_totalDev.cx - 1, 0),
                     static_cast<UINT>(std::max(client.Width(), 0)),
                     0,
                     0};
        SCROLLINFO v{sizeof(SCROLLINFO),
                     SIF_RANGE | SIF_PAGE,
                     0,
                     std::max<LONG>(m_totalDev.cy - 1, 0),
                     static_cast<UINT>(std::max(client.Height(), 0)),
                     0,
                     0};
        // Contents that fit get an empty range, which leaves nothing to scroll in that direction.
        if (m_totalDev.cx <= client.Width())
            h.nMax = 0;
        if (m_totalDev.cy <= client.Height())
            v.nMax = 0;
        SetScrollInfo(SB_HORZ, &h);
        SetScrollInfo(SB_VERT, &v);
        // The limits may have pulled the position back; the contents follow.
        const CPoint after = GetDeviceScrollPosition();
        if (after != before)
            ScrollWindow(before.x - after.x, before.y - after.y);
    }
    m_insideUpdate = false;
}

void CScrollView::OnSize(UINT, int, int)
{
    UpdateBars();
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    // The other direction is filled with 0xFF because 0 is itself a valid code, SB_LINEUP.
    OnScroll(MAKEWORD(nSBCode, 0xFF), nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnScroll(MAKEWORD(0xFF, nSBCode), nPos);
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT, BOOL bDoScroll)
{
    CSize delta;
    // Turns one direction's code into a signed distance from the present position. The ends may be
    // overshot here, since OnScrollBy clamps the result.
    auto step = [&](int bar, BYTE code, LONG line, LONG page, LONG& out) {
        if (code == 0xFF)
            return;
        const int pos = GetScrollPos(bar);
        SCROLLINFO si{};
        GetScrollInfo(bar, &si, SIF_TRACKPOS);
        switch (code) {
        case SB_TOP:
            out = -pos;
            break;
        case SB_BOTTOM:
            out = GetScrollLimit(bar) - pos;
            break;
        case SB_LINEUP:
            out = -line;
            break;
        case SB_LINEDOWN:
            out = line;
            break;
        case SB_PAGEUP:
            out = -page;
            break;
        case SB_PAGEDOWN:
            out = page;
            break;
        // The 16-bit position of the message cannot hold a large view: take the tracking position.
        case SB_THUMBTRACK:
            out = si.nTrackPos - pos;
            break;
        // Other codes, SB_ENDSCROLL among them, add no distance.
        default:
            break;
        }
    };
    CRect client;
    GetClientRect(&client);
    // A very small total can leave the page at 0, so it is raised to 1 for a page step to move at
    // all.
    step(SB_HORZ, LOBYTE(nScrollCode), m_lineDev.cx, std::max<LONG>(m_pageDev.cx, 1), delta.cx);
    step(SB_VERT, HIBYTE(nScrollCode), m_lineDev.cy, std::max<LONG>(m_pageDev.cy, 1), delta.cy);
    return OnScrollBy(delta, bDoScroll);
}

BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    const CPoint now = GetDeviceScrollPosition();
    const CPoint target(std::clamp<LONG>(now.x + sizeScroll.cx, 0, std::max(GetScrollLimit(SB_HORZ), 0)),
                        std::clamp<LONG>(now.y + sizeScroll.cy, 0, std::max(GetScrollLimit(SB_VERT), 0)));
    // FALSE means that there was nowhere to go. With a limit of 700, a step of 40 from 690 moves
    // 10 and returns TRUE; the next one returns FALSE. With bDoScroll off, the answer is the same
    // but nothing moves.
    if (target == now)
        return FALSE;
    if (bDoScroll) {
        SetScrollPos(SB_HORZ, target.x);
        SetScrollPos(SB_VERT, target.y);
        ScrollWindow(now.x - target.x, now.y - target.y);
    }
    return TRUE;
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // Turning the wheel away from the user gives a positive delta and scrolls up, hence the minus
    // sign. Multiplying before dividing keeps part notches: 120 gives -3 lines and 40 gives -1.
    const LONG lines = -static_cast<LONG>(zDelta) * kWheelLines / WHEEL_DELTA;
    // The wheel moves sideways only when there is no vertical range.
    const bool vertical = GetScrollLimit(SB_VERT) > 0;
    return OnScrollBy(vertical ? CSize(0, lines * m_lineDev.cy) : CSize(lines * m_lineDev.cx, 0));
}
