/*
 * Shows a picture with rectangular areas on it that behave like buttons. AddButton builds the list
 * of areas; the mouse handlers and PressByKey only change indices into it, for the hot, the
 * pressed and the selected area, and invalidate the window. Painting then derives the frames from
 * these indices and treats one outside the list as none. Only a mouse button released over the
 * area it pressed sends a notification; a key press changes just the look.
 */
#include "app/BtnBmpStatic.h"

#include "platform/gdi/WindowDC.h"
#include "platform/res/Resources.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <QFile>

#include <string>

IMPLEMENT_DYNAMIC(CBtnBmpStatic, CStatic)

BEGIN_MESSAGE_MAP(CBtnBmpStatic, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBtnBmpStatic::~CBtnBmpStatic()
{
    // The object is still a CBtnBmpStatic here, so this class's OnDestroy can release the capture
    // and the memory bitmap; from a base destructor it could no longer be reached.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CBtnBmpStatic::Create(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

void CBtnBmpStatic::LoadBitmap(UINT nIDResource)
{
    auto& resources = vl::Resources::instance();
    const std::string path = resources.folder() + "/bitmaps/" + std::to_string(nIDResource) + ".png";
    // The store answers a missing picture with a visible stand-in; the keypad stays blank instead.
    m_background = QFile::exists(QString::fromStdString(path))
                       ? resources.bitmap(nIDResource).convertToFormat(QImage::Format_RGB32)
                       : QImage();
    // A null image reports 0 for both, and draw then leaves just the button-face colour.
    m_nWidth = m_background.width();
    m_nHeight = m_background.height();
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CBtnBmpStatic::AddButton(int left, int top, int right, int bottom, DWORD command, DWORD key, DWORD ctrl)
{
    // The order of the calls matters: the position is the area's index, those below kLatchingAreas
    // stay selected after a press, and where two overlap HitTest finds the one added first.
    m_buttons.push_back(CBtnData{{left, top, right, bottom}, command, key, ctrl});
}

int CBtnBmpStatic::HitTest(CPoint point) const
{
    // PtInRect leaves out the right and bottom edges, so of two areas that share an edge only one
    // claims a point on it.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (CRect(m_buttons[i].rect).PtInRect(point))
            return static_cast<int>(i);
    return -1;
}

int CBtnBmpStatic::FindByKey(DWORD key, DWORD ctrl) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].key == key && m_buttons[i].ctrl == ctrl)
            return static_cast<int>(i);
    return -1;
}

void CBtnBmpStatic::PressByKey(DWORD key, DWORD ctrl, BOOL down)
{
    if (down) {
        const int area = FindByKey(key, ctrl);
        // Key repeat reports the same press again, which changes nothing.
        if (area < 0 || area == m_nKeyPressed)
            return;
        m_nKeyPressed = area;
        // The key takes over from a mouse press in progress; OnLButtonUp then finds no pressed
        // area and sends nothing.
        m_nPressed = -1;
        m_bPressedShown = TRUE;
        if (area < kLatchingAreas)
            m_nSelected = area;
        Invalidate(FALSE);
    } else if (m_nKeyPressed >= 0) {
        // Neither key nor ctrl is compared on release, so the frame is lifted even if Ctrl was let
        // go before the key.
        m_nKeyPressed = -1;
        Invalidate(FALSE);
    }
}

void CBtnBmpStatic::setCapture(bool on)
{
    // m_bCaptured keeps the calls paired, so repeated requests from OnMouseMove do nothing and a
    // capture this control did not take is not released.
    if (on && !m_bCaptured) {
        SetCapture();
        m_bCaptured = true;
    } else if (!on && m_bCaptured) {
        ReleaseCapture();
        m_bCaptured = false;
    }
}

void CBtnBmpStatic::OnLButtonDown(UINT, CPoint point)
{
    const int area = HitTest(point);
    if (area < 0 || area == m_nPressed)
        return;
    setCapture(true);
    m_nPressed = area;
    m_bPressedShown = TRUE;
    if (area < kLatchingAreas)
        m_nSelected = area;
    Invalidate(FALSE);
}

void CBtnBmpStatic::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // Windows reports the second of two quick clicks as a double click instead of a button-down,
    // so without this call it would press nothing.
    OnLButtonDown(nFlags, point);
}

void CBtnBmpStatic::OnMouseMove(UINT nFlags, CPoint point)
{
    const int area = HitTest(point);
    // While the button is down only the pressed area counts: its frame goes when the mouse slides
    // off and returns when it slides back. The hot area stays unchanged until the release.
    if ((nFlags & MK_LBUTTON) && m_nPressed >= 0) {
        const BOOL shown = area == m_nPressed;
        if (shown != m_bPressedShown) {
            m_bPressedShown = shown;
            Invalidate(FALSE);
        }
        return;
    }
    if (area != m_nHot) {
        m_nHot = area;
        Invalidate(FALSE);
    }
    // Holding the capture while over an area is how the control learns that the mouse has left it.
    setCapture(area >= 0);
}

void CBtnBmpStatic::OnLButtonUp(UINT, CPoint point)
{
    if (m_nPressed < 0)
        return;
    const int area = HitTest(point);
    // Releasing elsewhere cancels the press. m_nPressed is not negative here, so equality also
    // makes area a valid index.
    if (area == m_nPressed) {
        NMHDR header{};
        header.code = m_buttons[static_cast<size_t>(area)].command;
        sendNotify(&header);
    }
    m_nHot = area;
    m_nPressed = -1;
    m_bPressedShown = FALSE;
    Invalidate(FALSE);
    setCapture(false);
}

BOOL CBtnBmpStatic::OnEraseBkgnd(CDC*)
{
    // Reports the background as done; draw fills the whole client area, and erasing it first would
    // flicker.
    return TRUE;
}

void CBtnBmpStatic::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The memory bitmap is made at the first paint and kept until OnDestroy. If either step fails,
    // this paint draws straight to the window and the next one tries again.
    if (!m_bMemReady && m_memDC.CreateCompatibleDC(&dc)) {
        m_bMemReady = m_memBitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
        if (m_bMemReady)
            m_memDC.SelectObject(&m_memBitmap);
        else
            m_memDC.DeleteDC();
    }
    if (!m_bMemReady) {
        draw(dc);
        return;
    }
    draw(m_memDC);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &m_memDC, 0, 0, SRCCOPY);
}

void CBtnBmpStatic::draw(CDC& dc)
{
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (!m_background.isNull()) {
        CDC source;
        if (source.attachImage(&m_background)) {
            dc.BitBlt(0, 0, m_nWidth, m_nHeight, &source, 0, 0, SRCCOPY);
            source.detachImage();
        }
    }
    const int count = static_cast<int>(m_buttons.size());
    auto valid = [count](int i) { return i >= 0 && i < count; };
    // A key press wins over a mouse press, and a mouse press shows only while the pointer is on
    // its area.
    const int pressed = m_nKeyPressed >= 0 ? m_nKeyPressed : (m_bPressedShown ? m_nPressed : -1);
    if (valid(pressed))
        drawFrame(dc, m_buttons[static_cast<size_t>(pressed)].rect, true);
    if (valid(m_nHot) && m_nHot != pressed)
        drawFrame(dc, m_buttons[static_cast<size_t>(m_nHot)].rect, false);
    if (valid(m_nSelected))
        drawFrame(dc, m_buttons[static_cast<size_t>(m_nSelected)].rect, true);
}

void CBtnBmpStatic::drawFrame(CDC& dc, const RECT& r, bool pressed)
{
    const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
    // Shifts the picture one pixel right and down for the sunken look. This has to precede the
    // lines, or they would be shifted too.
    if (pressed)
        dc.BitBlt(l + 1, t + 1, rt - l - 1, b - t - 1, &dc, l, t, SRCCOPY);
    const COLORREF white = RGB(255, 255, 255), grey = RGB(128, 128, 128);
    CPen light(PS_SOLID, 1, pressed ? grey : white);
    CPen dark(PS_SOLID, 1, pressed ? white : grey);
    CPen* old = dc.SelectObject(&light);
    // The outer lines lie on r.right and r.bottom themselves, one pixel beyond what HitTest counts
    // as inside.
    dc.MoveTo(l, b);
    dc.LineTo(l, t);
    dc.LineTo(rt, t);
    dc.MoveTo(l + 1, b - 1);
    dc.LineTo(l + 1, t + 1);
    dc.LineTo(rt - 1, t + 1);
    dc.SelectObject(&dark);
    dc.MoveTo(l, b);
    dc.LineTo(rt, b);
    dc.LineTo(rt, t);
    dc.MoveTo(l + 1, b - 1);
    dc.LineTo(rt - 1, b - 1);
    dc.LineTo(rt - 1, t + 1);
    // The old pen must be back in the DC before light and dark are destroyed at the end of the
    // method.
    dc.SelectObject(old);
}

void CBtnBmpStatic::OnDestroy()
{
    setCapture(false);
    if (m_bMemReady) {
        // The DC goes first, because the bitmap is still selected into it and GDI does not delete
        // a selected bitmap.
        m_memDC.DeleteDC();
        m_memBitmap.DeleteObject();
        m_bMemReady = false;
    }
    CStatic::OnDestroy();
}
