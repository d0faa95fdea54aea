#pragma once
// CComboBox on a QComboBox: a drop-down list, or editable (CBS_DROPDOWN, CBS_SIMPLE); item data, item
// heights, owner-drawn items (the selection field too, with ODS_COMBOBOXEDIT). The user's choices report
// CBN_SELCHANGE, opening the list CBN_DROPDOWN, closing it CBN_CLOSEUP, typing CBN_EDITCHANGE, gaining
// and losing the focus CBN_SETFOCUS / CBN_KILLFOCUS (not while its own list is dropped).

#include "platform/dlg/ControlWnd.h"

class CComboBox : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCount() const;
    int AddString(LPCTSTR lpszString);
    int InsertString(int nIndex, LPCTSTR lpszString);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    int FindString(int nStartAfter, LPCTSTR lpszString) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCTSTR lpszString);
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    // Index -1 is the selection field.
    int GetItemHeight(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    // The longest text the edit field of an editable box takes (0: no limit).
    void LimitText(int nMaxChars);
    void ShowDropDown(BOOL bShowIt = TRUE);
    BOOL GetDroppedState() const;
    void SetWindowText(LPCTSTR lpszString) override;
    void GetWindowText(CString& rString) const override;

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class ComboWidget;
    bool ownerDraw() const { return GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }
    bool hasStrings() const { return !ownerDraw() || (GetStyle() & CBS_HASSTRINGS); }
    int measure(int row);
    class QComboBox* combo() const;
    int m_itemHeight = 0; // 0: not measured yet
    int m_fieldHeight = 0;
    bool m_quiet = false;
    bool m_dropped = false;
};
