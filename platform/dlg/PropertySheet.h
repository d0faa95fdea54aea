#pragma once
// CPropertySheet and CPropertyPage: a dialog of tabbed pages. Each page is a dialog template made as a
// pane inside the sheet; the tab's text is the template's caption. Leaving a page exchanges its data
// (OnKillActive, which may keep the page), entering one refreshes it (OnSetActive). OK leaves the active
// page, then tells every page made so far; Cancel tells them too. The Apply button is optional and
// enabled while a page reports itself modified. A resizable sheet grows its tabs and pages with it and
// keeps its buttons at their distance to the lower right corner.

#include "platform/dlg/Dialog.h"

#include <vector>

class CPropertySheet;
class CTabCtrl;

#define ID_APPLY_NOW 0x3021
#define AFX_IDC_TAB_CONTROL 0x3020
// Flags of CPropertySheet::m_psh.dwFlags.
#define PSH_NOAPPLYNOW 0x00000080

class CPropertyPage : public CDialog
{
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

    // The page becomes the shown one: its controls are filled from the members (UpdateData(FALSE)).
    virtual BOOL OnSetActive();
    // The page is left: its members are read back (UpdateData(TRUE)); FALSE keeps the page.
    virtual BOOL OnKillActive();
    // The sheet ends with OK / Cancel; Apply. Pages never end the sheet themselves.
    void OnOK() override;
    void OnCancel() override;
    virtual BOOL OnApply();
    // Enables the sheet's Apply button.
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }

    CPropertySheet* GetSheet() const { return m_pSheet; }
    // The tab's text: the caption string when one was given, else the template's caption.
    CString GetTitle() const;

private:
    friend class CPropertySheet;
    BOOL CreatePage(CPropertySheet* sheet);

    UINT m_nIDCaption = 0;
    CPropertySheet* m_pSheet = nullptr;
    bool m_bFreshlyMade = false;
    BOOL m_bModified = FALSE;
};

struct PROPSHEETHEADER
{
    DWORD dwFlags = 0;
};

class CPropertySheet : public CDialog
{
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet() = default;
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    // Pages are not owned; add them before the sheet runs.
    void AddPage(CPropertyPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    CPropertyPage* GetActivePage() const { return GetPage(m_active); }
    int GetActiveIndex() const { return m_active; }
    int GetPageIndex(const CPropertyPage* pPage) const;
    // Leaves the active page first; FALSE when it stays.
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }
    CTabCtrl* GetTabControl() const;
    void SetTitle(LPCTSTR lpszText);
    // The sheet can be resized by the user, never below `minimum` pixels (call before DoModal).
    void SetResizable(CSize minimum);

    INT_PTR DoModal() override;

    PROPSHEETHEADER m_psh;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnApplyNow();
    void OnSize(UINT nType, int cx, int cy);
    void OnTabChanging(NMHDR* pNMHDR, LRESULT* pResult);
    void OnTabChanged(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    friend class CPropertyPage;
    void pageModified();
    void showPage(int index);
    void layout(int cx, int cy);
    CRect pageArea() const;

    CString m_strCaption;
    std::vector<CPropertyPage*> m_pages;
    int m_active = 0;
    UINT m_nStartPage = 0;
    bool m_resizable = false;
    CSize m_minimum;
    // Distances of the buttons' top left corners from the lower right corner, and the tab's distances
    // from the sides, in pixels.
    std::vector<std::pair<int, CPoint>> m_buttonOffsets;
    CRect m_tabMargins;
    int m_gap = 0;
};
