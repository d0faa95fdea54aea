/*
 * Paints one number centred on a coloured box. Create and SetColor prepare the brush, text colour
 * and font that OnPaint uses, and each setter invalidates the box only once it has a window, so
 * that they also work before Create. A click goes to the parent as WM_COMMAND.
 */
#include "midiedit/console/ChanBox.h"

#include "midiedit/console/MCStatic.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/WindowMessageMap.h"

IMPLEMENT_DYNAMIC(CChanBox, CStatic)

BEGIN_MESSAGE_MAP(CChanBox, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {
// Font parameters of the number: character precision and clipping, proof quality.
constexpr BYTE kCharacterPrecision = 2;
constexpr BYTE kCharacterClipping = 1;
constexpr BYTE kProofQuality = 2;
} // namespace

CChanBox::~CChanBox()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CChanBox::Create(int channel, COLORREF color, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    SetColor(color);
    // The font is made once, from the first rectangle: a box 30 pixels high gets 20.
    if (!m_font.GetSafeHandle()) {
        m_fontHeight = (rect.bottom - rect.top) * 2 / 3;
        m_font.CreateFont(m_fontHeight, 0, 0, 0, FW_LIGHT, FALSE, FALSE, FALSE, ANSI_CHARSET,
                          kCharacterPrecision, kCharacterClipping, kProofQuality, 0, "Arial");
    }
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_CENTER, rect, pParentWnd, nID))
        return FALSE;
    SetChannel(channel);
    return TRUE;
}

void CChanBox::SetChannel(int channel)
{
    m_channel = channel;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CChanBox::SetColor(COLORREF color)
{
    m_color = color;
    // Green counts double, as the eye sees it brightest. The sum runs from 0 to 1020: pure green
    // gives 510 and black text, pure red 255 and white text.
    m_textColor =
        2 * GetGValue(color) + GetRValue(color) + GetBValue(color) > 384 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(color);
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

CString CChanBox::GetText() const
{
    CString text;
    // Channels count from 0 inside, so channel 0 shows as 1.
    if (m_channel >= 0)
        text.Format("%d", m_channel + 1);
    return text;
}

BOOL CChanBox::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area, so erasing first would only flicker.
    return TRUE;
}

void CChanBox::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillRect(&client, &m_brush);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_textColor);
    dc.DrawText(GetText(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // m_font must not stay selected in a device context that is about to go.
    dc.SelectObject(old);
}

void CChanBox::OnLButtonDown(UINT, CPoint)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CMCStatic::kClicked),
                            reinterpret_cast<LPARAM>(m_hWnd));
}
