#pragma once
// CListCtrl in report mode on a QTreeWidget: columns, rows of texts with a data value each, selection
// and focus. Every change of a row's selected or focused state, the program's own included, reports
// LVN_ITEMCHANGED to the parent; clicks on rows report NM_CLICK and NM_DBLCLK (NMITEMACTIVATE), clicks
// on a column header LVN_COLUMNCLICK (NMLISTVIEW, iSubItem the column).

#include "platform/dlg/ControlWnd.h"

#include <vector>

class QTreeWidgetItem;

class CListCtrl : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CListCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The new column's index, or -1.
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    int InsertColumn(int nCol, const LVCOLUMN* pColumn);
    // The new row's index, or -1.
    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(const LVITEM* pItem);
    BOOL SetItem(const LVITEM* pItem);
    BOOL GetItem(LVITEM* pItem) const;
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    UINT GetSelectedCount() const;
    // The next row after nItem (-1: from the start) with the LVNI_SELECTED/LVNI_FOCUSED flags, or -1.
    int GetNextItem(int nItem, int nFlags) const;
    // Reorders the rows; `compare` gets the two rows' indexes before sorting and `data`. Rows that
    // compare equal keep their order; selection and focus stay with their rows.
    BOOL SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class QTreeWidget* tree() const;
    QTreeWidgetItem* row(int nItem) const;
    UINT actualState(int nItem) const;
    // Reports each row whose state differs from the last one reported.
    void reportStates();
    void reportClick(UINT code, QTreeWidgetItem* item, int column);

    std::vector<UINT> m_states; // per row, as last reported
};
