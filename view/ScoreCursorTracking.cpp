// The score cursor following the mouse (page, line, row and the touched element), moving through the
// score (lines, pages, parts, go to), scrolling the view to the current line, the life of the selection,
// and the small geometry questions of the view.

#include "view/ScoreCursor.h"

#include "app/toolbars/Palette.h"
#include "edit/SelectionCommands.h"
#include "edit/VoiceUse.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/Midi.h"
#include "platform/gdi/DC.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "view/LineScroll.h"
#include "view/NoteEntryPreview.h"
#include "view/PaletteToolArguments.h"
#include "view/PaletteToolState.h"
#include "view/ScoreClickRules.h"
#include "view/Velmora4View.h"

#include <algorithm>

namespace {

// Hand and zoom modes track no stem direction and fade no row.
constexpr std::uint32_t kUntrackedModes = CPalette::kModeHand | CPalette::kModeZoom;
constexpr int kClusterTool = vl::view::PaletteToolArguments::kClusterTool;

} // namespace

ViewPoint CScoreCursor::MakeClickPoint(int px, int py) const
{
    ViewPoint point;
    ViewPointFromDevice(point, POINT{px, py}, GetZoom());
    return point;
}

// --- Tracking -----------------------------------------------------------------------------------------

bool CScoreCursor::TrackPageAt(const ViewPoint& point)
{
    return trackPage(m_context.PageAtPoint(CPoint(point.docX, point.docY)));
}

bool CScoreCursor::TrackTouchAt(const ViewPoint& point, DWORD trackingFlags)
{
    if ((m_view && m_view->IsImagePane()) || !ResetPosition())
        return false;
    const std::uint32_t modes = GetPaletteModes();
    const CLineStaff* oldRow = m_row;
    if (!(modes & CPalette::kModeShiftTools)) {
        CLayoutLine* line = nullptr;
        CLineStaff* row = m_hitTest.rowAt(m_page, point, line);
        trackRow(line, row);
    }
    const bool rowChanged = m_row != oldRow;
    if (rowChanged)
        touchArea(nullptr);
    const CPalette& palette = CPalette::Instance();
    CLayoutArea* area =
        m_row && !AnyControllersShown()
            ? m_hitTest.touchableAt(m_row, point, static_cast<std::uint32_t>(GetStepAt(point.deviceY)),
                                    modes & (kExclusiveModes | kHiddenSymbolsMode),
                                    static_cast<UINT>(palette.GetActiveTool()), trackingFlags)
            : nullptr;
    // The cluster tool keeps the stem it adds heads to while the pointer moves off it.
    if (area || !((modes & CPalette::kModeInsert) && palette.IsChecked(kClusterTool)))
        touchArea(area);
    return rowChanged;
}

void CScoreCursor::touchArea(CLayoutArea* area)
{
    CLayoutArea* old = GetTouchedArea();
    if (old == area)
        return;
    if (old)
        DrawAreaHighlight(old, false, true);
    if (area)
        DrawAreaHighlight(area, true, true);
    SetTouchedArea(area);
}

void CScoreCursor::TrackStemDirection(int py)
{
    CPalette& palette = CPalette::Instance();
    const std::uint32_t modes = palette.GetMode();
    if (modes & kUntrackedModes)
        return;
    if (!ResetPosition() || !m_row)
        return;
    // A head above the middle line takes its stem down (the step word of the row's own staff); the flip
    // mode turns that round.
    const bool above = GetStepAt(py) > (0x80000 | (CLineStaff::kFiveLineBottom + 4));
    const std::uint32_t bits =
        above != ((modes & CPalette::kModeFlipStems) != 0) ? CPalette::kModeStemDown : 0u;
    palette.SetFlags(CPalette::kModeStemDown, bits);
    if (bits != m_stemBits) {
        m_stemBits = bits;
        if (m_view)
            m_view->RefreshPaletteTool(false);
    }
}

void CScoreCursor::UpdateInsertFeedback(int px, int py)
{
    if (!ResetPosition())
        return;
    m_preview->SetEnabled(false);
    const vl::view::PaletteToolState tools = paletteTools();
    if (!(GetPaletteModes() & CPalette::kModeInsert) || AnyControllersShown() ||
        !vl::view::ScoreClickRules::entersHead(tools) || !m_row || !m_context.IsStaffRegistered(m_row))
        return;
    CLayoutArea* touched = GetTouchedArea();
    // The cluster tool adds heads to a stem only.
    if (!touched && tools.active() == kClusterTool) {
        m_preview->SetSkipCount(0, 1);
        return;
    }
    const std::optional<int> x = m_hitTest.previewX(m_row, touched, px, py);
    m_preview->SetEnabled(x.has_value());
    if (x)
        m_preview->moveTo(*x, py, GetStepAt(py), m_view ? m_view->GetDrawingDC().get() : nullptr, m_row,
                          !m_row->GetMeasures().empty() && m_row->GetMeasures().front()->IsTablature());
}

// --- Queries ------------------------------------------------------------------------------------------

CPoint CScoreCursor::MapPointToImage(CPoint point, int& pageIndex)
{
    pageIndex = -1;
    return ResetPosition() ? m_hitTest.imagePointAt(m_row, point, pageIndex) : point;
}

bool CScoreCursor::IsStaffEditable(const CLineStaff* row)
{
    if (HasSavedViewState() || m_renderingForExport)
        return true;
    if (AnyControllersShown())
        return false;
    const std::uint32_t modes = GetPaletteModes();
    if ((modes & CPalette::kModeShiftTools) && row != m_row)
        return false;
    // A cursor that stands on no row yet (as after a recognition) fades nothing: fading every row
    // would draw the whole score grey.
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    if (!program || !program->GetPrefBool(kPrefShowActiveStaff) || !m_row)
        return true;
    if (m_staffSpacingMode)
        return row && m_line && row->GetLine() == m_line;
    if (modes & kUntrackedModes)
        return true;
    // The score's song is the document's: while it plays every row shows.
    const auto* song = m_score ? dynamic_cast<const CMidi*>(m_score->GetPeer()) : nullptr;
    return (song && song->IsPlaying()) || row == m_row;
}

void CScoreCursor::GetPartVoiceUse(VoiceUseTable& table)
{
    table = {};
    if (ResetPosition() && m_part)
        vl::edit::partVoiceUse(*m_part, table);
}

void CScoreCursor::GetLineVoiceUse(VoiceUseTable& table)
{
    table = {};
    if (ResetPosition() && m_line)
        vl::edit::lineVoiceUse(*m_line, table);
}

// --- Scrolling ---------------------------------------------------------------------------------------

void CScoreCursor::ScrollToLine(int dx, const CRect* visible)
{
    if (!ResetPosition() || !m_line || m_line->GetRowCount() == 0 || !m_view)
        return;
    if (const std::optional<CPoint> target = vl::view::lineScrollTarget(
            m_hitTest.lineRect(*m_line), TruncToInt(dx * GetZoom() / 100.0), visible))
        m_view->ScrollToPixels(std::max<LONG>(target->x, 0), std::max<LONG>(target->y, 0));
}

// --- Selection life -------------------------------------------------------------------------------------

void CScoreCursor::clearPartMarks(bool selection, bool highlight)
{
    if (m_part)
        vl::edit::clearMarks(*m_part, selection, highlight);
}

void CScoreCursor::CommitSelectionRect(bool filterByTool, bool extendByArea)
{
    m_bandDrag.commit(filterByTool, extendByArea);
}

void CScoreCursor::SelectAll(int staffIndex)
{
    if (!ResetPosition() || !m_part)
        return;
    auto selection = std::make_unique<CScoreSelection>();
    vl::edit::collectAll(*m_part, staffIndex, *selection);
    m_band.replaceSelection(std::move(selection));
}

void CScoreCursor::DropSelection(bool deleteIt)
{
    ResetPosition();
    if (deleteIt)
        m_band.dropSelection(m_part);
    // Every drag ends with the band; an edit drag ends without its own release, its step left open until
    // the button's release closes it.
    m_bandDrag.end();
    m_editDrag.reset();
}

void CScoreCursor::EndInteraction(CPoint devicePoint)
{
    ResetPosition();
    m_bandDrag.releaseRight(MakeClickPoint(devicePoint.x, devicePoint.y));
    closeInteraction();
}

void CScoreCursor::closeInteraction()
{
    m_bandDrag.letGo();
    m_editDrag.reset();
    if (m_view && m_view->GetSafeHwnd())
        m_view->KillTimer(kAutoScrollTimer);
    m_preview->SetSkipCount(0, 3);
    // No interaction may leave an edit step open.
    while (m_transaction && m_transaction->GetNestingLevel() > 0)
        m_transaction->End();
}
