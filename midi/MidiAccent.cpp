/*
 * Raises the velocity of a stem's notes, starting from the velocity its heads give and not from
 * the notes' current one, so rendering again does not add the raise twice.
 */
#include "midi/MidiAccent.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "midi/DurationEvent.h"
#include "midi/PerformanceRender.h"

void CMidiAccent::Render(CMidiMeasure* measure)
{
    const CStemChunk* stem = GetChunk();
    if (!stem)
        return;
    // Kinds other than the two accents keep 30. For those two, bit 0x80 of the stored amount
    // leaves the velocities alone. At 30 percent a head of 64 plays 64 + 19 = 83.
    int percent = 30;
    if (GetOrderKey() == kSoftAccent || GetOrderKey() == kAccent) {
        const int amount = stem->GetArticulations().Get(CArticulationSet::kAccentPercent);
        if (amount & 0x80)
            return;
        percent = amount & 0x7F;
    }
    for (const CNoteChunk* head : stem->GetNotes()) {
        CMidiNote* note = vl::perf::twinOf(head);
        if (!vl::perf::qualifies(note, measure, this))
            continue;
        const long long v = head->GetSoundingVelocity();
        note->SetVelocity(
            vl::perf::clamp7(static_cast<int>(std::max(-1000LL, std::min(1000LL, v + v * percent / 100)))),
            true);
    }
}
