#include "app/MainFrame.h"

#include "app/AppIds.h"
#include "app/Autosaver.h"
#include "app/ProfileEntries.h"
#include "app/Velmora4App.h"
#include "app/WindowPlacement.h"
#include "platform/core/Log.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/Document.h"
#include "platform/docview/View.h"
#include "platform/ipc/SingleInstance.h"
#include "platform/msg/Atom.h"

#include <QMainWindow>

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_MESSAGE(WM_VL_OPEN_FROM_INSTANCE, OnOpenFromInstance)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(vl::MainThreadRequests::kRunDialogMessage, OnWorkerRequest)
ON_MESSAGE(vl::MainThreadRequests::kMessageBoxMessage, OnWorkerRequest)
ON_MESSAGE(WM_VL_CHILD_DESTROYED, OnChildDestroyed)
ON_COMMAND(ID_APP_RESET_FRAME, OnResetFrame)
ON_COMMAND(ID_APP_RESET_TOOLS, OnResetTools)
END_MESSAGE_MAP()

namespace {

// The frame leaves this strip of the work area free at its left edge.
constexpr int kLeftStrip = 54;

} // namespace

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == CAutosaver::kTimerId)
        CAutosaver::OnTimer();
    else
        CMDIFrameWnd::OnTimer(nIDEvent);
}

CRect CMainFrame::DefaultPlacement()
{
    CRect work;
    GetWorkArea(work);
    return CRect(work.left + kLeftStrip, work.top, work.right, work.bottom);
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CWinApp* app = AfxGetApp();
    m_instance = std::make_unique<vl::SingleInstance>(vl::SingleInstance::defaultPath("main"));
    const std::string commandLine = app ? app->m_lpCmdLine.str() : std::string();
    switch (m_instance->start(commandLine)) {
    case vl::SingleInstance::Start::HandedOver:
        VL_LOG_INFO("another instance runs and has the command line");
        m_instance.reset();
        return FALSE;
    case vl::SingleInstance::Start::Failed:
        // Without the socket this start still works on its own.
        VL_LOG_WARNING("single-instance hand-over is not available");
        break;
    case vl::SingleInstance::Start::First:
        break;
    }
    if (!CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    m_instance->setReceiver(m_hWnd, WM_VL_OPEN_FROM_INSTANCE);
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    const CRect place = DefaultPlacement();
    MoveWindow(place.left, place.top, place.Width(), place.Height(), FALSE);
    RestoreWindowRect(IDS_PROFILE_WINDOW_RECT, this);
    // The tool boxes, the mini console, the status bar and the palette are created here once they exist;
    // the default layout is saved after them.
    SaveBarStateEntry(IDS_BARSTATE_DEFAULT_TOOLBAR, this);
    if (CVelmora4App* app = GetVelmoraApp())
        app->GetMainThreadRequests().setTarget(m_hWnd);
    m_viewKind = -1;
    ResetLayouts();
    if (m_viewKind != kNoDocument)
        switchToNoDocument();
    return 0;
}

void CMainFrame::OnClose()
{
    SaveLayoutSlot();
    if (!IsZoomed() && !IsIconic())
        SaveWindowRect(IDS_PROFILE_WINDOW_RECT, this);
    CFrameWnd::OnClose();
}

LRESULT CMainFrame::OnOpenFromInstance(WPARAM wParam, LPARAM)
{
    const auto atom = static_cast<ATOM>(wParam);
    CString text;
    const BOOL read = vl::atomText(atom, text);
    GlobalDeleteAtom(atom);
    if (!read)
        return 0;
    if (text.GetLength() > 0 && text[0] == '"')
        text = text.Mid(1);
    if (text.GetLength() >= 2 && text[text.GetLength() - 1] == '"')
        text = text.Left(text.GetLength() - 1);
    if (CWinApp* app = AfxGetApp(); app && !text.IsEmpty())
        app->OpenDocumentFile(text);
    return 0;
}

LRESULT CMainFrame::OnWorkerRequest(WPARAM, LPARAM)
{
    CVelmora4App* app = GetVelmoraApp();
    return app ? app->GetMainThreadRequests().service() : 0;
}

void CMainFrame::OnDestroy()
{
    if (CVelmora4App* app = GetVelmoraApp())
        app->GetMainThreadRequests().setTarget(nullptr);
    CMDIFrameWnd::OnDestroy();
}

LRESULT CMainFrame::OnChildDestroyed(WPARAM, LPARAM)
{
    AfterChildDestroyed();
    return 0;
}

void CMainFrame::OnResetFrame()
{
    ResetFramePosition();
}

void CMainFrame::OnResetTools()
{
    ResetFramePosition();
    ResetLayouts();
}

bool CMainFrame::IsLayoutSlotSaved(int kind) const
{
    return kind >= 0 && kind < kLayoutKinds && m_slots[static_cast<size_t>(kind)].saved;
}

void CMainFrame::SaveLayoutSlot()
{
    if (m_viewKind < 0 || m_viewKind >= kLayoutKinds)
        return;
    LayoutSlot& slot = m_slots[static_cast<size_t>(m_viewKind)];
    slot.saved = true;
    slot.state.clear();
    if (QMainWindow* window = mainWindow()) {
        const QByteArray state = window->saveState();
        slot.state.assign(state.constData(), static_cast<size_t>(state.size()));
    }
}

void CMainFrame::applyLayoutSlot(int kind)
{
    const LayoutSlot& slot = m_slots[static_cast<size_t>(kind)];
    if (QMainWindow* window = mainWindow(); window && !slot.state.empty())
        window->restoreState(QByteArray(slot.state.data(), static_cast<qsizetype>(slot.state.size())));
}

void CMainFrame::applyDefaultLayout(int)
{
    // The tool boxes show or hide here by the kind's default table once they exist.
    SaveLayoutSlot();
}

void CMainFrame::SetViewKind(int kind, bool force)
{
    if (kind == m_viewKind)
        return;
    if (!force && m_viewKind == kPrintPreview && (kind == kScore || kind == kScoreFlagged))
        return;
    SaveLayoutSlot();
    if (kind < 0 || kind >= kLayoutKinds)
        return;
    const int previous = m_viewKind;
    m_viewKind = kind;
    if (IsLayoutSlotSaved(kind) && previous != -1)
        applyLayoutSlot(kind);
    else
        applyDefaultLayout(kind);
}

void CMainFrame::switchToNoDocument()
{
    SaveLayoutSlot();
    const int previous = m_viewKind;
    m_viewKind = kNoDocument;
    if (IsLayoutSlotSaved(kNoDocument) && previous != -1)
        applyLayoutSlot(kNoDocument);
    else
        applyDefaultLayout(kNoDocument);
}

void CMainFrame::ResetLayouts()
{
    LoadBarStateEntry(IDS_BARSTATE_DEFAULT_TOOLBAR, this);
    for (LayoutSlot& slot : m_slots)
        slot = LayoutSlot{};
    const int kind = m_viewKind;
    m_viewKind = -1;
    SetViewKind(kind, false);
}

void CMainFrame::OnViewKindActivated(int viewKind, bool flag)
{
    int layout = kNoDocument;
    if (viewKind == kViewScore)
        layout = flag ? kScoreFlagged : kScore;
    else if (viewKind == kViewMidi)
        layout = kMidi;
    else if (viewKind == kViewImage)
        layout = kImage;
    if (viewKind == kViewScore || viewKind == kViewMidi || viewKind == kViewImage)
        SetViewKind(layout, false);
}

void CMainFrame::ActivateFrameToolsForView(int viewKind, bool flag)
{
    if (CMainFrame* frame = GetMainFrame())
        frame->OnViewKindActivated(viewKind, flag);
}

void CMainFrame::ResetFramePosition()
{
    if (IsIconic() || IsZoomed())
        ShowWindow(SW_RESTORE);
    const CRect place = DefaultPlacement();
    MoveWindow(place.left, place.top, place.Width(), place.Height(), TRUE);
}

void CMainFrame::AfterChildDestroyed()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (POSITION tp = app->GetFirstDocTemplatePosition(); tp;) {
        CDocTemplate* t = app->GetNextDocTemplate(tp);
        for (POSITION dp = t->GetFirstDocPosition(); dp;)
            if (CDocument* doc = t->GetNextDoc(dp); doc->GetFirstViewPosition())
                return;
    }
    if (m_viewKind != kNoDocument)
        switchToNoDocument();
}
