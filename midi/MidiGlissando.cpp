/*
 * Fills the gap between a glissando's two notes with generated notes, one per semitone, spaced
 * evenly in time. Render finds the two end notes through the peer's chunk data, shortens the
 * first, lays the keys between them end to end, and moves the start of the last note to where the
 * run stops. Changes to the notes or measures drop or invalidate that result.
 */
#include "midi/MidiGlissando.h"

#include "elements/GlissChunkData.h"
#include "elements/NoteChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceRender.h"

#include <cmath>
#include <cstdlib>

bool CMidiGlissando::RemoveNote(CMidiNote* note)
{
    // The generated notes were derived from both end notes, so they go before the base class lets
    // go of one.
    Generated().DeleteAll();
    return CMidiNormalNoteAddingGroup::RemoveNote(note);
}

void CMidiGlissando::OnMeasureChanged(CMidiMeasure* measure)
{
    InvalidateMeasures();
    CMidiNormalNoteAddingGroup::OnMeasureChanged(measure);
}

void CMidiGlissando::Render(CMidiMeasure* measure)
{
    const auto* gliss = dynamic_cast<const CGlissChunkData*>(GetPeer());
    CMidiNote* begin = gliss ? vl::perf::twinOf(gliss->GetNote(0)) : nullptr;
    CMidiNote* end = gliss ? vl::perf::twinOf(gliss->GetNote(1)) : nullptr;
    // Without both notes placed in measures there is nothing to play between, so earlier generated
    // notes are removed.
    if (!begin || !end || !begin->GetMeasure() || !end->GetMeasure()) {
        Generated().DeleteAll();
        return;
    }
    // The whole run belongs to the measure of the first note; for other measures nothing is
    // touched.
    if (measure != begin->GetMeasure())
        return;
    CMidiTrack* track = begin->GetTrack();
    Generated().BeginRunFromStart();
    const int p0 = begin->GetKey();
    const int p1 = end->GetKey();
    const int t0 = begin->GetAbsoluteTime();
    long long tEnd = static_cast<long long>(end->GetAbsoluteTime()) + end->GetDuration();
    // A distance of two semitones leaves at least one key between. The run stays empty when the
    // first note is tied onward or the last is tied from before.
    if (track && !begin->GetTieNext() && !end->GetTiePrev() && begin->IsGroupActive(this) &&
        end->IsGroupActive(this) && std::abs(p1 - p0) >= 2 && tEnd - t0 >= 1) {
        // Only the spacing shrinks; the last note still ends at endEnd.
        if (m_halfEnd)
            tEnd -= end->GetDuration() / 2;
        const int n = std::abs(p1 - p0) + 1;
        // Keys 60 to 64 give n = 5, both ends counted; over 960 ticks each step is 192.
        const double step = static_cast<double>(tEnd - t0) / n;
        const double wstep = static_cast<double>(end->GetVelocity() - begin->GetVelocity()) / n;
        const int dir = p1 > p0 ? 1 : -1;
        const int w0 = begin->GetVelocity();
        const int endEnd = end->GetAbsoluteTime() + end->GetDuration();
        vl::perf::setPlayedLength(begin, static_cast<int>(std::ceil(step)), nullptr);
        int t = begin->GetAbsoluteTime() + begin->GetDuration();
        double tf = t;
        CMidiNote* previous = begin;
        int k = 0;
        for (int key = p0 + dir; key != p1; key += dir, ++k) {
            // Summing in floating point and rounding only for placement keeps rounding errors from
            // adding up.
            tf += step;
            const int u = static_cast<int>(tf + 0.5);
            // With steps under one tick, keys that round to the same tick are skipped.
            if (u == t)
                continue;
            CMidiNote* note = vl::perf::takeGeneratedNote(Generated(), *begin);
            if (!note)
                break;
            note->SetKey(key);
            note->SetVelocity(vl::perf::clamp7(static_cast<int>(w0 + k * wstep + 0.5)));
            vl::perf::placeNote(track, note, t, u - t, &Generated());
            previous->SetSequenceNext(note);
            previous = note;
            t = u;
        }
        if (endEnd - t >= 1)
            vl::perf::placeNote(end->GetTrack(), end, t, endEnd - t, nullptr);
        previous->SetSequenceNext(end);
    }
    Generated().EndRun();
}
