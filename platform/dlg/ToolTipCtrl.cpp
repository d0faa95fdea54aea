/*
 * Keeps a tip text for each tool window and copies it to the Qt tooltip of that window's widget.
 * Every change to the texts or to the active flag ends in show, which works out afresh what the
 * widget should display. The texts stay in m_tips while tips are inactive, so Activate can bring
 * them back.
 */
#include "platform/dlg/ToolTipCtrl.h"

#include "platform/dlg/QtText.h"

#include <QWidget>

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    // An invisible window of its own, so that the program can send it messages like any control.
    return createControl(new QWidget, dwStyle & ~WS_VISIBLE, CRect(0, 0, 0, 0), pParentWnd, 0);
}

void CToolTipCtrl::show(HWND tool) const
{
    // A tool destroyed before its tip simply has nothing to show.
    CWnd* wnd = CWnd::FromHandle(tool);
    QWidget* w = wnd ? wnd->widget() : nullptr;
    if (!w)
        return;
    const auto it = m_tips.find(tool);
    // Qt shows no tip for an empty string, so this one call both sets and removes a tip.
    w->setToolTip(m_active && it != m_tips.end() ? vl::toQt(it->second.c_str()) : QString());
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText)
{
    if (!m_hWnd || !pWnd || !pWnd->GetSafeHwnd() || !pWnd->widget())
        return FALSE;
    // Adding the same window again replaces its text and leaves the tool count as it was.
    m_tips[pWnd->GetSafeHwnd()] = lpszText ? lpszText : "";
    show(pWnd->GetSafeHwnd());
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* pWnd)
{
    // The entry is erased first; show then finds none and clears the widget's tip.
    if (!pWnd || !m_tips.erase(pWnd->GetSafeHwnd()))
        return;
    show(pWnd->GetSafeHwnd());
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd)
{
    if (!pWnd)
        return;
    const auto it = m_tips.find(pWnd->GetSafeHwnd());
    // Unlike AddTool, an update never registers a new tool.
    if (it == m_tips.end())
        return;
    it->second = lpszText ? lpszText : "";
    show(it->first);
}

void CToolTipCtrl::Activate(BOOL bActivate)
{
    // Set before the loop, because show reads it.
    m_active = bActivate != FALSE;
    for (const auto& [tool, text] : m_tips)
        show(tool);
}

LRESULT CToolTipCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* ti = reinterpret_cast<const TOOLINFO*>(lParam);
    // Tools are windows: uId carries the tool's handle.
    CWnd* tool =
        ti && (ti->uFlags & TTF_IDISHWND) ? CWnd::FromHandle(reinterpret_cast<HWND>(ti->uId)) : nullptr;
    switch (message) {
    case TTM_ACTIVATE:
        Activate(static_cast<BOOL>(wParam));
        return 0;
    case TTM_ADDTOOL:
        return tool ? AddTool(tool, ti->lpszText) : FALSE;
    case TTM_DELTOOL:
        DelTool(tool);
        return 0;
    case TTM_UPDATETIPTEXT:
        UpdateTipText(ti ? ti->lpszText : nullptr, tool);
        return 0;
    case TTM_GETTOOLCOUNT:
        return GetToolCount();
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
