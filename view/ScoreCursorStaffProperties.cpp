// "Staff properties" from a properties-mode click on a staff: line spacing, drum set, staff type and
// measures per line for a chosen range of staves and systems, as one undo step run as a busy job.

#include "view/ScoreCursor.h"

#include "app/JobProgressDlg.h"
#include "dialogs/properties/StaffPropDlg.h"
#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "score/layout/LineWidthMemo.h"
#include "view/Velmora4View.h"

#include <algorithm>
#include <optional>

namespace {

constexpr UINT IDS_STAFF_PROPERTIES = 44151;
// Measure parameters: line spacing, line count, bottom line step, the dropped-line word.
constexpr int kParamLineSpacing = 2, kParamLines = 4, kParamBottomStep = 5, kParamDropped = 6;
constexpr std::int32_t kNormalSpacing = 457, kTablatureSpacing = 914;
constexpr std::int32_t kDroppedLineWord = 2;

struct StaffJob
{
    CScoreCursor* cursor;
    const CStaffPropDlg* dialog;
    CLineStaff* row;
};

int runStaffJob(CJobProgressDlg* progress, void* argument)
{
    const auto* job = static_cast<StaffJob*>(argument);
    job->cursor->ApplyStaffPropertiesJob(progress, *job->dialog, job->row);
    return 0;
}

void setParamOnSystems(CUndoTransaction* transaction, const CStaff& staff, int first, int last, int index,
                       std::int32_t value)
{
    for (int y = std::max(first, 0); y <= last && y < staff.GetMeasureCount(); ++y)
        if (CMeasure* measure = staff.GetMeasureAt(y))
            measure->ChangeParam(transaction, index, value);
}

} // namespace

void CScoreCursor::EditStaffProperties(CLineStaff& row)
{
    CStaff* staff = row.GetStaff();
    if (!staff || !m_part || !m_transaction)
        return;
    CStaffPropDlg dlg(m_view);
    dlg.m_name = staff->GetName();
    dlg.m_drumMap = staff->GetDrumSetMap();
    dlg.m_hasCurrentLine = true;
    dlg.m_show = 1;
    const CMeasure* first = row.GetMeasures().empty() ? nullptr : row.GetMeasures().front();
    if (first && (staff->IsPercussionStaff() || staff->IsTablatureStaff()))
        dlg.FindStaffType(first->GetParam(kParamLines), first->GetParam(kParamBottomStep),
                          first->GetParam(kParamDropped) == kDroppedLineWord,
                          staff->IsTablatureStaff() ? CStaffPropDlg::kTablature : CStaffPropDlg::kPercussion);
    if (dlg.DoModal() != IDOK)
        return;
    StaffJob job{this, &dlg, &row};
    RunBusyJob(&runStaffJob, &job);
}

void CScoreCursor::ApplyStaffPropertiesJob(IProgressSink* progress, const CStaffPropDlg& dialog, CLineStaff* row)
{
    if (!m_part || !m_transaction || !row || !row->GetStaff())
        return;
    const auto step = [progress] {
        if (progress)
            progress->Step(1);
    };
    if (progress)
        progress->BeginStage(6);
    std::optional<CLineWidthMemo> memo;
    if (documentPrefInt(kPrefKeepLineWidths, 1) != 0) {
        memo.emplace(nullptr, m_part);
        memo->Record(false);
    }
    CSystemManager& grid = m_part->GetSystemManager();
    int firstSystem = 0, lastSystem = grid.GetSystemCount() - 1;
    int firstStaff = 0, lastStaff = grid.GetStaffCount() - 1;
    const int hitStaff = row->GetStaffIndex();
    const CLayoutLine* line = row->GetLine();
    const int lineFirst = line ? grid.IndexOfSystem(line->GetFirstSystem()) : 0;
    const int lineLast = line ? grid.IndexOfSystem(line->GetLastSystem()) : lastSystem;
    if (dialog.m_range != CStaffPropDlg::kAllParts)
        firstStaff = lastStaff = hitStaff;
    if (dialog.m_range == CStaffPropDlg::kSystemOn)
        firstSystem = std::max(lineFirst, 0);
    if (dialog.m_range == CStaffPropDlg::kCurrentLine) {
        firstSystem = std::max(lineFirst, 0);
        lastSystem = std::max(lineLast, firstSystem);
    }
    const auto forStaves = [&](auto&& change) {
        for (int i = std::max(firstStaff, 0); i <= lastStaff; ++i)
            if (CStaff* staff = grid.GetStaff(i))
                change(*staff);
    };
    beginStep(IDS_STAFF_PROPERTIES);
    if (dialog.m_lineSpacing && !row->GetMeasures().empty()) {
        const std::int32_t spacing = row->GetMeasures().front()->GetParam(kParamLineSpacing);
        forStaves([&](CStaff& staff) {
            if (staff.GetMainStaffIndex() >= 0)
                setParamOnSystems(m_transaction, staff, firstSystem, lastSystem, kParamLineSpacing, spacing);
        });
    }
    step();
    step();
    if (dialog.m_drumMapChanged)
        forStaves([&](CStaff& staff) {
            staff.ChangeDrumSet(m_transaction, dialog.m_drumMap);
            staff.ComputeEventTimes();
        });
    step();
    if (dialog.m_applyType) {
        int lines = 5, family = CStaffPropDlg::kStandard;
        std::int32_t bottom = 0;
        bool dropped = false;
        dialog.GetStaffType(lines, bottom, dropped, family);
        forStaves([&](CStaff& staff) {
            const int every = staff.GetMeasureCount() - 1;
            if (family == CStaffPropDlg::kStandard) {
                const bool wasTablature = staff.IsTablatureStaff();
                if (wasTablature || staff.IsPercussionStaff())
                    staff.ResetToNormalStaff(m_transaction);
                if (wasTablature)
                    setParamOnSystems(m_transaction, staff, 0, every, kParamLineSpacing, kNormalSpacing);
            } else if (family == CStaffPropDlg::kPercussion) {
                staff.MakePercussionStaff(m_transaction);
                setParamOnSystems(m_transaction, staff, firstSystem, lastSystem, kParamLines, lines);
                setParamOnSystems(m_transaction, staff, firstSystem, lastSystem, kParamBottomStep, bottom);
                setParamOnSystems(m_transaction, staff, firstSystem, lastSystem, kParamDropped,
                                  dropped ? kDroppedLineWord : 0);
            } else if (staff.MakeTablatureStaff(m_transaction, lines)) {
                setParamOnSystems(m_transaction, staff, 0, every, kParamLineSpacing, kTablatureSpacing);
            }
        });
    }
    step();
    if (memo)
        memo->Apply(m_transaction);
    if (dialog.m_setMeasures)
        m_part->SetMeasuresPerLine(*m_transaction, firstSystem, lastSystem,
                                   std::clamp(dialog.m_measures, 1, CStaffPropDlg::kMaxMeasures));
    step();
    SyncWithScore();
    endStep();
    step();
    if (progress)
        progress->EndStage();
}
