#pragma once
// CSpinButtonCtrl (up-down): two arrows that step a position within a range toward the upper or the lower
// end. A step asks the parent first (WM_NOTIFY UDN_DELTAPOS; a non-zero answer refuses it), then sets the
// position, writes it into the buddy with UDS_SETBUDDYINT and reports WM_VSCROLL (WM_HSCROLL with
// UDS_HORZ) SB_THUMBPOSITION.

#include "platform/dlg/ControlWnd.h"

class CSpinButtonCtrl : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    void GetRange32(int& nLower, int& nUpper) const;
    int GetPos32(BOOL* lpbError = nullptr) const
    {
        if (lpbError)
            *lpbError = FALSE;
        return m_pos;
    }
    int GetPos() const { return static_cast<int>(MAKELONG(static_cast<WORD>(m_pos), 0)); }
    int SetPos32(int nPos);
    int SetPos(int nPos) { return SetPos32(nPos); }
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const { return m_pBuddy; }
    // One step toward the upper end (+1) or the lower end (-1), as the arrows do.
    void step(int direction);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int clampPos(int pos) const;
    int m_lower = 100; // the control's traditional default range runs from 100 down to 0
    int m_upper = 0;
    int m_pos = 0;
    CWnd* m_pBuddy = nullptr;
};
