/*
 * Hosts the splitter of a score window and turns the window's menu commands into calls on it. The
 * frame keeps no copy of the arrangement: the update handlers ask the splitter each time, so the
 * marks also follow changes made by dragging or by a view. Its one piece of own state is a flag
 * that LoadFrame sets and the next ActivateFrame uses up. Sizing and activation messages pass
 * through here as well, to share out the panes and to tell the playback side.
 */
#include "dialogs/EMFFrame.h"

#include "app/CheckedMessageBox.h"
#include "app/Velmora4App.h"
#include "host/settings/PropertiesOwner.h"
#include "midiedit/MidiBaseFrame.h"
#include "platform/docview/MDIFrameWnd.h"
#include "platform/docview/WinApp.h"
#include "platform/msg/CmdUI.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CEMFFrame, CChildFrame)

namespace {

enum : UINT {
    IDS_OVERLAY_TITLE = 24910,
    IDS_OVERLAY_QUESTION,
    IDS_OVERLAY_DONT_SHOW,
    IDS_KEEP_OVERLAY,
    IDS_SPLIT_SCREEN
};
// Room the split leaves around the panes when it centres them, and the least a centred pane gets.
constexpr int kSplitGap = 10, kCentredMinimum = 20;

} // namespace

BEGIN_MESSAGE_MAP(CEMFFrame, CChildFrame)
ON_WM_SIZE()
ON_WM_MDIACTIVATE()
ON_COMMAND(CEMFFrame::ID_VIEW_IMAGE_AND_SCORE, OnViewImageAndScore)
ON_COMMAND(CEMFFrame::ID_VIEW_IMAGE_ONLY, OnViewImageOnly)
ON_COMMAND(CEMFFrame::ID_VIEW_SCORE_ONLY, OnViewScoreOnly)
ON_COMMAND(CEMFFrame::ID_SPLIT_HORIZONTAL, OnSplitHorizontal)
ON_COMMAND(CEMFFrame::ID_SPLIT_VERTICAL, OnSplitVertical)
ON_COMMAND(CEMFFrame::ID_CLOSE_OVERLAY, OnCloseOverlay)
ON_UPDATE_COMMAND_UI(CEMFFrame::ID_VIEW_IMAGE_AND_SCORE, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(CEMFFrame::ID_VIEW_IMAGE_ONLY, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(CEMFFrame::ID_VIEW_SCORE_ONLY, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(CEMFFrame::ID_SPLIT_HORIZONTAL, OnUpdateOrientation)
ON_UPDATE_COMMAND_UI(CEMFFrame::ID_SPLIT_VERTICAL, OnUpdateOrientation)
END_MESSAGE_MAP()

BOOL CEMFFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // This must be asked before the base class creates the window, because afterwards the new
    // frame could itself be the active child. Without a parent the application's main window is
    // asked instead.
    const auto* main = dynamic_cast<CMDIFrameWnd*>(pParentWnd ? pParentWnd : AfxGetMainWnd());
    m_openMaximized = main && !main->MDIGetActive();
    return CChildFrame::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

void CEMFFrame::ActivateFrame(int nCmdShow)
{
    // Only the default show command (-1) gives way to maximizing; an explicit one is obeyed. The
    // flag is cleared either way, so later activations leave the window's size alone.
    const bool maximize = m_openMaximized && nCmdShow == -1;
    m_openMaximized = false;
    // Shown at its normal size first, which it keeps for when it is restored.
    CChildFrame::ActivateFrame(nCmdShow);
    if (maximize)
        MDIMaximize();
}

BOOL CEMFFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    return m_splitter.CreateClient(this, pContext);
}

void CEMFFrame::OnSize(UINT nType, int cx, int cy)
{
    // Any resize shares the window evenly between two panes again.
    if (nType != SIZE_MINIMIZED && m_splitter.GetSafeHwnd()) {
        // With a height of 617 and a scroll bar of 17 pixels the top row gets (617 - 17 - 10) / 2
        // = 295. A lone pane needs no share, and the window test above covers size messages that
        // come before the splitter exists.
        if (m_splitter.GetRowCount() == 2)
            m_splitter.SetRowInfo(0, (cy - GetSystemMetrics(SM_CYHSCROLL) - kSplitGap) >> 1, kCentredMinimum);
        if (m_splitter.GetColumnCount() == 2)
            m_splitter.SetColumnInfo(0, (cx - GetSystemMetrics(SM_CXVSCROLL) - kSplitGap) >> 1,
                                     kCentredMinimum);
        // Setting row or column sizes only records them; this call moves the panes.
        m_splitter.RecalcLayout();
    }
    CChildFrame::OnSize(nType, cx, cy);
}

void CEMFFrame::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
{
    CChildFrame::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    CMidiBaseFrame::FollowActivation(this, bActivate, pDeactivateWnd);
}

void CEMFFrame::OnViewImageAndScore()
{
    m_splitter.ShowBoth();
}

void CEMFFrame::OnViewImageOnly()
{
    m_splitter.ShowImageLarge();
}

void CEMFFrame::OnViewScoreOnly()
{
    m_splitter.ShowScoreOnly();
}

void CEMFFrame::OnSplitHorizontal()
{
    m_splitter.SetHorizontal();
}

void CEMFFrame::OnSplitVertical()
{
    m_splitter.SetVertical();
}

void CEMFFrame::OnCloseOverlay()
{
    // The application's own settings come first and the program-wide ones stand in for them. With
    // neither, the question is skipped and the split still happens.
    IPropertiesOwner* settings = GetVelmoraApp();
    if (!settings)
        settings = const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
    if (settings && settings->GetSettingBool(kSettingAskOverlay)) {
        int doNotShow = 0;
        const int answer =
            ShowCheckedChoiceBox(CString::Load(IDS_OVERLAY_TITLE), CString::Load(IDS_OVERLAY_QUESTION),
                                 CString::Load(IDS_OVERLAY_DONT_SHOW), CString::Load(IDS_KEEP_OVERLAY),
                                 CString::Load(IDS_SPLIT_SCREEN), CString(), &doNotShow);
        // Any result other than yes or no leaves the preference as it was, while the tick against
        // asking again counts with every answer.
        if (answer == IDYES || answer == IDNO)
            settings->SetPrefBool(kPrefKeepOverlay, answer == IDYES);
        if (doNotShow)
            settings->SetSettingBool(kSettingAskOverlay, false);
    }
    // The answer affects only the stored preference; the panes become horizontal in each case.
    m_splitter.SetHorizontal();
}

void CEMFFrame::OnUpdateViewCommand(CCmdUI* pCmdUI)
{
    const CEMFSplitter::View shown = m_splitter.CurrentView();
    const CEMFSplitter::View mine = pCmdUI->m_nID == ID_VIEW_IMAGE_AND_SCORE ? CEMFSplitter::View::kBoth
                                    : pCmdUI->m_nID == ID_VIEW_IMAGE_ONLY    ? CEMFSplitter::View::kImageOnly
                                                                             : CEMFSplitter::View::kScoreOnly;
    pCmdUI->Enable(TRUE);
    // At most one of the three commands is marked. When the splitter reports kNone, with a pane at
    // exactly a fifth or four fifths, none is.
    pCmdUI->SetRadio(shown == mine);
}

void CEMFFrame::OnUpdateOrientation(CCmdUI* pCmdUI)
{
    const int mine = pCmdUI->m_nID == ID_SPLIT_VERTICAL ? CEMFSplitter::kVertical : CEMFSplitter::kHorizontal;
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_splitter.GetOrientation() == mine ? 1 : 0);
}
