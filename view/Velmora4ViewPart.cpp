// The score view's controller display commands (which graphical controller shows and how; painting
// them with the mouse is the cursor's drag work), its commands on whole parts, the full-page display and
// the page setup.

#include "view/Velmora4View.h"

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/toolbars/Palette.h"
#include "dialogs/EMFSplitter.h"
#include "platform/msg/CmdUI.h"
#include "platform/wnd/Menu.h"
#include "score/Score.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"
#include "view/ZoomWnd.h"

namespace {

// The cursor's shown bytes follow the display: a controller shows when it is the chosen one and the
// display is not invisible.
void recordShownControllers(CScoreCursor& cursor)
{
    // Invisibility overrides the choice of controller, so with an invisible display both shown
    // flags go off whichever kind is chosen.
    const bool visible = !cursor.IsControllersInvisible();
    cursor.SetVelocityMode(visible && cursor.IsVelocityKind());
    cursor.SetTempoMode(visible && cursor.IsTempoKind());
}

// The full-page display shows the pages whole.
constexpr UINT kZoom50Command = 40278;
// The page view mode of the full-page display: pages side by side.
constexpr std::uint32_t kPagesSideBySide = 0;

// Without a main frame the layout request is simply dropped, and the callers carry on with their
// own changes.
void setFrameLayout(int kind)
{
    if (CMainFrame* frame = GetMainFrame())
        frame->SetViewKind(kind, true);
}

} // namespace

// The mode is the command's distance from kControllersInvisible, so the command ids must stay
// consecutive and in the order of the cursor's modes: the first id gives 0, the next gives 1.
void CVelmora4View::OnControllerDisplay(UINT id)
{
    CVelmora4View* pane = GetScorePane();
    CScoreCursor* cursor = pane->GetCursor();
    if (!cursor)
        return;
    const int mode = static_cast<int>(id - vl::viewcmd::kControllersInvisible);
    // Only the mode change is skipped when the mode is already set; the flags, views and palette
    // are refreshed either way.
    if (cursor->GetControllerMode() != mode)
        cursor->SetControllerMode(mode);
    recordShownControllers(*cursor);
    pane->UpdateAllDocumentViews();
    pane->RefreshPaletteTool(false);
}

void CVelmora4View::OnUpdateControllerDisplay(CCmdUI* ui)
{
    const CScoreCursor* cursor = GetScorePane()->GetCursor();
    ui->SetRadio(cursor && cursor->GetControllerMode() ==
                               static_cast<int>(ui->m_nID - vl::viewcmd::kControllersInvisible));
}

// Picking the other controller switches to it, while picking the current one toggles its display.
// With velocity shown as a line, the tempo command switches to tempo and keeps the line, a second
// one hides it, and a third brings the line back.
void CVelmora4View::OnControllerKind(UINT id)
{
    CVelmora4View* pane = GetScorePane();
    CScoreCursor* cursor = pane->GetCursor();
    if (!cursor)
        return;
    const bool tempo = id == vl::viewcmd::kTempo;
    // The tempo curve is not painted over the Shift-held nudge mode's tools.
    if (tempo && (CPalette::Instance().GetMode() & CPalette::kModeShiftTools)) {
        CPalette::Instance().RestoreDefaultTools();
        pane->RefreshPaletteTool(false);
        pane->UpdateAllDocumentViews();
    }
    // This tells which controller is chosen, not whether it shows, so a chosen but hidden
    // controller takes the toggle branch below.
    const bool on = tempo ? cursor->IsTempoKind() : cursor->IsVelocityKind();
    if (!on) {
        if (tempo)
            cursor->SetTempoKind();
        else
            cursor->SetVelocityKind();
        // A display that is already visible keeps its style; only an invisible one is raised to
        // the line view, as the newly chosen controller would otherwise stay hidden.
        if (cursor->IsControllersInvisible())
            cursor->SetControllerMode(CScoreCursor::kControllersLine);
    } else {
        // Any mode other than the line view goes to the line view first, so hiding from such a
        // mode takes two commands.
        cursor->SetControllerMode(cursor->IsControllersLineView() ? CScoreCursor::kControllersInvisible
                                                                  : CScoreCursor::kControllersLine);
    }
    // This reads both the kind and the mode, so it has to follow the changes above.
    recordShownControllers(*cursor);
    pane->UpdateAllDocumentViews();
    pane->RefreshPaletteTool(false);
}

void CVelmora4View::OnUpdateControllerKind(CCmdUI* ui)
{
    const CScoreCursor* cursor = GetScorePane()->GetCursor();
    const bool tempo = ui->m_nID == vl::viewcmd::kTempo;
    ui->SetRadio(cursor && !cursor->IsControllersInvisible() &&
                 (tempo ? cursor->IsTempoKind() : cursor->IsVelocityKind()));
}

void CVelmora4View::OnInsertPart(UINT id)
{
    if (!m_cursor)
        return;
    if (id == vl::viewcmd::kInsertPartAbove)
        m_cursor->InsertPartAbove();
    else
        m_cursor->InsertPartBelow();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnSelectEntireStaff()
{
    if (!m_cursor)
        return;
    m_cursor->SelectEntireStaff(-1, -1);
    UpdateAllDocumentViews();
}

// The ossia goes where the context menu was opened, not where the mouse is now; ShowContextMenu
// stored that point in client coordinates.
void CVelmora4View::OnOssiaCommand(UINT id)
{
    if (!m_cursor)
        return;
    const CPoint at = ToScorePoint(m_contextPoint);
    if (id == vl::viewcmd::kRemoveOssia)
        m_cursor->DeleteOssiaAt(at.x, at.y);
    else
        m_cursor->InsertOssiaAt(at.x, at.y, id == vl::viewcmd::kInsertOssiaAbove);
    Invalidate(TRUE);
    UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdateRemoveOssia(CCmdUI* ui)
{
    ui->Enable(m_cursor && m_cursor->IsOssiaRow());
}

// Returns false when the palette's mode has no context menu: it takes the properties mode, or the
// insert or delete group mode with tool 0 active. True means the request was dealt with, even if
// the menu could not be loaded.
bool CVelmora4View::ShowContextMenu(CPoint point)
{
    const CPalette& palette = CPalette::Instance();
    const std::uint32_t modes = palette.GetMode();
    if (!(modes & CPalette::kModeProperties) &&
        !((modes & (CPalette::kModeInsert | CPalette::kModeDeleteGroup)) && palette.GetActiveTool() == 0))
        return false;
    // Stored before the menu is tracked, because the chosen command reaches OnOssiaCommand
    // separately and reads it there.
    m_contextPoint = point;
    CMenu menu;
    CMenu* popup = menu.LoadMenu(vl::viewcmd::kContextMenu) ? menu.GetSubMenu(0) : nullptr;
    if (!popup)
        return true;
    // The rows' states come from the frame's update pass before the menu shows.
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->GetSafeHmenu()), 0);
    CPoint screen = point;
    ClientToScreen(&screen);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    return true;
}

// An image pane hands the request to its companion, and the check against this keeps it from
// calling itself. A held m_savedViewState marks the display as active, so entering twice does not
// overwrite the saved view with full-page values.
void CVelmora4View::EnterFullPageDisplay()
{
    if (IsImagePane()) {
        if (CVelmora4View* companion = GetCompanionPane(); companion && companion != this)
            companion->EnterFullPageDisplay();
        return;
    }
    CScore* score = m_cursor ? m_cursor->GetScore() : nullptr;
    if (!score || m_savedViewState)
        return;
    // The split gives way to the whole pages; its first pane's size brings it back afterwards.
    int firstPaneSize = 0;
    // The size stays 0 when there is no split, which LeaveFullPageDisplay takes as nothing to
    // bring back.
    if (CSplitterWnd* split = m_paneCount == 2 ? GetSplitFrame() : nullptr) {
        int minimum = 0;
        if (GetSplitOrientation() == 1)
            split->GetColumnInfo(0, firstPaneSize, minimum);
        else
            split->GetRowInfo(0, firstPaneSize, minimum);
        CollapseSplit(split);
    }
    CPalette& palette = CPalette::Instance();
    // The snapshot must come before the calls below, which change the zoom, page mode and palette
    // mode it records.
    m_savedViewState = SavedViewState{
        GetZoom(), score->GetPageViewMode(), palette.GetMode(), GetScrollPosition(), firstPaneSize, false};
    setFrameLayout(CMainFrame::kPrintPreview);
    OnZoom(kZoom50Command);
    score->SetPageViewMode(kPagesSideBySide);
    palette.SetFlags(0xFFFFFFFFu, CPalette::kModeHand);
    RefreshPaletteTool(false);
    UpdateAllDocumentViews();
    OnActivateView(TRUE, this, nullptr);
}

void CVelmora4View::LeaveFullPageDisplay()
{
    if (IsImagePane()) {
        if (CVelmora4View* companion = GetCompanionPane(); companion && companion != this)
            companion->LeaveFullPageDisplay();
        return;
    }
    setFrameLayout(CMainFrame::kScore);
    // The state is copied and cleared first, so HasSavedViewState is already false while the view
    // is being restored, and a second call only resets the frame layout and activates the view.
    if (const std::optional<SavedViewState> saved = m_savedViewState) {
        m_savedViewState.reset();
        if (saved->firstPaneSize > 0)
            if (CWnd* split = GetParent())
                split->PostMessage(CEMFSplitter::WM_SPLIT_REQUEST, static_cast<WPARAM>(saved->firstPaneSize),
                                   0);
        if (CScore* score = m_cursor ? m_cursor->GetScore() : nullptr)
            score->SetPageViewMode(saved->pageViewMode);
        SetZoom(saved->zoom);
        UpdateAllDocumentViews();
        CPalette::Instance().SetFlags(0xFFFFFFFFu, saved->paletteFlags);
        RefreshPaletteTool(false);
        // The saved offsets were measured under the saved page mode and zoom, so scrolling waits
        // until both are back.
        ScrollToPixels(saved->scroll.x, saved->scroll.y);
        if (saved->showScanView && !CZoomWnd::Instance().IsVisible())
            OnScanViewCommand(CZoomWnd::kShowCommand);
    }
    OnActivateView(TRUE, this, nullptr);
}

void CVelmora4View::OnUpdateEnterFullPageDisplay(CCmdUI* ui)
{
    ui->Enable(!GetScorePane()->HasSavedViewState());
}

void CVelmora4View::OnPageSetup()
{
    CVelmora4View* pane = GetScorePane();
    if (pane != this) {
        pane->OnPageSetup();
        return;
    }
    if (!m_cursor)
        return;
    EnterFullPageDisplay();
    // Taken before the dialog runs, so it holds the layout setting from before the page setup.
    m_scanLayoutSnapshot = m_cursor->GetScore()->GetParam(0) != 0;
    const bool back = m_cursor->RunPageSetup();
    UpdateAllDocumentViews();
    SwitchToScanViewAfterReflow();
    // Otherwise the full-page display stays on with its saved state kept for a later leave. If it
    // was already on before the setup, a true result ends it as well.
    if (back)
        LeaveFullPageDisplay();
}

void CVelmora4View::OnScoreDialogCommand(UINT id)
{
    if (!m_cursor)
        return;
    switch (id) {
    case vl::viewcmd::kScoreHeader:
        m_cursor->EditScoreHeader();
        break;
    case vl::viewcmd::kGoTo:
        m_cursor->RunGoToDialog();
        break;
    case vl::viewcmd::kAddEmptyPages:
        m_cursor->AddEmptyPages();
        break;
    // This case returns by itself because the views must be updated between the dialog and the
    // possible switch to the scan view.
    case vl::viewcmd::kFormatScore:
        m_scanLayoutSnapshot = m_cursor->GetScore()->GetParam(0) != 0;
        m_cursor->RunFormatScore();
        UpdateAllDocumentViews();
        SwitchToScanViewAfterReflow();
        return;
    case vl::viewcmd::kUnifyScore:
        m_cursor->RunUnifyScore();
        break;
    default:
        return;
    }
    UpdateAllDocumentViews();
}
