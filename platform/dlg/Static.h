#pragma once
// CStatic: a label, a frame, or (SS_BITMAP / SS_ICON) a picture. In a template the text of a picture
// static is the resource id of the picture. A text is drawn in the colour the parent sets when asked
// with WM_CTLCOLORSTATIC before each painting.

#include "platform/dlg/ControlWnd.h"

class CStatic : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CStatic)
public:
    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);

    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const { return m_hBitmap; }
    void SetWindowText(LPCTSTR lpszString) override;
    void GetWindowText(CString& rString) const override;

private:
    friend class StaticLabel;
    // The text colour the parent chooses, or none when it leaves the control as it is.
    bool askTextColor(COLORREF& color);

    HBITMAP m_hBitmap = nullptr;
    CString m_text;
};
