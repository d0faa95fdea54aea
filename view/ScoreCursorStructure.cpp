// The score view's structure commands: systems of the current line, the current part, and the enable
// tests of the staff commands.
#include "view/ScoreCursor.h"

#include "dialogs/BracketDlg.h"

#include "elements/OssiaChunkData.h"
#include "elements/UndoTransaction.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr UINT IDS_INSERT_SYSTEM_BELOW = 44001, IDS_INSERT_SYSTEM_ABOVE = 44002, IDS_DELETE_SYSTEM = 44003;
constexpr UINT IDS_INSERT_STAFF_ABOVE = 44005, IDS_INSERT_STAFF_BELOW = 44006;
constexpr UINT IDS_CHANGE_BRACKETING = 44106;
constexpr UINT IDS_INSERT_OSSIA_ABOVE = 44137, IDS_INSERT_OSSIA_BELOW = 44138, IDS_DELETE_OSSIA = 44139;
constexpr std::int32_t kTopOssia = 1, kBottomOssia = 2;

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
    if (CSystem* first = grid.GetFirstSystem())
        for (int k = 0; k < first->GetMeasureCount(); ++k)
            if (CMeasure* measure = first->GetMeasureAt(k))
                measure->RebuildVerticalEvents(transaction, false, false);
}

void CScoreCursor::InsertSystemAfterLine()
{
    ResetPosition();
    CSystem* last = m_line ? m_line->GetLastSystem() : nullptr;
    if (!last || !m_part || !m_transaction)
        return;
    CSystemManager& grid = m_part->GetSystemManager();
    m_transaction->Begin(IDS_INSERT_SYSTEM_BELOW);
    if (CSystem* made = grid.CreateSystem(m_transaction, grid.IndexOfSystem(last) + 1, false)) {
        made->CopyLayoutParams(m_transaction, *last, true, false);
        if (m_page)
            made->Resize(m_transaction, m_page->GetContentWidth());
    }
    rebuildFirstColumn(grid, m_transaction);
    m_transaction->End();
}

void CScoreCursor::InsertSystemBeforeLine()
{
    ResetPosition();
    CSystem* first = m_line ? m_line->GetFirstSystem() : nullptr;
    if (!first || !m_part || !m_transaction)
        return;
    CSystemManager& grid = m_part->GetSystemManager();
    m_transaction->Begin(IDS_INSERT_SYSTEM_ABOVE);
    if (CSystem* made = grid.CreateSystem(m_transaction, grid.IndexOfSystem(first), true)) {
        made->CopyLayoutParams(m_transaction, *first, true, false);
        first->CarrySignaturesTo(m_transaction, made);
        if (m_page)
            made->Resize(m_transaction, m_page->GetContentWidth());
    }
    rebuildFirstColumn(grid, m_transaction);
    m_transaction->End();
}

void CScoreCursor::DeleteLineSystems()
{
    ResetPosition();
    if (!m_line || !m_part || !m_transaction)
        return;
    CSystemManager& grid = m_part->GetSystemManager();
    CSystem* system = m_line->GetFirstSystem();
    CSystem* stop = m_line->GetLastSystem();
    m_transaction->Begin(IDS_DELETE_SYSTEM);
    while (system) {
        CSystem* next = system == stop ? nullptr : system->GetNextSystem();
        if (grid.GetSystemCount() == 1) {
            // The part keeps its last column, emptied.
            for (int k = 0; k < system->GetMeasureCount(); ++k)
                if (CMeasure* measure = system->GetMeasureAt(k))
                    measure->Clear(m_transaction, false);
        }
        if (grid.GetSystemCount() < 2)
            break;
        system->Delete(m_transaction);
        system = next;
    }
    rebuildFirstColumn(grid, m_transaction);
    m_transaction->End();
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
    m_score->DeletePart(m_part, *m_transaction);
    const CPart* current = m_score->GetPart(target);
    SetIndices(current ? std::max(0, m_score->IndexOfPage(current->GetFirstPage())) : 0, 0, 0);
    Refresh();
}

void CScoreCursor::insertStaffBeside(UINT nameId, bool below)
{
    ResetPosition();
    if (!m_line || !m_row || !m_part || !m_transaction)
        return;
    m_transaction->Begin(nameId);
    m_line->InsertStaffNear(m_transaction, m_row, below);
    rebuildFirstColumn(m_part->GetSystemManager(), m_transaction);
    m_transaction->End();
    SyncWithScore();
}

void CScoreCursor::InsertStaffAbove()
{
    insertStaffBeside(IDS_INSERT_STAFF_ABOVE, false);
}

void CScoreCursor::InsertStaffBelow()
{
    insertStaffBeside(IDS_INSERT_STAFF_BELOW, true);
}

void CScoreCursor::RemoveCurrentStaff()
{
    ResetPosition();
    if (!m_line || !m_row || !m_transaction)
        return;
    m_line->DeleteStaffRow(m_transaction, m_row);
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
    const int system = measure->GetSystem() ? static_cast<int>(measure->GetSystem()->GetIndex()) : -1;
    const std::int32_t kind = m_row->IsOssia() ? m_row->GetStaff()->GetOssiaKind() : above ? kTopOssia : kBottomOssia;
    m_transaction->Begin(above ? IDS_INSERT_OSSIA_ABOVE : IDS_INSERT_OSSIA_BELOW);
    CStaff* staff = m_line->InsertStaffNear(m_transaction, m_row, !above, kind, x);
    if (CMeasure* target = staff && system >= 0 ? staff->GetMeasureAt(system) : nullptr) {
        COssiaChunkData::CreateInStaff(m_transaction, target, 0, target, COssiaChunkData::kLastPosition);
        if (!target->IsShown())
            target->ChangeVisibility(m_transaction, false);
    }
    m_transaction->End();
    SyncWithScore();
}

void CScoreCursor::DeleteOssiaAt(int px, int py)
{
    const ViewPoint point = MakeClickPoint(px, py);
    TrackPageAt(point);
    TrackTouchAt(point, false, 0);
    if (!m_row || !m_row->IsOssia() || !m_transaction)
        return;
    CLongChunkData* ossia = m_row->FindOssiaAt(rowX(m_row, point.docX));
    if (!ossia)
        return;
    CStaff* staff = m_row->GetStaff();
    m_transaction->Begin(IDS_DELETE_OSSIA);
    ossia->Delete(m_transaction, 0);
    const auto& left = staff->GetSpanners();
    if (std::none_of(left.begin(), left.end(), [](const CLongChunkData* data) {
            return data->GetTag() == vl::makeTag("oss-");
        }))
        staff->GetSystemManager()->DeleteStaff(m_transaction, staff);
    m_transaction->End();
    SyncWithScore();
}

void CScoreCursor::SetBracket(UINT command)
{
    ResetPosition();
    if (!m_part || !m_transaction)
        return;
    const std::uint32_t groups[] = {0, CStaff::kBrace, CStaff::kGrand};
    if (command < kBracketNone || command > kBracketGrand)
        return;
    CSystemManager& grid = m_part->GetSystemManager();
    std::vector<std::uint32_t> flags;
    for (int k = 0; k < grid.GetStaffCount(); ++k)
        flags.push_back(grid.GetStaff(k)->GetGroupingFlags());
    CBracketDlg editor(flags);
    editor.SetGroup(0, false, true);
    if (const std::uint32_t group = groups[command - kBracketNone])
        editor.SetGroup(group, false, true);
    m_transaction->Begin(IDS_CHANGE_BRACKETING);
    for (int k = 0; k < grid.GetStaffCount(); ++k)
        if (editor.GetFlags()[static_cast<size_t>(k)] != flags[static_cast<size_t>(k)])
            grid.GetStaff(k)->ChangeBracketing(m_transaction, editor.GetFlags()[static_cast<size_t>(k)]);
    m_transaction->End();
    SyncWithScore();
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
