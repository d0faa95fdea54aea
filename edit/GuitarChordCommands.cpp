/*
 * Puts a chord symbol into a measure or redefines an existing one, copying the chord and display
 * mode from `chosen`, which itself is only read. Both commands open their own step under the same
 * name, so inside a caller's step they merely nest.
 */
#include "edit/GuitarChordCommands.h"

#include "elements/GuitarChordChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"

namespace vl::edit {

namespace {

constexpr UINT kGuitarChordStep = 44066;

} // namespace

CGuitarChordChunk* insertGuitarChord(const CEditContext& context, CMeasure* measure, MeasureTime time,
                                     PitchPosition position, const CGuitarChordChunk& chosen, bool hidden)
{
    // The requested time only selects the column; the chord is created at that column's own
    // position.
    CVerticalEventChunk* event = measure ? measure->FindNearestVerticalEvent(time.value(), 0) : nullptr;
    CEditStep step(context, kGuitarChordStep);
    // The step is already open, so this return ends it through the destructor with nothing
    // recorded by this command.
    if (!event)
        return nullptr;
    CUndoTransaction* transaction = context.transaction();
    CGuitarChordChunk* chord = CGuitarChordChunk::CreateInMeasure(transaction, measure, event->GetPosition());
    if (chord) {
        chord->ChangeVisibility(transaction, hidden);
        chord->ChangePitchPosition(transaction, position.word());
        chord->ChangeChord(transaction, chosen.GetChord(), chosen.GetDisplayMode());
    }
    return chord;
}

void changeGuitarChord(const CEditContext& context, CGuitarChordChunk& chord, const CGuitarChordChunk& chosen)
{
    CEditStep step(context, kGuitarChordStep);
    chord.ChangeChord(context.transaction(), chosen.GetChord(), chosen.GetDisplayMode());
}

} // namespace vl::edit
