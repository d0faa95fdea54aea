/*
 * Builds a tabbed dialog in memory, sized for its largest page, and runs it modally. DoModal makes
 * the template, OnInitDialog measures the frame and fills the tabs, and showPage creates a page as
 * a child pane the first time it is needed. In a running sheet, a tab click, a change through
 * SetActivePage, Apply and OK first ask the active page's OnKillActive, which can stop them by
 * returning FALSE. The pixel distances measured in OnInitDialog then drive OnSize and pageArea.
 */
#include "platform/dlg/PropertySheet.h"

#include "platform/dlg/TabCtrl.h"

#include <QWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CDialog)

namespace {

// Dialog units of the sheet's frame around the pages.
constexpr int kMargin = 7;
constexpr int kTabHeight = 14;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

vl::DialogControlTemplate control(UINT id, const char* className, DWORD style, CRect rect, const char* text)
{
    vl::DialogControlTemplate c;
    c.id = id;
    c.className = className;
    c.style = style | WS_CHILD | WS_VISIBLE;
    c.hasRect = true;
    c.rect = rect;
    c.text = text;
    return c;
}

// Lifts the size limits a widget carries, since Qt would otherwise hold a later MoveWindow or
// resize to them.
void unfix(QWidget* w)
{
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

} // namespace

// ---------------------------------------------------------------------------------------------- page

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate), m_nIDCaption(nIDCaption)
{
}

CString CPropertyPage::GetTitle() const
{
    CString title;
    if (m_nIDCaption && title.LoadString(m_nIDCaption))
        return title;
    if (const vl::DialogTemplate* t = vl::Resources::instance().dialog(m_nIDTemplate))
        return CString(t->caption);
    return title;
}

BOOL CPropertyPage::CreatePage(CPropertySheet* sheet)
{
    const vl::DialogTemplate* t = vl::Resources::instance().dialog(m_nIDTemplate);
    if (!t)
        return FALSE;
    vl::DialogTemplate pane = *t;
    pane.style = (pane.style | WS_CHILD) & ~(WS_POPUP | WS_VISIBLE | WS_CAPTION);
    // Set before CreateIndirect, so that a page calling SetModified while it is being made finds
    // its sheet and the flag is not reset afterwards.
    m_pSheet = sheet;
    m_bModified = FALSE;
    m_bFreshlyMade = true;
    if (!CreateIndirect(pane, sheet))
        return FALSE;
    unfix(widget());
    return TRUE;
}

BOOL CPropertyPage::OnSetActive()
{
    // A page made just now was filled by OnInitDialog.
    if (m_bFreshlyMade) {
        m_bFreshlyMade = false;
        return TRUE;
    }
    return UpdateData(FALSE);
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    m_bModified = FALSE;
    return TRUE;
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    // The sheet looks at all pages again, so clearing one page's flag leaves Apply enabled while
    // another is modified.
    if (m_pSheet)
        m_pSheet->pageModified();
}

// --------------------------------------------------------------------------------------------- sheet

BEGIN_MESSAGE_MAP(CPropertySheet, CDialog)
ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
ON_NOTIFY(TCN_SELCHANGING, AFX_IDC_TAB_CONTROL, OnTabChanging)
ON_NOTIFY(TCN_SELCHANGE, AFX_IDC_TAB_CONTROL, OnTabChanged)
ON_WM_SIZE()
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption ? pszCaption : ""), m_nStartPage(iSelectPage)
{
    m_pParentWnd = pParentWnd;
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    // Null and repeated pages are ignored; the order of adding is the order of the tabs.
    if (pPage && std::find(m_pages.begin(), m_pages.end(), pPage) == m_pages.end())
        m_pages.push_back(pPage);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    // An index of -1, as GetPageIndex gives for an unknown page, yields null, so SetActivePage
    // refuses such a page.
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* pPage) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CTabCtrl* CPropertySheet::GetTabControl() const
{
    return dynamic_cast<CTabCtrl*>(GetDlgItem(AFX_IDC_TAB_CONTROL));
}

void CPropertySheet::SetTitle(LPCTSTR lpszText)
{
    m_strCaption = lpszText ? lpszText : "";
    if (GetSafeHwnd())
        SetWindowText(m_strCaption);
}

void CPropertySheet::SetResizable(CSize minimum)
{
    m_resizable = true;
    m_minimum = minimum;
}

INT_PTR CPropertySheet::DoModal()
{
    if (m_pages.empty())
        return -1;
    // Room for the largest page, the tabs above and the buttons below.
    CSize page(0, 0);
    std::string face = "Sans Serif";
    int points = 8;
    for (CPropertyPage* p : m_pages)
        if (const vl::DialogTemplate* t = vl::Resources::instance().dialog(p->m_nIDTemplate)) {
            page.cx = std::max(page.cx, t->size.cx);
            page.cy = std::max(page.cy, t->size.cy);
            // Dialog units scale with the font, so the sheet takes a page's own; the last page
            // with a template decides.
            face = t->fontFace;
            points = t->fontPoints;
        }
    vl::DialogTemplate t;
    t.caption = m_strCaption.str();
    t.fontFace = face;
    t.fontPoints = points;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // A page of 200 by 150 units gives a sheet of 214 by 199: 7 + 14 + 150 + 14 + 14 in height.
    t.size = CSize(page.cx + 2 * kMargin, kMargin + kTabHeight + page.cy + 2 * kMargin + kButtonHeight);
    t.controls.push_back(control(AFX_IDC_TAB_CONTROL, "systabcontrol32", WS_TABSTOP,
                                 CRect(kMargin, kMargin, kMargin + page.cx, kMargin + kTabHeight), ""));
    std::vector<std::pair<UINT, const char*>> buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
        buttons.push_back({ID_APPLY_NOW, "&Apply"});
    const int top = t.size.cy - kMargin - kButtonHeight;
    // Aligns the row to the right margin: at a width of 214, three buttons start at 49, 103 and
    // 157, and the last ends at 207.
    int left =
        t.size.cx - kMargin - static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) + kButtonGap;
    for (const auto& [id, text] : buttons) {
        const DWORD style = WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                            (id == ID_APPLY_NOW ? WS_DISABLED : 0);
        t.controls.push_back(
            control(id, "button", style, CRect(left, top, left + kButtonWidth, top + kButtonHeight), text));
        left += kButtonWidth + kButtonGap;
    }
    // A start page past the end becomes the last one: 5 with three pages gives index 2.
    m_active = std::min<int>(static_cast<int>(m_nStartPage), GetPageCount() - 1);
    InitModalIndirect(t, m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CPropertySheet::OnInitDialog()
{
    CTabCtrl* tab = GetTabControl();
    if (!tab)
        return FALSE;
    CRect client;
    GetClientRect(&client);
    CRect tabRect;
    tab->GetWindowRect(&tabRect);
    ScreenToClient(&tabRect);
    CRect gap(0, 0, kMargin, kMargin);
    MapDialogRect(&gap);
    m_gap = gap.bottom;
    m_tabMargins = CRect(tabRect.left, tabRect.top, client.right - tabRect.right, 0);
    // Offsets count back from the lower right corner: in a 400 by 300 client area, a button at
    // (300, 270) is stored as (100, 30), and OnSize puts it at (400, 320) when the area is 500 by
    // 350.
    m_buttonOffsets.clear();
    for (UINT id : {UINT(IDOK), UINT(IDCANCEL), UINT(ID_APPLY_NOW)})
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) {
            CRect r;
            button->GetWindowRect(&r);
            ScreenToClient(&r);
            m_buttonOffsets.push_back(
                {static_cast<int>(id), CPoint(client.right - r.left, client.bottom - r.top)});
        }
    for (int i = 0; i < GetPageCount(); ++i)
        tab->InsertItem(i, m_pages[static_cast<size_t>(i)]->GetTitle());
    showPage(m_active);
    // Resizing comes last, because OnSize relies on the distances measured above and on the active
    // page.
    if (m_resizable && widget()) {
        unfix(widget());
        widget()->setMinimumSize(std::max<int>(m_minimum.cx, 1), std::max<int>(m_minimum.cy, 1));
        widget()->resize(std::max(client.Width(), static_cast<int>(m_minimum.cx)),
                         std::max(client.Height(), static_cast<int>(m_minimum.cy)));
    }
    return TRUE;
}

// The area lies between the tab and the OK button; where one is missing, the stored margin or the
// client's bottom takes its place.
CRect CPropertySheet::pageArea() const
{
    CRect client;
    GetClientRect(&client);
    CRect area(m_tabMargins.left, m_tabMargins.top, client.right - m_tabMargins.right, client.bottom);
    if (CTabCtrl* tab = GetTabControl()) {
        CRect r;
        tab->GetWindowRect(&r);
        ScreenToClient(&r);
        area.top = r.bottom;
    }
    if (CWnd* ok = GetDlgItem(IDOK)) {
        CRect r;
        ok->GetWindowRect(&r);
        ScreenToClient(&r);
        area.bottom = r.top - m_gap;
    }
    return area;
}

void CPropertySheet::showPage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page)
        return;
    // A page that cannot be made leaves the current one shown, as nothing has been hidden yet.
    if (!page->GetSafeHwnd() && !page->CreatePage(this))
        return;
    for (CPropertyPage* other : m_pages)
        if (other != page && other->GetSafeHwnd())
            other->ShowWindow(SW_HIDE);
    m_active = index;
    page->MoveWindow(pageArea());
    if (CTabCtrl* tab = GetTabControl(); tab && tab->GetCurSel() != index)
        tab->SetCurSel(index);
    // The controls are refreshed before the page appears. Asking the old page to leave is the
    // caller's task.
    page->OnSetActive();
    page->ShowWindow(SW_SHOW);
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (!GetPage(nPage))
        return FALSE;
    if (!GetSafeHwnd()) {
        m_nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    if (nPage == m_active)
        return TRUE;
    if (CPropertyPage* current = GetActivePage();
        current && current->GetSafeHwnd() && !current->OnKillActive())
        return FALSE;
    showPage(nPage);
    return TRUE;
}

void CPropertySheet::OnTabChanging(NMHDR*, LRESULT* pResult)
{
    // A result of 1 makes the tab control refuse the change, so the page stays.
    CPropertyPage* current = GetActivePage();
    *pResult = current && current->GetSafeHwnd() && !current->OnKillActive() ? 1 : 0;
}

void CPropertySheet::OnTabChanged(NMHDR*, LRESULT* pResult)
{
    // OnTabChanging has already asked the old page, so showPage is called directly; SetActivePage
    // would ask it a second time.
    if (CTabCtrl* tab = GetTabControl())
        showPage(tab->GetCurSel());
    *pResult = 0;
}

void CPropertySheet::pageModified()
{
    bool any = false;
    for (CPropertyPage* p : m_pages)
        any = any || p->IsModified();
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
        apply->EnableWindow(any);
}

void CPropertySheet::OnApplyNow()
{
    // The active page's controls are read back first, so OnApply works on current members. The
    // first page to refuse ends the loop and is brought up; pages before it stay applied.
    CPropertyPage* current = GetActivePage();
    if (current && current->GetSafeHwnd() && !current->OnKillActive())
        return;
    for (CPropertyPage* p : m_pages)
        if (p->GetSafeHwnd() && p->IsModified() && !p->OnApply()) {
            SetActivePage(p);
            return;
        }
    pageModified();
}

void CPropertySheet::OnOK()
{
    CPropertyPage* current = GetActivePage();
    if (current && current->GetSafeHwnd() && !current->OnKillActive())
        return;
    // Unlike Apply, this also calls pages that are not modified; pages never opened have no window
    // and are skipped.
    for (CPropertyPage* p : m_pages)
        if (p->GetSafeHwnd() && !p->OnApply()) {
            SetActivePage(p);
            return;
        }
    EndDialog(IDOK);
}

void CPropertySheet::OnCancel()
{
    // OnKillActive is not called here, so the controls' contents are not read back into the
    // members.
    for (CPropertyPage* p : m_pages)
        if (p->GetSafeHwnd())
            p->OnCancel();
    EndDialog(IDCANCEL);
}

void CPropertySheet::OnSize(UINT, int cx, int cy)
{
    // A size message can arrive before OnInitDialog has measured anything; there is nothing to
    // place by yet.
    if (m_buttonOffsets.empty())
        return;
    for (const auto& [id, offset] : m_buttonOffsets)
        if (CWnd* button = GetDlgItem(id)) {
            CRect r;
            button->GetWindowRect(&r);
            button->MoveWindow(cx - offset.x, cy - offset.y, r.Width(), r.Height());
        }
    if (CTabCtrl* tab = GetTabControl()) {
        CRect r;
        tab->GetWindowRect(&r);
        tab->MoveWindow(m_tabMargins.left, m_tabMargins.top,
                        std::max(1, cx - m_tabMargins.left - m_tabMargins.right), r.Height());
    }
    // Moved last, since pageArea reads the new places of the tab and the OK button.
    if (CPropertyPage* page = GetActivePage(); page && page->GetSafeHwnd())
        page->MoveWindow(pageArea());
}
