/*
 * Staggers the starts of notes that begin together, in order of pitch, while their ends stay where
 * they were. Render climbs the partner marks to the top one, walks down again to gather the notes,
 * and works out the spread over the whole list. It changes just the notes of the measure it was
 * given, so a chain over several measures needs a call for each of them.
 */
#include "midi/MidiArpeggio.h"

#include "elements/ArpeggioChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiOrder.h"
#include "midi/MidiSystem.h"
#include "midi/PerformanceRender.h"

#include <algorithm>
#include <cmath>

namespace {

CMidiArpeggio* groupOf(const CArpeggioChunk* mark)
{
    return mark ? dynamic_cast<CMidiArpeggio*>(mark->GetPeer()) : nullptr;
}

} // namespace

void CMidiArpeggio::OnMeasureChanged(CMidiMeasure* measure)
{
    InvalidateMeasures();
    CMidiNoteGroup::OnMeasureChanged(measure);
}

void CMidiArpeggio::Render(CMidiMeasure* measure)
{
    const auto* own = dynamic_cast<const CArpeggioChunk*>(GetPeer());
    if (!own)
        return;
    // The chain is computed from its first mark; each mark renders the chain's notes that lie in the
    // measure being rendered, so that every staff's measure gets the same spread. A mark met twice ends a
    // walk (a damaged ring).
    const CArpeggioChunk* mark = own;
    std::vector<const CArpeggioChunk*> seen{own};
    for (const CArpeggioChunk* up = own->GetUpperPartner();
         up && groupOf(up) && static_cast<int>(seen.size()) < CArpeggioChunk::kMaxChain;
         up = up->GetUpperPartner()) {
        if (std::find(seen.begin(), seen.end(), up) != seen.end())
            break;
        seen.push_back(up);
        mark = up;
    }
    // The walk down passes the marks already met on the way up, so with the old list it would stop
    // at its first step.
    seen.clear();
    std::vector<CMidiNote*> notes;
    for (const CArpeggioChunk* at = mark; at && static_cast<int>(seen.size()) < CArpeggioChunk::kMaxChain;
         at = at->GetLowerPartner()) {
        if (std::find(seen.begin(), seen.end(), at) != seen.end())
            break;
        seen.push_back(at);
        if (CMidiArpeggio* group = groupOf(at))
            for (CMidiNote* note : group->GetNotes())
                if (note && note->GetMeasure())
                    notes.push_back(note);
    }
    if (notes.empty())
        return;
    const int s = notes.front()->GetAbsoluteTime();
    long long e = 0;
    bool first = true;
    // Notes with different starts are not spread. The earliest end, taken from the tied durations,
    // becomes the limit the spread is measured against.
    for (const CMidiNote* note : notes) {
        if (note->GetAbsoluteTime() != s)
            return;
        const long long end = static_cast<long long>(s) + note->GetTiedDuration(0);
        e = first ? end : std::min(e, end);
        first = false;
    }
    if (e <= s)
        return;
    const int style = mark->GetSpread();
    // The top mark's value counts in 128ths of the shortest note: 32 over 480 ticks gives a spread
    // of 120.
    const long long spread = (e - s) * style / 128;
    std::stable_sort(notes.begin(), notes.end(), NoteLessByPitch);
    if (mark->GetArrow() == 1)
        std::reverse(notes.begin(), notes.end());
    // Sorting has put equal keys side by side, so counting the changes of key counts the different
    // pitches. Unisons form one run and start together.
    int runs = 0;
    for (size_t i = 0; i < notes.size(); ++i)
        if (i == 0 || notes[i]->GetKey() != notes[i - 1]->GetKey())
            ++runs;
    if (spread < 1 || notes.front()->GetKey() == notes.back()->GetKey())
        return;
    // Three pitches over 120 ticks give a step of 40, with starts 0, 40 and 80 ticks after the
    // chord's.
    const double step = static_cast<double>(spread) / runs;
    double offset = s;
    for (size_t i = 0; i < notes.size(); ++i) {
        CMidiNote* note = notes[i];
        // The offset moves on before the tests below, so a note skipped here still takes up its
        // place and the notes in other measures stay in step with it.
        if (i > 0 && note->GetKey() != notes[i - 1]->GetKey())
            offset += step;
        CMidiNoteGroup* group = nullptr;
        for (CMidiNoteGroup* candidate : note->GetGroups())
            if (candidate->GetOrderKey() == kOrderKey)
                group = candidate;
        if (note->GetTiePrev() || note->GetMeasure() != measure || !note->IsGroupActive(group))
            continue;
        const int start = static_cast<int>(offset + 0.5);
        // The delay comes off the length to keep the end in place. A note that would have nothing
        // left is not moved.
        const int duration = note->GetDuration() - (start - note->GetAbsoluteTime());
        if (duration <= 0 || !note->GetMeasure()->GetSystem())
            continue;
        // The note moves inside its measure and keeps its tie chain; only its played values change.
        note->SetTime(start - note->GetMeasure()->GetSystem()->GetStartTick());
        note->SetDuration(duration);
    }
}
