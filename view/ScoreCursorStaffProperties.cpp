// "Staff properties" from a properties-mode click on a staff: line spacing, drum set, staff type and
// measures per line for a chosen range of staves and systems, as one undo step run as a busy job.

#include "view/ScoreCursor.h"

#include "app/JobProgressDlg.h"
#include "dialogs/properties/StaffPropDlg.h"
#include "edit/StaffCommands.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/layout/LineStaff.h"
#include "view/Velmora4View.h"

#include <algorithm>

namespace {

// Measure parameters: line count, bottom line step, the dropped-line word.
constexpr int kParamLines = 4, kParamBottomStep = 5, kParamDropped = 6;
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
    vl::edit::StaffProperties properties;
    properties.range = dialog.m_range == CStaffPropDlg::kAllParts      ? vl::edit::StaffRange::allStaves
                       : dialog.m_range == CStaffPropDlg::kSystemOn    ? vl::edit::StaffRange::systemOn
                       : dialog.m_range == CStaffPropDlg::kCurrentLine ? vl::edit::StaffRange::currentLine
                                                                       : vl::edit::StaffRange::entireStaff;
    properties.copyLineSpacing = dialog.m_lineSpacing != FALSE;
    if (dialog.m_drumMapChanged)
        properties.drumSet = dialog.m_drumMap;
    if (dialog.m_applyType) {
        vl::edit::StaffType type;
        int family = CStaffPropDlg::kStandard;
        dialog.GetStaffType(type.lines, type.bottomStep, type.droppedLine, family);
        type.family = family == CStaffPropDlg::kStandard     ? vl::edit::StaffFamily::standard
                      : family == CStaffPropDlg::kPercussion ? vl::edit::StaffFamily::percussion
                                                             : vl::edit::StaffFamily::tablature;
        properties.type = type;
    }
    if (dialog.m_setMeasures)
        properties.measuresPerLine = std::clamp(dialog.m_measures, 1, CStaffPropDlg::kMaxMeasures);
    properties.keepLineWidths = documentPrefInt(kPrefKeepLineWidths, 1) != 0;
    vl::edit::applyStaffProperties(editContext(), *m_part, *row, properties, progress);
    SyncWithScore();
}
