// The score cursor's mouse handling: what a press does in each editing mode with each palette tool, the
// hover and drag work of mouse moves, and the release that ends a drag.

#include "view/ScoreCursor.h"

#include "app/toolbars/Palette.h"
#include "edit/NoteCommands.h"
#include "edit/SignatureCommands.h"
#include "elements/BarlineChunk.h"
#include "elements/UndoTransaction.h"
#include "platform/dlg/MessageBox.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"
#include "view/InPlaceTextEditor.h"
#include "view/NoteEntryPreview.h"
#include "view/ScoreClickRules.h"
#include "view/ScoreStatusTexts.h"
#include "view/Velmora4View.h"

#include <utility>

using vl::view::ScoreEditDrag;

namespace {

constexpr std::uint32_t kInsert = CPalette::kModeInsert, kDeleteGroup = CPalette::kModeDeleteGroup,
                        kSelect = CPalette::kModeSelect, kZoom = CPalette::kModeZoom;
constexpr UINT kBarlineQuestion = 54055;

bool ctrlDown(UINT keys)
{
    return (keys & MK_CONTROL) != 0;
}

} // namespace

// --- Press ------------------------------------------------------------------------------------------

CLayoutArea* CScoreCursor::touchedAreaForTool(int tool) const
{
    // An element that the current modes and tool do not act on counts as not touched, so callers
    // see null both for empty paper and for an area the filter turns away.
    CLayoutArea* area = GetTouchedArea();
    return area && area->PassesFilter(GetPaletteModes() & kExclusiveModes, static_cast<UINT>(tool), 0)
               ? area
               : nullptr;
}

bool CScoreCursor::OnLButtonDown(int px, int py, UINT keys)
{
    // An open text editor takes presses inside it; a press elsewhere closes it and goes on.
    if (IsEditingText()) {
        if (GetTextEditor()->HitTest(CPoint(px, py), true))
            return true;
        CloseTextEditor();
    }
    // Ctrl is ignored while a view state is saved: the press then goes on as if the key were up.
    const bool ctrl = ctrlDown(keys) && !HasSavedViewState();
    const ViewPoint point = MakeClickPoint(px, py);
    vl::view::ScoreStatusTexts::ShowPositionStatus(point.docX, point.docY, GetPageOrigin(0));
    // Page and touch tracking settle the row and the touched element that the rest of the press
    // reads, so they come before any mode is looked at. A press that finds no row ends below.
    TrackPageAt(point);
    TrackTouchAt(point, ctrl ? 1u : 0u);
    if (!m_row)
        return true;
    // A drag left from before would take the coming moves, since OnMouseMove asks m_editDrag first
    // and then the band.
    letGoOfDrags();
    const std::uint32_t modes = GetPaletteModes();
    const bool handOrZoom = (modes & (CPalette::kModeHand | kZoom)) != 0;
    // Painting controllers and picking a tool with Ctrl come with their own work; the press stops here.
    if (m_velocityMode && !handOrZoom) {
        startEditDrag(ScoreEditDrag::paintVelocities(*this, point));
        return true;
    }
    if (m_tempoMode && !handOrZoom) {
        startEditDrag(ScoreEditDrag::paintTempo(*this, point));
        return true;
    }
    if (ctrl) {
        PickToolFromElement(point);
        return true;
    }
    // From here the modes are tested one by one rather than as alternatives, so each set bit gets
    // its turn, and a later step must cope with what an earlier one changed.
    if (modes & kInsert)
        InsertModeClick(point, true);
    if (modes & kDeleteGroup)
        DeleteModeClick(point);
    if (modes & kNudgeMode)
        startEditDrag(ScoreEditDrag::grabHandle(*this, point));
    if (modes & CPalette::kModeVoiceColour) {
        ChangeVoiceOfTouched();
        SyncWithScore();
    }
    if ((modes & kSelect) && !HasSavedViewState())
        m_bandDrag.beginSelect(point);
    // Paste and paste-replace differ only in the flag handed on. A touched element with an owner
    // gives the place; otherwise the click's x does.
    for (const auto& [mode, replace] : {std::pair{CPalette::kModePaste, false},
                                        std::pair{CPalette::kModePasteReplace, true}})
        if (modes & mode) {
            if (CLayoutArea* area = GetTouchedArea(); area && area->m_owner)
                PasteAtElement(area->m_owner, replace);
            else
                PasteAtPoint(point.docX, replace);
        }
    if (modes & kZoom) {
        m_bandDrag.beginZoom(point, true);
    } else {
        // Work done above may have rebuilt the layout, so the position is found again before the
        // part marks are cleared.
        ResetPosition();
        clearPartMarks(false, true);
    }
    if (modes & kPropertiesMode)
        PropertiesClick(point);
    return true;
}

void CScoreCursor::OnRButtonDown(int px, int py, UINT keys)
{
    if (EditorStylePress(px, py))
        return;
    const ViewPoint point = MakeClickPoint(px, py);
    TrackPageAt(point);
    TrackTouchAt(point, 0);
    if (!m_row || AnyControllersShown())
        return;
    letGoOfDrags();
    const std::uint32_t modes = GetPaletteModes();
    if (modes & kInsert)
        InsertModeClick(point, false);
    if (modes & kZoom)
        m_bandDrag.beginZoom(point, false);
    // Ctrl on a right press is passed to the band that is being extended. It does not pick a tool
    // here, so the touch tracking above is given 0.
    if ((modes & kSelect) && !HasSavedViewState())
        m_bandDrag.beginExtend(point, ctrlDown(keys));
}

void CScoreCursor::letGoOfDrags()
{
    // The drag is dropped without a call to its release, which OnLButtonUp makes for a drag that
    // ends with the button.
    m_editDrag.reset();
    m_bandDrag.letGo();
    m_preview->SetSkipCount(0, 1);
}

void CScoreCursor::PickToolFromElement(const ViewPoint& point)
{
    if (!ResetPosition() || !m_view)
        return;
    CPalette& palette = CPalette::Instance();
    // The pick sets the tools as a restore does.
    palette.SetFlags(CPalette::kModeRestoring, CPalette::kModeRestoring);
    if (const auto picked =
            vl::view::PaletteToolArguments::pick(GetTouchedArea(), measureAt(point.docX).measure)) {
        // Old checks go first, then the custom values are set, and the tool's command comes last
        // so that its handler finds them in place.
        palette.ClearToolChecks(true);
        for (const auto& [index, value] : picked->custom)
            palette.CustomValues()[static_cast<size_t>(index)] = value;
        // SendMessage returns only after the handler has run, so the handler still sees the
        // restoring flag. A posted message would arrive after the flag is cleared below. A tool of
        // 0 sends nothing.
        if (picked->tool != 0)
            m_view->SendMessage(WM_COMMAND, static_cast<WPARAM>(picked->tool), 0);
    }
    palette.SetFlags(CPalette::kModeRestoring, 0);
}

void CScoreCursor::ChangeVoiceOfTouched()
{
    ResetPosition();
    CLayoutArea* area = touchedAreaForTool(paletteTools().active());
    if (HasSavedViewState() || !m_part || !area || !area->m_owner)
        return;
    // Voices count from 1 in the cursor and from 0 in the command: voice 1 is passed as 0, voice 4
    // as 3.
    vl::edit::changeVoice(editContext(), m_part->GetSystemManager(), *area->m_owner, m_currentVoice - 1);
}

vl::view::PaletteToolState CScoreCursor::paletteTools()
{
    return vl::view::PaletteToolState::read(CPalette::Instance());
}

void CScoreCursor::selectPaletteTool(int id)
{
    CPalette::Instance().SelectTool(id);
}

vl::view::ScoreClick CScoreCursor::readClick(const ViewPoint& point, bool left) const
{
    // The tools are read once, so the click and the area filter work with the same active tool.
    // The row is dereferenced below, so callers must check it after ResetPosition, as both click
    // handlers do.
    const vl::view::PaletteToolState tools = paletteTools();
    return vl::view::ScoreClick::on(*m_row, m_hitTest, point, left, tools, touchedAreaForTool(tools.active()),
                                    (GetPaletteModes() & kHiddenSymbolsMode) != 0);
}

void CScoreCursor::InsertModeClick(const ViewPoint& point, bool left)
{
    if (HasSavedViewState())
        return;
    ResetPosition();
    if (m_row)
        vl::view::ScoreClickRules::insert(*this, readClick(point, left));
}

void CScoreCursor::BeginSpannerBand(const ViewPoint& point)
{
    m_bandDrag.beginSpanner(point);
}

void CScoreCursor::DeleteModeClick(const ViewPoint& point)
{
    if (HasSavedViewState())
        return;
    ResetPosition();
    if (!m_row)
        return;
    vl::view::ScoreClickRules::remove(*this, readClick(point, true));
    SyncWithScore();
}

void CScoreCursor::DeleteBarline(CLayoutArea* area)
{
    auto* barline = area ? dynamic_cast<CBarlineChunk*>(area->m_owner) : nullptr;
    if (!barline)
        return;
    // Only a barline at either end of a line asks first; inside a line it is deleted at once. Any
    // answer but OK returns before anything has changed.
    if (area->m_flags & (CBarlineChunk::kAreaStartsLine | CBarlineChunk::kAreaEndsLine)) {
        if (AfxMessageBox(kBarlineQuestion, MB_OKCANCEL) != IDOK)
            return;
    }
    vl::edit::deleteBarline(editContext(), *barline, area->m_row ? area->m_row->GetLine() : nullptr);
    SyncWithScore();
    CommitSelectionRect(false, false);
}

// --- Move and release -------------------------------------------------------------------------------

bool CScoreCursor::OnMouseMove(int px, int py, UINT keys)
{
    // An open text editor takes the move: a drag with the left button extends its selection.
    if (IsEditingText()) {
        GetTextEditor()->OnMouseMove(CPoint(px, py), keys);
        return (keys & MK_LBUTTON) != 0;
    }
    const bool ctrl = ctrlDown(keys) && !HasSavedViewState();
    ResetPosition();
    const ViewPoint point = MakeClickPoint(px, py);
    vl::view::ScoreStatusTexts::ShowPositionStatus(point.docX, point.docY, GetPageOrigin(0));
    m_preview->SetEnabled(false);
    UpdateInsertFeedback(px, py);
    // Every drag keeps the pointer's last point; a band's auto-scroll tick looks for it there.
    m_dragPoint = point;
    // An edit drag comes before a band, and either one ends the move here, so page, row and
    // touched element are not tracked again by the calls below during a drag.
    if (m_editDrag)
        return moveEditDrag(point);
    if (m_bandDrag.kind() != vl::view::SelectionBandDrag::Kind::none) {
        m_bandDrag.moveTo(point, ctrl);
        return false;
    }
    // Both trackers run before their answers are combined. Written as one or-expression, a change
    // of page would skip the touch tracking.
    const bool page = TrackPageAt(point);
    const bool row = TrackTouchAt(point, ctrl ? 1u : 0u);
    TrackStemDirection(py);
    // A new row or touched element moves the preview with it.
    if (row)
        UpdateInsertFeedback(px, py);
    return page || row;
}

bool CScoreCursor::OnLButtonUp()
{
    ResetPosition();
    // A release after a click that finished its work at the press (a note entered) changes nothing.
    const bool gesture = m_editDrag || m_bandDrag.kind() != vl::view::SelectionBandDrag::Kind::none ||
                         (m_transaction && m_transaction->GetNestingLevel() > 0);
    // Whether there was a gesture is settled above, because the release can end the very state
    // that the test reads.
    if (m_editDrag)
        m_editDrag->release();
    else
        m_bandDrag.releaseLeft();
    // This runs for a plain click too, not only after a drag.
    closeInteraction();
    return gesture;
}
