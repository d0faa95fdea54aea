/*
 * Fits a page into the control and turns client points back into page units. GetPageGeometry works
 * out the placement for both draw and ClientToPage, so the lines on screen and the point under the
 * mouse agree. SetPage stores the page and asks for a repaint; nothing here moves a margin by
 * itself. Mouse and cursor messages go to the parent, which hit-tests the point and sends changed
 * margins back through SetPage.
 */
#include "dialogs/pages/PagePreviewWnd.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CPagePreviewWnd, CStatic)

BEGIN_MESSAGE_MAP(CPagePreviewWnd, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CPagePreviewWnd::~CPagePreviewWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CPagePreviewWnd::Create(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

void CPagePreviewWnd::SetPage(std::int32_t width, std::int32_t height, const RECT& margins, BOOL background)
{
    m_width = width;
    m_height = height;
    // The RECT holds four distances, each measured inward from its own page edge; right and bottom
    // are not coordinates.
    m_margins = margins;
    m_background = background;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

bool CPagePreviewWnd::GetPageGeometry(CRect& page, double& scale) const
{
    CRect client;
    GetClientRect(&client);
    // A page without a size has no scale and nothing to hit.
    if (m_width <= 0 || m_height <= 0 || client.Width() <= 0 || client.Height() <= 0)
        return false;
    // The smaller ratio makes the whole page fit, and 0.95 leaves a border around it. A 1000 by
    // 800 page in a 210 by 400 client gets 0.95 * 0.21 = 0.1995, so 199 by 159 pixels placed at
    // (5, 120).
    scale = 0.95 * std::min(static_cast<double>(client.Width()) / m_width,
                            static_cast<double>(client.Height()) / m_height);
    const int w = static_cast<int>(m_width * scale);
    const int h = static_cast<int>(m_height * scale);
    const int x = (client.Width() - w) / 2;
    const int y = (client.Height() - h) / 2;
    page.SetRect(x, y, x + w, y + h);
    return true;
}

bool CPagePreviewWnd::ClientToPage(CPoint client, CPoint& page) const
{
    CRect rect;
    double scale = 0;
    if (!GetPageGeometry(rect, scale))
        return false;
    page.x = static_cast<int>((client.x - rect.left) / scale);
    page.y = static_cast<int>((client.y - rect.top) / scale);
    return true;
}

int CPagePreviewWnd::HitTest(CPoint p) const
{
    if (m_width <= 0 || m_height <= 0)
        return 0;
    // A line is caught within an eighth of the page width, on both axes. On an 800 by 1000 page
    // with margins of 100, the point (150, 950) is 50 from the left and bottom lines and gives 32
    // | 1 = 33. Left is tested before right and top before bottom, so at most one bit of each pair
    // is set.
    const long long t = m_width / 8;
    const long long x = p.x, y = p.y, w = m_width, h = m_height;
    const long long left = m_margins.left, top = m_margins.top, right = m_margins.right,
                    bottom = m_margins.bottom;
    auto within = [t](long long v, long long line) { return std::llabs(v - line) <= t; };
    int hit = 0;
    const bool yInside = y >= top - t && y <= h - bottom + t;
    if (within(x, left) && yInside)
        hit |= vl::kHitLeft;
    else if (within(x, w - right) && yInside)
        hit |= vl::kHitRight;
    const bool xInside = x >= left - t && x <= w - right + t;
    if (within(y, top) && xInside)
        hit |= vl::kHitTop;
    else if (within(y, h - bottom) && xInside)
        hit |= vl::kHitBottom;
    return hit;
}

BOOL CPagePreviewWnd::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CPagePreviewWnd::OnPaint()
{
    // Constructed before the empty check because it validates the update region; otherwise Windows
    // would keep sending WM_PAINT.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    // Drawn off-screen and copied, so that dragging does not flicker.
    CDC memDC;
    CBitmap bitmap;
    if (!memDC.CreateCompatibleDC(&dc) ||
        !bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) {
        draw(dc);
        return;
    }
    CBitmap* old = memDC.SelectObject(&bitmap);
    draw(memDC);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memDC, 0, 0, SRCCOPY);
    // The bitmap must leave the DC before it is destroyed, and it is destroyed before memDC.
    memDC.SelectObject(old);
}

void CPagePreviewWnd::draw(CDC& dc)
{
    CRect client;
    GetClientRect(&client);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // Filled before the size check, so a page without a size still clears the old picture.
    if (m_background)
        dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    CRect page;
    double scale = 0;
    if (!GetPageGeometry(page, scale))
        return;
    if (m_background) {
        CRect shade = page;
        shade.OffsetRect(4, 4);
        dc.FillSolidRect(&shade, shadow);
    }
    dc.FillSolidRect(&page, RGB(255, 255, 255));
    CPen pen(PS_SOLID, 1, shadow);
    CPen* oldPen = dc.SelectObject(&pen);
    // A margin that is negative or larger than the page is drawn at the page's edge, not outside
    // it.
    auto clampX = [&page](double x) { return std::clamp(static_cast<int>(x), page.left, page.right); };
    auto clampY = [&page](double y) { return std::clamp(static_cast<int>(y), page.top, page.bottom); };
    const int left = clampX(page.left + m_margins.left * scale);
    const int right = clampX(page.right - m_margins.right * scale);
    const int top = clampY(page.top + m_margins.top * scale);
    const int bottom = clampY(page.bottom - m_margins.bottom * scale);
    dc.MoveTo(left, page.top);
    dc.LineTo(left, page.bottom);
    dc.MoveTo(right, page.top);
    dc.LineTo(right, page.bottom);
    dc.MoveTo(page.left, top);
    dc.LineTo(page.right, top);
    dc.MoveTo(page.left, bottom);
    dc.LineTo(page.right, bottom);
    dc.SelectObject(oldPen);
}

void CPagePreviewWnd::forward(UINT message, UINT nFlags, CPoint point)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    // The parent reads the point in its own client coordinates, so it is converted by way of the
    // screen.
    ClientToScreen(&point);
    parent->ScreenToClient(&point);
    parent->SendMessage(message, nFlags, MAKELPARAM(point.x, point.y));
}

void CPagePreviewWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    forward(WM_MOUSEMOVE, nFlags, point);
}

// The page setup editor may take the capture in reply; moves and the release then reach it
// directly.
void CPagePreviewWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    forward(WM_LBUTTONDOWN, nFlags, point);
}

void CPagePreviewWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    forward(WM_LBUTTONUP, nFlags, point);
}

BOOL CPagePreviewWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The dialog chooses the cursor from its drag state.
    if (CWnd* parent = GetParent())
        return static_cast<BOOL>(
            parent->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(pWnd ? pWnd->GetSafeHwnd() : nullptr),
                                MAKELPARAM(nHitTest, message)));
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}
