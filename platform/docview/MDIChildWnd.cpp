/*
 * Wraps a document frame in a QMdiSubWindow and keeps it in step with the MDI frame that holds it.
 * Loading insists on an MDI parent, createFrameWidget supplies the sub-window, and
 * placeChildWidget puts the first pane into it. Activation is only requested here: ActivateFrame
 * shows the window and asks the parent through MDIActivate, and the parent later answers with
 * WM_MDIACTIVATE, which OnMDIActivate hands to the view. On destruction the parent is told, so
 * that it drops its pointer to this child.
 */
#include "platform/docview/MDIChildWnd.h"

#include "platform/docview/Document.h"
#include "platform/docview/MDIFrameWnd.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext)
{
    if (!pParentWnd)
        pParentWnd = AfxGetMainWnd();
    // The cast also fails for null, so a missing main window ends here before any window is
    // created.
    if (!dynamic_cast<CMDIFrameWnd*>(pParentWnd))
        return FALSE;
    return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle | WS_CHILD, pParentWnd, pContext);
}

QWidget* CMDIChildWnd::createFrameWidget(CWnd*)
{
    auto* sub = new QMdiSubWindow;
    // The window's life is the CWnd's: closing asks WM_CLOSE, destroying deletes.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    return sub;
}

QMdiSubWindow* CMDIChildWnd::subWindow() const
{
    return qobject_cast<QMdiSubWindow*>(widget());
}

void CMDIChildWnd::placeChildWidget(CWnd* child)
{
    // A sub-window holds a single inner widget, so a child with any other id is not placed.
    if (child->GetDlgCtrlID() == AFX_IDW_PANE_FIRST)
        if (QMdiSubWindow* sub = subWindow())
            sub->setWidget(child->widget());
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return dynamic_cast<CMDIFrameWnd*>(GetParent());
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    QMdiSubWindow* sub = subWindow();
    if (!sub)
        return;
    if (nCmdShow == SW_SHOWMAXIMIZED) {
        sub->showMaximized();
    } else {
        sub->show();
        // A window larger than the frame's client area would hide its left or right part (a page's
        // margin with the clefs): it is made to fit there.
        if (QMdiArea* area = sub->mdiArea(); area && !sub->isMaximized()) {
            // Bounding the size first keeps the upper limits of the clamps from going negative. In
            // an 800 by 600 viewport, a 1000 by 500 window at (50, 200) becomes 800 by 500 at (0,
            // 100).
            const QSize room = area->viewport()->size();
            QRect place(sub->geometry().topLeft(), sub->size().boundedTo(room));
            place.moveTo(std::clamp(place.left(), 0, room.width() - place.width()),
                         std::clamp(place.top(), 0, room.height() - place.height()));
            if (place != sub->geometry())
                sub->setGeometry(place);
        }
    }
    MDIActivate();
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize()
{
    if (widget())
        widget()->showMaximized();
}

void CMDIChildWnd::MDIRestore()
{
    if (widget())
        widget()->showNormal();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && doc)
        SetWindowText(doc->GetTitle());
    else
        SetWindowText(m_strTitle);
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd*, CWnd*)
{
    // The view is passed as both the gaining and the losing one, so bActivate alone tells it which
    // way the change goes.
    if (CView* view = GetActiveView())
        view->OnActivateView(bActivate, view, view);
}

void CMDIChildWnd::OnDestroy()
{
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->childGone(this);
}
