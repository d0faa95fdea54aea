#include "app/ChildFrame.h"

#include "app/AppIds.h"
#include "platform/docview/Document.h"
#include "platform/docview/MDIFrameWnd.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"

#include <QWidget>

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

namespace {
// Room for the menu and the bars above the document area.
constexpr int kMenuAllowance = 60;
} // namespace

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
ON_WM_MDIACTIVATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CChildFrame::CChildFrame() = default;

void CChildFrame::SetTitleSuffix(const CString& suffix)
{
    m_titleSuffix = suffix;
    OnUpdateFrameTitle(TRUE);
}

void CChildFrame::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (!bAddToTitle) {
        CMDIChildWnd::OnUpdateFrameTitle(bAddToTitle);
        return;
    }
    CDocument* doc = GetActiveDocument();
    CString title = (doc ? doc->GetTitle() : m_strTitle).Left(kMaxTitle);
    if (doc) {
        // Number the document windows of a document in the order of its views; the playback console's
        // link to the document is a view in no document window.
        int windows = 0, number = 0;
        CFrameWnd* last = nullptr;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
            CFrameWnd* frame = doc->GetNextView(pos)->GetParentFrame();
            if (!dynamic_cast<CMDIChildWnd*>(frame) || frame == last)
                continue;
            last = frame;
            ++windows;
            if (frame == this)
                number = windows;
        }
        if (windows > 1 && number > 0) {
            CString numbered;
            numbered.Format("%s:%d", title.c_str(), number);
            if (numbered.GetLength() <= kMaxTitle)
                title = numbered;
        }
    }
    SetWindowText(title + m_titleSuffix);
}

void CChildFrame::ActivateFrame(int nCmdShow)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    if (nCmdShow == -1 && frame && frame->widget() && widget() && !widget()->isVisible()) {
        // The frame's own size: before start-up shows it, its document area is not laid out yet.
        const QSize area = frame->widget()->size();
        if (area.width() > 0 && area.height() > kMenuAllowance)
            widget()->resize(area.width() * 9 / 10, (area.height() - kMenuAllowance) * 9 / 10);
    }
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

void CChildFrame::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
{
    CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    if (CWnd* main = AfxGetMainWnd(); bActivate && main && m_menuDefault.GetSafeHmenu())
        ::SetMenu(main->m_hWnd, m_menuDefault.GetSafeHmenu());
}

void CChildFrame::OnDestroy()
{
    // The frame's own menu comes back before this window's menu goes.
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (main && main->m_hWnd && m_menuDefault.GetSafeHmenu() &&
        ::GetMenu(main->m_hWnd) == m_menuDefault.GetSafeHmenu())
        ::SetMenu(main->m_hWnd, main->m_menuDefault.GetSafeHmenu());
    CMDIChildWnd::OnDestroy();
    if (main && main->m_hWnd)
        main->PostMessage(WM_VL_CHILD_DESTROYED);
}
