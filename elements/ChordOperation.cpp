/*
 * Locates a chord element or note head for an operation by climbing from it to its event and
 * measure, and for the id array on to staff, system and part. Each step up accepts a missing
 * parent, so a detached element gives null or zero levels.
 */
#include "elements/ChordOperation.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"

namespace vl {

void ChordOperation::SetTargetFromElement(CDurationChunk* element)
{
    CVerticalEventChunk* event = element ? element->GetVerticalEvent() : nullptr;
    SetTargetFromMeasure(event ? event->GetMeasure() : nullptr);
    SetTargetLevel(kElementLevel, event);
    SetTargetLevel(kChildLevel, element);
    SetDepth(2);
}

void ChordOperation::SetTargetFromHead(CNoteBaseChunk* head)
{
    SetTargetFromElement(head ? head->GetOwner() : nullptr);
    SetTargetLevel(kGrandChildLevel, head);
    // Replaces the depth of 2 that SetTargetFromElement has just set.
    SetDepth(3);
}

void ChordOperation::FillElementTarget(CDurationChunk* element, Ids& ids)
{
    const auto idOf = [](const CScoreObject* object) { return object ? object->GetId() : 0u; };
    const CVerticalEventChunk* event = element ? element->GetVerticalEvent() : nullptr;
    const CMeasure* measure = event ? event->GetMeasure() : nullptr;
    const CStaff* staff = measure ? measure->GetStaff() : nullptr;
    const CSystemManager* grid = staff ? staff->GetSystemManager() : nullptr;
    // Cleared first, so that a level not filled below keeps no id from an earlier use.
    ids = {};
    ids[kPartLevel] = idOf(grid ? grid->GetPart() : nullptr);
    ids[kSystemLevel] = idOf(measure ? measure->GetSystem() : nullptr);
    ids[kStaffLevel] = idOf(staff);
    ids[kMeasureLevel] = idOf(measure);
    ids[kElementLevel] = idOf(event);
    ids[kChildLevel] = idOf(element);
}

} // namespace vl
