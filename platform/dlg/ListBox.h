#pragma once
// CListBox on a QListWidget: single, multiple or extended selection, item data, item heights, tab stops,
// and owner-drawn items (fixed or variable height, with or without strings). User selections report
// LBN_SELCHANGE and double clicks LBN_DBLCLK (with LBS_NOTIFY); changes made by the program report nothing.

#include "platform/dlg/ControlWnd.h"

class CListBox : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCount() const;
    // For an owner-drawn list without LBS_HASSTRINGS the "string" is the item's data.
    int AddString(LPCTSTR lpszItem);
    int InsertString(int nIndex, LPCTSTR lpszItem);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const;
    int FindString(int nStartAfter, LPCTSTR lpszItem) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;

    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetSel(int nIndex) const;
    int SetSel(int nIndex, BOOL bSelect = TRUE);
    int GetSelCount() const;
    int GetSelItems(int nMaxItems, LPINT rgIndex) const;
    int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem);
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    // The item's rectangle in the list's client coordinates (it may lie outside the visible part).
    int GetItemRect(int nIndex, LPRECT lpRect) const;

    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    int GetItemHeight(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    // Tab stops in dialog units (of the parent dialog's font); none means every 32 units.
    BOOL SetTabStops(int nTabStops, LPINT rgTabStops);

    // Owner-drawn lists: the parent's WM_DRAWITEM / WM_MEASUREITEM unless a derived class draws.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool ownerDraw() const { return GetStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
    bool hasStrings() const { return !ownerDraw() || (GetStyle() & LBS_HASSTRINGS); }
    int measure(int row);
    class QListWidget* list() const;
    int m_fixedHeight = 0; // 0: not measured yet
    bool m_quiet = false;  // the program is changing the selection
};
