#pragma once
// Commands on tuplets: a tuplet over the notes and rests of a selection, and the same tuplet over every
// beamed group of a staff with a given rhythm. Each runs in one undo step. Also what a new tuplet's tool
// gives it (counts and label) and whether it repeats the last one.

#include "edit/EditContext.h"
#include "edit/EditValues.h"
#include "platform/core/String.h"

#include <cstdint>
#include <optional>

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

/// A tuplet tool's counts: the tool's own, or the custom counts for the custom tool (whose ratio is
/// {0, 0}); nothing when a count cannot time a group (no notes, or more than 65535).
std::optional<TupletRatio> tupletCounts(TupletRatio tool, std::int32_t customActual,
                                        std::int32_t customNormal);
/// The label a new tuplet shows: its actual count, "actual:normal" in the custom tool's ratio form.
CString tupletLabel(TupletRatio ratio, bool ratioForm);

/// A rhythm (two-character codes: the value's letter, upper case for notes and lower case for rests, then
/// the dots) in words, each code once in code order: "quarter notes and eighth dotted rest".
CString describeNoteGroup(const CString& pattern);
/// The question whether a tuplet of the ratio, repeated over a beamed group of `count` elements that the
/// description words, should go over every such group.
CString autoTupletQuestion(TupletRatio ratio, int count, const CString& description);

/// Tells a tuplet made again by the same tool, with the same counts (2 to 15 notes), over one beamed
/// group with the same rhythm as the last: a habit the program may offer to apply to every such group.
class TupletRepeat
{
public:
    /// Notes the tuplet the tool made; true when it repeats the last one.
    bool note(int tool, TupletRatio ratio, const CTupletChunkData& tuplet);
    /// The counts of the last tuplet noted, and the rhythm of the last one that could repeat.
    TupletRatio last() const { return m_ratio; }
    const CString& pattern() const { return m_pattern; }

private:
    int m_tool = 0;
    TupletRatio m_ratio;
    CString m_pattern;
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
