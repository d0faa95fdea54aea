/*
 * Paints a sample text in one style of a set that it only points to. It reads the style anew at
 * each paint, so a change made in the set shows after the next Invalidate.
 */
#include "dialogs/text/TextCtrl.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/WindowMessageMap.h"
#include "score/records/ETextStyleMgr.h"

IMPLEMENT_DYNAMIC(CTextCtrl, CStatic)

BEGIN_MESSAGE_MAP(CTextCtrl, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CTextCtrl::~CTextCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CTextCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

void CTextCtrl::SetStyle(int index)
{
    m_style = index;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

BOOL CTextCtrl::OnEraseBkgnd(CDC*)
{
    // Draw whitens the area itself, so nothing is erased beforehand.
    return FALSE;
}

void CTextCtrl::Draw(CDC& dc, const CRect& area) const
{
    if (!m_styles)
        return;
    dc.FillSolidRect(&area, RGB(255, 255, 255));
    // The index is not checked here; callers must pass one that exists in the set.
    const tagETextStyle& style = m_styles->GetAt(m_style);
    CFont font;
    font.CreateFontIndirect(&style.font);
    const int saved = dc.SaveDC();
    dc.SelectObject(&font);
    dc.SetTextColor(style.colour & 0xFFFFFF);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(area.left, area.top, m_text.IsEmpty() ? CString(style.name) : m_text);
    // Takes the font out of the DC before the CFont is destroyed.
    dc.RestoreDC(saved);
}

void CTextCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    Draw(dc, area);
}
