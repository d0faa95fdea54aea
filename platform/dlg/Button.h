#pragma once
// CButton: push buttons, check boxes, radio buttons and group boxes by style. Clicks report BN_CLICKED;
// automatic radio buttons clear the others of their group (up to the next WS_GROUP). An owner-drawn button
// is painted by its parent through WM_DRAWITEM.

#include "platform/dlg/ControlWnd.h"

class CButton : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCheck() const;
    void SetCheck(int nCheck);
    UINT GetState() const;
    UINT GetButtonStyle() const { return GetStyle() & BS_TYPEMASK; }
    void SetWindowText(LPCTSTR lpszString) override;
    void GetWindowText(CString& rString) const override;
    // Owner-drawn buttons: the parent's WM_DRAWITEM unless a derived class draws.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void clicked();
};
