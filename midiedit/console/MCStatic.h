#pragma once
// CMCStatic: the display field of the console's drop-down lists. It draws its text itself (transparent on
// the field brush its combo gives, or on the face colour, in the font it was given) and reports a click to
// its parent, which unrolls the list.

#include "platform/dlg/Static.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObject.h"

class CMCStatic : public CStatic
{
    DECLARE_DYNAMIC(CMCStatic)
public:
    // The notification of a click (a static's "clicked").
    static constexpr UINT kClicked = 0;

    ~CMCStatic() override;

    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetWindowText(LPCTSTR lpszString) override;
    void GetWindowText(CString& rString) const override;
    // Null: the face colour.
    void SetFieldBrush(CBrush* brush);
    // SS_LEFT, SS_CENTER or SS_RIGHT.
    void SetAlignment(DWORD alignment);

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CString m_text;
    CBrush* m_brush = nullptr;
    // A copy of the font given (none: the drawing context's own).
    CFont m_font;
    DWORD m_alignment = SS_LEFT;
};
