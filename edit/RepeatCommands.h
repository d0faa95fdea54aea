#pragma once
// Commands on a measure's repeats and on endings: the repeat-last sign, a system's multi-measure rest, an
// ending's start and end on barlines and the endings it covers. Each runs in one undo step.

#include "edit/EditContext.h"

#include <cstdint>

class CBarlineChunk;
class CMeasure;

namespace vl::edit {

/// The measure repeats the one before it; the part's first system has nothing to repeat (no step).
void insertRepeatLast(const CEditContext& context, CMeasure* measure);
/// The measure's repeat-last sign goes, when it has one.
void deleteRepeatLast(const CEditContext& context, CMeasure* measure);
/// The measure's system becomes a multi-measure rest of `count` measures (none below 0).
void setMultiRest(const CEditContext& context, CMeasure* measure, int count);
/// The measure's system's multi-measure rest goes, when it has one.
void deleteMultiRest(const CEditContext& context, CMeasure* measure);

/// An ending closes at the barline.
void insertAltRepeat(const CEditContext& context, CBarlineChunk* barline);
/// The endings the barline's ending covers, the first eight as `mask` has them; endings beyond eight
/// (from a file) are kept.
void setAltRepeatEndings(const CEditContext& context, CBarlineChunk* barline, std::uint8_t mask);
/// The ending starting at the barline goes, with the end that closes it.
void removeAltRepeat(const CEditContext& context, CBarlineChunk* barline);
/// The ending's end at the barline goes.
void removeAltRepeatEnd(const CEditContext& context, CBarlineChunk* barline);

} // namespace vl::edit
