/*
 * Holds the document windows in a QMdiArea and tracks which of them is active. Qt decides about
 * activation: the methods here only ask the area, and its signal leads to subWindowActivated,
 * which updates m_pActiveChild and sends WM_MDIACTIVATE to the children concerned. That pointer
 * steers the rest, since commands and key messages are offered to the active child before the
 * frame's own routing. The Window menu is rebuilt each time it opens, and its item ids are indexes
 * into GetChildWindows.
 */
#include "platform/docview/MDIFrameWnd.h"

#include "platform/docview/MDIChildWnd.h"
#include "platform/docview/View.h"
#include "platform/wnd/Menu.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
ON_WM_INITMENUPOPUP()
ON_COMMAND_EX_RANGE(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + CMDIFrameWnd::kListedWindows - 1,
                    OnActivateListedWindow)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    // The area must exist before child frames are placed, as placeChildWidget hands them to it.
    // The main window takes ownership of it as central widget, and because the area is also the
    // connection's context, the lambda is disconnected when the area is deleted.
    m_pArea = new QMdiArea;
    m_pArea->setBackground(QColor(128, 128, 128));
    mainWindow()->setCentralWidget(m_pArea);
    QObject::connect(m_pArea, &QMdiArea::subWindowActivated, m_pArea,
                     [this](QMdiSubWindow* sub) { subWindowActivated(sub); });
    return TRUE;
}

void CMDIFrameWnd::placeChildWidget(CWnd* child)
{
    // Only sub-windows belong in the area; other children, and all children while there is no
    // area, take the base class's placement.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->widget()); sub && m_pArea)
        m_pArea->addSubWindow(sub);
    else
        CFrameWnd::placeChildWidget(child);
}

void CMDIFrameWnd::subWindowActivated(QMdiSubWindow* sub)
{
    auto* next = dynamic_cast<CMDIChildWnd*>(CWnd::fromWidget(sub));
    // Qt drops the active sub-window while the whole frame is inactive; the child stays the active one.
    if (!next && m_pActiveChild &&
        m_pArea->subWindowList().contains(qobject_cast<QMdiSubWindow*>(m_pActiveChild->widget())))
        return;
    // Qt may report the same window again, for example when the whole frame becomes active once
    // more. Leaving when nothing changed spares the views a repeated activation.
    CMDIChildWnd* old = m_pActiveChild;
    if (old == next)
        return;
    // The new child is stored before the messages go out, so a handler that asks for the active
    // window already gets the new one. On a change from A to B, A is told first and B second, and
    // both messages carry A in wParam and B in lParam.
    m_pActiveChild = next;
    const WPARAM deactivated = reinterpret_cast<WPARAM>(old ? old->m_hWnd : nullptr);
    const LPARAM activated = reinterpret_cast<LPARAM>(next ? next->m_hWnd : nullptr);
    if (old && IsWindow(old->m_hWnd))
        old->SendMessage(WM_MDIACTIVATE, deactivated, activated);
    if (next)
        next->SendMessage(WM_MDIACTIVATE, deactivated, activated);
}

void CMDIFrameWnd::childGone(CMDIChildWnd* child)
{
    // Without this, the next activation would use a pointer to a destroyed child as the old
    // window. Another child's end leaves the active one alone.
    if (m_pActiveChild == child)
        m_pActiveChild = nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    // The flag is written even when no child is active, and is then false.
    if (pbMaximized)
        *pbMaximized = m_pActiveChild && m_pActiveChild->widget() && m_pActiveChild->widget()->isMaximized();
    return m_pActiveChild;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    // This is a request only: m_pActiveChild changes when the area's signal arrives. Null and
    // windows that are not sub-windows are ignored.
    if (auto* sub = pWndActivate ? qobject_cast<QMdiSubWindow*>(pWndActivate->widget()) : nullptr;
        sub && m_pArea)
        m_pArea->setActiveSubWindow(sub);
}

void CMDIFrameWnd::MDINext()
{
    if (m_pArea)
        m_pArea->activateNextSubWindow();
}

void CMDIFrameWnd::MDIPrev()
{
    if (m_pArea)
        m_pArea->activatePreviousSubWindow();
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd)
{
    if (pWnd && pWnd->widget())
        pWnd->widget()->showMaximized();
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd)
{
    if (pWnd && pWnd->widget())
        pWnd->widget()->showNormal();
}

void CMDIFrameWnd::MDITile(int)
{
    if (m_pArea)
        m_pArea->tileSubWindows();
}

CRect CMDIFrameWnd::GetMDIClientRect() const
{
    if (!m_pArea || !m_pArea->viewport())
        return CRect(0, 0, 0, 0);
    const QSize size = m_pArea->viewport()->size();
    return CRect(0, 0, size.width(), size.height());
}

void CMDIFrameWnd::MDICascade()
{
    if (m_pArea)
        m_pArea->cascadeSubWindows();
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    return m_pActiveChild ? static_cast<CFrameWnd*>(m_pActiveChild) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_pActiveChild && m_pActiveChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // The active document window's accelerators come before the frame's.
    if (m_pActiveChild && m_pActiveChild->PreTranslateMessage(pMsg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(pMsg);
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID)
{
    switch (nID) {
    case ID_WINDOW_CASCADE:
        MDICascade();
        break;
    case ID_WINDOW_TILE_HORZ:
        MDITile(MDITILE_HORIZONTAL);
        break;
    case ID_WINDOW_TILE_VERT:
        MDITile(MDITILE_VERTICAL);
        break;
    case ID_WINDOW_ARRANGE:
        MDITile();
        break;
    // FALSE marks the command as not handled, so its routing goes on.
    default:
        return FALSE;
    }
    return TRUE;
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pActiveChild != nullptr);
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildWindows() const
{
    std::vector<CMDIChildWnd*> children;
    if (!m_pArea)
        return children;
    // Creation order keeps a window's number the same when the active window changes. The menu and
    // OnActivateListedWindow both index this list, so they must share one order.
    for (QMdiSubWindow* sub : m_pArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::fromWidget(sub)))
            children.push_back(child);
    return children;
}

void CMDIFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // The cascade command is what identifies the Window menu; 0xFFFFFFFF is GetMenuState's answer
    // for an item that is not there.
    if (bSysMenu || !pPopupMenu || pPopupMenu->GetMenuState(ID_WINDOW_CASCADE, MF_BYCOMMAND) == 0xFFFFFFFF)
        return;
    // The list of the last showing goes, with the separator before it.
    for (UINT i = 0; i < kListedWindows; ++i)
        pPopupMenu->DeleteMenu(AFX_IDM_FIRST_MDICHILD + i, MF_BYCOMMAND);
    // Once the window items are gone, an item with id 0 at the end is taken for their separator.
    // The count has to be read after the deletions.
    const UINT count = pPopupMenu->GetMenuItemCount();
    if (count > 0 && pPopupMenu->GetMenuItemID(static_cast<int>(count - 1)) == 0)
        pPopupMenu->DeleteMenu(count - 1, MF_BYPOSITION);
    const std::vector<CMDIChildWnd*> children = GetChildWindows();
    if (children.empty())
        return;
    pPopupMenu->AppendMenu(MF_SEPARATOR);
    for (size_t i = 0; i < children.size() && i < kListedWindows; ++i) {
        CString title;
        children[i]->GetWindowText(title);
        const UINT id = AFX_IDM_FIRST_MDICHILD + static_cast<UINT>(i);
        // Only the first nine get a mnemonic, as it is a single digit: index 0 gives "&1 " and the
        // title, index 9 gives "10 " and the title.
        const std::string text = (i < 9 ? "&" : "") + std::to_string(i + 1) + " " + title.str();
        pPopupMenu->AppendMenu(MF_STRING | (children[i] == m_pActiveChild ? MF_CHECKED : MF_UNCHECKED), id,
                               text.c_str());
    }
}

BOOL CMDIFrameWnd::OnActivateListedWindow(UINT nID)
{
    const std::vector<CMDIChildWnd*> children = GetChildWindows();
    // The id's offset is the list index, so the third item has offset 2. The list is fetched anew
    // and may be shorter than the menu showed, hence the bounds check.
    const size_t index = nID - AFX_IDM_FIRST_MDICHILD;
    if (index >= children.size())
        return FALSE;
    CMDIChildWnd* child = children[index];
    // A minimised window is restored first, so that choosing it brings its contents back into
    // sight.
    if (child->widget() && child->widget()->isMinimized())
        MDIRestore(child);
    MDIActivate(child);
    return TRUE;
}
