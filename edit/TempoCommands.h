#pragma once
// Commands on tempo marks: a metronome mark put in at a measure position (shown or hidden), and the
// values of a mark changed. The measure a mark comes into is shown.

#include "edit/EditContext.h"
#include "edit/EditValues.h"
#include "elements/TempoMarkChunk.h"

#include <cstdint>
#include <optional>

namespace vl::edit {

/// The mark a press on the tempo controllers paints at a packed height: a quarter, hidden from the
/// score's display, its tempo from the height (30 beats a minute seven steps below the staff reference to
/// 200 fifteen steps above it); none outside that scale.
std::optional<CTempoMarkChunk::Data> paintedTempoMark(std::uint32_t packedY);

/// A mark with `data` at the time in the measure, inside the caller's step; null when it could not be made.
CTempoMarkChunk* addTempoMark(const CEditContext& context, CMeasure& measure, MeasureTime time,
                              const CTempoMarkChunk::Data& data, bool hidden);

/// The painted mark of the height at the time in the measure, inside the caller's step; null off the
/// tempo scale or at the measure's start or end, where no mark is painted.
CTempoMarkChunk* paintTempoMark(const CEditContext& context, CMeasure& measure, MeasureTime time,
                                std::uint32_t packedY);

/// addTempoMark as an undo step of its own, "Insert tempo mark".
CTempoMarkChunk* insertTempoMark(const CEditContext& context, CMeasure& measure, MeasureTime time,
                                 const CTempoMarkChunk::Data& data, bool hidden);

/// The beat (a note value), dots and tempo a mark shows.
void changeTempoMark(const CEditContext& context, CTempoMarkChunk& mark, std::int32_t beat, std::int32_t dots,
                     std::int32_t tempo);

} // namespace vl::edit
