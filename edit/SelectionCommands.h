#pragma once
// Commands on what is selected: a part's selected music beamed, split into voices, aligned, its stems
// flipped or swapped, its half beams turned, its articulations taken away or its notes nudged; beams and
// spacing applied to the selected measures of the score; and the selection deleted. Each runs in one
// undo step named as the menu names it. Also what the selection's life asks of the model outside any
// step: marks cleared, the selected stems, everything of a staff or part collected.

#include "edit/EditContext.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class CLineStaff;
class CPart;
class CScore;
class CScoreDrawContext;
class CScoreSelection;
class CSelectionRect;
class CStemChunk;

namespace vl::edit {

/// The part's selection edits without arguments.
enum class SelectionEdit {
    beam,
    splitVoices,
    alignVertically,
    swapStems,
    flipHalfBeams,
    deleteArticulations
};

void editSelection(const CEditContext& context, CPart& part, SelectionEdit edit);
/// True when any selected stem turned.
bool flipSelectedStems(const CEditContext& context, CPart& part);
/// The selected notes and rests move `steps` staff steps and `staves` staves.
void nudgeSelection(const CEditContext& context, CPart& part, int steps, int staves);
/// Every note and rest of the part back in its default voice; the first column is timed again.
void resetVoices(const CEditContext& context, CPart& part);

/// Automatic beams, or automatic spacing, over the score's selected measures, laid out again in the step
/// (twice: what a bar's beams and spacing move settles the other bars of its line). False when no
/// measure is selected.
bool applyAutoBeams(const CEditContext& context);
bool applyAutoSpacing(const CEditContext& context);

/// Everything selected in every part of the score goes.
void deleteSelection(const CEditContext& context);

/// Every measure of the part drops its selection marks, its highlight marks, or both; not an edit step.
void clearMarks(const CPart& part, bool selection, bool highlight);
/// The same over every part of the score.
void clearMarks(const CScore& score, bool selection, bool highlight);
/// The part's selected stems, system by system and staff by staff.
std::vector<CStemChunk*> selectedStems(const CPart& part);
/// The stems a click on a stem acts on: a selected stem stands for every selected stem of the part, an
/// unselected one (or any without a part) for itself; none without a stem.
std::vector<CStemChunk*> stemsActedOn(CStemChunk* stem, const CPart* part);
/// Every measure of the staff (of every staff with -1) goes into the selection, with its elements and
/// each column's voices.
void collectAll(const CPart& part, int staffIndex, CScoreSelection& selection);
/// What a band picks up: with `byTool` the elements inside it that pass the palette's filter (`modes`,
/// `tool`, `extra`) through every line of the part, or with `rowOnly` in `row` alone (nothing without
/// one); with `areas` the measures inside it, widened to whole measure blocks with `wholeMeasures`.
struct BandPick
{
    bool byTool = false;
    bool rowOnly = false;
    bool areas = false;
    bool wholeMeasures = false;
    std::uint32_t modes = 0;
    UINT tool = 0;
    DWORD extra = 0;
    const CLineStaff* row = nullptr;
};
/// A new selection bound to the band, holding what the band picks up on the part as the drawing context
/// laid it out; bound but empty without a part or a band.
std::unique_ptr<CScoreSelection> pickUnderBand(const CPart* part, CScoreDrawContext& context,
                                               const CSelectionRect* band, const BandPick& pick);
/// Whether every measure and element the selections (each may be null) name is still held by a part of
/// the score: a part read back in place by an undo or redo holds new objects. What they name is only
/// compared as addresses, never reached.
bool namesOnlyLiveObjects(const CScore& score, std::initializer_list<const CScoreSelection*> selections);

} // namespace vl::edit
