#pragma once
// Commands on tempo marks: a metronome mark put in at a measure position (shown or hidden), and the
// values of a mark changed. The measure a mark comes into is shown.

#include "edit/EditContext.h"
#include "elements/TempoMarkChunk.h"

#include <cstdint>

namespace vl::edit {

/// A mark with `data` at the measure position, inside the caller's step; null when it could not be made.
CTempoMarkChunk* addTempoMark(const CEditContext& context, CMeasure& measure, std::uint32_t position,
                              const CTempoMarkChunk::Data& data, bool hidden);

/// addTempoMark as an undo step of its own, "Insert tempo mark".
CTempoMarkChunk* insertTempoMark(const CEditContext& context, CMeasure& measure, std::uint32_t position,
                                 const CTempoMarkChunk::Data& data, bool hidden);

/// The beat (a note value), dots and tempo a mark shows.
void changeTempoMark(const CEditContext& context, CTempoMarkChunk& mark, std::int32_t beat, std::int32_t dots,
                     std::int32_t tempo);

} // namespace vl::edit
