// The score view's structure commands: systems of the current line, the current part, and the enable
// tests of the staff commands.
#include "view/ScoreCursor.h"

#include "edit/StructureCommands.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

bool lineShowsStaff(const CLayoutLine& line, const CStaff* staff)
{
    for (int r = 0; r < line.GetRowCount(); ++r)
        if (line.GetRow(r)->GetStaff() == staff)
            return true;
    return false;
}

} // namespace

void CScoreCursor::rebuildFirstColumn(CSystemManager& grid, CUndoTransaction* transaction)
{
    vl::edit::rebuildFirstColumn(grid, transaction);
}

std::optional<LONG> CScoreCursor::pageContentWidth() const
{
    return m_page ? std::optional<LONG>(m_page->GetContentWidth()) : std::nullopt;
}

void CScoreCursor::InsertSystemAfterLine()
{
    ResetPosition();
    CSystem* last = m_line ? m_line->GetLastSystem() : nullptr;
    if (last && m_part && m_transaction)
        vl::edit::insertSystemAfter(editContext(), m_part->GetSystemManager(), *last, pageContentWidth());
}

void CScoreCursor::InsertSystemBeforeLine()
{
    ResetPosition();
    CSystem* first = m_line ? m_line->GetFirstSystem() : nullptr;
    if (first && m_part && m_transaction)
        vl::edit::insertSystemBefore(editContext(), m_part->GetSystemManager(), *first, pageContentWidth());
}

void CScoreCursor::DeleteLineSystems()
{
    ResetPosition();
    if (!m_line || !m_part || !m_transaction || !m_line->GetFirstSystem() || !m_line->GetLastSystem())
        return;
    vl::edit::deleteSystems(editContext(), m_part->GetSystemManager(), *m_line->GetFirstSystem(),
                            *m_line->GetLastSystem());
    m_part->Repaginate();
    Refresh();
}

void CScoreCursor::RemoveCurrentPart()
{
    ResetPosition();
    if (!m_score || !m_part || !m_transaction || m_score->GetPartCount() < 2)
        return;
    const int target = std::max(0, m_score->IndexOfPart(m_part) - 1);
    // The cursor shows the part before; the score's own current part (saved with it) is left to the
    // step, so that its undo gives the saved score back.
    vl::edit::removePart(editContext(), *m_part);
    const CPart* current = m_score->GetPart(target);
    SetIndices(current ? std::max(0, m_score->IndexOfPage(current->GetFirstPage())) : 0, 0, 0);
    Refresh();
}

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
    const ViewPoint point = MakeClickPoint(px, py);
    TrackPageAt(point);
    TrackTouchAt(point, false, 0);
    CMeasure* measure = nullptr;
    LONG offset = 0;
    const LONG x = rowX(m_row, point.docX);
    if (!m_row || !m_line || !m_transaction || !m_row->FindMeasureAt(x, measure, offset, false))
        return;
    vl::edit::insertOssia(editContext(), *m_line, *m_row, *measure, x, above);
    SyncWithScore();
}

void CScoreCursor::DeleteOssiaAt(int px, int py)
{
    const ViewPoint point = MakeClickPoint(px, py);
    TrackPageAt(point);
    TrackTouchAt(point, false, 0);
    if (!m_row || !m_row->IsOssia() || !m_transaction)
        return;
    if (CLongChunkData* ossia = m_row->FindOssiaAt(rowX(m_row, point.docX))) {
        vl::edit::deleteOssia(editContext(), *m_row->GetStaff(), *ossia);
        SyncWithScore();
    }
}

void CScoreCursor::SetBracket(UINT command)
{
    ResetPosition();
    if (!m_part || !m_transaction)
        return;
    const std::uint32_t groups[] = {0, CStaff::kBrace, CStaff::kGrand};
    if (command >= kBracketNone && command <= kBracketGrand) {
        vl::edit::groupAllStaves(editContext(), m_part->GetSystemManager(), groups[command - kBracketNone]);
        SyncWithScore();
    }
}

bool CScoreCursor::IsBracketKind(UINT command)
{
    ResetPosition();
    const std::uint32_t flags = m_row && m_row->GetStaff() ? m_row->GetStaff()->GetGroupingFlags() : 0;
    const std::uint32_t braces = CStaff::kBrace | CStaff::kBraceBegin | CStaff::kBraceEnd;
    const std::uint32_t grands = CStaff::kGrand | CStaff::kGrandBegin | CStaff::kGrandEnd;
    switch (command) {
    case kBracketNone:
        return (flags & (braces | grands)) == 0;
    case kBracketBrace:
        return (flags & braces) != 0;
    case kBracketGrand:
        return (flags & grands) != 0;
    default:
        return false;
    }
}

bool CScoreCursor::CanRemoveStaff()
{
    ResetPosition();
    if (!m_line)
        return false;
    int regular = 0;
    for (int r = 0; r < m_line->GetRowCount(); ++r)
        if (const CStaff* staff = m_line->GetRow(r)->GetStaff(); staff && staff->GetOssiaKind() == 0)
            ++regular;
    return regular >= 2;
}

bool CScoreCursor::IsOssiaRow()
{
    ResetPosition();
    const CStaff* staff = m_row ? m_row->GetStaff() : nullptr;
    return staff && staff->GetOssiaKind() != 0;
}

bool CScoreCursor::canInsertStaffBeside(int side)
{
    ResetPosition();
    if (!m_part)
        return false;
    const CSystemManager& grid = m_part->GetSystemManager();
    if (grid.GetMainStaffCount() == 0)
        return true;
    const CStaff* staff = m_row ? m_row->GetStaff() : nullptr;
    if (!staff || staff->GetOssiaKind() != 0 || !m_line)
        return false;
    const int main = grid.MainIndexOfStaff(staff);
    if (main == CSystemManager::kNotFound || main + side < 0)
        return false;
    const CStaff* beside = grid.GetMainStaff(main + side);
    return beside && !lineShowsStaff(*m_line, beside);
}

bool CScoreCursor::CanInsertStaffAbove()
{
    return canInsertStaffBeside(-1);
}

bool CScoreCursor::CanInsertStaffBelow()
{
    return canInsertStaffBeside(1);
}
