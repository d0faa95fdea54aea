/*
 * Keeps a pixel scroll position for a view and moves its contents and ruler bands to match. The
 * position lives in the window's scroll bars, not in a member, and is read back as bar position
 * times bar unit. Bar messages, the plain wheel and the pixel setters go through OnScroll, which
 * turns a bar code into a distance, and then OnScrollBy, which clamps it, shifts the window and
 * stores the new position. SetScrollSizes has to run whenever the document, the bands or the
 * window change size, since units, ranges and page sizes are worked out there.
 */
#include "view/ScrView.h"

#include "platform/gdi/DC.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <cstdint>
#include <limits>

IMPLEMENT_DYNAMIC(CScrView, CView)

BEGIN_MESSAGE_MAP(CScrView, CView)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_SIZE()
ON_WM_MOUSEWHEEL()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

// Products and sums are formed in long long and saturate here, so a huge document pins at the int
// limits instead of wrapping.
int clampToInt(long long value)
{
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A bar unit so that the extent fits the bar's positions.
// Thumb-position requests for one bar (the other bar's code: none).
constexpr UINT kThumbX = 0xFF00u | SB_THUMBPOSITION;
// The code goes in the high byte here, and 0xFF in the low byte leaves the horizontal bar where it
// is.
constexpr UINT kThumbY = (SB_THUMBPOSITION << 8) | 0xFFu;

// Adding 1 to the quotient keeps extent / unit within the bar's largest position: an extent of
// 100000 gives 100000 / 32760 + 1 = 4, hence positions up to 25000.
UINT unitFor(int extent)
{
    return extent > CScrView::kMaxBarPosition ? static_cast<UINT>(extent / CScrView::kMaxBarPosition + 1)
                                              : 1u;
}

} // namespace

CScrView::CScrView() = default;

void CScrView::OnDraw(CDC*) {}

// Only stores the bands; page sizes and extents follow at the next SetScrollSizes.
void CScrView::SetBands(int top, int left)
{
    m_topBand = std::max(top, 0);
    m_leftBand = std::max(left, 0);
}

// Right in size but not in place: the bands are taken off the right and bottom, so the rectangle
// still starts at 0,0 while the contents start at the bands' inner corner.
CRect CScrView::GetContentRect() const
{
    CRect client;
    GetClientRect(&client);
    client.bottom -= m_topBand;
    client.right -= m_leftBand;
    return client;
}

void CScrView::SetScrollSizes(int docWidth, int docHeight, int lineStepX, int lineStepY)
{
    const CRect client = GetContentRect();
    // Read before the units change below, because the bar positions still count in the old units.
    const CPoint before = GetScrollPosition();
    m_docWidth = docWidth;
    m_docHeight = docHeight;
    m_lineStepX = lineStepX;
    m_lineStepY = lineStepY;
    // The extent is how far the contents can move: the document less the visible part, or 0 when
    // it fits.
    m_extentX = std::max(clampToInt(static_cast<long long>(docWidth) - client.Width()), 0);
    m_extentY = std::max(clampToInt(static_cast<long long>(docHeight) - client.Height()), 0);
    m_pageWidth = client.Width();
    m_pageHeight = client.Height();
    m_unitX = unitFor(m_extentX);
    m_unitY = unitFor(m_extentY);
    m_maxPosX = static_cast<int>(static_cast<UINT>(m_extentX) / m_unitX);
    m_maxPosY = static_cast<int>(static_cast<UINT>(m_extentY) / m_unitY);
    if (!m_hWnd)
        return;
    // The bars need their new range and page first, since the scrolling that follows is clamped
    // against them.
    UpdateBars();
    // The pixel position survives a change of unit.
    OnScroll(kThumbX, static_cast<UINT>(std::max(before.x, 0)) / m_unitX, TRUE);
    OnScroll(kThumbY, static_cast<UINT>(std::max(before.y, 0)) / m_unitY, TRUE);
}

void CScrView::UpdateBars()
{
    auto update = [&](int bar, int maxPos, int docSize, int pageSize, UINT unit) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        // The mask leaves out SIF_POS, so a bar that stays in use keeps its position while its
        // range changes.
        if (maxPos > 0) {
            si.fMask = SIF_RANGE | SIF_PAGE;
            // The range covers the whole document and not just the extent, because a bar with a
            // page size stops about one page before its end.
            si.nMax = static_cast<int>(static_cast<UINT>(std::max(docSize, 0)) / unit);
            si.nPage = static_cast<UINT>(std::max(pageSize, 0)) / unit;
            // This fallback range carries no page size, so it ends at the last scroll position
            // itself.
            if (!SetScrollInfo(bar, &si, TRUE))
                SetScrollRange(bar, 0, maxPos, TRUE);
            ShowScrollBar(bar, TRUE);
            return;
        }
        // The document fits: position 0 and no bar.
        SetScrollInfo(bar, &si, FALSE);
        // Showing or hiding a bar can change the client size and so bring OnSize in while
        // SetScrollSizes is still running.
        ShowScrollBar(bar, FALSE);
    };
    update(SB_HORZ, m_maxPosX, m_docWidth, m_pageWidth, m_unitX);
    update(SB_VERT, m_maxPosY, m_docHeight, m_pageHeight, m_unitY);
}

CPoint CScrView::GetScrollPosition() const
{
    return CPoint(clampToInt(static_cast<long long>(GetScrollPos(SB_HORZ)) * m_unitX),
                  clampToInt(static_cast<long long>(GetScrollPos(SB_VERT)) * m_unitY));
}

int CScrView::GetScrollPositionPixels(int bar) const
{
    const CPoint pos = GetScrollPosition();
    return bar == SB_HORZ ? pos.x : pos.y;
}

// The result is a pair and not a place: x is the lowest pixel position, y the highest.
CPoint CScrView::GetScrollRangePixels(int bar) const
{
    int minPos = 0;
    int maxPos = 0;
    GetScrollRange(bar, &minPos, &maxPos);
    const long long unit = GetScrollUnit(bar);
    return CPoint(clampToInt(minPos * unit), clampToInt(maxPos * unit));
}

int CScrView::GetScrollLimitPixels(int bar) const
{
    int limit = GetScrollRangePixels(bar).y;
    SCROLLINFO si{};
    if (GetScrollInfo(bar, &si, SIF_PAGE) && si.nPage > 0)
        limit = clampToInt(static_cast<long long>(limit) - (static_cast<long long>(si.nPage) - 1));
    return limit;
}

void CScrView::SetScrollPositionPixels(int bar, UINT code, int pixels)
{
    // Rounds down to a whole bar unit: pixel 10 with a unit of 4 becomes position 2, which reads
    // back as 8. OnScroll looks at the position only for the thumb-position code.
    const UINT position = static_cast<UINT>(std::max(pixels, 0)) / GetScrollUnit(bar);
    const UINT codes = bar == SB_HORZ ? (0xFF00u | (code & 0xFFu)) : (((code & 0xFFu) << 8) | 0xFFu);
    OnScroll(codes, position, TRUE);
}

// Two calls are needed because OnScroll takes one position and would apply it to both bars.
void CScrView::ScrollToPixels(int x, int y)
{
    OnScroll(kThumbX, static_cast<UINT>(std::max(x, 0)) / m_unitX, TRUE);
    OnScroll(kThumbY, static_cast<UINT>(std::max(y, 0)) / m_unitY, TRUE);
}

BOOL CScrView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    const CPoint now = GetScrollPosition();
    // Gives the wanted pixel position of one bar, not yet limited to the range. A code it does not
    // know, such as the 0xFF filler, returns the current position and so a distance of 0.
    auto target = [&](UINT code, int current, int lineStep, int page, UINT unit) -> long long {
        const long long u = unit;
        switch (code) {
        case SB_LINEUP:
            return current - lineStep * u;
        case SB_LINEDOWN:
            return current + lineStep * u;
        case SB_PAGEUP:
            return current - page * u;
        case SB_PAGEDOWN:
            return current + page * u;
        case SB_THUMBPOSITION:
            return static_cast<long long>(nPos) * u;
        case SB_TOP:
            return 0;
        case SB_BOTTOM:
            // Deliberately beyond the range; OnScrollBy cuts it back to the bar's limit.
            return std::numeric_limits<int>::max();
        default: // tracking and none
            return current;
        }
    };
    const long long x = target(nScrollCode & 0xFF, now.x, m_lineStepX, m_pageWidth, m_unitX);
    const long long y = target((nScrollCode >> 8) & 0xFF, now.y, m_lineStepY, m_pageHeight, m_unitY);
    return OnScrollBy(CSize(clampToInt(x - now.x), clampToInt(y - now.y)), bDoScroll);
}

// Returns whether the position changes, so with bDoScroll FALSE it tells if a scroll is possible
// without doing it. Distances should be whole bar units, as those from OnScroll are, because the
// bar stores only target / unit.
BOOL CScrView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    const CPoint now = GetScrollPosition();
    auto move = [&](int bar, int current, int delta, UINT unit) {
        const long long limit = static_cast<long long>(std::max(GetScrollLimit(bar), 0)) * unit;
        return clampToInt(std::clamp<long long>(static_cast<long long>(current) + delta, 0, limit));
    };
    const CPoint target(move(SB_HORZ, now.x, sizeScroll.cx, m_unitX),
                        move(SB_VERT, now.y, sizeScroll.cy, m_unitY));
    if (target == now)
        return FALSE;
    if (!bDoScroll)
        return TRUE;
    CRect client;
    GetClientRect(&client);
    const CRect contents(m_leftBand, m_topBand, client.right, client.bottom);
    // The contents move against the scroll: going from 100 down to 120 shifts them by -20.
    const int dx = now.x - target.x;
    const int dy = now.y - target.y;
    // The same rectangle serves as scroll area and clip, which keeps the pixels out of the bands.
    ScrollWindow(dx, dy, &contents, &contents);
    if (target.x != now.x) {
        SetScrollPos(SB_HORZ, static_cast<int>(static_cast<UINT>(target.x) / m_unitX), TRUE);
        // The horizontal ruler moves with the contents.
        if (m_topBand > 0) {
            const CRect strip(m_leftBand, client.top, client.right, m_topBand);
            ScrollWindow(dx, 0, &strip, &strip);
        }
    }
    if (target.y != now.y) {
        SetScrollPos(SB_VERT, static_cast<int>(static_cast<UINT>(target.y) / m_unitY), TRUE);
        if (m_leftBand >= 1) {
            // The left ruler follows vertical scrolling only, and its strip starts below the top
            // band so the corner stays still.
            const CRect strip(client.left, m_topBand, m_leftBand, client.bottom);
            ScrollWindow(0, dy, &strip, &strip);
        }
    }
    return TRUE;
}

void CScrView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    if (pDC) {
        if (pDC->IsPrinting()) {
            // Paper has no ruler bands: a printed page starts at the paper's own origin.
            pDC->SetViewportOrg(0, 0);
        } else {
            // With a left band of 20 and a scroll position of 100 the origin is -80, so document
            // pixel 150 appears at client x 70.
            const CPoint pos = GetScrollPosition();
            pDC->SetViewportOrg(m_leftBand - pos.x, m_topBand - pos.y);
        }
    }
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // The document is unchanged, but page sizes, extents and the permitted scroll position depend
    // on the window.
    SetScrollSizes(m_docWidth, m_docHeight, m_lineStepX, m_lineStepY);
}

void CScrView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnScroll(0xFF00u | (nSBCode & 0xFFu), nPos, TRUE);
}

void CScrView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnScroll(((nSBCode & 0xFFu) << 8) | 0xFFu, nPos, TRUE);
}

BOOL CScrView::OnMouseWheel(UINT nFlags, short zDelta, CPoint)
{
    // With Control held the wheel zooms through the virtual ZoomIn and ZoomOut, which do nothing
    // in this class.
    if (nFlags & MK_CONTROL) {
        if (zDelta > 0)
            ZoomIn();
        else
            ZoomOut();
    } else {
        // One line per message whatever the delta; no delta counts as down.
        OnScroll(zDelta > 0 ? 0x00FFu : 0x01FFu, 0, TRUE);
    }
    // Hover feedback follows the new scroll position.
    PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(m_lastMouseX, m_lastMouseY));
    return TRUE;
}

void CScrView::OnMouseMove(UINT nFlags, CPoint point)
{
    // Kept in client coordinates for the move that OnMouseWheel posts; an override has to call
    // this method or that move carries an old point.
    m_lastMouseX = point.x;
    m_lastMouseY = point.y;
    CView::OnMouseMove(nFlags, point);
}
