/*
 * Runs commands on selected music and answers questions about selections and marks. The editing
 * functions open a CEditStep and leave the work to the part or the score, which find the selected
 * elements themselves. The others change or read marks and selections without a step, and most of
 * them share one walk over a part: system by system, then staff by staff. That walk fixes the
 * order of collected elements and decides which measures count as belonging to the part.
 */
#include "edit/SelectionCommands.h"

#include "edit/StructureCommands.h"
#include "elements/ArticulationSet.h"
#include "elements/KeySignatureChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObject.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreSelection.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace vl::edit {

namespace {

// Undo step names.
constexpr UINT kSelectionStepBeam = 44016, kSelectionStepFlip = 44092, kSelectionStepSplit = 44099,
               kSelectionStepAlign = 44136, kSelectionStepSwap = 44155, kSelectionStepAutoBeams = 44194,
               kSelectionStepAutoSpace = 44195, kSelectionStepHalfBeams = 44197,
               kSelectionStepDeleteArticulations = 44199, kSelectionStepNudge = 44090,
               kSelectionStepDelete = 44043, kSelectionStepDefaultVoices = 44100;

// Shared body of the automatic beam and spacing commands, which differ only in the step name and
// the score method passed in. Without a transaction it returns false before a step opens, because
// the method takes the transaction by reference. Layout runs inside the step, after the change,
// and also when the method reports that nothing was selected.
bool applyToSelectedMeasures(const CEditContext& context, UINT nameId,
                             bool (CScore::*apply)(CUndoTransaction&))
{
    CUndoTransaction* transaction = context.transaction();
    if (!transaction)
        return false;
    CEditStep step(context, nameId);
    const bool any = (context.score().*apply)(*transaction);
    context.score().Repaginate(nullptr);
    context.score().Repaginate(nullptr);
    return any;
}

// Each measure of the part with its staff index, system by system.
template <class Fn> void forEachMeasureOf(const CPart& part, Fn fn)
{
    const CSystemManager& grid = part.GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y) {
        const CSystem* system = grid.GetSystem(y);
        // The first null measure ends the system, so staff indices must run from 0 without gaps; a
        // measure after a gap would not be visited. A null system ends the loop before its first
        // round.
        for (int s = 0; system; ++s) {
            CMeasure* measure = system->GetMeasureAt(s);
            if (!measure)
                break;
            fn(*measure, s);
        }
    }
}

// Whether clearing the part's marks reaches the object: a measure the walk below visits, or an element
// such a measure lists; nothing else. Empty when only the walk can tell: a key signature, or a measure
// that is not where its system says.
std::optional<bool> marksReach(const CPart& part, const CScoreObject& object)
{
    if (dynamic_cast<const CKeySignatureChunk*>(&object))
        return std::nullopt;
    const auto* measure = dynamic_cast<const CMeasure*>(&object);
    if (const auto* element = dynamic_cast<const CMeasureChunk*>(&object)) {
        // Only the measure an element names as its owner ever lists it.
        measure = element->GetMeasure();
        // An element without a measure, or one its measure does not list, gives a definite false
        // rather than an empty answer: the walk could not come across it either.
        if (!measure || std::find(measure->GetChunks().begin(), measure->GetChunks().end(), element) ==
                            measure->GetChunks().end())
            return false;
    }
    if (!measure)
        return false;
    const CSystem* system = measure->GetSystem();
    // A measure of another part lands here, since its system is not in this part's grid. The empty
    // answer sends the caller to the full walk.
    if (!system || part.GetSystemManager().IndexOfSystem(system) < 0)
        return std::nullopt;
    for (int s = 0; const CMeasure* visited = system->GetMeasureAt(s); ++s)
        if (visited == measure)
            return true;
    return std::nullopt;
}

// When one object alone carries a mark and is known, takes the mark off if clearing the part's marks
// would, and answers true: the walk has nothing left to do.
bool clearSoleMark(const CPart& part)
{
    // There are three outcomes. No sole marked object, or an undecided one, returns false and the
    // caller walks the part. A reachable object loses its mark and returns true. An unreachable
    // one keeps its mark and still returns true, because the walk would have left it alone too.
    CScoreObject* marked = CScoreObject::SoleHighlighted();
    const std::optional<bool> reached = marked ? marksReach(part, *marked) : std::nullopt;
    if (!reached)
        return false;
    if (*reached)
        marked->Unhighlight();
    return true;
}

} // namespace

void editSelection(const CEditContext& context, CPart& part, SelectionEdit edit)
{
    CUndoTransaction* transaction = context.transaction();
    // This edit is handled apart because its part method takes an articulation set as well, so it
    // does not fit the member pointer type in the table below.
    if (edit == SelectionEdit::deleteArticulations) {
        CEditStep step(context, kSelectionStepDeleteArticulations);
        part.ChangeSelectedArticulations(transaction, CArticulationSet());
        return;
    }
    struct PartEdit
    {
        SelectionEdit edit;
        UINT stepName;
        void (CPart::*run)(CUndoTransaction*);
    };
    // Pairs each remaining edit with its step name and part method. A new SelectionEdit value
    // needs a row here, or a branch of its own above; without one the call does nothing and opens
    // no step.
    static constexpr PartEdit kPartEdits[] = {
        {SelectionEdit::beam, kSelectionStepBeam, &CPart::BeamSelection},
        {SelectionEdit::splitVoices, kSelectionStepSplit, &CPart::SplitSelectedVerticalEvents},
        {SelectionEdit::alignVertically, kSelectionStepAlign, &CPart::MergeSelectedVerticalEvents},
        {SelectionEdit::swapStems, kSelectionStepSwap, &CPart::SwapSelectedVoiceNumbers},
        {SelectionEdit::flipHalfBeams, kSelectionStepHalfBeams, &CPart::ToggleSelectedStemFlag}};
    for (const PartEdit& entry : kPartEdits)
        if (entry.edit == edit) {
            CEditStep step(context, entry.stepName);
            (part.*entry.run)(transaction);
        }
}

bool flipSelectedStems(const CEditContext& context, CPart& part)
{
    CEditStep step(context, kSelectionStepFlip);
    return part.ChangeSelectedStems(context.transaction());
}

void nudgeSelection(const CEditContext& context, CPart& part, int steps, int staves)
{
    CEditStep step(context, kSelectionStepNudge);
    part.NudgeSelection(context.transaction(), steps, staves);
}

void resetVoices(const CEditContext& context, CPart& part)
{
    CEditStep step(context, kSelectionStepDefaultVoices);
    part.ResetVoices(context.transaction());
    // The first column is rebuilt after the voices have moved, and while the step is still open,
    // so that one undo takes back both.
    rebuildFirstColumn(part.GetSystemManager(), context.transaction());
}

bool applyAutoBeams(const CEditContext& context)
{
    return applyToSelectedMeasures(context, kSelectionStepAutoBeams, &CScore::ApplyAutoBeams);
}

bool applyAutoSpacing(const CEditContext& context)
{
    return applyToSelectedMeasures(context, kSelectionStepAutoSpace, &CScore::ApplyAutoSpacing);
}

void deleteSelection(const CEditContext& context)
{
    // The score's method takes a reference, so a missing transaction has to be turned away before
    // it is dereferenced.
    if (!context.transaction())
        return;
    CEditStep step(context, kSelectionStepDelete);
    context.score().DeleteSelection(*context.transaction());
}

void clearMarks(const CPart& part, bool selection, bool highlight)
{
    // Every press clears the marks, while mostly nothing is marked but the element the pointer went over:
    // then only that one is looked at and the walk over the part is skipped.
    if (highlight && (CScoreObject::HighlightedCount() == 0 || clearSoleMark(part)))
        highlight = false;
    // The highlight flag may have been dropped just above. With one reachable marked element and
    // both flags set, its mark is already off and the walk only clears the selection; with
    // highlight alone there is no walk at all.
    if (!selection && !highlight)
        return;
    forEachMeasureOf(part, [&](CMeasure& measure, int) {
        if (selection)
            measure.ClearSelection();
        if (highlight)
            measure.ClearMarks();
    });
}

void clearMarks(const CScore& score, bool selection, bool highlight)
{
    // The shortcut is tried again for each part. If the only marked element lies in the second
    // part, the first part cannot decide and is walked in full, then the second takes the mark off
    // directly.
    for (int i = 0; i < score.GetPartCount(); ++i)
        if (const CPart* part = score.GetPart(i))
            clearMarks(*part, selection, highlight);
}

std::vector<CStemChunk*> selectedStems(const CPart& part)
{
    std::vector<CStemChunk*> stems;
    forEachMeasureOf(part, [&](CMeasure& measure, int) {
        // Only columns have voice slots, so other elements are passed over. The cast on the slot's
        // content drops empty slots and rests in one test.
        for (CMeasureChunk* element : measure.GetChunks())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(element))
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot)))
                        if (stem->IsSelected())
                            stems.push_back(stem);
    });
    return stems;
}

std::vector<CStemChunk*> stemsActedOn(CStemChunk* stem, const CPart* part)
{
    if (!stem)
        return {};
    // The part should be the one the stem belongs to: a selected stem is not added separately, so
    // with another part the result would not contain it.
    return stem->IsSelected() && part ? selectedStems(*part) : std::vector<CStemChunk*>{stem};
}

void collectAll(const CPart& part, int staffIndex, CScoreSelection& selection)
{
    forEachMeasureOf(part, [&](CMeasure& measure, int s) {
        // Returning leaves only this one call, and the walk goes on to the next measure. With
        // staffIndex 1 in two-staff systems, index 0 is skipped and index 1 collected in every
        // system.
        if (staffIndex >= 0 && s != staffIndex)
            return;
        selection.AddMeasure(&measure);
        for (CMeasureChunk* element : measure.GetChunks()) {
            selection.AddChunk(element);
            // A column's voices are selected with it.
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(element))
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (CDurationChunk* voice = event->GetVoiceElement(slot))
                        selection.AddChunk(voice);
        }
    });
}

std::unique_ptr<CScoreSelection> pickUnderBand(const CPart* part, CScoreDrawContext& context,
                                               const CSelectionRect* band, const BandPick& pick)
{
    auto selection = std::make_unique<CScoreSelection>();
    selection->SetBand(band);
    if (!part || !band)
        return selection;
    // The row test is nested so that a missing row picks no elements; joined into the outer
    // condition, it would fall through to searching the whole part.
    if (pick.byTool && pick.rowOnly) {
        if (pick.row)
            pick.row->SelectAreasInRect(*selection, context, true, pick.modes, pick.tool, pick.extra);
    } else if (pick.byTool)
        part->SelectInRect(*selection, context, pick.modes, pick.tool, pick.extra);
    // Areas are added to whatever the tool picked, so one band can yield both. Widening comes last
    // because it works from the measures the band has just put into the selection.
    if (pick.areas) {
        part->AddRectToSelection(*selection, context);
        if (pick.wholeMeasures)
            selection->FillMeasureBlock(part->GetSystemManager());
    }
    return selection;
}

// Works by striking off: the sets start with everything the selections name, each live object
// found removes its own address, and whatever remains is no longer in the score. Using sets means
// an object named by several selections is looked for once. Null or empty selections give true
// without a search.
bool namesOnlyLiveObjects(const CScore& score, std::initializer_list<const CScoreSelection*> selections)
{
    std::unordered_set<const CMeasure*> measures;
    std::unordered_set<const CChunk*> chunks;
    for (const CScoreSelection* selection : selections)
        if (selection) {
            measures.insert(selection->GetMeasures().begin(), selection->GetMeasures().end());
            chunks.insert(selection->GetChunks().begin(), selection->GetChunks().end());
        }
    // Most selections name nothing and need no search.
    for (int p = 0; p < score.GetPartCount() && !(measures.empty() && chunks.empty()); ++p) {
        CPart& part = *score.GetPart(p);
        // Spanner pieces and visiting copies are never stored but can be picked: the measures hold them.
        forEachMeasureOf(part, [&](const CMeasure& measure, int) {
            measures.erase(&measure);
            for (const CChunk* chunk : measure.GetChunks())
                chunks.erase(chunk);
        });
        // Measures still unmatched may belong to a later part, so the search moves on to the next
        // part rather than ending here.
        if (chunks.empty())
            continue;
        // The part's own object list is built only when the measures' lists have not accounted for
        // every element. It can hold objects of other kinds, which the cast leaves out.
        CScoreObjectList list;
        part.AppendToList(list);
        for (const CScoreObject* object : list)
            if (const auto* chunk = dynamic_cast<const CChunk*>(object))
                chunks.erase(chunk);
        list.Clear();
    }
    return measures.empty() && chunks.empty();
}

} // namespace vl::edit
