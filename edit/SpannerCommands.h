#pragma once
// Spanners made over a selection: slurs, hairpins, cresc. texts, tempo lines, ottavas and trills over the
// selected elements of one staff, pedal lines between two points, re-pedal steps, and linked arpeggios
// down the staves. A selection drawn upwards (its band's) puts the spanner below the notes. Each is one
// undo step; a selection that gives too few elements makes nothing.

#include "edit/EditContext.h"
#include "edit/EditValues.h"

#include <cstdint>

class CChunkListManager;
class CLongChunkData;
class CLongPedalChunkData;
class CStaff;
class CSystemManager;

namespace vl::edit {

/// Packed vertical positions `gap` below the lowest (above the highest) element: never above step 0 of the
/// own staff (never below step 14).
std::uint32_t placeBelowNotes(std::int32_t lowest, int gap);
std::uint32_t placeAboveNotes(std::int32_t highest, int gap);

/// The selection's elements of the manager's kind on the staff, in time order; false when fewer than
/// `minimum`.
bool collectOnStaff(CChunkListManager& manager, const CScoreSelection& selection, const CStaff& staff,
                    int minimum);

enum class DynamicsLine { hairpin, text };
enum class TempoLine { ritenuto, accelerando, deceleration };

/// Each returns whether it made its spanner (over at least two stems for slurs and dynamics lines, one
/// otherwise); the staff's spanners are rebuilt after all but the slur.
bool createSlur(const CEditContext& context, const CScoreSelection& selection, CStaff& staff, bool hidden);
bool createDynamicsLine(const CEditContext& context, const CScoreSelection& selection, CStaff& staff,
                        DynamicsLine line, bool crescendo, bool hidden);
bool createTempoLine(const CEditContext& context, const CScoreSelection& selection, CStaff& staff,
                     TempoLine line, bool hidden);
bool createOttava(const CEditContext& context, const CScoreSelection& selection, CStaff& staff, bool alta,
                  bool hidden);
bool createTrill(const CEditContext& context, const CScoreSelection& selection, CStaff& staff, bool hidden);

/// One end of a pedal line: a time in a measure and a packed height.
struct PedalEnd
{
    CMeasure* measure = nullptr;
    MeasureTime time;
    std::uint32_t height = 0;
};

/// A pedal line (or bracket) between the two ends in time order, standing at the lower height and as
/// tall as the two differ; false, nothing made, when an end has no measure.
bool createPedalLine(const CEditContext& context, const CSystemManager& grid, PedalEnd first, PedalEnd second,
                     bool line, bool hidden);

/// A re-pedal step of the pedal line at the time in the measure.
void addPedalStep(const CEditContext& context, CLongPedalChunkData& pedal, CMeasure& measure,
                  MeasureTime time);

/// Linked arpeggios down the staves from the first with a selected note, as long as each next staff has
/// a selected chord at the same place (the two chords brought to one place); false when no staff has one.
bool createArpeggios(const CEditContext& context, const CScoreSelection& selection,
                     const CSystemManager& grid);

} // namespace vl::edit
