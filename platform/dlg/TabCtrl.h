#pragma once
// CTabCtrl on a QTabBar. A click asks the parent first (WM_NOTIFY TCN_SELCHANGING while GetCurSel still
// gives the old tab; a non-zero answer keeps it), then reports TCN_SELCHANGE. SetCurSel from the program
// reports nothing.

#include "platform/dlg/ControlWnd.h"

class CTabCtrl : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CTabCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The new tab's index, or -1.
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem);
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    // The previously selected tab, or -1.
    int SetCurSel(int nItem);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void userChanged(int index);
    class QTabBar* bar() const;

    int m_current = -1; // the selection the program has been told of
};
