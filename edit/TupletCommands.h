#pragma once
// Commands on tuplets: a tuplet over the notes and rests of a selection, and the same tuplet over every
// beamed group of a staff with a given rhythm. Each runs in one undo step.

#include "edit/EditContext.h"
#include "edit/EditValues.h"
#include "platform/core/String.h"

#include <cstdint>

class CDurationChunkListManager;
class CScoreSelection;
class CStaff;
class CSystemManager;
class CTupletChunkData;

namespace vl::edit {

/// `actual` notes in the time of `normal`.
struct TupletRatio
{
    std::int32_t actual = 0;
    std::int32_t normal = 0;
};

/// Where the bracket of a new tuplet may stand: under the lowest element or over the highest.
struct BracketHeights
{
    PitchPosition below;
    PitchPosition above;
};

/// A tuplet over the collected elements (sorted, all in one measure) with the label, its bracket under
/// them when the first stem points down and over them otherwise; on a tablature staff the bracket stands
/// outside the lines on the rhythm marks' side. Null (no step) when the elements span measures.
CTupletChunkData* insertTuplet(const CEditContext& context, const CDurationChunkListManager& elements,
                               TupletRatio ratio, const CString& label, BracketHeights heights, bool hidden);

/// As insertTuplet over the selection's notes and rests on the staff, its bracket heights clear of the
/// highest and lowest of them. Null (no step) when the staff holds none of the selection.
CTupletChunkData* insertTupletOnSelection(const CEditContext& context, const CScoreSelection& selection,
                                          const CStaff& staff, TupletRatio ratio, const CString& label,
                                          bool hidden);

/// The tuplet over every beamed group of the staff that lies within one measure, has no tuplet yet and
/// has the rhythm `pattern` (as CTupletChunkData::RhythmSignatureOf writes it).
void applyTupletToSimilarGroups(const CEditContext& context, const CSystemManager& grid, const CStaff& staff,
                                const CString& pattern, TupletRatio ratio);

} // namespace vl::edit
