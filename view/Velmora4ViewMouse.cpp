// The score view's mouse handlers and its edit-mode, palette-tool, undo and redo commands. Presses, moves
// and releases over the score area go to the cursor; the rulers keep theirs.

#include "view/Velmora4View.h"

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "elements/UndoList.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/OwnerDraw.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/msg/CmdUI.h"
#include "platform/wnd/Menu.h"
#include "platform/wnd/SystemMetrics.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreClipboard.h"
#include "score/ScoreSelection.h"
#include "score/System.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"
#include "view/ZoomWnd.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Turns mouse messages and command ids into calls on the cursor, the shared palette and the
// document's undo list. Client points pass through ToScorePoint before the cursor sees them, while
// ruler hits and drags use the raw client point. Mode and tool commands change palette flags and
// then call RefreshPaletteTool; changes to the score end by updating the document's views. Undo
// and redo ask the list for the affected line before stepping, then hand it to layOutAfterStep.
// Copy, cut and paste are offered to the text editor first and reach the score only when it
// declines them.
constexpr std::uint32_t kModeMask = CPalette::kExclusiveModes;

// The flags a mode toggle (select, zoom, nudge) found when it was entered, for its second press.
std::uint32_t g_savedMode = CPalette::kModeInsert;

// Maps a command id to its palette flag; two ids may share one, as kInsert and kInsertAlt do. An
// unknown id gives 0, so OnUpdateModeCommand shows it as off. The last three flags are independent
// switches, which OnModeCommand flips one by one instead of swapping under kModeMask.
std::uint32_t modeBitOf(UINT id)
{
    using namespace vl::viewcmd;
    switch (id) {
    case kInsert:
    case kInsertAlt:
        return CPalette::kModeInsert;
    case kDeleteGroup:
    case kDeleteGroupToggle:
        return CPalette::kModeDeleteGroup;
    case kSelect:
        return CPalette::kModeSelect;
    case kZoom:
        return CPalette::kModeZoom;
    case kNudge:
        return CPalette::kModeNudge;
    case kProperties:
        return CPalette::kModeProperties;
    case kHand:
        return CPalette::kModeHand;
    case kHiddenSymbols:
        return CScoreCursor::kHiddenSymbolsMode;
    case kAutoSpacing:
        return CScoreCursor::kAutoSpacing;
    case kAutoBeaming:
        return CScoreCursor::kAutoBeaming;
    default:
        return 0;
    }
}

} // namespace

// Adds the scroll offset and takes off the ruler bands. With a left band of 20 and a scroll of
// 400, client x 150 becomes 530. A point inside a band of an unscrolled view comes out negative (x
// 5 gives -15), so presses test the bands before they convert.
CPoint CVelmora4View::ToScorePoint(CPoint point) const
{
    const CPoint scroll = GetScrollPosition();
    return CPoint(point.x + scroll.x - GetLeftBand(), point.y + scroll.y - GetTopBand());
}

// The null sender means that this view is updated too; OnDrumTrack passes itself instead and is
// left out.
void CVelmora4View::UpdateAllDocumentViews()
{
    if (CDocument* doc = GetDocument())
        doc->UpdateAllViews(nullptr, kHintGeneral, nullptr);
}

// --- Mouse ------------------------------------------------------------------------------------------

void CVelmora4View::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The capture is taken before the band tests because a ruler drag also needs its moves and its
    // release when the pointer leaves the window. OnLButtonUp gives it back first thing on every
    // path.
    SetCaptureForPress();
    // Read before the press is handled, so it holds the score's state from before any edit the
    // press starts; false without a cursor.
    m_scanLayoutSnapshot = m_cursor && m_cursor->GetScore()->GetParam(0) != 0;
    // The top band is tested first, so a press in the corner where both bands meet goes to the
    // horizontal ruler.
    if (point.y < GetTopBand()) {
        m_horizontalRuler.RulerHitTest(point.x, point.y);
        return;
    }
    if (point.x < GetLeftBand()) {
        m_verticalRuler.RulerHitTest(point.x, point.y);
        return;
    }
    const std::uint32_t modes = CPalette::Instance().GetMode();
    const bool handOrZoom = (modes & (CPalette::kModeHand | CPalette::kModeZoom)) != 0;
    // An image pane lets the cursor have the press only in hand or zoom mode. In insert mode, for
    // example, a press there skips this block but still refreshes the tool and brings the zoom
    // window's owner forward.
    if (m_cursor && !(IsImagePane() && !handOrZoom)) {
        const CPoint score = ToScorePoint(point);
        m_cursor->ArmSelectionRect(false);
        if (m_cursor->OnLButtonDown(score.x, score.y, nFlags)) {
            Invalidate(FALSE);
            UpdateAllDocumentViews();
        }
    }
    RefreshPaletteTool(true);
    CZoomWnd::Instance().BringOwnerToFront(this);
}

void CVelmora4View::OnRButtonDown(UINT nFlags, CPoint point)
{
    if (point.y < GetTopBand() || point.x < GetLeftBand() || !m_cursor || IsImagePane())
        return;
    // The menu gets the first chance. When it takes the press, no capture is set and the cursor
    // hears nothing, so no right-button drag begins.
    if (ShowContextMenu(point))
        return;
    SetCaptureForPress();
    const CPoint score = ToScorePoint(point);
    m_cursor->OnRButtonDown(score.x, score.y, nFlags);
    Invalidate(FALSE);
    UpdateAllDocumentViews();
}

void CVelmora4View::OnRButtonUp(UINT, CPoint point)
{
    ReleaseCapture();
    if (!m_cursor)
        return;
    m_cursor->EndInteraction(ToScorePoint(point));
    SwitchToScanViewAfterReflow();
}

void CVelmora4View::OnMouseMove(UINT nFlags, CPoint point)
{
    // A picked ruler mark follows the pointer.
    if (m_verticalRuler.GetActiveMark() || m_horizontalRuler.GetActiveMark()) {
        // The vertical ruler is asked first here and in OnLButtonUp, so the ruler that was dragged
        // is also the one whose drag is ended. Each ruler gets only the coordinate along its own
        // axis, and neither the hand nor the cursor sees the move.
        if (m_verticalRuler.GetActiveMark())
            m_verticalRuler.RulerDrag(point.y);
        else
            m_horizontalRuler.RulerDrag(point.x);
        Invalidate(FALSE);
        CScrollZoomView::OnMouseMove(nFlags, point);
        return;
    }
    const std::uint32_t modes = CPalette::Instance().GetMode();
    // The hand drags the page along with the pointer. Positions are set whole: a scroll bar's 16-bit
    // thumb word would send long scores back to the wrong place.
    if ((modes & CPalette::kModeHand) && (nFlags & MK_LBUTTON)) {
        const CPoint last = GetLastMouse();
        if (point != last) {
            const CPoint scroll = GetScrollPosition();
            // The scroll moves against the pointer, so the page follows it: from x 200 to 180 with
            // a scroll of 500 gives 500 - (180 - 200) = 520, and the page shifts 20 pixels left.
            ScrollToPixels(scroll.x - (point.x - last.x), scroll.y - (point.y - last.y));
            RefreshPaletteTool(true);
            Invalidate(FALSE);
            // Paints at once instead of waiting for the message queue to run empty, so the page
            // keeps up with a fast drag.
            UpdateWindow();
        }
        CScrollZoomView::OnMouseMove(nFlags, point);
        return;
    }
    const bool handOrZoom = (modes & (CPalette::kModeHand | CPalette::kModeZoom)) != 0;
    const bool buttons = (nFlags & (MK_LBUTTON | MK_RBUTTON)) != 0;
    const bool inBand = point.y < GetTopBand() || point.x < GetLeftBand();
    // A plain hover over a ruler band stays away from the cursor, but with a button down the move
    // goes through, so a drag that began on the score carries on across the bands. The image pane
    // follows the same hand or zoom rule as in OnLButtonDown.
    if (m_cursor && !(!buttons && inBand) && !(IsImagePane() && !handOrZoom)) {
        const CPoint score = ToScorePoint(point);
        if (m_cursor->OnMouseMove(score.x, score.y, nFlags))
            UpdateAllDocumentViews();
        FollowMouseInScanView(score);
    }
    CScrollZoomView::OnMouseMove(nFlags, point);
}

// Ends either a ruler drag or the cursor's interaction, never both. The move posted near the end
// carries no button flags, so OnMouseMove treats it as a plain hover and, over a band, does not
// pass it to the cursor.
void CVelmora4View::OnLButtonUp(UINT, CPoint point)
{
    ReleaseCapture();
    if (m_verticalRuler.GetActiveMark() || m_horizontalRuler.GetActiveMark()) {
        (m_verticalRuler.GetActiveMark() ? m_verticalRuler : m_horizontalRuler).RulerEndDrag();
        // The ruler drag may have changed the layout the cursor works from, so the cursor is
        // brought in line before the switch to the Scan View is considered.
        if (m_cursor)
            m_cursor->SyncWithScore();
        SwitchToScanViewAfterReflow();
        return;
    }
    RefreshPaletteTool(false);
    const std::uint32_t modes = CPalette::Instance().GetMode();
    const bool handOrZoom = (modes & (CPalette::kModeHand | CPalette::kModeZoom)) != 0;
    const bool toCursor = m_cursor && !(IsImagePane() && !handOrZoom);
    // When the cursor is absent or barred by the image pane rule, the views are updated
    // regardless; otherwise its answer decides. The order of the test also keeps a null cursor
    // from being called.
    if (!toCursor || m_cursor->OnLButtonUp())
        UpdateAllDocumentViews();
    // The hover state is rebuilt at the point where the button went up.
    if (m_hWnd)
        PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    SwitchToScanViewAfterReflow();
}

// --- Modes and tools ----------------------------------------------------------------------------------

void CVelmora4View::OnModeCommand(UINT id)
{
    using namespace vl::viewcmd;
    CPalette& palette = CPalette::Instance();
    const std::uint32_t bit = modeBitOf(id);
    const std::uint32_t modes = palette.GetMode();
    switch (id) {
    case kSelect:
    case kZoom:
    case kNudge:
        // A toggle: a second press goes back to what the first one left.
        if (modes & bit) {
            // Going back can land in the same mode. From insert, pressing select, zoom, zoom
            // leaves select active with select also saved; another select press would then change
            // nothing, so the check below falls back to insert.
            palette.SetFlags(kModeMask, g_savedMode & kModeMask);
            if (palette.GetMode() & bit)
                palette.SetFlags(kModeMask, CPalette::kModeInsert);
        } else {
            // There is one saved value for all views and all three toggles, so entering zoom from
            // select replaces what select had saved.
            g_savedMode = modes & kModeMask;
            palette.SetFlags(kModeMask, bit);
        }
        break;
    case kDeleteGroupToggle:
        // The first press enters the mode. Later presses do not leave it through this branch: they
        // put the active tool aside or, when there is none, bring the default tools back.
        if (!(modes & CPalette::kModeDeleteGroup)) {
            palette.SetFlags(kModeMask, CPalette::kModeDeleteGroup);
        } else if (palette.GetActiveTool() != 0) {
            palette.putToolsAside();
        } else {
            palette.RestoreDefaultTools();
        }
        break;
    case kHiddenSymbols:
        // The exclusive-or turns over this one flag and the mask confines the change to it, so the
        // current edit mode stays as it is.
        palette.SetFlags(bit, modes ^ bit);
        if (CVelmora4Doc* doc = GetDocument(); doc && doc->GetScore())
            doc->GetScore()->Repaginate(nullptr);
        Invalidate(TRUE);
        break;
    case kAutoSpacing:
    case kAutoBeaming:
        palette.SetFlags(bit, modes ^ bit);
        // These two flags change neither the current tool nor anything already drawn, so the
        // refresh and the view update below are skipped.
        return;
    default:
        // The remaining modes are set, not toggled: pressing one again leaves it on.
        palette.SetFlags(kModeMask, bit);
        break;
    }
    RefreshPaletteTool(false);
    UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdateModeCommand(CCmdUI* ui)
{
    const std::uint32_t bit = modeBitOf(ui->m_nID);
    const bool on = (CPalette::Instance().GetMode() & bit) != 0;
    // The two independent switches get a check mark and the exclusive modes a radio mark.
    // kInsertAlt and kDeleteGroupToggle share their flag with another command and get no mark
    // here.
    if (ui->m_nID == vl::viewcmd::kAutoSpacing || ui->m_nID == vl::viewcmd::kAutoBeaming)
        ui->SetCheck(on ? 1 : 0);
    else if (ui->m_nID != vl::viewcmd::kInsertAlt && ui->m_nID != vl::viewcmd::kDeleteGroupToggle)
        ui->SetRadio(on);
}

void CVelmora4View::OnEscape()
{
    // Escape leaves the full pages of Print Preview for the main view, as previews are left.
    if (CVelmora4View* pane = GetScorePane(); pane->HasSavedViewState()) {
        // This Escape is used up by leaving the preview, so the palette keeps its mode and tool;
        // it takes another one to reach the lines below. The pane may be this view's companion
        // when the key arrives in the image pane.
        pane->LeaveFullPageDisplay();
        return;
    }
    CPalette& palette = CPalette::Instance();
    palette.SetFlags(kModeMask, CPalette::kModeProperties);
    palette.ClearToolChecks(true);
    RefreshPaletteTool(false);
}

void CVelmora4View::OnToolCommand(UINT id)
{
    CPalette& palette = CPalette::Instance();
    palette.SelectTool(static_cast<int>(id));
    // A click on a tool bar may have moved the focus away; taking it back lets the letter and
    // digit keys reach this view again.
    if (m_hWnd)
        SetFocus();
    palette.SetFlags(kModeMask, CPalette::kModeInsert);
    CommitTextEditor();
    RefreshPaletteTool(false);
}

void CVelmora4View::OnUpdateToolCommand(CCmdUI* ui)
{
    const CPalette& palette = CPalette::Instance();
    const int id = static_cast<int>(ui->m_nID);
    const BYTE state = palette.GetToolState(id);
    // Both flags must be set: a tool that is checked but not enabled is shown unchecked and
    // greyed.
    ui->SetCheck((state & (CPalette::kChecked | CPalette::kEnabled)) ==
                 (CPalette::kChecked | CPalette::kEnabled));
    ui->Enable((state & CPalette::kEnabled) != 0);
}

// The voice that clicks in change-voice mode move the touched stem or rest to.
void CVelmora4View::OnVoiceCommand(UINT id)
{
    // Voices count from 1, so kFirstVoice selects voice 1. OnVoiceColorMenu builds its item ids by
    // the inverse sum, and the two must stay in step.
    if (m_cursor)
        m_cursor->SetCurrentVoice(static_cast<int>(id - vl::viewcmd::kFirstVoice) + 1);
    showVoiceOnFrame();
}

int CVelmora4View::GetVoiceColourMode()
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    // The colour mode is the lowest two bits of the setting, so it ranges from 0 to 3; without
    // program settings it is 0.
    return program ? static_cast<int>(program->GetSettingDword(vl::viewcmd::kSettingVoiceColours) & 0x3) : 0;
}

void CVelmora4View::showVoiceOnFrame()
{
    if (CMainFrame* frame = GetMainFrame())
        frame->SetVoiceButtonImages(m_cursor ? m_cursor->GetCurrentVoice() : 1, GetVoiceColourMode() != 0);
}

void CVelmora4View::OnColourModeCommand(UINT id)
{
    // The program's settings are registered read-only; the colour mode is one the user changes here.
    auto* program = const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
    if (!program)
        return;
    // Only the two mode bits are replaced. A stored 0x15 with the command kBlackVoices + 2 keeps
    // 0x14 and is written back as 0x16. The ids must therefore stay within kBlackVoices to
    // kBlackVoices + 3, or they would spill into the kept bits.
    const DWORD kept = program->GetSettingDword(vl::viewcmd::kSettingVoiceColours) & ~DWORD{0x3};
    program->SetSettingDword(vl::viewcmd::kSettingVoiceColours, kept | (id - vl::viewcmd::kBlackVoices));
    showVoiceOnFrame();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdateColourModeCommand(CCmdUI* ui)
{
    ui->SetRadio(GetVoiceColourMode() == static_cast<int>(ui->m_nID - vl::viewcmd::kBlackVoices));
}

void CVelmora4View::OnVoiceColorMenu()
{
    CPalette& palette = CPalette::Instance();
    if (!(palette.GetMode() & CPalette::kModeVoiceColour)) {
        // The mode is set before the menu opens, so it stays on even when the menu is closed
        // without a choice.
        palette.SetFlags(kModeMask, CPalette::kModeVoiceColour);
        RefreshPaletteTool(false);
    }
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    // Owner-drawn items: each shows its voice's colour; the item data is the voice.
    const int current = m_cursor ? m_cursor->GetCurrentVoice() : 1;
    for (int voice = 1; voice <= CVerticalEventChunk::kSlots; ++voice)
        menu.AppendMenu(MF_OWNERDRAW | (voice == current ? MF_CHECKED : 0),
                        vl::viewcmd::kFirstVoice + static_cast<UINT>(voice) - 1,
                        reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(voice)));
    CRect button;
    if (CMainFrame* frame = GetMainFrame())
        frame->GetVoiceColorButtonRect(button);
    // This view owns the menu, so the measure, draw and command messages of its items come here.
    // The items carry no text of their own: OnMeasureItem and OnDrawItem rebuild it from the voice
    // number in the item data.
    menu.TrackPopupMenu(TPM_LEFTALIGN, button.left, button.bottom, this);
}

void CVelmora4View::OnMeasureItem(int, LPMEASUREITEMSTRUCT item)
{
    if (!item || item->CtlType != ODT_MENU)
        return;
    const int height = GetSystemMetrics(SM_CYMENU);
    // 64 pixels, or more where the menu font's "Voice n" needs them beside the check mark and the square.
    CString format, text;
    format.LoadString(vl::viewcmd::kIdsVoiceItem);
    text.Format(format, static_cast<int>(item->itemData));
    CClientDC dc(this);
    // One menu height is for the check mark's square, one for the colour square, and 8 pixels are
    // spare. With a height of 20, a text 50 wide needs 98 pixels, while one 10 wide needs 58 and
    // gets the minimum of 64.
    const int needed = dc.GetTextExtent(text).cx + 2 * height + 8;
    item->itemWidth = static_cast<UINT>(std::max(64, needed));
    item->itemHeight = static_cast<UINT>(height);
}

void CVelmora4View::OnDrawItem(int, LPDRAWITEMSTRUCT item)
{
    constexpr UINT kPrefFirstVoiceColour = 1553;
    if (!item || item->CtlType != ODT_MENU)
        return;
    CDC& dc = *CDC::FromHandle(item->hDC);
    // The colours, background mode and pen position changed below belong to the menu's device
    // context, so they are saved here and restored at the end. FillSolidRect changes the
    // background colour as well.
    const int saved = dc.SaveDC();
    CRect rect(item->rcItem);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    dc.FillSolidRect(&rect, selected ? GetSysColor(COLOR_HIGHLIGHT) : dc.GetBkColor());
    dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    dc.SetBkMode(TRANSPARENT);
    rect.DeflateRect(2, 2);
    // Measured after the rectangle has shrunk by 2 on each edge: an item 20 high gives a side of
    // 16. The check mark then runs through the offsets (3, 8), (6, 12) and (12, 3) from the top
    // left corner.
    const int side = rect.Height();
    if (item->itemState & ODS_CHECKED) {
        // A check mark in the square at the left.
        dc.MoveTo(rect.left + side / 5, rect.top + side / 2);
        dc.LineTo(rect.left + side * 2 / 5, rect.top + side * 4 / 5);
        dc.LineTo(rect.left + side * 4 / 5, rect.top + side / 5);
    }
    // The square's width is skipped whether or not the item is checked, so all voice names start
    // at the same x.
    rect.left += side;
    const int voice = static_cast<int>(item->itemData);
    CString format, text;
    format.LoadString(vl::viewcmd::kIdsVoiceItem);
    text.Format(format, voice);
    dc.TextOut(rect.left, rect.top, text);
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    const CRect swatch(rect.right - side, rect.top, rect.right, rect.bottom);
    dc.FillSolidRect(&swatch,
                     program ? program->GetPrefDword(kPrefFirstVoiceColour + static_cast<UINT>(voice)) : 0);
    dc.Draw3dRect(&swatch, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    dc.RestoreDC(saved);
}

void CVelmora4View::OnUpdateVoiceColorMenu(CCmdUI* ui)
{
    ui->SetCheck((CPalette::Instance().GetMode() & CPalette::kModeVoiceColour) != 0);
    ui->Enable(GetVoiceColourMode() == 1);
}

void CVelmora4View::OnToolCycleCommand(UINT id)
{
    using namespace vl::viewcmd;
    CPalette& palette = CPalette::Instance();
    if (id == kDotToggle || id == kMultipleTieToggle) {
        const int tool = id == kDotToggle ? 16432 : 16415;
        const std::uint32_t modes = palette.GetMode();
        // Choosing the tool and changing its mode are separate presses. The first one selects the
        // tool in insert mode; further ones swap insert and delete by group, and from any other
        // mode, such as select, the tool returns to insert.
        if (palette.GetActiveTool() != tool) {
            palette.ClearToolChecks(true);
            palette.SelectTool(tool);
            palette.SetFlags(kModeMask, CPalette::kModeInsert);
        } else if (modes & (CPalette::kModeInsert | CPalette::kModeDeleteGroup)) {
            // Insert becomes delete by group and back.
            palette.SetFlags(CPalette::kModeInsert | CPalette::kModeDeleteGroup,
                             (modes ^ (CPalette::kModeInsert | CPalette::kModeDeleteGroup)) &
                                 (CPalette::kModeInsert | CPalette::kModeDeleteGroup));
        } else {
            palette.SetFlags(kModeMask, CPalette::kModeInsert);
        }
    } else if (id == kClusterToggle) {
        // Tool 16409 alternates with the duration tools 16400 to 16408. Leaving it returns to the
        // last duration tool used, or to 16403 when the remembered id is outside that range.
        const int checked = palette.FindCheckedTool(16400, 16409);
        if (checked == 16409 && palette.GetLastDurationTool() >= 16400 &&
            palette.GetLastDurationTool() <= 16408)
            palette.SelectTool(palette.GetLastDurationTool());
        else if (checked == 16409)
            palette.SelectTool(16403);
        else
            palette.SelectTool(16409);
    } else if (id == kBeamCycle) {
        // The cycle needs a checked tool from 16404 to 16408 and otherwise does nothing. It runs
        // 16410, 16411, 16412 and round again, starting at 16410 when none of the three is
        // checked.
        if (!palette.FindCheckedTool(16404, 16408))
            return;
        if (palette.IsChecked(16410))
            palette.SelectTool(16411);
        else if (palette.IsChecked(16411))
            palette.SelectTool(16412);
        else
            palette.SelectTool(16410);
    }
    RefreshPaletteTool(false);
}

// --- Undo and redo ------------------------------------------------------------------------------------

void CVelmora4View::OnEditUndo()
{
    CVelmora4Doc* doc = GetDocument();
    if (!doc)
        return;
    // Read before the step moves the position.
    const CUndoList::LineReach line = doc->GetUndoList().GetLineOfUndo();
    if (doc->GetUndoList().Undo())
        layOutAfterStep(line.partId, line.systemIds);
}

void CVelmora4View::OnEditRedo()
{
    CVelmora4Doc* doc = GetDocument();
    if (!doc)
        return;
    const CUndoList::LineReach line = doc->GetUndoList().GetLineOfRedo();
    if (doc->GetUndoList().Redo())
        layOutAfterStep(line.partId, line.systemIds);
}

void CVelmora4View::layOutAfterStep(std::uint32_t partId, const std::vector<std::uint32_t>& systemIds)
{
    // A step whose edit laid out its line alone changed nothing the other lines are placed by, and its
    // inverse changes the same: laying out every page again would only cost the time.
    CLayoutLine* line = m_cursor ? m_cursor->FindLineOfSystems(partId, systemIds) : nullptr;
    // Each test depends on the one before: the line must be found, its texts measured again, and
    // the line laid out alone. The first failure falls through to measuring and laying out the
    // whole score. A line can only come from a cursor, so the cursor is valid in the last test.
    if (!line || !RemeasureTexts(line) || !m_cursor->RelayoutLineAlone(*line)) {
        RemeasureTexts();
        // Both callers have already checked the document, so it is used here without a test; a new
        // caller must do the same.
        if (CScore* score = GetDocument()->GetScore()) {
            score->Repaginate(nullptr);
            score->Repaginate(nullptr);
        }
    }
    UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdateEditUndo(CCmdUI* ui)
{
    CVelmora4Doc* doc = GetDocument();
    ui->Enable(doc && doc->GetUndoList().CanUndo());
}

void CVelmora4View::OnUpdateEditRedo(CCmdUI* ui)
{
    CVelmora4Doc* doc = GetDocument();
    ui->Enable(doc && doc->GetUndoList().CanRedo());
}

void CVelmora4View::OnEditSelectAll()
{
    if (m_cursor)
        m_cursor->SelectAll();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnEditDelete()
{
    // The Delete key reaches an open editor as a key, not as the command.
    if (m_cursor && m_cursor->OnEditorKey(VK_DELETE, false)) {
        Invalidate(FALSE);
        return;
    }
    if (m_cursor)
        m_cursor->DeleteSelection();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnEditCopy()
{
    // True means that the open text editor took the command, and the score's selection and
    // clipboard are then left alone. Cut and both pastes begin the same way.
    if (m_cursor && m_cursor->GetTextEdit().command(vl::viewcmd::kCopy))
        return;
    if (m_cursor)
        m_cursor->CopySelectionToClipboards();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnEditCut()
{
    if (m_cursor && m_cursor->GetTextEdit().command(vl::viewcmd::kCut))
        return;
    if (m_cursor)
        m_cursor->CutSelection();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnEditPaste()
{
    if (m_cursor && m_cursor->GetTextEdit().command(vl::viewcmd::kPaste))
        return;
    if (!m_cursor)
        return;
    CScoreClipboard& clipboard = CScoreCursor::GetScoreClipboard();
    // Every Paste command asks again, whatever the last one was told.
    clipboard.SetAskBeforePaste(true);
    // The paste goes in at the system of the first selected measure, counted from 0: a selection
    // starting in the third system gives 2. With -1 left over, the fallback below uses the system
    // count, which is one past the last: 12 in a part of 12 systems.
    int column = -1;
    if (const CScoreSelection* selection = m_cursor->GetSelection()) {
        const CMeasure* first = selection->GetFirstMeasure(-1);
        const CSystem* system = first ? first->GetSystem() : nullptr;
        if (system && system->GetManager())
            column = system->GetManager()->IndexOfSystem(system);
    }
    if (column < 0) {
        // The position is renewed before the part is read from it. Without a part the column is 0.
        m_cursor->ResetPosition();
        const CPart* part = m_cursor->GetPart();
        column = part ? part->GetSystemManager().GetSystemCount() : 0;
    }
    if (m_cursor->PasteAtColumn(column, false))
        RemeasureTexts();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnStaffCommand(UINT id)
{
    if (!m_cursor)
        return;
    // Any id other than the two insertions removes the staff. OnUpdateStaffCommand sorts ids the
    // same way, so a new staff command needs a branch in both.
    if (id == vl::viewcmd::kInsertStaffAbove)
        m_cursor->InsertStaffAbove();
    else if (id == vl::viewcmd::kInsertStaffBelow)
        m_cursor->InsertStaffBelow();
    else
        m_cursor->RemoveCurrentStaff();
    Invalidate(TRUE);
    UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdateStaffCommand(CCmdUI* ui)
{
    const UINT id = ui->m_nID;
    ui->Enable(m_cursor && (id == vl::viewcmd::kInsertStaffAbove   ? m_cursor->CanInsertStaffAbove()
                            : id == vl::viewcmd::kInsertStaffBelow ? m_cursor->CanInsertStaffBelow()
                                                                   : m_cursor->CanRemoveStaff()));
}

void CVelmora4View::OnBracketCommand(UINT id)
{
    if (m_cursor)
        m_cursor->SetBracket(id);
    UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdateBracketCommand(CCmdUI* ui)
{
    ui->SetRadio(m_cursor && m_cursor->IsBracketKind(ui->m_nID));
}

void CVelmora4View::OnUpdateEditSelection(CCmdUI* ui)
{
    // An open text editor enables these commands without a score selection, because it gets them
    // first.
    ui->Enable(m_cursor && (m_cursor->IsEditingText() ||
                            (m_cursor->GetSelection() && !m_cursor->GetSelection()->IsEmpty())));
}

void CVelmora4View::OnUpdateEditPaste(CCmdUI* ui)
{
    ui->Enable(m_cursor && (m_cursor->IsEditingText() || CScoreCursor::GetScoreClipboard().HasFragment()));
}

void CVelmora4View::OnEditPasteReplace()
{
    if (m_cursor && m_cursor->GetTextEdit().command(vl::viewcmd::kPasteReplace))
        return;
    if (!m_cursor)
        return;
    CScoreCursor::GetScoreClipboard().SetAskBeforePaste(true);
    CPalette& palette = CPalette::Instance();
    // Nothing is pasted here: the command only switches the palette to its paste-replace mode, and
    // repeating it does not switch back.
    if (!(palette.GetMode() & CPalette::kModePasteReplace)) {
        palette.SetFlags(kModeMask, CPalette::kModePasteReplace);
        RefreshPaletteTool(false);
    }
    UpdateAllDocumentViews();
}

void CVelmora4View::OnSystemCommand(UINT id)
{
    using namespace vl::viewcmd;
    if (!m_cursor)
        return;
    if (id == kInsertSystemAbove)
        m_cursor->InsertSystemBeforeLine();
    else if (id == kInsertSystemBelow)
        m_cursor->InsertSystemAfterLine();
    else if (id == kRemoveSystems)
        m_cursor->DeleteLineSystems();
    else
        m_cursor->RemoveCurrentPart();
    if (id != kRemoveSystems)
        if (CVelmora4Doc* doc = GetDocument(); doc && doc->GetScore())
            doc->GetScore()->Repaginate(nullptr);
    Invalidate(TRUE);
    UpdateAllDocumentViews();
}

void CVelmora4View::OnSelectionCommand(UINT id)
{
    using namespace vl::viewcmd;
    constexpr std::uint32_t kStemDirectionBits = 0x3;
    // Edits that take no arguments and return nothing need only a row here. Flipping stems stays
    // outside the table because its result decides what happens next.
    static constexpr std::pair<UINT, void (CScoreCursor::*)()> kEdits[] = {
        {kBeamNotes, &CScoreCursor::BeamSelection},
        {kSplitVoices, &CScoreCursor::SplitVoices},
        {kAlignVertically, &CScoreCursor::AlignVertically},
        {kSwapStems, &CScoreCursor::SwapStems},
        {kFlipHalfBeams, &CScoreCursor::FlipHalfBeams},
        {kDeleteArticulations, &CScoreCursor::DeleteSelectedArticulations}};
    if (!m_cursor)
        return;
    if (id == kFlipStem) {
        // With no stem selected the command turns the stems of the notes still to be entered.
        if (!m_cursor->FlipSelectedStems()) {
            CPalette& palette = CPalette::Instance();
            // The exclusive-or swaps the values 1 and 2 of the two direction bits, and the mask
            // leaves the edit mode untouched.
            palette.SetFlags(kStemDirectionBits,
                             (palette.GetMode() ^ kStemDirectionBits) & kStemDirectionBits);
            RefreshPaletteTool(false);
        }
    } else {
        const auto* edit = std::find_if(std::begin(kEdits), std::end(kEdits),
                                        [id](const auto& entry) { return entry.first == id; });
        // An id missing from the table ends the command before any layout or view update.
        if (edit == std::end(kEdits))
            return;
        (m_cursor.get()->*(edit->second))();
    }
    if (id != kBeamNotes)
        if (CVelmora4Doc* doc = GetDocument(); doc && doc->GetScore())
            doc->GetScore()->Repaginate(nullptr);
    UpdateAllDocumentViews();
}

void CVelmora4View::OnDefaultVoices()
{
    if (m_cursor)
        m_cursor->ResetVoices();
    Invalidate(TRUE);
}

void CVelmora4View::OnApplyAutoCommand(UINT id)
{
    if (!m_cursor)
        return;
    // Applies the beaming or spacing to the score now, whereas kAutoBeaming and kAutoSpacing in
    // OnModeCommand only flip a palette flag.
    if (id == vl::viewcmd::kApplyAutoBeaming)
        m_cursor->ApplyAutoBeaming();
    else
        m_cursor->ApplyAutoSpacing();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnResetTempo()
{
    if (m_cursor && m_cursor->ResetTempo())
        UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdateRemovePart(CCmdUI* ui)
{
    const CVelmora4Doc* doc = GetDocument();
    // Removal needs a second part, so a score with a single part always keeps it.
    ui->Enable(m_cursor && doc && doc->GetScore() && doc->GetScore()->GetPartCount() > 1);
}

void CVelmora4View::OnDrumTrack()
{
    if (m_cursor && m_cursor->RunDrumTrackDialog())
        if (CDocument* doc = GetDocument())
            doc->UpdateAllViews(this, kHintGeneral, nullptr);
}
