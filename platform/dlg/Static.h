#pragma once
// CStatic: a label, a frame, or (SS_BITMAP / SS_ICON) a picture. In a template the text of a picture
// static is the resource id of the picture.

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
    HBITMAP m_hBitmap = nullptr;
    CString m_text;
};
