/*
 * Enters, changes and deletes rests, then rebuilds the measure's columns where needed and hands it
 * to the context's follow-up. insertRestAt only prepares the measure and makes a column; the rest
 * itself is made by insertRest, whose step opens inside the one already held. Deleting goes
 * through the voice element code shared with notes.
 */
#include "edit/RestCommands.h"

#include "edit/NoteCommands.h"
#include "elements/OpMeasureChunk.h"
#include "elements/RestChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"

#include <algorithm>

namespace vl::edit {

namespace {

// Undo step names.
constexpr UINT kRestStepInsertAt = 44013, kRestStepInsert = 44014, kRestStepDelete = 44015,
               kRestStepChange = 44159;

} // namespace

CRestChunk* insertRest(const CEditContext& context, CVerticalEventChunk* event, const RestEntry& entry,
                       bool upper)
{
    // This test comes before the step opens, so a full column leaves no trace in the undo history.
    // It also guards the slot below, which would be negative.
    if (!event || event->GetFreeVoiceSlot() < 0)
        return nullptr;
    const bool tablature = event->HasTablatureStem();
    int slot = event->GetFreeVoiceSlot();
    // In tablature the caller chooses the voice, slot 0 for upper and slot 1 for lower. A taken
    // slot refuses the rest even when the other one is free.
    if (tablature) {
        slot = upper ? 0 : 1;
        if (event->GetVoiceElement(slot))
            return nullptr;
    }
    CEditStep step(context, kRestStepInsert);
    CUndoTransaction* transaction = context.transaction();
    CMeasure* measure = event->GetMeasure();
    CRestChunk* rest = CRestChunk::CreateInVoice(transaction, event, slot, entry.value.code());
    if (rest) {
        rest->ChangeDots(transaction, entry.dots, false);
        if (entry.hidden)
            rest->ChangeHidden(transaction, true);
        // The count is taken once the rest is in its slot, so more than 1 means it shares the
        // column and needs a height of its own. Only the low 16 bits of the step are kept before
        // kOwnStaff is added.
        if (event->CountVoices(false) > 1)
            rest->ChangeBasePitch(transaction, (entry.step.word() & 0xFFFF) | CRestChunk::kOwnStaff);
        if (!tablature && measure) {
            measure->RebuildVerticalEvents(transaction, false, false);
            context.followUp(measure, true, Respace::tablatureOnly);
        } else {
            context.followUp(measure, false, Respace::tablatureOnly);
        }
    }
    return rest;
}

CRestChunk* insertRestAt(const CEditContext& context, CMeasure* measure, MeasureTime time,
                         const RestEntry& entry, bool upper)
{
    CEditStep step(context, kRestStepInsertAt);
    if (!measure)
        return nullptr;
    prepareMeasureForEntry(context.transaction(), *measure);
    CVerticalEventChunk* event = InsertVerticalEvent(context.transaction(), measure, time.columnPosition());
    return event ? insertRest(context, event, entry, upper) : nullptr;
}

void changeRestDuration(const CEditContext& context, CRestChunk* rest, NoteValue value, int dots, bool hidden)
{
    if (!rest)
        return;
    CEditStep step(context, kRestStepChange);
    CUndoTransaction* transaction = context.transaction();
    CMeasure* measure = rest->GetMeasure();
    rest->ChangeDurationCode(transaction, value.code());
    rest->ChangeDots(transaction, dots, false);
    if (hidden)
        rest->ChangeHidden(transaction, true);
    // The rebuild follows the changes of value and dots so that the columns are worked out from
    // the new duration.
    if (measure)
        measure->RebuildVerticalEvents(transaction, false, false);
    context.followUp(measure, true, Respace::tablatureOnly);
}

void deleteRest(const CEditContext& context, CRestChunk* rest)
{
    deleteVoiceElement(context, rest, kRestStepDelete, true, Respace::tablatureOnly);
}

} // namespace vl::edit
