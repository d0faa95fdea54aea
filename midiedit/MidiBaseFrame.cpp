/*
 * Passes the document of a newly activated window to the one console that all frames share. The
 * activation message runs the base class first, then a static helper that needs no CMidiBaseFrame,
 * so other frame classes can call it.
 */
#include "midiedit/MidiBaseFrame.h"

#include "app/Velmora4Doc.h"
#include "midiedit/MidiConsoleFollower.h"
#include "platform/docview/View.h"
#include "platform/wnd/WindowMessageMap.h"

IMPLEMENT_DYNCREATE(CMidiBaseFrame, CChildFrame)

BEGIN_MESSAGE_MAP(CMidiBaseFrame, CChildFrame)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

namespace {
// Not owned; while it is null, activations are ignored.
IMidiConsoleFollower* g_console = nullptr;
} // namespace

void CMidiBaseFrame::SetConsole(IMidiConsoleFollower* console)
{
    g_console = console;
}

IMidiConsoleFollower* CMidiBaseFrame::GetConsole()
{
    return g_console;
}

void CMidiBaseFrame::FollowActivation(CFrameWnd* activated, BOOL activate, CWnd* deactivated)
{
    if (!activate || !activated || !g_console || !g_console->IsFollowingActiveDocument())
        return;
    const CDocument* before = nullptr;
    // With no previous frame or view, `before` stays null and any document counts as new.
    if (auto* frame = dynamic_cast<CFrameWnd*>(deactivated))
        if (const CView* view = frame->GetActiveView())
            before = view->GetDocument();
    const CView* view = activated->GetActiveView();
    auto* document = view ? dynamic_cast<CVelmora4Doc*>(view->GetDocument()) : nullptr;
    // Switching between two windows of one document leaves the console alone.
    if (document && document != before)
        g_console->FollowDocument(document);
}

void CMidiBaseFrame::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
{
    CChildFrame::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    FollowActivation(this, bActivate, pDeactivateWnd);
}
