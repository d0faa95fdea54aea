/*
 * Turns score times into ticks and moves, resizes, copies and links notes while a performance
 * group renders. The two movers share one pattern: they read the alt time and length, let the
 * track change the note, write both values back and then pass new tie pieces to the generated
 * list. cutWrittenContinuation comes before a figure is placed and joinWrittenContinuation after
 * it, so the link into the next written note outlasts the figure.
 */
#include "midi/PerformanceRender.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "midi/DurationEvent.h"
#include "midi/GeneratedEvents.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "platform/core/ExactCast.h"
#include "score/Measure.h"

#include <algorithm>

namespace vl::perf {

bool qualifies(const CMidiNote* note, const CMidiMeasure* measure, const CMidiNoteGroup* group)
{
    return note && measure && note->GetMeasure() == measure && note->IsGroupActive(group);
}

CMidiMeasure* midiMeasureOf(const CDurationChunk* element)
{
    const CMeasure* measure = element ? element->GetMeasure() : nullptr;
    return measure ? vl::exactCast<CMidiMeasure>(measure->GetPeer()) : nullptr;
}

CMidiNote* twinOf(const CNoteBaseChunk* head)
{
    return head ? head->GetMidiNote() : nullptr;
}

bool elementTickSpan(const CDurationChunk* element, int& start, int& length)
{
    CMidiMeasure* measure = midiMeasureOf(element);
    if (!measure || !measure->GetSystem())
        return false;
    // Negative times count as 0 before the cast, which would otherwise turn -1 into 4294967295.
    const int offset =
        std::max(0, measure->ScoreToTicks(static_cast<std::uint32_t>(std::max(0, element->GetTime()))));
    const int raw = std::max(
        0, measure->ScoreToTicks(static_cast<std::uint32_t>(std::max(0, element->GetLength(false)))));
    // In a measure of 1920 ticks, an element at offset 1440 with a raw length of 960 gets 480; an
    // offset past the measure's end gives 0, not a negative length.
    length = std::max(0, std::min(raw, measure->GetLength() - offset));
    start = measure->GetSystem()->GetStartTick() + offset;
    return true;
}

void setPlayedLength(CMidiNote* note, int length, CGeneratedEvents* generated)
{
    CMidiTrack* track = note ? note->GetTrack() : nullptr;
    if (!track)
        return;
    const int time2 = note->GetTime2();
    const int duration2 = note->GetDuration2();
    track->SetNoteSpan(note, std::max(length, 1));
    note->SetTime2(time2);
    note->SetDuration2(duration2);
    if (generated)
        generated->AdoptTieContinuations(note);
}

void placeNote(CMidiTrack* track, CMidiNote* note, int tick, int length, CGeneratedEvents* generated)
{
    if (!track || !note)
        return;
    const int time2 = note->GetTime2();
    const int duration2 = note->GetDuration2();
    track->MoveNote(note, std::max(tick, 0), std::max(length, 1));
    note->SetTime2(time2);
    note->SetDuration2(duration2);
    if (generated)
        generated->AdoptTieContinuations(note);
}

CMidiNote* takeGeneratedNote(CGeneratedEvents& generated, CMidiNote& written)
{
    CMidiNote* note = generated.TakeNextNote();
    if (note) {
        // The pieces it was split into last time go; the caller places it anew.
        if (CMidiNote* next = note->GetTieNext())
            generated.Delete(next);
        note->CopyNoteData(written);
    } else {
        // The song is needed only for a new note's id, so reusing an earlier note works without
        // one.
        CMidi* song = written.GetSong();
        if (!song)
            return nullptr;
        note = new CMidiNote(song->AllocateObjectId(), written);
        generated.Append(note);
    }
    if (note->GetInstrument() != written.GetInstrument())
        note->SetInstrument(written.GetInstrument());
    return note;
}

CMidiNote* cutWrittenContinuation(CMidiNote& note)
{
    CMidiNote* next = note.GetTieNext();
    // A tie into a generated note, or into one without a peer, stays as it is.
    if (!next || next->GetGeneratingGroup() || !next->GetPeer())
        return nullptr;
    note.SetTiedTo(nullptr);
    return next;
}

void joinWrittenContinuation(CMidiNote& last, CMidiNote* continuation)
{
    if (!continuation || continuation == &last)
        return;
    // The end is summed in 64 bits so that it cannot overflow. A note at 960 with length 480 ends
    // at 1440: a continuation there with the same key is tied, one at 1450 is linked by sequence.
    if (last.GetKey() == continuation->GetKey() &&
        static_cast<long long>(last.GetAbsoluteTime()) + last.GetDuration() ==
            continuation->GetAbsoluteTime())
        last.SetTiedTo(continuation);
    else
        last.SetSequenceNext(continuation);
}

} // namespace vl::perf
