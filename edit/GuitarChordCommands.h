#pragma once
// Commands on guitar chord symbols: a chord put on the column of a measure nearest a time, and a chord
// given another definition. Each runs in one undo step.

#include "edit/EditContext.h"
#include "edit/EditValues.h"

#include <cstdint>

class CGuitarChordChunk;
class CMeasure;

namespace vl::edit {

/// A chord as `chosen` defines it on the column of the measure nearest `time`, at the vertical
/// `position`; without a measure or a column there the step stays empty.
CGuitarChordChunk* insertGuitarChord(const CEditContext& context, CMeasure* measure, MeasureTime time,
                                     PitchPosition position, const CGuitarChordChunk& chosen, bool hidden);
/// The chord takes the definition and display of `chosen`, keeping its place.
void changeGuitarChord(const CEditContext& context, CGuitarChordChunk& chord,
                       const CGuitarChordChunk& chosen);

} // namespace vl::edit
