/*
 * Applies one properties record to a note or rest in a fixed order inside a single CEditStep:
 * heads, half beam, value and dots, then beams and spacing, then how articulations play and the
 * ornament accidentals. A cast to CStemChunk tells notes from rests; when it fails, the half beam,
 * the ornament accidentals and the articulations other than the fermata are passed over.
 */
#include "edit/NotePropertyCommands.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/Staff.h"

#include <algorithm>

namespace vl::edit {

namespace {

constexpr UINT IDS_NOTE_PROPERTIES = 44164;
// The articulation bytes of the ornament's upper and lower accidental.
constexpr int kNoteOrnamentUp = 13, kNoteOrnamentDown = 14;

// Every note of the staff whose stem has the note value (duration code and dots) of `like` takes the head.
void applyHeadToSimilarNotes(CUndoTransaction* transaction, const CStaff& staff, const CStemChunk& like,
                             std::int32_t headType)
{
    // Empty slots and rests fail the cast and are skipped. The stem passed as the model matches
    // itself, so when it stands on this staff all heads of its chord change, not just the clicked
    // one.
    for (int m = 0; m < staff.GetMeasureCount(); ++m)
        if (const CMeasure* measure = staff.GetMeasureAt(m))
            for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot));
                        stem && stem->GetDurationCode() == like.GetDurationCode() &&
                        stem->GetDots() == like.GetDots())
                        for (CNoteChunk* note : stem->GetNotes())
                            note->ChangeHeadType(transaction, headType);
}

void changeHeads(const CEditContext& context, CDurationChunk& element, CNoteChunk& note,
                 const NoteProperties& properties)
{
    CUndoTransaction* transaction = context.transaction();
    // The caller must have checked that a head type is present.
    const std::int32_t head = *properties.headType;
    auto* stem = dynamic_cast<CStemChunk*>(&element);
    const CStaff* staff = element.GetMeasure() ? element.GetMeasure()->GetStaff() : nullptr;
    if (properties.headToSimilar && stem && staff)
        applyHeadToSimilarNotes(transaction, *staff, *stem, head);
    else
        note.ChangeHeadType(transaction, head);
    // These stems take the head in addition to either branch above, whatever their value or staff.
    for (CStemChunk* selected : properties.headToStems)
        for (CNoteChunk* other : selected->GetNotes())
            other->ChangeHeadType(transaction, head);
}

} // namespace

void changeNoteProperties(const CEditContext& context, CDurationChunk& element, CNoteChunk* note,
                          const NoteProperties& properties)
{
    CEditStep step(context, IDS_NOTE_PROPERTIES);
    CUndoTransaction* transaction = context.transaction();
    auto* stem = dynamic_cast<CStemChunk*>(&element);
    // Heads go first because similar notes are found by the value the stem still has: if the
    // dialog turns code 4 into 5, the head goes to the other stems of code 4.
    if (note && properties.headType)
        changeHeads(context, element, *note, properties);
    if (stem)
        stem->ChangeParam(transaction, CStemChunk::kParamHalfBeam, properties.halfBeam);
    // Codes outside 1 to 9 are pulled to the nearer end: 0 becomes 1 and 12 becomes 9.
    element.ChangeDurationCode(transaction, std::clamp(properties.value.code(), 1, 9));
    // With false the count is absolute: 2 means two dots, however many there were.
    element.ChangeDots(transaction, properties.dots, false);
    // Beams and spacing depend on the new value and dots, so they follow them, and beams come
    // before spacing.
    if (CMeasure* measure = element.GetMeasure()) {
        if (context.modes().autoBeaming)
            measure->RebuildBeams(transaction);
        if (context.modes().autoSpacing)
            measure->RespaceSystem(transaction);
    }
    for (const ArticulationPlay& play : properties.articulations) {
        // Only a stem carries the marks; a rest has its fermata alone.
        if (!play.carried || (play.mark >= 0 && !stem))
            continue;
        // The score-wide change needs a transaction; without one, only this element takes the
        // value. The last argument is true for the fermata alone.
        if (play.applyAll && transaction)
            context.score().ChangeDurationParams(*transaction, play.param, play.value, play.mark < 0);
        else
            element.ChangeParam(transaction, play.param, play.value);
    }
    if (stem) {
        CArticulationSet marks = stem->GetArticulations();
        marks.Set(kNoteOrnamentUp, properties.ornamentUp);
        marks.Set(kNoteOrnamentDown, properties.ornamentDown);
        // Comparing the edited copy with the stem's set avoids recording a change when both
        // accidentals stay.
        if (!(marks == stem->GetArticulations()))
            stem->ChangeArticulations(transaction, marks);
    }
}

} // namespace vl::edit
