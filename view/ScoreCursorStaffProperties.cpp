// "Staff properties" from a properties-mode click on a staff: line spacing, drum set, staff type and
// measures per line for a chosen range of staves and systems, as one undo step run as a busy job.

#include "view/ScoreCursor.h"

#include "dialogs/properties/StaffPropertiesRequest.h"
#include "edit/StaffCommands.h"
#include "score/layout/LineStaff.h"
#include "view/BusyJob.h"
#include "view/Velmora4View.h"

void CScoreCursor::EditStaffProperties(CLineStaff& row)
{
    if (!row.GetStaff() || !m_part || !m_transaction)
        return;
    auto properties = vl::dialogs::StaffPropertiesRequest(m_view).ask(row);
    if (!properties)
        return;
    properties->keepLineWidths = documentPrefInt(kPrefKeepLineWidths, 1) != 0;
    vl::view::BusyJob(m_view).run(
        [&](IProgressSink* progress) { ApplyStaffPropertiesJob(progress, *properties, &row); });
}

void CScoreCursor::ApplyStaffPropertiesJob(IProgressSink* progress,
                                           const vl::edit::StaffProperties& properties, CLineStaff* row)
{
    if (!m_part || !m_transaction || !row || !row->GetStaff())
        return;
    vl::edit::applyStaffProperties(editContext(), *m_part, *row, properties, progress);
    SyncWithScore();
}
