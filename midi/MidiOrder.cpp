#include "midi/MidiOrder.h"

#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MetaEvent.h"
#include "midi/TrackEvent.h"
#include "platform/core/ExactCast.h"

using namespace vl::midi;

namespace {

bool isEndOfTrack(const CMidiTrackEvent* e)
{
    return e->GetStatus() == kMeta && e->GetTypeValue() == kMetaEndOfTrack;
}

// The end of a note of no length sits on its note's tick; it goes among the notes so that it can follow
// its note-on.
bool endsOnItsStart(const CMidiTrackEvent* e)
{
    auto* end = vl::exactCast<CMidiDurationEndEvent>(e);
    const CMidiDurationEvent* start = end ? end->GetStart() : nullptr;
    return start && start->GetMeasure() == e->GetMeasure() && start->GetTime() == e->GetTime();
}

// The place of an event among the events of one tick: note-offs, program changes, the rest, end of track.
int tickRank(const CMidiTrackEvent* e)
{
    if (isEndOfTrack(e))
        return 3;
    if (e->GetStatus() == kNoteOff)
        return endsOnItsStart(e) ? 2 : 0;
    if (e->GetStatus() == kProgramChange)
        return 1;
    return 2;
}

// Within the middle group: sustain-pedal events by their value, every other event as a half-way pedal.
// Comparing one key keeps the order a strict weak order: pedal releases come before the notes of the
// tick, presses after them.
int pedalKey(const CMidiTrackEvent* e)
{
    if (e->GetStatus() == kController && e->GetTypeValue() == kSustainController)
        return static_cast<const CMidiControlEvent*>(e)->GetValue();
    return 64;
}

bool lessAtTime(const CMidiTrackEvent* a, const CMidiTrackEvent* b, int timeA, int timeB, bool sustainRule)
{
    if (timeA != timeB)
        return timeA < timeB;
    const int rankA = tickRank(a);
    const int rankB = tickRank(b);
    if (rankA != rankB)
        return rankA < rankB;
    return sustainRule && rankA == 2 && pedalKey(a) < pedalKey(b);
}

int systemIndexOf(const CMidiTrackEvent* e)
{
    const CMidiMeasure* measure = e->GetMeasure();
    return measure && measure->GetSystem() ? measure->GetSystem()->GetIndex() : -1;
}

} // namespace

bool EventLess(const CMidiTrackEvent* a, const CMidiTrackEvent* b)
{
    return lessAtTime(a, b, a->GetTime(), b->GetTime(), true);
}

bool SortsAmongNoteOffs(const CMidiTrackEvent* event)
{
    return tickRank(event) == 0;
}

bool EventLessBySecondTime(const CMidiTrackEvent* a, const CMidiTrackEvent* b)
{
    return lessAtTime(a, b, a->GetTime2(), b->GetTime2(), false);
}

bool EventLessBySystem(const CMidiTrackEvent* a, const CMidiTrackEvent* b)
{
    if (!a)
        return false;
    if (!b)
        return true;
    const int systemA = systemIndexOf(a);
    const int systemB = systemIndexOf(b);
    if (systemA != systemB)
        return systemA < systemB;
    return EventLess(a, b);
}

bool NoteLessByPitch(const CMidiNote* a, const CMidiNote* b)
{
    if (a->GetKey() != b->GetKey())
        return a->GetKey() < b->GetKey();
    return EventLessBySystem(a, b);
}

bool MeasureLess(const CMidiMeasure* a, const CMidiMeasure* b)
{
    const int systemA = a->GetSystem() ? a->GetSystem()->GetIndex() : -1;
    const int systemB = b->GetSystem() ? b->GetSystem()->GetIndex() : -1;
    if (systemA != systemB)
        return systemA < systemB;
    const int trackA = a->GetTrack() ? a->GetTrack()->GetSongNumber() : -1;
    const int trackB = b->GetTrack() ? b->GetTrack()->GetSongNumber() : -1;
    return trackA > trackB;
}
