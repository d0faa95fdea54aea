/*
 * Passes each change to the note, stem or rest itself, whose Change methods take the context's
 * transaction. Functions given a pointer return on null before any CEditStep is opened, so a
 * refused command adds no step. Dot changes, inserted accidentals and tremolo commands finish with
 * context.followUp on the measure; articulations, fermatas and removed accidentals do not. The two
 * tie functions open no CEditStep here and leave the work to the note or stem.
 */
#include "edit/NoteMarkCommands.h"

#include "elements/ArticulationSet.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "score/Measure.h"

namespace vl::edit {

namespace {

// Undo step names; fermata changes keep the name the program has always shown for them.
constexpr UINT kMarkStepArticulation = 44041, kMarkStepDeleteArticulation = 44042,
               kMarkStepAccidental = 44046, kMarkStepDots = 44085, kMarkStepFermata = 44161,
               kMarkStepTremolo = 44192, kMarkStepDeleteTremolo = 44193;

// A head without a stem yields null, which insertAccidental hands on to followUp as it is.
CMeasure* measureOfHead(const CNoteChunk& note)
{
    return note.GetStem() ? note.GetStem()->GetMeasure() : nullptr;
}

} // namespace

void changeDotsBy(const CEditContext& context, CDurationChunk* element, int count)
{
    if (!element)
        return;
    CEditStep step(context, kMarkStepDots);
    // The final true makes the count relative: on a note with one dot, 1 asks for two and -1 for
    // none.
    element->ChangeDots(context.transaction(), count, true);
    context.followUp(element->GetMeasure(), true, Respace::tablatureOnly);
}

void insertAccidental(const CEditContext& context, CNoteChunk* note, std::uint8_t accidental)
{
    if (!note)
        return;
    CEditStep step(context, kMarkStepAccidental);
    note->ChangeAccidental(context.transaction(), accidental);
    context.followUp(measureOfHead(*note), false, Respace::none);
}

void deleteAccidental(const CEditContext& context, CNoteChunk& note)
{
    CEditStep step(context, kMarkStepAccidental);
    // Code 0 means no accidental, so removal takes the same route as insertion.
    note.ChangeAccidental(context.transaction(), 0);
}

void changeArticulation(const CEditContext& context, const std::vector<CStemChunk*>& stems, int kind,
                        bool above)
{
    if (stems.empty())
        return;
    CEditStep step(context, kMarkStepArticulation);
    // Every pointer is dereferenced directly, so the vector must hold no nulls.
    for (CStemChunk* stem : stems)
        stem->ChangeArticulation(context.transaction(), kind, above);
}

void deleteArticulation(const CEditContext& context, CStemChunk* stem, int index)
{
    if (!stem)
        return;
    // The edit is made on a local copy and handed back whole, so the stem's set changes only
    // through the transaction. A negative index leaves the copy as it was.
    CArticulationSet record = stem->GetArticulations();
    if (index >= 0)
        record.Set(index, 0);
    CEditStep step(context, kMarkStepDeleteArticulation);
    stem->ChangeArticulations(context.transaction(), record);
}

void setFermata(const CEditContext& context, CDurationChunk* element, bool below)
{
    if (!element)
        return;
    CEditStep step(context, kMarkStepFermata);
    // The sign carries the side: -1 below, 1 above, and 0, as clearFermata passes, for none.
    element->ChangeFermata(context.transaction(), below ? -1 : 1);
}

void clearFermata(const CEditContext& context, CDurationChunk* element)
{
    if (!element)
        return;
    CEditStep step(context, kMarkStepFermata);
    element->ChangeFermata(context.transaction(), 0);
}

void tieNoteToNext(const CEditContext& context, CNoteChunk* note, bool hidden, bool invert)
{
    // The comparison works as an exclusive or: a head that ties below by default ties above when
    // invert is set, and the reverse.
    if (note && context.transaction())
        note->CreateTieToNext(context.transaction(), hidden, note->TiesBelowByDefault() != invert);
}

void tieAllNotesOfStem(const CEditContext& context, CStemChunk* stem, bool flip)
{
    if (stem)
        stem->InsertMultipleTie(context.transaction(), flip);
}

void insertTremolo(const CEditContext& context, CStemChunk* stem, int strokes)
{
    if (!stem)
        return;
    CUndoTransaction* transaction = context.transaction();
    // A stem that already has a tremolo keeps its pairing and changes strokes only, so event times
    // are not computed again.
    if (CLongTremoloChunkData* own = stem->GetTremolo()) {
        CEditStep step(context, kMarkStepTremolo);
        own->ChangeProperty(transaction, CLongTremoloChunkData::kPropertyStrokes, strokes);
        context.followUp(stem->GetMeasure(), false, Respace::none);
        return;
    }
    // Without a partner stem there is nothing to alternate with.
    CStemChunk* partner = stem->FindTremoloPartner();
    // The partner is looked up before the step opens, so a stem without one leaves no empty step.
    if (!partner)
        return;
    CEditStep step(context, kMarkStepTremolo);
    if (CLongTremoloChunkData* created = CLongTremoloChunkData::CreateForStems(transaction, stem, partner)) {
        created->ChangeProperty(transaction, CLongTremoloChunkData::kPropertyStrokes, strokes);
        // A newly made pair gets fresh event times before followUp runs on the measure.
        if (CMeasure* measure = stem->GetMeasure())
            measure->ComputeEventTimes();
    }
    context.followUp(stem->GetMeasure(), false, Respace::none);
}

void deleteTremolo(const CEditContext& context, CStemChunk* stem)
{
    CLongTremoloChunkData* tremolo = stem ? stem->GetTremolo() : nullptr;
    if (!tremolo)
        return;
    CEditStep step(context, kMarkStepDeleteTremolo);
    // Fetched before Delete, after which the tremolo pointer must not be used.
    CMeasure* measure = stem->GetMeasure();
    tremolo->Delete(context.transaction(), 0);
    context.followUp(measure, false, Respace::none);
}

} // namespace vl::edit
