/*
 * Draws a picture scroll bar and turns mouse presses and drags into scroll messages for its
 * parent, while a hidden standard scroll bar holds the range and position. Create or
 * SubclassScrollBar supplies that store, SetBitmaps then sets the track and the thumb, and
 * SetRange and SetPos follow in that order, because SetPos places the thumb by the range. A press
 * beside the thumb repeats steps through CMCRepetition; a press on it starts a drag whose position
 * is kept in m_lastDragPos. A step leaves the thumb to the parent's SetPos, whereas a drag moves
 * it directly.
 */
#include "midiedit/console/MCScrollBar.h"

#include "midiedit/console/MCBitmapCache.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowClass.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CMCScrollBar, CWnd)

BEGIN_MESSAGE_MAP(CMCScrollBar, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_ENABLE, OnEnableChange)
END_MESSAGE_MAP()

namespace {
constexpr UINT kGlobalClass = 0x4000; // the class serves every module of the program
} // namespace

ATOM CMCScrollBar::RegisterWindowClass()
{
    WNDCLASS wc{};
    wc.style = kGlobalClass | CS_HREDRAW | CS_VREDRAW;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kClassName;
    return RegisterClass(&wc);
}

CMCScrollBar::~CMCScrollBar()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CMCScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    m_horizontal = !(dwStyle & SBS_VERT);
    auto store = std::make_unique<CScrollBar>();
    // The store stays hidden and takes twice the id, which leaves nID itself to the visible
    // window.
    if (!store->Create((dwStyle & ~WS_VISIBLE) | WS_CHILD, rect, pParentWnd, 2 * nID))
        return FALSE;
    if (!CWnd::Create(kClassName, nullptr, (dwStyle & WS_VISIBLE) | WS_CHILD, rect, pParentWnd, nID)) {
        store->DestroyWindow();
        return FALSE;
    }
    m_store = store.release();
    m_ownsStore = true;
    return TRUE;
}

BOOL CMCScrollBar::SubclassScrollBar(CScrollBar* existing)
{
    CWnd* parent = existing ? existing->GetParent() : nullptr;
    if (!parent || GetSafeHwnd())
        return FALSE;
    const UINT id = static_cast<UINT>(existing->GetDlgCtrlID());
    CRect rect;
    existing->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    m_horizontal = !(existing->GetStyle() & SBS_VERT);
    // The id moves to the new window so that the parent goes on finding the bar under it; a failed
    // creation gives it back.
    existing->SetDlgCtrlID(static_cast<int>(2 * id));
    if (!CWnd::Create(kClassName, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id)) {
        existing->SetDlgCtrlID(static_cast<int>(id));
        return FALSE;
    }
    existing->ShowWindow(SW_HIDE);
    m_store = existing;
    m_ownsStore = false;
    return TRUE;
}

bool CMCScrollBar::SetBitmaps(UINT track, UINT thumb, int left, int top, int right, int bottom,
                              UINT trackMask, UINT thumbMask, UINT disabledTrack, UINT disabledThumb)
{
    CMCBitmapCache& cache = CMCBitmapCache::Instance();
    bool ok = true;
    // An id of 0 empties its slot and counts as success; a picture that fails to load makes the
    // result false but does not keep the others from loading.
    const auto load = [&](HBITMAP& slot, UINT id, CSize* size) {
        slot = id ? cache.GetBitmap(id, size) : nullptr;
        ok = ok && (id == 0 || slot);
    };
    load(m_trackBitmap, track, &m_trackSize);
    load(m_thumbBitmap, thumb, &m_thumbSize);
    load(m_trackMask, trackMask, nullptr);
    load(m_thumbMask, thumbMask, nullptr);
    load(m_disabledTrack, disabledTrack, nullptr);
    load(m_disabledThumb, disabledThumb, nullptr);
    if (GetSafeHwnd())
        GetClientRect(&m_client);
    m_track = CRect(left, top, right, bottom);
    // The thumb spans the bar across its axis; its picture gives its length along it.
    m_thumbRest = m_horizontal ? CRect(left, m_client.top, left + m_thumbSize.cx, m_client.bottom)
                               : CRect(m_client.left, top, m_client.right, top + m_thumbSize.cy);
    m_thumb = m_thumbRest;
    return ok;
}

int CMCScrollBar::limitThumbStart(int start) const
{
    // The start of the track wins when the thumb is longer than the track.
    return std::max(trackStart(), std::min(start, trackEnd() - thumbLength()));
}

int CMCScrollBar::ThumbStartForPos(int pos) const
{
    int lo = 0, hi = 0;
    GetRange(&lo, &hi);
    // Rounded to the nearest pixel: with a travel of 90, a range of 0 to 11 and position 4, 32.7 +
    // 0.5 gives 33 pixels past the track's start. An empty range puts the thumb in the middle.
    const int start = hi > lo
                          ? static_cast<int>(double(travel()) * (pos - lo) / (hi - lo) + 0.5) + trackStart()
                          : trackStart() + travel() / 2;
    return limitThumbStart(start);
}

int CMCScrollBar::PosForThumbStart(int start) const
{
    int lo = 0, hi = 0;
    GetRange(&lo, &hi);
    // A thumb as long as its track cannot travel: every place of it is the start of the range.
    if (hi <= lo || travel() <= 0)
        return lo;
    // The inverse of ThumbStartForPos: 33 pixels of 90 in a range of 0 to 11 give 4.03 + 0.5, cut
    // to 4.
    const int pos = static_cast<int>(double(start - trackStart()) * (hi - lo) / travel() + 0.5) + lo;
    return std::max(lo, std::min(pos, hi));
}

void CMCScrollBar::placeThumb(int start)
{
    // Moved from the rest place and not from the present one, so earlier moves do not add up.
    m_thumb = m_thumbRest;
    if (m_horizontal)
        m_thumb.OffsetRect(start - m_thumbRest.left, 0);
    else
        m_thumb.OffsetRect(0, start - m_thumbRest.top);
}

int CMCScrollBar::SetPos(int nPos, BOOL bRedraw)
{
    if (!m_store)
        return 0;
    const int previous = m_store->SetScrollPos(nPos, FALSE);
    // The position is read back, so the thumb shows what the store accepted and not what was asked
    // for.
    placeThumb(ThumbStartForPos(m_store->GetScrollPos()));
    if (bRedraw && GetSafeHwnd()) {
        Invalidate(FALSE);
        UpdateWindow();
    }
    return previous;
}

int CMCScrollBar::GetPos() const
{
    return m_store ? m_store->GetScrollPos() : 0;
}

void CMCScrollBar::GetRange(LPINT lpMin, LPINT lpMax) const
{
    *lpMin = *lpMax = 0;
    if (m_store)
        m_store->GetScrollRange(lpMin, lpMax);
}

void CMCScrollBar::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    if (m_store)
        m_store->SetScrollRange(nMin, nMax, bRedraw);
}

BOOL CMCScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) const
{
    if (!m_store)
        return FALSE;
    const BOOL ok = m_store->GetScrollInfo(lpScrollInfo, nMask);
    if (nMask & SIF_TRACKPOS)
        lpScrollInfo->nTrackPos = m_lastDragPos;
    return ok;
}

std::optional<int> CMCScrollBar::ScrollTarget(UINT code, int current, int line, int page) const
{
    int lo = 0, hi = 0;
    GetRange(&lo, &hi);
    int value = current;
    switch (code) {
    case SB_LINEUP:
        value = current - line;
        break;
    case SB_LINEDOWN:
        value = current + line;
        break;
    case SB_PAGEUP:
        value = current - page;
        break;
    case SB_PAGEDOWN:
        value = current + page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The message's word cannot hold a long range's position: the bar keeps it in full.
        value = m_lastDragPos;
        break;
    case SB_TOP:
        value = lo;
        break;
    case SB_BOTTOM:
        value = hi;
        break;
    case SB_ENDSCROLL:
        break;
    default:
        return std::nullopt;
    }
    // Steps past an end stop there: in a range of 0 to 11, a page of 8 from 10 gives 18, held to
    // 11.
    return std::max(lo, std::min(value, hi));
}

bool CMCScrollBar::beforeThumb(CPoint point) const
{
    return m_horizontal ? point.x < m_thumb.left : point.y < m_thumb.top;
}

void CMCScrollBar::notify(UINT code, int pos)
{
    // The word keeps the low 16 bits, so 70000 arrives as 4464; a handler can take the full drag
    // position from ScrollTarget or GetScrollInfo.
    if (CWnd* parent = GetParent())
        parent->SendMessage(m_horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void CMCScrollBar::OnLButtonDown(UINT, CPoint point)
{
    m_pointer = point;
    if (!m_thumb.PtInRect(point)) {
        m_pagingToStart = beforeThumb(point);
        // The repeat starts before the first step, so a handler that disables the bar at that step
        // also stops it.
        StartRepeat(this);
        notify(m_pagingToStart ? SB_LINEUP : SB_LINEDOWN, GetPos());
        return;
    }
    m_lastDragPos = 0;
    m_dragging = true;
    // Keeps the grabbed point under the pointer: a thumb at 33 pressed at 38 gives 5, and a
    // pointer at 48 then puts it at 43.
    m_dragOffset = axis(point) - (m_horizontal ? m_thumb.left : m_thumb.top);
    SetCapture();
}

void CMCScrollBar::OnMouseMove(UINT nFlags, CPoint point)
{
    m_pointer = point;
    if (nFlags & MK_LBUTTON)
        SetInside(m_client.PtInRect(point) != FALSE);
    if (!m_dragging)
        return;
    const CRect before = m_thumb;
    placeThumb(limitThumbStart(axis(point) - m_dragOffset));
    const int pos = PosForThumbStart(m_horizontal ? m_thumb.left : m_thumb.top);
    if (!(m_thumb == before)) {
        Invalidate(FALSE);
        UpdateWindow();
    }
    if (pos != m_lastDragPos) {
        // Set before the message, since ScrollTarget answers drags from it. The store changes
        // after the message, so GetPos still gives the old position in the handler.
        m_lastDragPos = pos;
        notify(SB_THUMBTRACK, pos);
        if (m_store)
            m_store->SetScrollPos(pos, TRUE);
    }
}

void CMCScrollBar::OnLButtonUp(UINT, CPoint point)
{
    m_pointer = point;
    StopRepeat();
    if (!m_dragging)
        return;
    m_dragging = false;
    ReleaseCapture();
    placeThumb(limitThumbStart(axis(point) - m_dragOffset));
    const int pos = PosForThumbStart(m_horizontal ? m_thumb.left : m_thumb.top);
    m_lastDragPos = pos;
    notify(SB_THUMBPOSITION, pos);
}

LRESULT CMCScrollBar::OnEnableChange(WPARAM wParam, LPARAM)
{
    // A disabled bar steps no further and shows its disabled pictures.
    if (!wParam)
        StopRepeat();
    Invalidate(FALSE);
    return 0;
}

void CMCScrollBar::OnRepeat()
{
    // Repeats go on while the pointer stays on the side of the thumb the press was on.
    bool more = false;
    // m_pointer is the place of the last mouse message, so even a pointer at rest ends the steps
    // once the parent has moved the thumb far enough.
    if (m_pagingToStart)
        more = beforeThumb(m_pointer);
    else
        more = m_horizontal ? m_pointer.x > m_thumb.left : m_pointer.y > m_thumb.bottom;
    if (more)
        notify(m_pagingToStart ? SB_LINEUP : SB_LINEDOWN, GetPos());
}

void CMCScrollBar::OnTimer(UINT_PTR nIDEvent)
{
    if (!OnRepeatTimer(nIDEvent))
        CWnd::OnTimer(nIDEvent);
}

void CMCScrollBar::OnSize(UINT, int cx, int cy)
{
    const CRect old = m_client;
    m_client = CRect(0, 0, cx, cy);
    // The track keeps its margins to the window's right and bottom edges.
    if (!old.IsRectEmpty()) {
        // A track ending at 100 in a window 110 wide ends at 140 when the width grows to 150.
        m_track.right += cx - old.Width();
        m_track.bottom += cy - old.Height();
    }
    // The thumb follows the new size across the axis; along it, it stays until it is next placed.
    if (m_horizontal) {
        m_thumbRest.top = m_thumb.top = 0;
        m_thumbRest.bottom = m_thumb.bottom = cy;
    } else {
        m_thumbRest.left = m_thumb.left = 0;
        m_thumbRest.right = m_thumb.right = cx;
    }
}

BOOL CMCScrollBar::OnEraseBkgnd(CDC*)
{
    // OnPaint covers the whole client area, so erasing first would only flicker.
    return TRUE;
}

void CMCScrollBar::OnPaint()
{
    // Made before any early return: it validates the window, without which WM_PAINT would keep
    // coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    CDC memory;
    CBitmap canvas;
    if (!memory.CreateCompatibleDC(&dc) ||
        !canvas.CreateCompatibleBitmap(&dc, client.Width(), client.Height()))
        return;
    CBitmap* old = memory.SelectObject(&canvas);
    const bool disabled = !IsWindowEnabled();
    HBITMAP track = disabled && m_disabledTrack ? m_disabledTrack : m_trackBitmap;
    HBITMAP thumb = disabled && m_disabledThumb ? m_disabledThumb : m_thumbBitmap;
    memory.FillSolidRect(&client, m_backgroundColor);
    CMCBitmapCache::Draw(memory, client, track, m_trackSize, m_trackMask);
    CMCBitmapCache::Draw(memory, m_thumb, thumb, m_thumbSize, m_thumbMask);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The canvas must leave the memory DC before it is destroyed, since GDI does not delete a
    // selected bitmap.
    memory.SelectObject(old);
}

void CMCScrollBar::OnDestroy()
{
    // Stopped while the window still exists, because the timer is killed through it. A store taken
    // over from the parent is let go without being destroyed.
    StopRepeat();
    if (m_ownsStore && m_store) {
        m_store->DestroyWindow();
        delete m_store;
    }
    m_store = nullptr;
    CWnd::OnDestroy();
}
