/*
 * Replaces two adjoining notes with a run of short strokes that alternates between them. Render
 * checks that the pair still fits together, shortens the first note, fills the middle with
 * generated notes and moves the second note to the last stroke. The strokes are linked in playing
 * order through their sequence links. The generated notes live in Generated(), which is emptied
 * when a note leaves the group or the pair no longer qualifies.
 */
#include "midi/MidiAltTremolo.h"

#include "elements/LongTremoloChunkData.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiStemOrnaments.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceRender.h"

namespace {

// The first note ends where the second begins: in one measure, or at the end of the first's measure and
// at the start of the next one.
bool adjacent(const CMidiNote& first, const CMidiNote& second)
{
    const CMidiMeasure* a = first.GetMeasure();
    const CMidiMeasure* b = second.GetMeasure();
    const int end = first.GetTime() + first.GetDuration();
    if (a == b)
        return end == second.GetTime();
    return a && b && a->GetNext() == b && end == a->GetLength() && second.GetTime() == 0;
}

} // namespace

bool CMidiAltTremolo::RemoveNote(CMidiNote* note)
{
    Generated().DeleteAll();
    return CMidiNormalNoteAddingGroup::RemoveNote(note);
}

void CMidiAltTremolo::OnMeasureChanged(CMidiMeasure* measure)
{
    InvalidateMeasures();
    CMidiNormalNoteAddingGroup::OnMeasureChanged(measure);
}

void CMidiAltTremolo::Render(CMidiMeasure* measure)
{
    const auto* tremolo = dynamic_cast<const CLongTremoloChunkData*>(GetPeer());
    const std::vector<CMidiNote*>& notes = GetNotes();
    CMidiNote* first = notes.size() == 2 ? notes[0] : nullptr;
    CMidiNote* second = notes.size() == 2 ? notes[1] : nullptr;
    if (!tremolo || !first || !second || first->GetTieNext() || second->GetTiePrev() || !first->GetTrack() ||
        !adjacent(*first, *second)) {
        Generated().DeleteAll();
        return;
    }
    // The pair may span two measures, but the whole run is laid out from the first note's one. A
    // call for the other measure leaves the existing strokes as they are.
    if (measure != first->GetMeasure())
        return;
    CMidi* song = measure->GetSong();
    double unit = 0;
    int length = 0;
    Generated().BeginRunFromStart();
    if (song && TremoloUnit(song->GetTicksPerQuarter(), tremolo->GetStrokes(), unit, length) &&
        first->IsGroupActive(this) && second->IsGroupActive(this)) {
        const int start = first->GetAbsoluteTime();
        const int total = first->GetDuration() + second->GetDuration();
        CMidiTrack* track = first->GetTrack();
        vl::perf::setPlayedLength(first, length, nullptr);
        CMidiNote* previous = first;
        double t = start + unit;
        // The loop stops one stroke early because the second note itself plays the last. With two
        // notes of 480 ticks and a unit of 120, generated strokes start at 120 to 720 and the
        // second note lands on 840. The position stays a double and is rounded only when a note is
        // placed, so fractions do not add up to a drift.
        for (int k = 0; t < start + total - unit; t += unit, ++k) {
            CMidiNote* added = vl::perf::takeGeneratedNote(Generated(), k % 2 == 0 ? *second : *first);
            if (!added)
                break;
            vl::perf::placeNote(track, added, static_cast<int>(t + 0.5), length, &Generated());
            previous->SetSequenceNext(added);
            previous = added;
        }
        vl::perf::placeNote(second->GetTrack(), second, static_cast<int>(t + 0.5), length, nullptr);
        previous->SetSequenceNext(second);
    }
    Generated().EndRun();
}
