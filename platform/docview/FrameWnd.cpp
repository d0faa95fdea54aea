/*
 * Builds frame windows on QMainWindow, gives them title, menu, icon and view, and sends commands
 * and close requests to the right place. LoadFrame reads the resources and calls Create; the
 * creation message then reaches OnCreate, which makes the view from the creation context.
 * InitialUpdateFrame comes afterwards to choose the active view, and that choice drives the title,
 * the command route and the document a close request concerns. A frame deletes itself when its
 * window is gone, so it must be allocated with new.
 */
#include "platform/docview/FrameWnd.h"

#include "platform/docview/Document.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"
#include "platform/msg/Accelerator.h"
#include "platform/res/Resources.h"
#include "platform/wnd/Icon.h"
#include "platform/wnd/StatusBar.h"

#include <QMainWindow>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
END_MESSAGE_MAP()

// Zero size: the frame picks its own default.
const CRect CFrameWnd::rectDefault(0, 0, 0, 0);

// Starts at the parent, so a frame asked for its parent frame never gets itself.
CFrameWnd* CWnd::GetParentFrame() const
{
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(w))
            return frame;
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    // A frame with no frame above it is its own top level; a window that neither is a frame nor
    // lies in one gives null.
    CFrameWnd* top = dynamic_cast<CFrameWnd*>(const_cast<CWnd*>(this));
    for (CFrameWnd* f = GetParentFrame(); f; f = f->GetParentFrame())
        top = f;
    return top;
}

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

QWidget* CFrameWnd::createFrameWidget(CWnd* pParentWnd)
{
    auto* window = new QMainWindow(pParentWnd ? pParentWnd->widget() : nullptr);
    // A frame with a parent stays a window of its own instead of being embedded in the parent.
    if (pParentWnd)
        window->setWindowFlag(Qt::Window);
    return window;
}

QMainWindow* CFrameWnd::mainWindow() const
{
    // Null when there is no widget or it is not a QMainWindow, so callers have to test it.
    return qobject_cast<QMainWindow*>(widget());
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    CString description;
    description.LoadString(nIDResource);
    const int newline = description.Find('\n');
    // The title is the first part of the string: "Viewer\nImage" gives "Viewer". The other parts
    // belong to the document template.
    m_strTitle = newline >= 0 ? description.Left(newline) : description;
    // A table set before LoadFrame is kept.
    if (!m_hAccelTable)
        m_hAccelTable = vl::loadAccelerators(nIDResource);
    // On failure the frame may already have deleted itself, so no member may be used after this
    // return, here or in the caller.
    if (!Create(nullptr, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext))
        return FALSE;
    // The menu bar of the same id, where the resources have one.
    if (!m_menuDefault.GetSafeHmenu() && vl::Resources::instance().hasMenu(nIDResource) &&
        m_menuDefault.LoadMenu(nIDResource))
        ::SetMenu(m_hWnd, m_menuDefault);
    // So is the icon; the window keeps its own copy of the picture.
    if (HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource))) {
        vl::setWindowIcon(widget(), icon);
        ::DestroyIcon(icon);
    }
    return TRUE;
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    if (!bSysMenu)
        vl::updateMenuItems(pPopupMenu, this, m_bAutoMenuEnable);
}

CWnd* CFrameWnd::GetMessageBar() const
{
    return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE);
}

// An id without a string gives an empty message, which clears the status bar instead of leaving
// the last prompt there.
void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    // A command's string is its prompt, a line feed and its tool tip.
    CString text;
    if (!text.LoadString(nID)) {
        rMessage.Empty();
        return;
    }
    const int newline = text.Find('\n');
    rMessage = newline >= 0 ? text.Left(newline) : text;
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    const UINT previous = m_nIDLastMessage;
    // Recorded even when there is no status bar, because OnMenuSelect compares against it.
    m_nIDLastMessage = static_cast<UINT>(wParam);
    auto* bar = dynamic_cast<CStatusBar*>(GetMessageBar());
    if (!bar)
        return previous;
    CString message;
    // A text passed along wins over the id. With neither a text nor an id the message stays empty
    // and pane 0 is cleared.
    if (lParam != 0)
        message = reinterpret_cast<LPCTSTR>(lParam);
    else if (wParam == AFX_IDS_IDLEMESSAGE)
        message.LoadString(AFX_IDS_IDLEMESSAGE);
    else if (wParam != 0)
        GetMessageString(static_cast<UINT>(wParam), message);
    bar->SetPaneText(0, message);
    return previous;
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam)
{
    return OnSetMessageString(wParam, lParam);
}

LRESULT CFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
    // The low word holds the command id and the high word the menu flags; separators and submenus
    // have no prompt, so they track 0.
    const UINT id = LOWORD(wParam), flags = HIWORD(wParam);
    if (flags == 0xFFFF && lParam == 0)
        m_nIDTracking = AFX_IDS_IDLEMESSAGE; // the menu closed
    else if (id == 0 || (flags & (MF_SEPARATOR | MF_POPUP)))
        m_nIDTracking = 0;
    else
        m_nIDTracking = id;
    // Moving within the same item sends nothing. OnSetMessageString stores the new id, which makes
    // the two equal again.
    if (m_nIDTracking != m_nIDLastMessage)
        SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
    return 0;
}

BOOL CFrameWnd::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       LPCTSTR, DWORD dwExStyle, CCreateContext* pContext)
{
    if (lpszWindowName && m_strTitle.IsEmpty())
        m_strTitle = lpszWindowName;
    QWidget* w = createFrameWidget(pParentWnd);
    const CRect r(rect);
    // rectDefault is empty and so leads to 800 by 600.
    if (r.IsRectEmpty())
        w->resize(800, 600);
    else
        w->setGeometry(r.left, r.top, r.Width(), r.Height());
    // Valid during attachWidget alone, where OnCreate falls back on it when it gets no creation
    // structure. It is cleared at once, since the context may live on the caller's stack.
    m_pCreateContext = pContext;
    // WS_VISIBLE is held back and applied below, so the window appears after its view has been
    // made and not at all if creation fails.
    const BOOL created = attachWidget(w, pParentWnd, 0, dwStyle & ~static_cast<DWORD>(WS_VISIBLE), dwExStyle,
                                      lpszWindowName, pContext);
    m_pCreateContext = nullptr;
    if (created && (dwStyle & WS_VISIBLE))
        ShowWindow(SW_SHOW);
    return created;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    auto* context = lpcs ? static_cast<CCreateContext*>(lpcs->lpCreateParams) : m_pCreateContext;
    // By the WM_CREATE convention -1 makes the creation fail, so a view that cannot be made fails
    // the whole frame.
    return OnCreateClient(lpcs, context) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    // Without a view class the frame is simply left empty, which counts as success.
    return TRUE;
}

// The caller does not own the result: the view is a child window of this frame.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    if (!view) {
        delete object;
        return nullptr;
    }
    // A view that fails to create deletes itself when its window goes.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr;
    return view;
}

void CFrameWnd::placeChildWidget(CWnd* child)
{
    // A QMainWindow has one central widget, so the child with the first pane's id gets that place
    // and other children are left alone.
    if (child->GetDlgCtrlID() == AFX_IDW_PANE_FIRST)
        if (QMainWindow* window = mainWindow())
            window->setCentralWidget(child->widget());
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    // Changed before the notifications, so a handler that asks for the active view sees the new
    // one.
    m_pViewActive = pViewNew;
    if (!bNotify)
        return;
    // The old view may have lost its window already, in which case it is not told.
    if (old && IsWindow(old->m_hWnd))
        old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
    BringWindowToTop();
    SetActiveWindow();
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible)
{
    if (!m_pViewActive) {
        // The first pane, also inside a splitter that took the first pane's id.
        CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
        while (pane && !dynamic_cast<CView*>(pane))
            pane = pane->GetDlgItem(AFX_IDW_PANE_FIRST);
        if (auto* view = dynamic_cast<CView*>(pane))
            SetActiveView(view, FALSE);
    }
    // Sent before the frame is activated, so views are set up by the time they are activated.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    if (bMakeVisible) {
        ActivateFrame();
        if (m_pViewActive)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    // With the document "a.tif" and the frame title "Viewer" the window reads "a.tif - Viewer".
    // Without the style, an active document or a document title, the frame's own title stands
    // alone.
    if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) && doc && !doc->GetTitle().IsEmpty())
        SetWindowText(m_strTitle.IsEmpty() ? doc->GetTitle() : doc->GetTitle() + " - " + m_strTitle);
    else
        SetWindowText(m_strTitle);
}

// QMainWindow lays out its central widget by itself.
void CFrameWnd::RecalcLayout(BOOL) {}

// Asks the active view first, then the frame, then the application, so the most specific handler
// wins.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // A frame inside another frame leaves the application to the outer one.
    if (GetParentFrame())
        return FALSE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // The range takes in key releases and characters as well as key presses; TranslateAccelerator
    // picks out those that match the table.
    if (pMsg->message >= WM_KEYDOWN && pMsg->message <= WM_SYSCHAR && m_hAccelTable)
        return TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg) ? TRUE : FALSE;
    return FALSE;
}

void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // One refusal keeps the whole application open, as nothing has been closed yet.
        if (!app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        if (m_hWnd)
            DestroyWindow();
        return;
    }
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
        return;
    if (doc) {
        // When this frame holds the document's last views, closing it closes the document.
        bool otherFrames = false;
        POSITION pos = doc->GetFirstViewPosition();
        while (pos)
            if (CView* view = doc->GetNextView(pos); view->GetParentFrame() != this)
                otherFrames = true;
        if (!otherFrames) {
            // The document destroys this frame while closing, and the frame then deletes itself,
            // so the code returns without touching a member or calling DestroyWindow again.
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::PostNcDestroy()
{
    CWinApp* app = AfxGetApp();
    // The end of the main window ends the message loop; the pointer is cleared first so the
    // application does not keep a deleted frame.
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    delete this;
}
