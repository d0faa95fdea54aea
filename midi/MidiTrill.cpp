/*
 * Turns each qualifying note under a trill into a chain of short notes that alternate between its
 * own key and the upper one. Render shortens the written note to one step, fills the rest of its
 * length with notes taken from the group's generated set and links them in playing order. A tie
 * into a following written note is cut first and joined again at the end of the chain.
 */
#include "midi/MidiTrill.h"

#include "elements/NoteChunk.h"
#include "elements/TrillChunkData.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceRender.h"
#include "platform/core/ExactCast.h"

#include <cmath>

namespace {

// The key one diatonic step above the written note's head, spelled with the accidental.
int upperKeyOf(const CMidiNote& note, int accidental)
{
    const auto* head = vl::exactCast<CNoteChunk>(note.GetPeer());
    // Without a score head to count diatonic steps from, the upper key is two semitones up.
    if (!head)
        return vl::perf::clamp7(note.GetKey() + 2);
    return vl::perf::clamp7(
        head->ComputeMidiPitch(head->GetPosition() + 1, static_cast<std::uint8_t>(accidental)));
}

} // namespace

void CMidiTrill::Render(CMidiMeasure* measure)
{
    const auto* trill = vl::exactCast<CTrillChunkData>(GetPeer());
    CMidi* song = measure->GetSong();
    if (!trill || !song) {
        Generated().DeleteAll();
        return;
    }
    const int speed = trill->GetValue();
    const int perQuarter = song->GetTicksPerQuarter();
    Generated().BeginRun(measure);
    for (CMidiNote* note : std::vector<CMidiNote*>(GetNotes())) {
        // A speed of 0 plays nothing. A note tied on to a note of the score trills over its own length and
        // goes on into that note; one that a group split keeps its chain.
        if (speed < 1 || perQuarter < 1 || !vl::perf::qualifies(note, measure, this))
            continue;
        CMidiNote* continuation = vl::perf::cutWrittenContinuation(*note);
        const int d = std::max(note->GetDuration(), 1);
        const double q = static_cast<double>(d) / perQuarter;
        // The count is rounded up to an even number: 250 ticks at 480 per quarter and speed 8 give
        // 6 notes with a step of 41.
        const int count = 2 * static_cast<int>(std::ceil(speed * q * 0.5));
        const int step = count > 0 ? d / count : 0;
        // The tie is already cut here, so a note left untrilled must get it back.
        if (note->GetTieNext() || step < 1 || step >= d) {
            if (continuation)
                note->SetTiedTo(continuation);
            continue;
        }
        const int s = note->GetAbsoluteTime();
        const int upper = upperKeyOf(*note, trill->GetAccidental());
        CMidiTrack* track = note->GetTrack();
        vl::perf::setPlayedLength(note, step, nullptr);
        CMidiNote* previous = note;
        for (int k = 1; s + static_cast<long long>(k + 1) * step <= static_cast<long long>(s) + d; ++k) {
            CMidiNote* added = vl::perf::takeGeneratedNote(Generated(), *note);
            if (!added)
                break;
            added->SetKey(k % 2 == 1 ? upper : note->GetKey());
            // The last note takes the remainder of the division: with 250 ticks and a step of 41
            // it starts at 205 and lasts 45.
            const bool last = s + static_cast<long long>(k + 2) * step > static_cast<long long>(s) + d;
            vl::perf::placeNote(track, added, s + k * step, last ? s + d - (s + k * step) : step,
                                &Generated());
            previous->SetSequenceNext(added);
            previous = added;
        }
        vl::perf::joinWrittenContinuation(*previous, continuation);
    }
    Generated().EndRun();
    Generated().DeleteUncovered();
}
