#pragma once
// CScrollBar: a scroll bar control on a QScrollBar. Like a window's own bars it reports WM_HSCROLL or
// WM_VSCROLL (SBS_VERT) with SB_* codes and its handle to the parent and moves only when the parent
// sets the new position.

#include "platform/dlg/ControlWnd.h"

class CScrollBar : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos() const { return m_info.nPos; }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
    int GetScrollLimit() const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void apply();
    void report(UINT code, int pos);
    class QScrollBar* bar() const;

    SCROLLINFO m_info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
};
