// The score view's controller display commands (which graphical controller shows and how; painting
// them with the mouse is the cursor's drag work) and its commands on whole parts.

#include "view/Velmora4View.h"

#include "app/toolbars/Palette.h"
#include "platform/msg/CmdUI.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"

namespace {

// The pane that carries the command out: the image pane hands it to the score pane.
CVelmora4View* scorePaneOf(CVelmora4View* view)
{
    if (view->IsImagePane())
        if (CVelmora4View* companion = view->GetCompanionPane())
            return companion;
    return view;
}

// The cursor's shown bytes follow the display: a controller shows when it is the chosen one and the
// display is not invisible.
void recordShownControllers(CScoreCursor& cursor)
{
    const bool visible = !cursor.IsControllersInvisible();
    cursor.SetVelocityMode(visible && cursor.IsVelocityKind());
    cursor.SetTempoMode(visible && cursor.IsTempoKind());
}

} // namespace

void CVelmora4View::OnControllerDisplay(UINT id)
{
    CVelmora4View* pane = scorePaneOf(this);
    CScoreCursor* cursor = pane->GetCursor();
    if (!cursor)
        return;
    const int mode = static_cast<int>(id - vl::viewcmd::kControllersInvisible);
    if (cursor->GetControllerMode() != mode)
        cursor->SetControllerMode(mode);
    recordShownControllers(*cursor);
    pane->UpdateAllDocumentViews();
    pane->RefreshPaletteTool(false);
}

void CVelmora4View::OnUpdateControllerDisplay(CCmdUI* ui)
{
    const CScoreCursor* cursor = scorePaneOf(this)->GetCursor();
    ui->SetRadio(cursor &&
                 cursor->GetControllerMode() == static_cast<int>(ui->m_nID - vl::viewcmd::kControllersInvisible));
}

void CVelmora4View::OnControllerKind(UINT id)
{
    CVelmora4View* pane = scorePaneOf(this);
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
    const bool on = tempo ? cursor->IsTempoKind() : cursor->IsVelocityKind();
    if (!on) {
        if (tempo)
            cursor->SetTempoKind();
        else
            cursor->SetVelocityKind();
        if (cursor->IsControllersInvisible())
            cursor->SetControllerMode(CScoreCursor::kControllersLine);
    } else {
        cursor->SetControllerMode(cursor->IsControllersLineView() ? CScoreCursor::kControllersInvisible
                                                                  : CScoreCursor::kControllersLine);
    }
    recordShownControllers(*cursor);
    pane->UpdateAllDocumentViews();
    pane->RefreshPaletteTool(false);
}

void CVelmora4View::OnUpdateControllerKind(CCmdUI* ui)
{
    const CScoreCursor* cursor = scorePaneOf(this)->GetCursor();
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
