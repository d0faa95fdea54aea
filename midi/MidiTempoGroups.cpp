/*
 * Writes the tempo changes of a tempo line and of a fermata as MIDI tempo events on the track of a
 * system's first measure. Both groups register with that first measure besides their own, and
 * Render takes the span in absolute ticks, reads the surrounding tempo through FindTempoInForce
 * and moves its events to their ticks. The filters passed to that lookup keep a group from taking
 * tempi of its own kind as the base. The accelerando keeps its events in Generated(), the fermata
 * in two pointers that it clears when an event goes away.
 */
#include "midi/MidiTempoGroups.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceRender.h"
#include "score/Measure.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace vl::midi;

namespace {

// Beats per minute of a tempo event; never below 1, so that no generated tempo stalls playback.
int bpmOf(const CMidiTempo* tempo)
{
    // Without a tempo event the value is 120, the MIDI default.
    return tempo ? std::max(1, tempo->GetBeatsPerMinute()) : 120;
}

// The event holds 24 bits: the slowest tempo it can carry is about 3.6 beats per minute.
std::uint32_t microsecondsOf(int bpm)
{
    // At 3 beats per minute a quarter lasts 20000000 microseconds, above the limit of 16777215, so
    // the cap applies; at 4 it lasts 15000000 and fits.
    return std::min<std::uint32_t>(CMidiTempo::ConvertMidiTempo(std::max(1, bpm)), 0xFFFFFF);
}

// The first measure of a measure's system.
CMidiMeasure* systemFirstOf(const CMidiMeasure* measure)
{
    return measure && measure->GetSystem() ? measure->GetSystem()->GetFirstMeasure() : nullptr;
}

// Absolute tick of a column's start in its staff's MIDI measure; false without one.
bool columnStart(const CVerticalEventChunk* column, int& tick, CMidiMeasure** midiMeasure = nullptr)
{
    const CMeasure* measure = column ? column->GetMeasure() : nullptr;
    auto* twin = measure ? dynamic_cast<CMidiMeasure*>(measure->GetPeer()) : nullptr;
    // On false neither tick nor midiMeasure has been written.
    if (!twin || !twin->GetSystem())
        return false;
    // A negative column time counts as the measure's start; cast to unsigned as it stands, it
    // would become a huge length.
    tick = twin->GetSystem()->GetStartTick() +
           twin->ScoreToTicks(static_cast<std::uint32_t>(std::max(0, column->GetTime())));
    if (midiMeasure)
        *midiMeasure = twin;
    return true;
}

bool isFermataTempo(const CMidiTempo* tempo)
{
    // Casting a null group gives null, so a tempo that no group generated is not skipped. The
    // tempo itself must not be null.
    return dynamic_cast<const CMidiFermata*>(tempo->GetGeneratingGroup()) != nullptr;
}

} // namespace

// Walks back from the track's last measure, and within a measure from its last event, so the first
// match is the latest one; this relies on events standing in time order. With tempi at 0, 960 and
// 1920, tick 1000 gives the one at 960, or the one at 0 if skip rejects that.
CMidiTempo* FindTempoInForce(const CMidiTrack* track, int tick, bool (*skip)(const CMidiTempo*))
{
    if (!track)
        return nullptr;
    for (CMidiMeasure* measure = track->GetLastMeasure(); measure; measure = measure->GetPrev()) {
        const CMidiSystem* system = measure->GetSystem();
        if (!system || system->GetStartTick() > tick)
            continue;
        const std::vector<CMidiTrackEvent*>& events = measure->GetEvents();
        for (auto at = events.rbegin(); at != events.rend(); ++at) {
            if ((*at)->GetStatus() != kMeta || (*at)->GetTypeValue() != kMetaTempo)
                continue;
            auto* tempo = static_cast<CMidiTempo*>(*at);
            // Event times count from the start of their measure, so the system's start is added
            // before comparing with the absolute tick.
            if (system->GetStartTick() + tempo->GetTime() <= tick && !(skip && skip(tempo)))
                return tempo;
        }
    }
    return nullptr;
}

// ---- accelerando

void CMidiAccelerando::GetMeasures(std::vector<CMidiMeasure*>& out) const
{
    CMidiNoteGroup::GetMeasures(out);
    // The loop runs over a copy because push_back on out could move its storage under the
    // iteration.
    const std::vector<CMidiMeasure*> own = out;
    for (CMidiMeasure* measure : own) {
        CMidiMeasure* first = systemFirstOf(measure);
        if (first && std::find(out.begin(), out.end(), first) == out.end())
            out.push_back(first);
    }
}

void CMidiAccelerando::AttachToMeasures()
{
    // The second pass registers the group with the systems' first measures too, which GetMeasures
    // adds to those of the notes.
    CMidiNoteGroup::AttachToMeasures();
    std::vector<CMidiMeasure*> measures;
    GetMeasures(measures);
    for (CMidiMeasure* measure : measures)
        measure->RegisterGroup(this);
}

// The end is the last column's start plus its longest voice: a column at 960 with voices worth 240
// and 480 ticks ends at 1440. On false, begin may already have been written.
bool CMidiAccelerando::GetSpan(int& begin, int& end) const
{
    const auto* line = dynamic_cast<const CTempoChunkData*>(GetPeer());
    const CVerticalEventChunk* first = line ? line->GetFirstEvent() : nullptr;
    const CVerticalEventChunk* last = line ? line->GetLastEvent() : nullptr;
    if (!columnStart(first, begin) || !columnStart(last, end))
        return false;
    std::int32_t length = 0;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        length = std::max(length, last->GetVoiceLength(slot, false));
    CMidiMeasure* twin = nullptr;
    // Asked again for the twin, which converts the length to ticks; the same call has just
    // succeeded, so twin is set.
    columnStart(last, end, &twin);
    end += twin->ScoreToTicks(static_cast<std::uint32_t>(std::max(0, length)));
    return true;
}

// Renders the stretch of the line that lies in the given measure's system; a line over several
// systems is completed by a call for each. Without a line, a system or a span, the events made
// earlier are deleted.
void CMidiAccelerando::Render(CMidiMeasure* measure)
{
    const auto* line = dynamic_cast<const CTempoChunkData*>(GetPeer());
    CMidiMeasure* first = systemFirstOf(measure);
    CMidiSystem* system = measure->GetSystem();
    CMidi* song = measure->GetSong();
    int begin = 0, end = 0;
    if (!line || !first || !system || !song || !GetSpan(begin, end)) {
        Generated().DeleteAll();
        return;
    }
    CMidiTrack* target = first->GetTrack();
    // Between BeginRun and EndRun the loop takes existing events first and makes new ones when
    // none is left. EndRun is reached even when the span is empty or the tempo does not change.
    Generated().BeginRun(first);
    if (begin < end) {
        // The base tempo: the last one at or before the line's begin that no accelerando made.
        const CMidiTempo* base = FindTempoInForce(target, begin, [](const CMidiTempo* tempo) {
            return dynamic_cast<const CMidiAccelerando*>(tempo->GetGeneratingGroup()) != nullptr;
        });
        if (!base)
            base = song->GetTempoEvent();
        const int bpm = bpmOf(base);
        // The base is kept in microseconds as well, so that returning to it does not go through
        // whole beats per minute.
        const std::uint32_t baseValue = base ? base->GetMicrosecondsPerQuarter() : microsecondsOf(bpm);
        // The line's values are percentages of the base tempo: at 120 beats, 100 and 50 give 120
        // and 60, a delta of -60. The product is taken in 64 bits because a very fast base times
        // 10000 would overflow an int.
        const long long startBpm =
            static_cast<long long>(std::clamp(line->GetBeginValue(), 0, 10000)) * bpm / 100;
        const long long endBpm =
            static_cast<long long>(std::clamp(line->GetEndValue(), 0, 10000)) * bpm / 100;
        const long long delta = endBpm - startBpm;
        // A span shorter than ten ticks gives a step of 0 and no events, which also keeps the
        // division by step below from failing.
        const int step = (end - begin) / 10;
        const int systemStart = system->GetStartTick();
        const int systemEnd = system->GetEndTime();
        if (step > 0 && delta != 0) {
            long long t = begin + step;
            // Steps stay on the grid that starts at begin, whichever system is rendered. With
            // begin 0, step 192 and a system starting at 960, the first step here is 5 * 192 + 192
            // = 1152; a step at 960 itself falls to the system ending there, since the loop
            // includes systemEnd.
            if (begin < systemStart)
                t = begin + static_cast<long long>((systemStart - begin) / step) * step + step;
            CMidiTempo* lastMade = nullptr;
            // One step less than the span, so the target is reached one step before the end. From
            // 0 to 1920 with step 192 the divisor is 1728: going from 120 to 60, tick 192 gets 114
            // and tick 1728 gets 60.
            const long long divisor = std::max(1LL, static_cast<long long>(end) - begin - step);
            for (; t <= systemEnd && t <= end; t += step) {
                auto* tempo = static_cast<CMidiTempo*>(Generated().TakeNext());
                // A reused event must be a tempo before the cast result is used as one; another
                // kind is deleted and replaced.
                if (!tempo || tempo->GetStatus() != kMeta || tempo->GetTypeValue() != kMetaTempo) {
                    if (tempo)
                        Generated().Delete(tempo);
                    tempo = new CMidiTempo(song->AllocateObjectId());
                    Generated().Append(tempo);
                }
                const long long value = startBpm + (t - begin) * delta / divisor;
                tempo->SetMicrosecondsPerQuarter(
                    microsecondsOf(static_cast<int>(std::clamp(value, 1LL, 100000LL))));
                target->MoveEvent(tempo, static_cast<int>(t), true);
                lastMade = tempo;
            }
            // In the system where the line ends, the last step made does not keep its ramp value
            // but takes the base tempo again.
            if (lastMade && systemEnd >= end)
                lastMade->SetMicrosecondsPerQuarter(baseValue);
        }
    }
    Generated().EndRun();
    Generated().DeleteUncovered();
}

// ---- fermata

CMidiFermata::CMidiFermata(CDurationChunk* element, std::uint32_t id)
    : CMidiNoteGroup(kOrderKey, id), m_element(element)
{
}

CMidiFermata::~CMidiFermata()
{
    deleteTempi();
}

void CMidiFermata::deleteTempi()
{
    // The busy flag makes OnEventDeleted ignore the removals done here. Each pointer is cleared
    // before its event goes, so no member is left pointing at a deleted tempo.
    m_busy = true;
    for (CMidiTempo** own : {&m_startTempo, &m_endTempo}) {
        CMidiTempo* tempo = *own;
        *own = nullptr;
        if (!tempo)
            continue;
        // A tempo that sits in a measure has to leave it; one that was never placed is deleted
        // directly.
        if (tempo->GetMeasure())
            tempo->DetachFromMeasure(tempo->GetMeasure(), true);
        else
            delete tempo;
    }
    m_busy = false;
    m_heldBpm = 0;
}

void CMidiFermata::OnEventDeleted(CMidiTrackEvent* event)
{
    // When something else deletes a tempo, the matching pointer is dropped and the next place call
    // makes a new event.
    if (m_busy)
        return;
    if (event == m_startTempo)
        m_startTempo = nullptr;
    if (event == m_endTempo)
        m_endTempo = nullptr;
}

bool CMidiFermata::GetSpan(int& start, int& end) const
{
    int length = 0;
    if (!vl::perf::elementTickSpan(m_element, start, length))
        return false;
    end = start + length;
    return true;
}

void CMidiFermata::GetMeasures(std::vector<CMidiMeasure*>& out) const
{
    // Replaces the list without asking the base class: the element's measure and the first of its
    // system, once if they are the same. Being registered there is what lets Render find the
    // system's other fermatas.
    out.clear();
    CMidiMeasure* measure = vl::perf::midiMeasureOf(m_element);
    if (!measure)
        return;
    out.push_back(measure);
    CMidiMeasure* first = systemFirstOf(measure);
    if (first && first != measure)
        out.push_back(first);
}

void CMidiFermata::AttachToMeasures()
{
    // A copy is walked so that the loop stays valid when UnregisterGroup changes the registered
    // list.
    for (CMidiMeasure* measure : std::vector<CMidiMeasure*>(GetRegisteredMeasures()))
        measure->UnregisterGroup(this);
    std::vector<CMidiMeasure*> measures;
    GetMeasures(measures);
    for (CMidiMeasure* measure : measures)
        measure->RegisterGroup(this);
    RemoveAllNotes();
    if (m_element &&
        (m_element->GetTag() == vl::makeTag("stem") || m_element->GetTag() == vl::makeTag("tstm")))
        for (const CNoteBaseChunk* head = m_element->GetFirstNote(); head;
             head = m_element->GetNextNote(head))
            if (CMidiNote* twin = vl::perf::twinOf(head))
                AddNote(twin);
}

void CMidiFermata::InvalidateMeasures()
{
    // The element's own measure is invalidated whichever measure OnMeasureChanged reports.
    if (CMidiMeasure* measure = vl::perf::midiMeasureOf(m_element))
        measure->Invalidate(false);
}

void CMidiFermata::OnMeasureChanged(CMidiMeasure*)
{
    InvalidateMeasures();
}

int CMidiFermata::GetStartTime() const
{
    int start = 0, end = 0;
    // 0 also stands for an element without a span, so it does not prove a start at tick 0.
    return GetSpan(start, end) ? start : 0;
}

// Sets the tempo at a tick and keeps own in step through the reference. A tempo without a
// generating group is not overwritten, so a separate event is placed beside it.
void CMidiFermata::place(CMidiTempo*& own, CMidiTrack* track, int tick, std::uint32_t microseconds)
{
    // A tempo another group made at exactly that tick takes the value in place of a second event.
    if (CMidiTempo* there = FindTempoInForce(track, tick, nullptr);
        there && there != own && there->GetGeneratingGroup() && there->GetGeneratingGroup() != this &&
        there->GetAbsoluteTime() == tick) {
        if (own) {
            CMidiTempo* gone = own;
            own = nullptr;
            m_busy = true;
            gone->DetachFromMeasure(gone->GetMeasure(), true);
            m_busy = false;
        }
        there->SetMicrosecondsPerQuarter(microseconds);
        return;
    }
    if (!own) {
        CMidi* song = track->GetSong();
        if (!song)
            return;
        own = new CMidiTempo(song->AllocateObjectId());
        // The group is set before the event enters the track, since isFermataTempo recognises it
        // by that and must skip it in later lookups.
        own->SetGeneratingGroup(this);
    }
    own->SetMicrosecondsPerQuarter(microseconds);
    track->MoveEvent(own, tick, true);
}

void CMidiFermata::Render(CMidiMeasure* measure)
{
    CMidiMeasure* home = vl::perf::midiMeasureOf(m_element);
    // Read as a signed byte: 1 to 127 take effect, while a stored 128 or more turns negative and
    // the fermata plays nothing.
    const int percent = m_element ? static_cast<std::int8_t>(m_element->GetFermataPercent()) : 0;
    CMidiMeasure* first = systemFirstOf(home);
    CMidi* song = measure->GetSong();
    int start = 0, end = 0;
    if (!m_element || m_element->GetFermata() == 0 || percent <= 0 || !home || !first || !song ||
        !GetSpan(start, end)) {
        deleteTempi();
        return;
    }
    if (end <= start)
        return;
    CMidiTrack* target = first->GetTrack();
    const CMidiTempo* atStart = FindTempoInForce(target, start, isFermataTempo);
    if (!atStart)
        atStart = song->GetTempoEvent();
    const CMidiTempo* atEnd = FindTempoInForce(target, end, isFermataTempo);
    if (!atEnd)
        atEnd = atStart;
    // Rounded to the nearest beat with halves going up: 90 at 75 percent is 67.5 and becomes 68.
    m_heldBpm = std::max(1, static_cast<int>(std::floor(bpmOf(atStart) * percent * 0.01 + 0.5)));
    // Taken as a number before place runs, because place may write into the very event that atEnd
    // points to.
    std::uint32_t restore = atEnd ? atEnd->GetMicrosecondsPerQuarter() : microsecondsOf(120);
    // Another fermata of the system still sounding at this one's end: the tempo returns to its held one.
    const CMidiFermata* covering = nullptr;
    int coveringEnd = 0;
    for (CMidiNoteGroup* group : first->GetGroups()) {
        const auto* other = dynamic_cast<const CMidiFermata*>(group);
        int otherStart = 0, otherEnd = 0;
        if (!other || other == this || !other->GetSpan(otherStart, otherEnd))
            continue;
        // The other fermata must start before this end and last beyond it; of several, the one
        // ending last wins.
        if (otherStart < end && otherEnd > end && (!covering || otherEnd > coveringEnd)) {
            covering = other;
            coveringEnd = otherEnd;
        }
    }
    if (covering) {
        int otherStart = 0, otherEnd = 0;
        covering->GetSpan(otherStart, otherEnd);
        const CMidiTempo* otherBase = FindTempoInForce(target, otherStart, isFermataTempo);
        if (!otherBase)
            otherBase = song->GetTempoEvent();
        const int otherPercent = static_cast<std::int8_t>(covering->GetElement()->GetFermataPercent());
        const int otherHeld = static_cast<int>(std::floor(bpmOf(otherBase) * otherPercent * 0.01 + 0.5));
        // With a base of 120, a fermata from 0 to 480 inside another from 0 to 960 at 40 percent
        // returns to 48 at tick 480. A held tempo that is not slower than the one in force is
        // ignored.
        if (otherHeld > 0 && otherHeld < bpmOf(atEnd))
            restore = microsecondsOf(otherHeld);
    }
    place(m_startTempo, target, start, microsecondsOf(m_heldBpm));
    place(m_endTempo, target, end, restore);
}
