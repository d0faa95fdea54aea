/*
 * Ties a window to a document and to its frame's notion of the active view. Creation registers the
 * view with the document, painting and commands pass through overridable hooks, and destruction
 * undoes both ties before the object deletes itself. WindowProc does the activation work before
 * normal dispatch, so message handlers already see the updated state.
 */
#include "platform/docview/View.h"

#include "platform/docview/Document.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/WinApp.h"
#include "platform/gdi/WindowDC.h"

#include <QWidget>

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CView::CView() = default;

// Covers a view that is deleted while still attached, so the document keeps no dangling pointer.
CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                   CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    if (pContext && pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(this);
    if (CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return TRUE;
    // The view was registered before the window was tried, so a failed creation has to take it out
    // again.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    return FALSE;
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    // The focus test avoids setting the focus again when its arrival caused the activation.
    if (bActivate && pActivateView == this && widget() && !widget()->hasFocus())
        SetFocus();
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    // Both frames must let go while the view still exists, since PostNcDestroy deletes it.
    if (message == WM_DESTROY) {
        if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
            frame->SetActiveView(nullptr, FALSE);
        // The main frame may hold the view as its current one too.
        if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); main && main->GetActiveView() == this)
            main->SetActiveView(nullptr, FALSE);
    }
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
        message == WM_SETFOCUS)
        if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() != this)
            frame->SetActiveView(this, message != WM_SETFOCUS);
    return CWnd::WindowProc(message, wParam, lParam);
}

// Views must therefore be created with new and ended through DestroyWindow.
void CView::PostNcDestroy()
{
    delete this;
}
