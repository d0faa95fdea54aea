/*
 * Answers two questions about a group of staves by walking them measure by measure: which of the
 * four voice slots are in use, and which MIDI keys are sounded. Voice use is the union over a
 * staff's measures, taken from the first staff only, while keys are gathered from all the staves.
 * Measures that come back null are skipped.
 */
#include "interchange/musicxml/MusicXmlPartEntry.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"

std::array<bool, 4> CMusicXmlPartEntry::StaffVoices(const CStaff* staff)
{
    std::array<bool, 4> used{};
    if (!staff)
        return used;
    for (int m = 0; m < staff->GetMeasureCount(); ++m)
        if (const CMeasure* measure = staff->GetMeasureAt(m)) {
            bool voices[4] = {false, false, false, false};
            measure->GetUsedVoices(voices);
            for (int v = 0; v < 4; ++v)
                used[std::size_t(v)] = used[std::size_t(v)] || voices[v];
        }
    return used;
}

void CMusicXmlPartEntry::CollectUsedVoices()
{
    // Cleared first, so that a second call replaces the list and an entry without staves ends with
    // an empty one.
    usedVoices.clear();
    if (staves.empty())
        return;
    const std::array<bool, 4> used = StaffVoices(staves.front());
    for (int v = 0; v < 4; ++v)
        if (used[std::size_t(v)])
            usedVoices.push_back(v);
}

// Keys are only ever set here, so one table can gather several entries; the caller clears it
// beforehand.
void CMusicXmlPartEntry::MarkUsedKeys(std::array<bool, 128>& table) const
{
    for (const CStaff* staff : staves)
        for (int m = 0; m < staff->GetMeasureCount(); ++m) {
            const CMeasure* measure = staff->GetMeasureAt(m);
            if (!measure)
                continue;
            for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
                    const CDurationChunk* element = event->GetVoiceElement(slot);
                    std::vector<CNoteBaseChunk*> notes;
                    if (element)
                        element->CollectNotes(notes);
                    for (const CNoteBaseChunk* note : notes) {
                        const int key = note->GetMidiPitch(true);
                        if (key >= 0 && key < 128)
                            table[std::size_t(key)] = true;
                    }
                }
        }
}
