/*
 * Turns presses, moves and releases into steps on the cursor and its band, with m_kind deciding
 * what each one does. A begin call sets the kind, moveTo() and autoScroll() refresh the selection
 * before the frame, and releaseLeft() or releaseRight() finishes the gesture. The selection is
 * reached both through the cursor and through the band, so a pointer to it has to be fetched again
 * after a commit. pick() reads the palette afresh on each call, so a tool changed during a drag
 * counts from the next pick.
 */
#include "view/SelectionBandDrag.h"

#include "app/toolbars/Palette.h"
#include "platform/msg/KeyState.h"
#include "score/Part.h"
#include "view/NoteEntryPreview.h"
#include "view/PaletteToolArguments.h"
#include "view/PaletteToolState.h"
#include "view/ScoreCursor.h"
#include "view/SelectionBand.h"
#include "view/Velmora4View.h"

namespace vl::view {

namespace {

// A right zoom press zooms out by a factor of the square root of two.
constexpr double kZoomOutFactor = 0.7071067811865475;

} // namespace

void SelectionBandDrag::beginSelect(const ViewPoint& point)
{
    startSelect(Kind::select, m_cursor.GetSelection() != nullptr);
    // This commit comes before the new band is begun, unlike in beginExtend(), where the band at
    // the press point takes part in the pick.
    commit(true, false);
    m_cursor.BeginSelectionRect(point);
}

void SelectionBandDrag::beginExtend(const ViewPoint& point, bool keepSelection)
{
    startSelect(Kind::extend, !keepSelection);
    m_cursor.BeginSelectionRect(point);
    commit(false, true);
    // The pointer is read only now because commit() can replace the selection or leave none.
    CScoreSelection* selection = m_cursor.GetSelection();
    if (selection && m_cursor.GetPart())
        m_cursor.GetPart()->AddRectToSelection(*selection, m_cursor.GetDrawContext());
    if (CVelmora4View* view = m_cursor.GetView(); view && view->GetSafeHwnd()) {
        view->UpdateAllDocumentViews();
        // This gives a second update after 50 milliseconds; an extending move sets the same timer
        // again, which restarts the wait.
        view->SetTimer(CScoreCursor::kDeferredUpdateTimer, 50, nullptr);
    }
}

void SelectionBandDrag::startSelect(Kind kind, bool dropSelection)
{
    m_kind = kind;
    if (dropSelection) {
        m_cursor.clearPartMarks(true, false);
        m_cursor.SetSelection(nullptr);
    }
    m_cursor.ResetPosition();
    // This runs for a kept selection too, so its marks go although the selection stays.
    m_cursor.clearPartMarks(true, false);
}

void SelectionBandDrag::beginSpanner(const ViewPoint& point)
{
    // The range is chosen by the band; the element is made on the release.
    m_cursor.DropSelection(true);
    m_kind = Kind::spanner;
    m_cursor.BeginSelectionRect(point);
}

void SelectionBandDrag::beginZoom(const ViewPoint& point, bool in)
{
    // No band is begun for zoomOut, which is why moveTo() returns at once for that kind.
    m_kind = in ? Kind::zoomIn : Kind::zoomOut;
    if (in)
        m_cursor.BeginSelectionRect(point);
}

void SelectionBandDrag::moveTo(const ViewPoint& pointer, bool ctrl)
{
    if (m_kind == Kind::zoomOut)
        return;
    // Highlights change before dragTo() moves the frame; a zoom band only frames an area and
    // leaves the selection alone.
    if (m_kind != Kind::zoomIn)
        selectUnder(pointer, ctrl);
    m_band.dragTo(pointer);
}

void SelectionBandDrag::autoScroll(ViewPoint& dragPoint)
{
    // The music scrolled under the band: its selection follows, as at a move of the pointer.
    m_band.autoScroll(dragPoint, [this, &dragPoint] {
        // dragPoint is captured by reference and has already moved with the scroll when this runs.
        // The high bit of GetKeyState() tells that Ctrl is down, and it counts only without a
        // saved view state.
        if (m_kind == Kind::select || m_kind == Kind::extend || m_kind == Kind::spanner)
            selectUnder(dragPoint,
                        (::GetKeyState(VK_CONTROL) & 0x8000) != 0 && !m_cursor.HasSavedViewState());
    });
}

vl::edit::BandPick SelectionBandDrag::pick(DWORD extra) const
{
    // A tempo line belongs to one staff: a band for it that reaches into other rows takes their notes
    // neither into the highlight nor into the line's range.
    const bool rowOnly = m_kind == Kind::spanner &&
                         CScoreCursor::paletteTools().anyCurrent(PaletteToolArguments::kTempoLineTools);
    // The row is filled in whatever the tool is; rowOnly says whether it limits the pick.
    return {.byTool = true,
            .rowOnly = rowOnly,
            .modes = CScoreCursor::GetPaletteModes() & CScoreCursor::kExclusiveModes,
            .tool = static_cast<UINT>(CPalette::Instance().GetActiveTool()),
            .extra = extra,
            .row = m_cursor.GetRow()};
}

void SelectionBandDrag::selectUnder(const ViewPoint& pointer, bool ctrl)
{
    if (m_kind != Kind::extend) {
        m_band.selectUnder(m_cursor.GetPart(), pointer, pick(ctrl ? 1 : 0));
        return;
    }
    // Each extending move restarts the timer, so the deferred update comes only once the pointer
    // has paused for 50 milliseconds.
    if (CVelmora4View* view = m_cursor.GetView();
        m_cursor.GetPart() && m_band.rect() && view && view->GetSafeHwnd())
        view->SetTimer(CScoreCursor::kDeferredUpdateTimer, 50, nullptr);
    // Extending asks for areas and passes on neither the palette's modes and tool nor Ctrl.
    m_band.selectUnder(m_cursor.GetPart(), pointer, {.areas = true});
}

void SelectionBandDrag::commit(bool filterByTool, bool extendByArea)
{
    // When ResetPosition() returns false, the band is not asked to commit.
    if (!m_cursor.ResetPosition())
        return;
    vl::edit::BandPick band = pick(0);
    band.byTool = filterByTool;
    band.areas = band.wholeMeasures = extendByArea;
    m_band.commit(m_cursor.GetPart(), band);
}

void SelectionBandDrag::releaseLeft()
{
    // The extend and zoomOut kinds fall to the default, since their gestures end in
    // releaseRight().
    switch (m_kind) {
    case Kind::select:
        commit(true, false);
        finishSelect();
        break;
    case Kind::spanner:
        // The commit has to come before range(), which copies the selection it leaves, and the
        // drop comes last, after the spanners are made.
        commit(true, false);
        // A pedal line needs only the band; the spanners are made from a copy of the selection, which
        // their steps may drop.
        if (CScoreCursor::GetPaletteModes() & CPalette::kModeInsert)
            m_cursor.CreateSpannersOnRelease(m_band.range());
        m_cursor.DropSelection(true);
        break;
    case Kind::zoomIn:
        // The rectangle is used before end() frees it, and without a commit the zoom band selects
        // nothing.
        if (CVelmora4View* view = m_cursor.GetView(); view && m_band.rect())
            view->ZoomToRect(*m_band.rect(), 0);
        m_cursor.ResetPosition();
        end();
        break;
    default:
        break;
    }
}

void SelectionBandDrag::releaseRight(const ViewPoint& point)
{
    CVelmora4View* view = m_cursor.GetView();
    if (m_kind == Kind::zoomOut && view) {
        // Two such presses halve the zoom, as 0.7071 times 0.7071 is 0.5.
        view->ZoomAboutPoint(point.docX, point.docY, kZoomOutFactor);
    } else if (m_kind == Kind::select || m_kind == Kind::extend) {
        // This makes a selection if there is none, so the band's commit finds one and clears the
        // part's old marks.
        m_band.bindSelection();
        commit(false, true);
        finishSelect();
    }
    if (view && view->GetSafeHwnd()) {
        // The views are updated at once below, so an update still waiting on the timer is no
        // longer needed.
        view->KillTimer(CScoreCursor::kDeferredUpdateTimer);
        view->UpdateAllDocumentViews();
    }
}

void SelectionBandDrag::finishSelect()
{
    // release() must come before end(): it takes the band's pointer out of the selection, while
    // end() would free the band with that pointer still set.
    m_band.release();
    m_cursor.ResetPosition();
    end();
    m_cursor.clearPartMarks(false, true);
}

void SelectionBandDrag::end()
{
    // After finishSelect() has released the band this does nothing; a zoom band is freed here.
    m_band.end();
    m_kind = Kind::none;
    m_cursor.GetNoteEntryPreview().SetSkipCount(0, 1);
}

} // namespace vl::view
