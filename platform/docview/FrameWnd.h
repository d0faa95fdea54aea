#pragma once
// Frames: CFrameWnd is a top-level window on a QMainWindow whose main view fills the centre. It routes
// commands to its active view (and so to the view's document) before itself and then the application,
// translates its accelerators, keeps its title and asks the documents before it closes.

#include "platform/core/StdIds.h"
#include "platform/wnd/ControlBar.h"
#include "platform/wnd/Menu.h"
#include "platform/wnd/Wnd.h"

class CDocTemplate;
class CDocument;
class CView;
class QMainWindow;

struct CCreateContext
{
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;

    // Title from string nIDResource (its first part), accelerators from resources/accel/<nIDResource>.tsv.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // Creates the view of the context (if any).
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void ActivateFrame(int nCmdShow = -1);
    // Sends WM_INITIALUPDATE to the views, makes the first view active and shows the frame.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
    const CString& GetTitle() const { return m_strTitle; }
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual BOOL IsFrameWnd() const { return TRUE; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Asks the update handlers of the popup's items (through this frame's routing) before it opens.
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

    // Fly-by help: the first pane of the status bar (AFX_IDW_STATUS_BAR) shows the prompt of the command
    // under the mouse or under the menu highlight, and the idle message (AFX_IDS_IDLEMESSAGE) otherwise.
    // WM_SETMESSAGESTRING: wParam a command or string id, or 0 with lParam the text itself.
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    CWnd* GetMessageBar() const;
    UINT m_nIDTracking = 0;
    UINT m_nIDLastMessage = 0;

    // Control bars: docking, floating, and their places kept in the settings store.
    void EnableDocking(DWORD) {}
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0) { vl::dockControlBar(this, pBar, nDockBarID); }
    void FloatControlBar(CControlBar* pBar, CPoint point) { vl::floatControlBar(this, pBar, point); }
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) { vl::showControlBar(pBar, bShow); }
    void SaveBarState(LPCTSTR lpszProfileName) { vl::saveBarState(this, lpszProfileName); }
    void LoadBarState(LPCTSTR lpszProfileName) { vl::loadBarState(this, lpszProfileName); }

    HACCEL m_hAccelTable = nullptr;
    // The menu bar loaded with the frame's resource id.
    CMenu m_menuDefault;
    BOOL m_bAutoMenuEnable = TRUE;
    UINT m_nIDResource = 0;

protected:
    void OnClose();
    int OnCreate(LPCREATESTRUCT lpcs);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
    void placeChildWidget(CWnd* child) override;
    bool translatesKeys() const override { return true; }
    void PostNcDestroy() override;
    QMainWindow* mainWindow() const;
    // The Qt window this frame lives in; the MDI child frame uses a sub-window instead.
    virtual QWidget* createFrameWidget(CWnd* pParentWnd);
    DECLARE_MESSAGE_MAP()

    CString m_strTitle;
    CView* m_pViewActive = nullptr;

private:
    CCreateContext* m_pCreateContext = nullptr;
};
