#pragma once
// Commands on rests: a rest put into a column or at a measure position, its value changed, or deleted.
// Each runs in one undo step followed by the edit modes' beaming and spacing.

#include "edit/EditContext.h"
#include "edit/EditValues.h"

#include <cstdint>

class CMeasure;
class CRestChunk;
class CVerticalEventChunk;

namespace vl::edit {

/// What a click enters as a rest: its value, the step it stands at among other voices, dots, whether it
/// is hidden.
struct RestEntry
{
    NoteValue value;
    StaffStep step;
    int dots = 0;
    bool hidden = false;
};

/// The rest in the column's first free voice; in a tablature column, in its upper or lower voice when
/// that is free. Nothing (and no step) when there is no room.
CRestChunk* insertRest(const CEditContext& context, CVerticalEventChunk* event, const RestEntry& entry,
                       bool upper);
/// The rest in a new column at `time` of the measure, which is made ready as for a note. Without a
/// measure the step stays empty.
CRestChunk* insertRestAt(const CEditContext& context, CMeasure* measure, MeasureTime time,
                         const RestEntry& entry, bool upper);
void changeRestDuration(const CEditContext& context, CRestChunk* rest, NoteValue value, int dots,
                        bool hidden);
/// The rest goes, with its column when the column is left empty.
void deleteRest(const CEditContext& context, CRestChunk* rest);

} // namespace vl::edit
