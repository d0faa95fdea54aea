/*
 * Carries one editing drag from press to release, for handles, velocities and tempo marks. A press
 * function builds the drag and opens its undo step, moveTo hands each pointer move to the method
 * of the drag's kind, and release closes the step. Row, line and transaction are asked of the
 * cursor in each call and never stored. A velocity or tempo move works on the stretch between the
 * stored point and the new one, then moves the stored point on. The shared draw context must have
 * the row selected before a height is read from it.
 */
#include "view/ScoreEditDrag.h"

#include "edit/HandleDragCommands.h"
#include "elements/UndoTransaction.h"
#include "score/Part.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "view/ScoreCursor.h"

#include <algorithm>

namespace vl::view {

namespace {

constexpr UINT kEditDragShapeStep = 44090, kEditDragVelocityStep = 44130, kEditDragTempoStep = 63503;
// A handle's position word names its staff in these bits; the drag keeps to that staff.
constexpr std::uint32_t kEditDragStaffBits = 0x2F000000;
// The tempo scale's heights are read as positions of the row's own staff.
constexpr int kEditDragOwnStaff = 0x8000000;

} // namespace

std::unique_ptr<ScoreEditDrag> ScoreEditDrag::grabHandle(CScoreCursor& cursor, const ViewPoint& point)
{
    cursor.ResetPosition();
    CLineStaff* row = cursor.GetRow();
    if (!row)
        return nullptr;
    // The search goes through the row's laid out nodes, so the layout has to be current before the
    // point is tested.
    row->EnsureLaidOut();
    CLayoutNode* node = CLayoutNode::FindHandleAt(*row, POINT{point.deviceX, point.deviceY});
    // The handle, not the element under it, is what the press takes.
    if (CLayoutArea* area = cursor.GetTouchedArea())
        area->UnhighlightOwner();
    // This comes before the test for a handle, so a press that finds none still leaves no touched
    // element behind.
    cursor.SetTouchedArea(nullptr);
    if (!node)
        return nullptr;
    std::unique_ptr<ScoreEditDrag> drag(new ScoreEditDrag(cursor, Kind::handle, point));
    // The drag keeps a reference and not the node pointer, because each move may lay the row out
    // again; moveHandle looks the node up anew from it.
    drag->m_grabbed = node->GetReference();
    node->HighlightSpanner(true);
    drag->openStep(kEditDragShapeStep);
    return drag;
}

std::unique_ptr<ScoreEditDrag> ScoreEditDrag::paintVelocities(CScoreCursor& cursor, const ViewPoint& point)
{
    std::unique_ptr<ScoreEditDrag> drag(new ScoreEditDrag(cursor, Kind::velocity, point));
    drag->openStep(kEditDragVelocityStep);
    return drag;
}

std::unique_ptr<ScoreEditDrag> ScoreEditDrag::paintTempo(CScoreCursor& cursor, const ViewPoint& point)
{
    cursor.ResetPosition();
    // The tempo curve belongs to the line's first row.
    CLayoutLine* line = cursor.GetLine();
    CLineStaff* row = cursor.GetRow();
    if (!line || !row || line->GetRow(0) != row)
        return nullptr;
    std::unique_ptr<ScoreEditDrag> drag(new ScoreEditDrag(cursor, Kind::tempo, point));
    CScoreDrawContext& context = cursor.GetDrawContext();
    context.SelectStaff(row);
    const int value = context.GetPositionAtY(point.deviceY, false, kEditDragOwnStaff);
    // The step opens before the first mark goes in, so undoing the drag takes that mark away too.
    drag->openStep(kEditDragTempoStep);
    cursor.InsertTempoMarkAt(point.docX, static_cast<std::uint32_t>(value));
    cursor.RelayoutPageRows();
    return drag;
}

bool ScoreEditDrag::moveTo(const ViewPoint& point)
{
    // The three move methods dereference the cursor's row without a test of their own and rely on
    // this one.
    if (!m_cursor.GetRow())
        return false;
    switch (m_kind) {
    case Kind::handle:
        return moveHandle(point);
    case Kind::velocity:
        return moveVelocities(point);
    case Kind::tempo:
        return moveTempo(point);
    }
    return false;
}

void ScoreEditDrag::release()
{
    // The step may already be closed when the release arrives, for instance by the cursor's
    // closeInteraction. Then nothing is settled and End is not called a second time.
    CUndoTransaction* transaction = m_cursor.GetTransaction();
    const bool open = transaction && transaction->GetNestingLevel() > 0;
    if (m_kind == Kind::handle && open) {
        // The nudged element's line keeps the widths it shows, and the columns are timed again.
        m_cursor.SyncWithScore();
        CPart* part = m_cursor.GetPart();
        // Settling edits the score, so it has to come before End to belong to the same undo step
        // as the drag. The line and part are read after the sync, which may have changed them.
        vl::edit::settleHandleDrag(m_cursor.editContext(), m_cursor.GetLine(),
                                   part ? &part->GetSystemManager() : nullptr);
        m_cursor.clearPartMarks(false, true);
    }
    if (open)
        transaction->End();
    if (m_kind == Kind::tempo)
        m_cursor.RelayoutPageRows();
    m_cursor.ResetPosition();
}

bool ScoreEditDrag::moveHandle(const ViewPoint& point)
{
    CLineStaff& row = *m_cursor.GetRow();
    row.EnsureLaidOut();
    CLayoutNode* node = CLayoutNode::FindHandleByReference(row, m_grabbed);
    if (!node)
        return false;
    CScoreDrawContext& context = m_cursor.GetDrawContext();
    context.SelectStaff(&row);
    // Bits 1 to 7 of the word are ignored here; another set bit asks for the neighbour reading. So
    // 0x06 gives false, while 0x01 and 0x100 give true.
    const bool neighbour = (node->m_words[2] & ~0xFEu) != 0;
    const int y =
        context.GetPositionAtY(point.deviceY, neighbour,
                               static_cast<int>(static_cast<std::uint32_t>(node->m_y) & kEditDragStaffBits));
    vl::edit::moveHandle(m_cursor.editContext(), *node, m_cursor.GetHitTest().rowX(&row, point.docX),
                         vl::edit::PitchPosition(static_cast<std::uint32_t>(y)), m_cursor.GetLine());
    row.EnsureLaidOut();
    // The move may have changed the layout, so the row is laid out again and the reference tried
    // once more; a failed search is what lost() reports.
    m_lost = !CLayoutNode::FindHandleByReference(row, m_grabbed);
    return true;
}

bool ScoreEditDrag::moveVelocities(const ViewPoint& point)
{
    CLineStaff& row = *m_cursor.GetRow();
    CScoreDrawContext& context = m_cursor.GetDrawContext();
    const ScoreHitTest& hitTest = m_cursor.GetHitTest();
    context.SelectStaff(&row);
    const LONG left = row.GetLeft();
    // Both ends are made relative to the row's left edge. The stroke runs from the last point to
    // this one, so a fast pointer that jumps from 100 to 140 still covers the values between.
    const LONG x1 = hitTest.rowX(&row, m_point.docX) - left, x2 = hitTest.rowX(&row, point.docX) - left;
    const LONG y1 = context.GetPositionAtY(m_point.deviceY, false, 0);
    const LONG y2 = context.GetPositionAtY(point.deviceY, false, 0);
    const bool changed = row.DragVelocities(m_cursor.GetTransaction(), x1, y1, x2, y2);
    m_point = point;
    return changed;
}

bool ScoreEditDrag::moveTempo(const ViewPoint& point)
{
    CLineStaff& row = *m_cursor.GetRow();
    CScoreDrawContext& context = m_cursor.GetDrawContext();
    const ScoreHitTest& hitTest = m_cursor.GetHitTest();
    CUndoTransaction* transaction = m_cursor.GetTransaction();
    context.SelectStaff(&row);
    // This height is still that of the press, since only the x values of the stored point are
    // changed below.
    const int value = context.GetPositionAtY(m_point.deviceY, false, kEditDragOwnStaff);
    const LONG left = row.GetLeft();
    const LONG previous = hitTest.rowX(&row, m_point.docX) - left;
    // A pointer left of the row's edge counts as 0.
    const LONG now = std::max<LONG>(hitTest.rowX(&row, point.docX) - left, 0);
    bool changed = false;
    // Rightwards the marks passed over go, so the press's tempo reaches on; leftwards a mark at the
    // pointer takes the tempo back to the press height.
    if (now > previous) {
        changed = row.DeleteTempoMarksIn(transaction, previous, now);
    } else if (now < previous) {
        // Going back from 300 to 200 first removes the marks in that stretch, then sets one at the
        // pointer with the press's tempo. Deleting after the insert could take the new mark away
        // as well.
        row.DeleteTempoMarksIn(transaction, now, previous);
        m_cursor.InsertTempoMarkAt(point.docX, static_cast<std::uint32_t>(value));
        changed = true;
    }
    // The press height stays the tempo for the whole drag.
    m_point.deviceX = point.deviceX;
    m_point.docX = point.docX;
    return changed;
}

// Without a transaction the drag still runs, only with no undo step; release tests for the same
// case.
void ScoreEditDrag::openStep(UINT nameId) const
{
    if (CUndoTransaction* transaction = m_cursor.GetTransaction())
        transaction->Begin(nameId);
}

} // namespace vl::view
