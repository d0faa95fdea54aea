// Merging the selected columns of a measure into one and splitting a selected column into one column per
// selected voice, for the measure, its staff and the whole part.

#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {

bool hasSelectedPart(const CVerticalEventChunk& event)
{
    return event.IsSelected() || event.IsVoiceSelected(0);
}

// A column left without voices goes (recorded).
void deleteWhenEmpty(CUndoTransaction* transaction, CVerticalEventChunk* event)
{
    if (event && !event->HasVoices())
        event->Delete(transaction, 0);
}

} // namespace

int CMeasure::CountSelectedVerticalEvents() const
{
    int count = 0;
    for (const CVerticalEventChunk* event : GetVerticalEvents())
        count += hasSelectedPart(*event) ? 1 : 0;
    return count;
}

void CMeasure::MergeSelectedVerticalEvents(CUndoTransaction* transaction)
{
    std::vector<CVerticalEventChunk*> events = GetVerticalEvents();
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        CVerticalEventChunk* event = events[i];
        if (!hasSelectedPart(*event))
            continue;
        // The column takes over its selected followers while it has room and they give it something.
        while (i + 1 < events.size() && event->CountVoices(false) < CVerticalEventChunk::kSlots &&
               hasSelectedPart(*events[i + 1])) {
            CVerticalEventChunk* next = events[i + 1];
            const int moved = next->MergeInto(transaction, event);
            if (next->HasVoices() && moved == 0)
                break;
            if (next->HasVoices())
                continue;
            deleteWhenEmpty(transaction, next);
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
}

void CMeasure::SplitSelectedVerticalEvents(CUndoTransaction* transaction)
{
    for (CVerticalEventChunk* event : GetVerticalEvents()) {
        if (!hasSelectedPart(*event) || event->CountVoices(false) < 2)
            continue;
        event->SplitVoices(transaction);
        deleteWhenEmpty(transaction, event);
    }
}

void CStaff::MergeSelectedVerticalEvents(CUndoTransaction* transaction)
{
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (CMeasure* measure = GetMeasureAt(i))
            measure->MergeSelectedVerticalEvents(transaction);
    if (CMeasure* first = GetMeasureAt(0))
        first->RebuildVerticalEvents(transaction, false, false);
}

void CStaff::SplitSelectedVerticalEvents(CUndoTransaction* transaction)
{
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (CMeasure* measure = GetMeasureAt(i))
            measure->SplitSelectedVerticalEvents(transaction);
    if (CMeasure* first = GetMeasureAt(0))
        first->RebuildVerticalEvents(transaction, false, false);
}

void CPart::MergeOrSplitSelectedEvents(CUndoTransaction* transaction)
{
    CSystemManager& grid = GetSystemManager();
    int selected = 0;
    for (int y = 0; y < grid.GetSystemCount() && selected < 2; ++y)
        if (const CSystem* system = grid.GetSystem(y))
            for (int s = 0; s < grid.GetStaffCount(); ++s)
                if (const CMeasure* measure = system->GetMeasureAt(s))
                    selected += measure->CountSelectedVerticalEvents();
    if (selected == 0)
        return;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        if (CStaff* staff = grid.GetStaff(s)) {
            if (selected == 1)
                staff->SplitSelectedVerticalEvents(transaction);
            else
                staff->MergeSelectedVerticalEvents(transaction);
        }
}
