/*
 * Applies line spacing, drum set, staff type and measures per line to staves and systems chosen
 * from one clicked row. The range is first turned into index bounds, which the later changes
 * share, and the changes then run in a fixed order inside one edit step. When line widths are to
 * be kept, they are recorded before the first change and applied again after the staff type. The
 * progress calls stand outside the conditions, so six steps are reported whichever properties are
 * set.
 */
#include "edit/StaffCommands.h"

#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "score/layout/LineWidthMemo.h"

#include <algorithm>

namespace vl::edit {

namespace {

constexpr UINT IDS_STAFF_PROPERTIES = 44151;
// Measure parameters: line spacing, line count, bottom line step, the dropped-line word.
constexpr int kStaffParamLineSpacing = 2, kStaffParamLines = 4, kStaffParamBottomStep = 5,
              kStaffParamDropped = 6;
constexpr std::int32_t kStaffNormalSpacing = 457, kStaffTablatureSpacing = 914;
// Marks the dropped line as present; 0 is written when the type has none.
constexpr std::int32_t kStaffDroppedLineWord = 2;

// The bounds are inclusive and are clipped to the staff's own measures, so a negative first or a
// last past the end does no harm. Places without a measure are passed over.
void setParamOnSystems(CUndoTransaction* transaction, const CStaff& staff, int first, int last, int index,
                       std::int32_t value)
{
    for (int y = std::max(first, 0); y <= last && y < staff.GetMeasureCount(); ++y)
        if (CMeasure* measure = staff.GetMeasureAt(y))
            measure->ChangeParam(transaction, index, value);
}

// The staff becomes one of the type over the systems in range; a change of family resets its spacing on
// every system.
void changeStaffType(CUndoTransaction* transaction, CStaff& staff, const StaffType& type, int firstSystem,
                     int lastSystem)
{
    // A staff without measures gives -1, and the loops over every system then do nothing.
    const int every = staff.GetMeasureCount() - 1;
    if (type.family == StaffFamily::standard) {
        // Read before the reset, which may change the answer; the spacing decision below still
        // needs the old family.
        const bool wasTablature = staff.IsTablatureStaff();
        if (wasTablature || staff.IsPercussionStaff())
            staff.ResetToNormalStaff(transaction);
        // Only the tablature branch writes the wide spacing, so only a staff coming from tablature
        // gets 457 back, and on every system as it was set.
        if (wasTablature)
            setParamOnSystems(transaction, staff, 0, every, kStaffParamLineSpacing, kStaffNormalSpacing);
    } else if (type.family == StaffFamily::percussion) {
        // The conversion takes no system range, while the line count, bottom step and dropped line
        // are written only to the systems in range.
        staff.MakePercussionStaff(transaction);
        setParamOnSystems(transaction, staff, firstSystem, lastSystem, kStaffParamLines, type.lines);
        setParamOnSystems(transaction, staff, firstSystem, lastSystem, kStaffParamBottomStep,
                          type.bottomStep);
        setParamOnSystems(transaction, staff, firstSystem, lastSystem, kStaffParamDropped,
                          type.droppedLine ? kStaffDroppedLineWord : 0);
    } else if (staff.MakeTablatureStaff(transaction, type.lines)) {
        // The spacing changes only if the conversion reports success.
        setParamOnSystems(transaction, staff, 0, every, kStaffParamLineSpacing, kStaffTablatureSpacing);
    }
}

} // namespace

void applyStaffProperties(const CEditContext& context, CPart& part, const CLineStaff& row,
                          const StaffProperties& properties, IProgressSink* progress)
{
    // Leaves before the progress stage begins, so no stage is left open.
    if (!row.GetStaff())
        return;
    CUndoTransaction* transaction = context.transaction();
    const auto step = [progress] {
        if (progress)
            progress->Step(1);
    };
    if (progress)
        progress->BeginStage(6);
    std::optional<CLineWidthMemo> memo;
    if (properties.keepLineWidths) {
        memo.emplace(nullptr, &part);
        // Must come before the first change, or the widths recorded would already be the altered
        // ones.
        memo->Record(false);
    }
    CSystemManager& grid = part.GetSystemManager();
    // These bounds cover the whole part; each narrower range below tightens only the ends it
    // needs.
    int firstSystem = 0, lastSystem = grid.GetSystemCount() - 1;
    int firstStaff = 0, lastStaff = grid.GetStaffCount() - 1;
    const CLayoutLine* line = row.GetLine();
    const int lineFirst = line ? grid.IndexOfSystem(line->GetFirstSystem()) : 0;
    const int lineLast = line ? grid.IndexOfSystem(line->GetLastSystem()) : lastSystem;
    if (properties.range != StaffRange::allStaves)
        firstStaff = lastStaff = row.GetStaffIndex();
    if (properties.range == StaffRange::systemOn)
        firstSystem = std::max(lineFirst, 0);
    if (properties.range == StaffRange::currentLine) {
        firstSystem = std::max(lineFirst, 0);
        // A line over systems 4 to 7 gives 4 to 7; the last is never allowed below the first.
        lastSystem = std::max(lineLast, firstSystem);
    }
    // A negative row index makes the last staff negative too, so the loop does not run.
    const auto forStaves = [&](auto&& change) {
        for (int i = std::max(firstStaff, 0); i <= lastStaff; ++i)
            if (CStaff* staff = grid.GetStaff(i))
                change(*staff);
    };
    {
        CEditStep editStep(context, IDS_STAFF_PROPERTIES);
        if (properties.copyLineSpacing && !row.GetMeasures().empty()) {
            // Read once before any write, since the row's own staff may be among those changed.
            const std::int32_t spacing = row.GetMeasures().front()->GetParam(kStaffParamLineSpacing);
            forStaves([&](CStaff& staff) {
                if (staff.GetMainStaffIndex() >= 0)
                    setParamOnSystems(transaction, staff, firstSystem, lastSystem, kStaffParamLineSpacing,
                                      spacing);
            });
        }
        step();
        step();
        if (properties.drumSet)
            forStaves([&](CStaff& staff) {
                staff.ChangeDrumSet(transaction, *properties.drumSet);
                // The times are worked out again once the new drum set is in place. The drum set
                // goes to the whole staff, not just the systems in range.
                staff.ComputeEventTimes();
            });
        step();
        if (properties.type)
            forStaves([&](CStaff& staff) {
                changeStaffType(transaction, staff, *properties.type, firstSystem, lastSystem);
            });
        step();
        // Inside the edit step, so the widths belong to the same undo as the changes that
        // disturbed them.
        if (memo)
            memo->Apply(transaction);
        // The call needs a reference, so without a transaction this property is passed over.
        if (properties.measuresPerLine && transaction)
            part.SetMeasuresPerLine(*transaction, firstSystem, lastSystem, *properties.measuresPerLine);
        step();
    }
    step();
    if (progress)
        progress->EndStage();
}

} // namespace vl::edit
