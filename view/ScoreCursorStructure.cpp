// The score view's structure commands: systems of the current line, the current part, and the enable
// tests of the staff commands.
#include "view/ScoreCursor.h"

#include "edit/StructureCommands.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/layout/LineStaff.h"

#include <cstdint>

namespace {

// The group each bracketing command stands for: none, a brace, a grand staff.
constexpr std::uint32_t kStructureBracketGroups[] = {0, CStaff::kBrace, CStaff::kGrand};

} // namespace

// Resets the position first, so that the line is the cursor's current one. The true asks for the
// place after the line; InsertSystemBeforeLine makes the same call with false. The page goes along
// untested.
void CScoreCursor::InsertSystemAfterLine()
{
    ResetPosition();
    if (m_line && m_part && m_transaction)
        vl::edit::insertSystemBeside(editContext(), m_part->GetSystemManager(), *m_line, true, m_page);
}

void CScoreCursor::InsertSystemBeforeLine()
{
    ResetPosition();
    if (m_line && m_part && m_transaction)
        vl::edit::insertSystemBeside(editContext(), m_part->GetSystemManager(), *m_line, false, m_page);
}

// Deletes the systems the line holds, so the cursor's line may be gone afterwards. Nothing may use
// m_line between the edit and the sync.
void CScoreCursor::DeleteLineSystems()
{
    ResetPosition();
    if (!m_line || !m_part || !m_transaction)
        return;
    vl::edit::deleteLineSystems(editContext(), m_part->GetSystemManager(), *m_line);
    SyncWithScore();
}

void CScoreCursor::RemoveCurrentPart()
{
    ResetPosition();
    if (!m_part || !m_transaction)
        return;
    // The cursor shows the part before; the score's own current part (saved with it) is left to the
    // step, so that its undo gives the saved score back.
    if (const auto page = vl::edit::removePart(editContext(), *m_part)) {
        // The result is empty when no part was removed, and the cursor then stays put. Otherwise
        // the indices leave the removed part before Refresh, with the other two starting again at
        // 0. m_part must not be used after the removal.
        SetIndices(*page, 0, 0);
        Refresh();
    }
}

// Shared by InsertStaffAbove and InsertStaffBelow. The new staff is placed relative to the
// cursor's row, so both the line and the row have to be known.
void CScoreCursor::insertStaffBeside(bool below)
{
    ResetPosition();
    if (!m_line || !m_row || !m_part || !m_transaction)
        return;
    vl::edit::insertStaffBeside(editContext(), m_part->GetSystemManager(), *m_line, *m_row, below);
    SyncWithScore();
}

void CScoreCursor::InsertStaffAbove()
{
    insertStaffBeside(false);
}

void CScoreCursor::InsertStaffBelow()
{
    insertStaffBeside(true);
}

// Needs a line, a row and a transaction but no part. CanRemoveStaff is a separate enable test and
// is not asked here.
void CScoreCursor::RemoveCurrentStaff()
{
    ResetPosition();
    if (!m_line || !m_row || !m_transaction)
        return;
    vl::edit::removeStaffRow(editContext(), *m_line, *m_row);
    SyncWithScore();
}

void CScoreCursor::InsertOssiaAt(int px, int py, bool above)
{
    // The cursor is moved to the click, page first and then the touched row, in place of the
    // ResetPosition used by the menu commands. Without this the ossia would go to the row the
    // cursor was on before.
    const ViewPoint point = MakeClickPoint(px, py);
    TrackPageAt(point);
    TrackTouchAt(point, 0);
    if (m_row && m_line && m_transaction &&
        vl::edit::insertOssia(editContext(), *m_line, *m_row, m_hitTest.rowX(m_row, point.docX), above))
        SyncWithScore();
}

void CScoreCursor::DeleteOssiaAt(int px, int py)
{
    const ViewPoint point = MakeClickPoint(px, py);
    TrackPageAt(point);
    TrackTouchAt(point, 0);
    // Syncs only if an ossia was found and deleted at the clicked place in the row.
    if (m_row && m_transaction && vl::edit::deleteOssia(editContext(), *m_row, m_hitTest.rowX(m_row, point.docX)))
        SyncWithScore();
}

void CScoreCursor::SetBracket(UINT command)
{
    ResetPosition();
    if (!m_part || !m_transaction)
        return;
    // The range test keeps the index inside the three-entry table. The command ids must be
    // consecutive and in the table's order: kBracketNone + 1 gives index 1, the brace. Another
    // command changes nothing.
    if (command >= kBracketNone && command <= kBracketGrand) {
        vl::edit::groupAllStaves(editContext(), m_part->GetSystemManager(),
                                 kStructureBracketGroups[command - kBracketNone]);
        SyncWithScore();
    }
}

bool CScoreCursor::IsBracketKind(UINT command)
{
    ResetPosition();
    // Without a row or staff the flags count as 0, so the test below still has a value to work on.
    const std::uint32_t flags = m_row && m_row->GetStaff() ? m_row->GetStaff()->GetGroupingFlags() : 0;
    // The range is tested before the table is read, so an unrelated command id gives false and
    // never indexes past the end.
    return command >= kBracketNone && command <= kBracketGrand &&
           vl::edit::inStaffGroup(flags, kStructureBracketGroups[command - kBracketNone]);
}

// Asks about the line as a whole, not about the row that would be removed; without a line the
// answer is false.
bool CScoreCursor::CanRemoveStaff()
{
    ResetPosition();
    return m_line && vl::edit::canRemoveStaffFrom(*m_line);
}

bool CScoreCursor::IsOssiaRow()
{
    ResetPosition();
    const CStaff* staff = m_row ? m_row->GetStaff() : nullptr;
    return staff && staff->GetOssiaKind() != 0;
}

// The side is -1 for above and 1 for below, unlike the bool taken by insertStaffBeside. Only the
// part is required: a missing line or staff is passed on as null for the edit layer to judge.
bool CScoreCursor::canInsertStaffBeside(int side)
{
    ResetPosition();
    return m_part && vl::edit::canInsertStaffBeside(m_part->GetSystemManager(), m_line,
                                                    m_row ? m_row->GetStaff() : nullptr, side);
}

bool CScoreCursor::CanInsertStaffAbove()
{
    return canInsertStaffBeside(-1);
}

bool CScoreCursor::CanInsertStaffBelow()
{
    return canInsertStaffBeside(1);
}
