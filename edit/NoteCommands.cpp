/*
 * Enters, changes and deletes notes, chord heads and tablature notes. Entry by time first prepares
 * the measure and makes a column, then goes on to entry into a column, which makes the stem, puts
 * a head in it and settles direction, voice and beam. Deleting the last head of a stem ends in the
 * same routine as deleting the whole note. The larger commands nest the smaller ones, each opening
 * its own edit step, and the context's followUp does the work due after a change. The staff's
 * spanners are relinked after the inner step's scope has closed.
 */
#include "edit/NoteCommands.h"

#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdlib>

namespace vl::edit {

namespace {

// Undo step names.
constexpr UINT kNoteStepAddHead = 44007, kNoteStepDeleteHead = 44008, kNoteStepInsertAt = 44009,
               kNoteStepInsert = 44010, kNoteStepDelete = 44011, kNoteStepFlip = 44092,
               kNoteStepChange = 44158, kNoteStepVoice = 44095;

// Accepts a null measure or one outside a staff, so callers can pass on whatever measure they
// found.
void relinkSpannersOf(CMeasure* measure)
{
    if (measure && measure->GetStaff())
        measure->GetStaff()->RebuildSpanners();
}

// The tool the stem took: none when it is too long to take one at all.
BeamTool applyBeamTool(CUndoTransaction* transaction, CStemChunk* stem, BeamTool tool)
{
    // Returning none here, rather than the tool asked for, matters to insertNote: timesAfterEntry
    // treats a tool that was not taken as no beaming at all.
    if (!stem || stem->GetDurationCode() < 5)
        return BeamTool::none;
    switch (tool) {
    case BeamTool::toNext:
        stem->BeamToNext(transaction);
        break;
    case BeamTool::toPrevious:
        stem->BeamToPrevious(transaction);
        break;
    case BeamTool::toBoth:
        stem->BeamToBoth(transaction);
        break;
    case BeamTool::none:
        break;
    }
    return tool;
}

// The head in its stem and the beam's ends over it; the caller respaces.
CNoteChunk* placeNotehead(CUndoTransaction* transaction, CStemChunk* stem, StaffStep step, int headType)
{
    // The position word carries the own-staff flag. changeNote searches for an existing head with
    // the same combination, so the two must be built alike.
    CNoteChunk* note = CNoteChunk::CreateInStem(transaction, stem, step.word() | vl::kNoteOwnStaff);
    if (note) {
        // The beam is placed once the head is in the stem, so that its ends are worked out with
        // the new head there.
        if (CBeamChunkData* beam = stem->GetBeam())
            beam->PlaceBeamEnds(transaction);
        if (headType != 0)
            note->ChangeHeadType(transaction, headType);
    }
    return note;
}

} // namespace

// The current times stand only when no beam tool was taken, automatic beaming is off and the
// measure isn't tablature. Any one of the three failing, such as a note beamed to the next, asks
// for a recomputation.
EventTimes timesAfterEntry(const CEditContext& context, const CMeasure& measure, BeamTool taken)
{
    const bool stand = taken == BeamTool::none && !context.modes().autoBeaming && !measure.IsTablature();
    return stand ? EventTimes::current : EventTimes::recompute;
}

void deleteVoiceElement(const CEditContext& context, CDurationChunk* element, UINT stepName,
                        bool rebuildColumns, Respace respace)
{
    if (!element)
        return;
    CEditStep step(context, stepName);
    CUndoTransaction* transaction = context.transaction();
    // Measure and column are fetched before the deletion, which takes the element out of them;
    // both are still needed afterwards.
    CMeasure* measure = element->GetMeasure();
    CVerticalEventChunk* event = element->GetVerticalEvent();
    element->Delete(transaction, 0);
    // A column left without any voice goes too, otherwise an empty one would stay in the measure.
    if (event && !event->HasVoices())
        event->Delete(transaction, 0);
    if (rebuildColumns && measure)
        measure->RebuildVerticalEvents(transaction, false, false);
    context.followUp(measure, rebuildColumns, respace);
}

// Makes the measure ready to hold its own notes: it is shown, no longer repeats the last one, and
// its system drops any multi-measure rest. Both entry commands by time run this before they insert
// their column.
void prepareMeasureForEntry(CUndoTransaction* transaction, CMeasure& measure)
{
    measure.ChangeVisibility(transaction, false);
    if (measure.IsRepeatLast())
        measure.ChangeRepeatLast(transaction, false);
    if (CSystem* system = measure.GetSystem(); system && system->GetMultiRestCount() != 0)
        system->SetMultiRest(transaction, 0);
}

EnteredNote insertNote(const CEditContext& context, CVerticalEventChunk* event, const NoteEntry& entry,
                       bool stemUp)
{
    // Without a column or a free voice slot nothing is entered and no step is opened here; the
    // caller gets an empty result.
    if (!event || event->GetFreeVoiceSlot() < 0)
        return {};
    CUndoTransaction* transaction = context.transaction();
    CMeasure* measure = event->GetMeasure();
    EnteredNote inserted;
    {
        CEditStep step(context, kNoteStepInsert);
        // From here stemUp is the direction wanted for a note not above the middle line; a note
        // above it turns the wish round further down. With flipping off, stemUp true and a note
        // above the line, the stem ends up pointing down. With flipping on, the two reversals
        // cancel out and it points up.
        if (context.modes().flipNewStems)
            stemUp = !stemUp;
        CStemChunk* stem =
            CStemChunk::CreateInVoice(transaction, event, event->GetFreeVoiceSlot(), entry.value.code());
        inserted.stem = stem;
        if (stem) {
            if (entry.hidden)
                stem->ChangeHidden(transaction, true);
            // The system is respaced once, when the stem is complete.
            inserted.head = placeNotehead(transaction, stem, entry.step, entry.headType);
            stem->ChangeDots(transaction, entry.dots, false);
            if (entry.step.isAboveMiddleLine())
                stemUp = !stemUp;
            // The sign of a stem's height gives its direction, so the bare length is taken first.
            // A grace note gets half of it: a length of 1792 becomes -896 for up and 896 for down.
            // Other stems keep their length and are flipped only when their direction differs from
            // the one wanted.
            const std::int32_t length = std::abs(stem->GetStemLength());
            if (event->GetGrace())
                stem->ChangeHeight(transaction, stemUp ? -length / 2 : length / 2);
            else if (stem->IsStemDown() == stemUp)
                stem->FlipStem(transaction, true);
            // The new stem already carries its slot's voice number (one-based, as the loader gives it); a
            // stem pointing down sorts after the stems of its column.
            if (stem->IsStemDown())
                stem->ChangeVoiceNumber(transaction, stem->GetVoiceNumber() + 4);
            // Runs after the voice number is final, because that number orders the stems in a
            // column. A downward stem in voice 1 is sorted as 5.
            if (measure)
                measure->RebuildVerticalEventsAfterAdding(transaction);
            // Beaming waits until value, dots, direction and columns are settled. The tool really
            // taken, not the one asked for, then decides whether the event times are computed
            // again.
            inserted.beamTaken = applyBeamTool(transaction, stem, entry.beam);
            context.followUp(measure, true, Respace::none,
                             measure ? timesAfterEntry(context, *measure, inserted.beamTaken)
                                     : EventTimes::recompute);
        }
    }
    // Also runs when no stem could be created.
    relinkSpannersOf(measure);
    return inserted;
}

EnteredNote insertNoteAt(const CEditContext& context, CMeasure* measure, MeasureTime time,
                         const NoteEntry& entry, bool stemUp, bool grace)
{
    CEditStep step(context, kNoteStepInsertAt);
    if (!measure)
        return {};
    CUndoTransaction* transaction = context.transaction();
    prepareMeasureForEntry(transaction, *measure);
    CVerticalEventChunk* event = InsertVerticalEvent(transaction, measure, time.columnPosition());
    if (!event)
        return {};
    // Must be set before insertNote, which reads it to choose between a half-length stem and a
    // normal one.
    event->ChangeGrace(transaction, grace ? 1 : 0);
    return insertNote(context, event, entry, stemUp);
}

CNoteChunk* addNotehead(const CEditContext& context, CStemChunk* stem, StaffStep step, int headType)
{
    if (!stem)
        return nullptr;
    CEditStep editStep(context, kNoteStepAddHead);
    CNoteChunk* note = placeNotehead(context.transaction(), stem, step, headType);
    // Only a head that was really created calls for follow-up work.
    if (note)
        context.followUp(stem->GetMeasure(), false, Respace::none);
    return note;
}

// The upper voice uses slot 0 and the lower slot 1. A tablature stem already in the slot is kept
// and just gains a head, so the value and dots passed in count only for a new stem. Anything else
// held there, such as a rest, is deleted to make way.
CTabulatureNoteChunk* insertTabNote(const CEditContext& context, CVerticalEventChunk* event, NoteValue value,
                                    int dots, int string, bool upper)
{
    if (!event)
        return nullptr;
    CUndoTransaction* transaction = context.transaction();
    CMeasure* measure = event->GetMeasure();
    CTabulatureNoteChunk* note = nullptr;
    {
        CEditStep step(context, kNoteStepInsert);
        const int slot = upper ? 0 : 1;
        CDurationChunk* held = event->GetVoiceElement(slot);
        auto* stem = dynamic_cast<CTabulatureStemChunk*>(held);
        if (!stem) {
            if (held)
                held->Delete(transaction, 0);
            stem = CTabulatureStemChunk::CreateInVoice(transaction, event, slot, value.code());
            if (stem)
                stem->ChangeDots(transaction, dots, false);
        }
        if (stem)
            note = addTabNotehead(context, stem, string);
        context.followUp(measure, true, Respace::always);
    }
    relinkSpannersOf(measure);
    return note;
}

CTabulatureNoteChunk* insertTabNoteAt(const CEditContext& context, CMeasure* measure, MeasureTime time,
                                      NoteValue value, int dots, int string, bool upper)
{
    CEditStep step(context, kNoteStepInsertAt);
    if (!measure)
        return nullptr;
    prepareMeasureForEntry(context.transaction(), *measure);
    CVerticalEventChunk* event = InsertVerticalEvent(context.transaction(), measure, time.columnPosition());
    // A column that could not be made yields null, though the measure has been prepared by then.
    return event ? insertTabNote(context, event, value, dots, string, upper) : nullptr;
}

CTabulatureNoteChunk* addTabNotehead(const CEditContext& context, CTabulatureStemChunk* stem, int string)
{
    if (!stem)
        return nullptr;
    CEditStep step(context, kNoteStepAddHead);
    // A negative string number is taken as string 0.
    CTabulatureNoteChunk* note =
        CTabulatureNoteChunk::CreateInStem(context.transaction(), stem, std::max(string, 0));
    context.followUp(stem->GetMeasure(), false, Respace::always);
    return note;
}

void deleteNotehead(const CEditContext& context, CNoteChunk* note)
{
    CStemChunk* stem = note ? note->GetStem() : nullptr;
    if (!stem)
        return;
    CEditStep step(context, kNoteStepDeleteHead);
    CMeasure* measure = stem->GetMeasure();
    note->Delete(context.transaction(), 0);
    // A stem must not stay behind without heads: when the last one goes, deleteNote removes the
    // stem, does its own follow-up and, if nothing else sounds there, removes the column. With
    // heads left, only the follow-up is due.
    if (!stem->HasHeads())
        deleteNote(context, stem);
    else
        context.followUp(measure, false, Respace::none);
}

void deleteNote(const CEditContext& context, CStemChunk* stem)
{
    deleteVoiceElement(context, stem, kNoteStepDelete, true, Respace::none);
}

// Unlike deleteNote this leaves the measure's columns as they are, without a rebuild, and asks for
// respacing in tablature only. The element's own column is still removed once it has no voices.
void deleteNoteOnly(const CEditContext& context, CDurationChunk* stem)
{
    deleteVoiceElement(context, stem, kNoteStepDelete, false, Respace::tablatureOnly);
}

void changeNoteDuration(const CEditContext& context, CDurationChunk* stem, NoteValue value, int dots)
{
    if (!stem)
        return;
    CMeasure* measure = stem->GetMeasure();
    // An unchanged value with unchanged dots opens no step, so no empty undo entry arises from
    // here; the spanners are relinked either way.
    if (stem->GetDurationCode() != value.code() || stem->GetDots() != dots) {
        CEditStep step(context, kNoteStepChange);
        stem->ChangeDurationCode(context.transaction(), value.code());
        stem->ChangeDots(context.transaction(), dots, false);
        context.followUp(measure, true, Respace::always);
    }
    relinkSpannersOf(measure);
}

void changeVoice(const CEditContext& context, CSystemManager& grid, CChunk& element, int slot)
{
    {
        CEditStep step(context, kNoteStepVoice);
        CUndoTransaction* transaction = context.transaction();
        element.ChangeVoice(transaction, slot);
        const std::uint32_t tag = element.GetTag();
        // Every element changes its voice, but only stems and rests also keep it as their
        // permanent one and need the columns rebuilt. The tag test is what makes the cast below
        // valid, so another tag may be added only for a class derived from CDurationChunk.
        if (tag == makeTag("stem") || tag == makeTag("rest")) {
            auto& voiced = static_cast<CDurationChunk&>(element);
            voiced.ChangePermanentVoice(transaction, slot);
            if (CMeasure* measure = voiced.GetMeasure())
                measure->RebuildVerticalEvents(transaction, false, false);
        }
    }
    // Times are computed over the whole grid, once the step's scope has closed.
    grid.ComputeEventTimes();
}

namespace {

// The stem takes the entry's value and the beam tool; the tool it took.
BeamTool changeNoteValue(const CEditContext& context, CStemChunk& stem, const NoteEntry& entry)
{
    CEditStep step(context, kNoteStepChange);
    CUndoTransaction* transaction = context.transaction();
    const int code = entry.value.code();
    // Read before the change, as it tells below whether the note had a stem until now.
    const int oldCode = stem.GetDurationCode();
    stem.ChangeDurationCode(transaction, code);
    if (entry.hidden)
        stem.ChangeHidden(transaction, true);
    stem.ChangeDots(transaction, entry.dots, false);
    // Codes up to 2 have no stem. Going from 2 to 3 sets a height of 1792 and then corrects the
    // direction; going from 1 to 2 keeps the height at 0. A note that had a stem before skips this
    // and keeps its direction.
    if (oldCode <= 2) {
        // A stemless note gets a stem: up exactly when the note lies above the middle line.
        stem.ChangeHeight(transaction, code <= 2 ? 0 : 1792);
        const bool up = entry.step.isAboveMiddleLine();
        if (stem.IsStemDown() == up)
            stem.FlipStem(transaction, true);
    }
    // The stem leaves its old beam, whose ends are placed again for the stems that remain. This
    // comes before the entry's beam tool, which may put the stem into a new beam.
    if (CBeamChunkData* beam = stem.GetBeam()) {
        beam->DeassociateChunk(transaction, &stem);
        beam->PlaceBeamEnds(transaction);
    }
    CMeasure* measure = stem.GetMeasure();
    if (measure)
        measure->RebuildVerticalEvents(transaction, false, false);
    const BeamTool taken = applyBeamTool(transaction, &stem, entry.beam);
    context.followUp(measure, true, Respace::none);
    return taken;
}

} // namespace

// A flip takes precedence and ignores the entry. Otherwise, a click with the stem's own value at a
// height without a head adds one to the chord, and every other click changes the stem's value.
// That includes a click on an existing head with the same value, which still applies the entry's
// dots, hidden flag and beam tool.
EnteredNote changeNote(const CEditContext& context, CStemChunk* stem, const NoteEntry& entry, bool flip)
{
    if (!stem)
        return {};
    EnteredNote changed{.stem = stem};
    CMeasure* measure = stem->GetMeasure();
    if (flip) {
        CEditStep step(context, kNoteStepFlip);
        stem->FlipStem(context.transaction(), false);
    } else if (stem->GetDurationCode() == entry.value.code() &&
               !stem->FindNoteByPosition(entry.step.word() | vl::kNoteOwnStaff)) {
        // The same value on a stem: the click adds a chord note.
        CEditStep step(context, kNoteStepAddHead);
        changed.head = addNotehead(context, stem, entry.step, entry.headType);
        // addNotehead's own follow-up passes false for the column rebuild, so this one asks for
        // it. The path then returns without relinking the spanners.
        context.followUp(measure, true, Respace::none);
        return changed;
    } else {
        changed.beamTaken = changeNoteValue(context, *stem, entry);
    }
    relinkSpannersOf(measure);
    return changed;
}

} // namespace vl::edit
