// Drags that edit the score while the button is down: an edit handle nudged in nudge mode, and the
// velocity and tempo controllers painted along the pointer's path. Each drag is one undo step, opened
// by the press and closed by the release.

#include "view/ScoreCursor.h"

#include "edit/HandleDragCommands.h"
#include "elements/UndoTransaction.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "view/NoteEntryPreview.h"

#include <algorithm>

namespace {

constexpr UINT IDS_EDIT_SHAPE = 44090, IDS_CHANGE_VELOCITY = 44130, IDS_EDIT_TEMPO = 63503;
// A handle's position word names its staff in these bits; the drag keeps to that staff.
constexpr std::uint32_t kStaffBits = 0x2F000000;
// The tempo scale's heights are read as positions of the row's own staff.
constexpr int kOwnStaffPosition = 0x8000000;

} // namespace

bool CScoreCursor::GrabHandleAt(const ViewPoint& point)
{
    ResetPosition();
    if (!m_row)
        return false;
    m_row->EnsureLaidOut();
    CLayoutNode* node = CLayoutNode::FindHandleAt(*m_row, POINT{point.deviceX, point.deviceY});
    // The handle, not the element under it, is what the press takes.
    if (CLayoutArea* area = GetTouchedArea())
        area->UnhighlightOwner();
    SetTouchedArea(nullptr);
    if (!node)
        return false;
    m_grabbed = node->GetReference();
    m_dragPoint = point;
    m_dragKind = 8;
    node->HighlightSpanner(true);
    beginStep(IDS_EDIT_SHAPE);
    return true;
}

bool CScoreCursor::dragHandle(const ViewPoint& point)
{
    if (!m_row)
        return false;
    m_row->EnsureLaidOut();
    CLayoutNode* node = CLayoutNode::FindHandleByReference(*m_row, m_grabbed);
    if (!node)
        return false;
    m_context.SelectStaff(m_row);
    const bool neighbour = (node->m_words[2] & ~0xFEu) != 0;
    const int y = m_context.GetPositionAtY(
        point.deviceY, neighbour, static_cast<int>(static_cast<std::uint32_t>(node->m_y) & kStaffBits));
    vl::edit::moveHandle(editContext(), *node, m_hitTest.rowX(m_row, point.docX),
                         vl::edit::PitchPosition(static_cast<std::uint32_t>(y)), m_line);
    m_row->EnsureLaidOut();
    if (CLayoutNode::FindHandleByReference(*m_row, m_grabbed))
        return true;
    // The handle is gone with the re-layout: the drag ends here.
    OnLButtonUp();
    return true;
}

void CScoreCursor::BeginVelocityDrag(const ViewPoint& point)
{
    m_dragPoint = point;
    m_dragKind = 9;
    beginStep(IDS_CHANGE_VELOCITY);
}

bool CScoreCursor::dragVelocities(const ViewPoint& point)
{
    if (!m_row)
        return false;
    m_context.SelectStaff(m_row);
    const LONG left = m_row->GetLeft();
    const LONG x1 = m_hitTest.rowX(m_row, m_dragPoint.docX) - left,
               x2 = m_hitTest.rowX(m_row, point.docX) - left;
    const LONG y1 = m_context.GetPositionAtY(m_dragPoint.deviceY, false, 0);
    const LONG y2 = m_context.GetPositionAtY(point.deviceY, false, 0);
    const bool changed = m_row->DragVelocities(m_transaction, x1, y1, x2, y2);
    m_dragPoint = point;
    return changed;
}

void CScoreCursor::BeginTempoDrag(const ViewPoint& point)
{
    ResetPosition();
    // The tempo curve belongs to the line's first row.
    if (!m_line || !m_row || m_line->GetRow(0) != m_row)
        return;
    m_dragPoint = point;
    m_dragKind = 10;
    m_context.SelectStaff(m_row);
    const int value = m_context.GetPositionAtY(point.deviceY, false, kOwnStaffPosition);
    beginStep(IDS_EDIT_TEMPO);
    InsertTempoMarkAt(point.docX, static_cast<std::uint32_t>(value));
    RelayoutPageRows();
}

bool CScoreCursor::dragTempo(const ViewPoint& point)
{
    if (!m_row)
        return false;
    m_context.SelectStaff(m_row);
    const int value = m_context.GetPositionAtY(m_dragPoint.deviceY, false, kOwnStaffPosition);
    const LONG left = m_row->GetLeft();
    const LONG previous = m_hitTest.rowX(m_row, m_dragPoint.docX) - left;
    const LONG now = std::max<LONG>(m_hitTest.rowX(m_row, point.docX) - left, 0);
    bool changed = false;
    // Rightwards the marks passed over go, so the press's tempo reaches on; leftwards a mark at the
    // pointer takes the tempo back to the press height.
    if (now > previous) {
        changed = m_row->DeleteTempoMarksIn(m_transaction, previous, now);
    } else if (now < previous) {
        m_row->DeleteTempoMarksIn(m_transaction, now, previous);
        InsertTempoMarkAt(point.docX, static_cast<std::uint32_t>(value));
        changed = true;
    }
    // The press height stays the tempo for the whole drag.
    m_dragPoint.deviceX = point.deviceX;
    m_dragPoint.docX = point.docX;
    return changed;
}
