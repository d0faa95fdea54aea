#pragma once
// A score measure as text for the tests of the MIDI-to-notation writers.

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"

#include <sstream>
#include <string>

namespace vl::test {

// The measure as "position:voice:kind" tokens in column order; positions in 512ths of a whole (rounded
// down), notes N<code>[dots] with their pitches ("~" when tied on), rests R<code>; an element of a
// tuplet adds "/<actual>"; tablature stems T<code>[dots] with their pitches.
inline std::string describe(const CMeasure* measure)
{
    std::ostringstream out;
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            const CDurationChunk* element = event->GetVoiceElement(slot);
            if (!element)
                continue;
            if (out.tellp() > 0)
                out << ' ';
            out << event->GetTime() / 336 << ':' << slot << ':';
            std::string dots(static_cast<size_t>(element->GetDots()), '.');
            if (const CTupletChunkData* tuplet = element->GetTupletByIndex(0))
                dots += '/' + std::to_string(tuplet->GetActual());
            if (const auto* stem = dynamic_cast<const CStemChunk*>(element)) {
                out << 'N' << stem->GetDurationCode() << dots << '[';
                bool first = true;
                for (CNoteBaseChunk* h = stem->GetFirstNote(); h; h = stem->GetNextNote(h)) {
                    const auto* head = dynamic_cast<const CNoteChunk*>(h);
                    out << (first ? "" : ",") << head->GetMidiPitch(true)
                        << (head->GetOutgoingTieEnd() ? "~" : "");
                    first = false;
                }
                out << ']';
            } else if (const auto* tab = dynamic_cast<const CTabulatureStemChunk*>(element)) {
                out << 'T' << tab->GetDurationCode() << dots << '[';
                for (size_t k = 0; k < tab->GetNotes().size(); ++k)
                    out << (k ? "," : "") << tab->GetNotes()[k]->GetMidiPitch(true);
                out << ']';
            } else {
                out << 'R' << element->GetDurationCode() << dots;
            }
        }
    return out.str();
}

} // namespace vl::test
