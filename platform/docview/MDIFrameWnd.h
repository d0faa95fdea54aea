#pragma once
// CMDIFrameWnd: the main frame holding document windows in a QMdiArea. Commands go to the active child
// frame (its view and document) first. Activating a child sends WM_MDIACTIVATE to the child losing and
// the child gaining activation (wParam: the deactivated window, lParam: the activated one).

#include "platform/docview/FrameWnd.h"

#include <vector>

class CMDIChildWnd;
class CMenu;
class QMdiArea;
class QMdiSubWindow;

#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001

class CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDINext();
    void MDIPrev();
    void MDIMaximize(CWnd* pWnd);
    void MDIRestore(CWnd* pWnd);
    void MDITile(int nType = MDITILE_HORIZONTAL);
    void MDICascade();
    // The area the document windows are placed in, from (0, 0).
    CRect GetMDIClientRect() const;
    CFrameWnd* GetActiveFrame() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    QMdiArea* mdiArea() const { return m_pArea; }

    // The Window menu lists at most this many document windows.
    static constexpr UINT kListedWindows = 16;
    // The document windows in the order the Window menu lists them.
    std::vector<CMDIChildWnd*> GetChildWindows() const;

protected:
    void placeChildWidget(CWnd* child) override;
    BOOL OnMDIWindowCmd(UINT nID);
    void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    // A menu holding the window commands (the Window menu) lists the document windows after them.
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    BOOL OnActivateListedWindow(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    friend class CMDIChildWnd;
    void subWindowActivated(QMdiSubWindow* sub);
    void childGone(CMDIChildWnd* child);

    QMdiArea* m_pArea = nullptr;
    CMDIChildWnd* m_pActiveChild = nullptr;
};
