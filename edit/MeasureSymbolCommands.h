#pragma once
// Commands that put symbols into measures and on barlines: the simple marks a click places (dynamics,
// tempo words, pedal marks, fingerings, breath marks) and jump signs. Each runs in one undo step.

#include "edit/EditContext.h"
#include "edit/EditValues.h"

#include <cstdint>

class CBarlineChunk;
class CMeasure;
class CMeasureChunk;
class CSimpleMeasureChunk;

namespace vl::edit {

/// A simple mark: the undo step it is named by, its element tag and its kind.
struct SimpleSymbol
{
    UINT stepName = 0;
    std::uint32_t tag = 0;
    std::uint32_t kind = 0;
};

/// Where a new mark goes: the measure (null: nowhere), its time in the measure and its height.
struct SymbolPlace
{
    CMeasure* measure = nullptr;
    MeasureTime time{};
    PitchPosition vertical;
};

/// The mark at `place` (its measure shown), or in the place of `replaced` (a mark clicked over, which
/// goes). Returns the new mark; null, with an empty step, when there is no measure.
CMeasureChunk* insertSimpleSymbol(const CEditContext& context, const SimpleSymbol& symbol,
                                  CSimpleMeasureChunk* replaced, SymbolPlace place, bool hidden);

/// A jump sign of `kind` on the barline, at `placement` when not 0.
void insertJumpSymbol(const CEditContext& context, CBarlineChunk* barline, std::int32_t kind,
                      std::uint32_t placement);

} // namespace vl::edit
