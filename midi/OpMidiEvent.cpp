/*
 * Edits a track's events through operations that keep ids and detached copies instead of pointers
 * to events. Execute resolves the ids through EventLocator, notes the value it is about to
 * replace, then writes the new one. CreateInverse builds an operation of the same or the opposite
 * kind from null pointers and fills in the place and the swapped values by hand. Since a run
 * refreshes the old values and the place, the inverse has to be taken after Execute to match what
 * was really changed.
 */
#include "midi/OpMidiEvent.h"

#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"

namespace vl::midi {

// Ids that can't be read stay 0: a null measure gives an empty locator, and a measure outside a
// track gives its own id only.
EventLocator EventLocator::of(const CMidiMeasure* measure)
{
    EventLocator where;
    if (!measure)
        return where;
    where.measure = measure->GetId();
    if (const CMidiTrack* track = measure->GetTrack()) {
        where.track = track->GetId();
        if (track->GetPart())
            where.part = track->GetPart()->GetId();
    }
    return where;
}

EventLocator EventLocator::of(const CMidiTrackEvent* event)
{
    // The argument is a measure pointer even when null, so this picks the measure overload and
    // doesn't call itself.
    EventLocator where = of(event ? event->GetMeasure() : nullptr);
    if (event)
        where.event = event->GetId();
    return where;
}

CMidiTrack* EventLocator::findTrack(CMidi* song) const
{
    CMidiPart* p = song ? song->FindPartById(part) : nullptr;
    return p ? p->FindTrackById(track) : nullptr;
}

CMidiMeasure* EventLocator::findMeasure(CMidi* song) const
{
    CMidiTrack* t = findTrack(song);
    return t ? t->FindMeasureById(measure) : nullptr;
}

// The recorded measure is tried first as the short way. When it is gone or no longer holds the
// event, every measure of the track is searched, so a stale measure id costs time but not the
// result. An event in another track is not found.
CMidiTrackEvent* EventLocator::findEvent(CMidi* song) const
{
    CMidiTrack* t = findTrack(song);
    if (!t)
        return nullptr;
    if (CMidiMeasure* m = t->FindMeasureById(measure))
        if (CMidiTrackEvent* found = m->FindEventById(event))
            return found;
    for (CMidiMeasure* m = t->GetFirstMeasure(); m; m = m->GetNext())
        if (CMidiTrackEvent* found = m->FindEventById(event))
            return found;
    return nullptr;
}

// False also when the track itself is gone, so an operation whose track has vanished fails even if
// a staff once fed it.
bool EventLocator::rendersFromScore(CMidi* song) const
{
    const CMidiTrack* t = findTrack(song);
    return t && t->GetStaff();
}

} // namespace vl::midi

using vl::midi::EventLocator;

namespace {

std::unique_ptr<CMidiTrackEvent> cloneOf(const CMidiTrackEvent* event)
{
    return std::unique_ptr<CMidiTrackEvent>(event ? event->Clone() : nullptr);
}

} // namespace

// The new state is cloned, so the caller keeps ownership of its own event and may change or
// destroy it afterwards.
COpMidiEventDataChg::COpMidiEventDataChg(CMidi* song, const CMidiTrackEvent* event,
                                         const CMidiTrackEvent& state)
    : CMidiAtomOperation(song), m_where(EventLocator::of(event)), m_state(state.Clone()),
      m_oldState(cloneOf(event))
{
}

bool COpMidiEventDataChg::Execute()
{
    CMidiTrackEvent* event = m_where.findEvent(GetSong());
    if (!event)
        return m_where.rendersFromScore(GetSong());
    // Data is taken over only between events of equal status; a mismatch leaves both the event and
    // m_oldState as they were.
    if (!m_state || event->GetStatus() != m_state->GetStatus())
        return false;
    // Has to come before AssignData, which overwrites the values the inverse needs.
    m_oldState = cloneOf(event);
    event->AssignData(*m_state);
    if (CMidiMeasure* measure = event->GetMeasure())
        measure->Invalidate(false);
    return true;
}

COperation* COpMidiEventDataChg::CreateInverse() const
{
    if (!m_oldState)
        return nullptr;
    // The null event leaves the inverse without a place or an old state, so both are set below;
    // its old state is the state this operation sets.
    auto* inverse = new COpMidiEventDataChg(GetSong(), nullptr, *m_oldState);
    inverse->m_where = m_where;
    inverse->m_oldState = cloneOf(m_state.get());
    return inverse;
}

COpMidiEventTimeChg::COpMidiEventTimeChg(CMidi* song, const CMidiTrackEvent* event, int absoluteTime)
    : CMidiAtomOperation(song), m_where(EventLocator::of(event)), m_time(absoluteTime),
      m_oldTime(event && event->GetMeasure() ? event->GetAbsoluteTime() : 0)
{
}

// Moving an event from 480 to 1920 stores 480 as the old time; the inverse then carries 480 as its
// target and 1920 as its old time, so inverting it again leads back to 1920.
bool COpMidiEventTimeChg::Execute()
{
    CMidiTrackEvent* event = m_where.findEvent(GetSong());
    if (!event)
        return m_where.rendersFromScore(GetSong());
    CMidiTrack* track = event->GetTrack();
    if (!track || m_time < 0)
        return false;
    m_oldTime = event->GetAbsoluteTime();
    if (!track->MoveEvent(event, m_time, false))
        return false;
    // The move may have changed the measure. With the place read again, the inverse finds the
    // event without searching the track.
    m_where = EventLocator::of(event);
    return true;
}

COperation* COpMidiEventTimeChg::CreateInverse() const
{
    auto* inverse = new COpMidiEventTimeChg(GetSong(), nullptr, m_oldTime);
    inverse->m_where = m_where;
    inverse->m_oldTime = m_time;
    return inverse;
}

COpMidiEventDurationChg::COpMidiEventDurationChg(CMidi* song, const CMidiTrackEvent* note, int duration)
    : CMidiAtomOperation(song), m_where(EventLocator::of(note)), m_duration(duration), m_oldDuration(0)
{
    if (auto* n = dynamic_cast<const CMidiNote*>(note))
        m_oldDuration = n->GetTiedDuration(0);
}

// Works on the length of the whole tie chain, not of the one note, so that the inverse can hand
// the old total back to SetNoteSpan. An event that isn't a note ends with a null track and fails;
// a length of 0 is let through.
bool COpMidiEventDurationChg::Execute()
{
    CMidiTrackEvent* event = m_where.findEvent(GetSong());
    if (!event)
        return m_where.rendersFromScore(GetSong());
    auto* note = dynamic_cast<CMidiNote*>(event);
    CMidiTrack* track = note ? note->GetTrack() : nullptr;
    if (!track || m_duration < 0)
        return false;
    m_oldDuration = note->GetTiedDuration(0);
    track->SetNoteSpan(note, m_duration);
    return true;
}

COperation* COpMidiEventDurationChg::CreateInverse() const
{
    auto* inverse = new COpMidiEventDurationChg(GetSong(), nullptr, m_oldDuration);
    inverse->m_where = m_where;
    inverse->m_oldDuration = m_duration;
    return inverse;
}

COpMidiEventIns::COpMidiEventIns(CMidi* song, const CMidiMeasure* measure, const CMidiTrackEvent& event)
    : CMidiAtomOperation(song), m_where(EventLocator::of(measure)), m_state(event.Clone())
{
    if (m_state)
        m_where.event = m_state->GetId();
}

bool COpMidiEventIns::Execute()
{
    CMidiMeasure* measure = m_where.findMeasure(GetSong());
    // An id already in the measure is refused, so a second run can't add the event twice.
    if (!measure || !m_state || measure->FindEventById(m_state->GetId()))
        return false;
    // The measure gets a copy of the copy; m_state stays here for the inverse and for a redo.
    CMidiTrackEvent* event = m_state->Clone();
    if (!event)
        return false;
    measure->AddEvent(event);
    measure->Invalidate(false);
    return true;
}

COperation* COpMidiEventIns::CreateInverse() const
{
    auto* inverse = new COpMidiEventDel(GetSong(), nullptr);
    inverse->m_where = m_where;
    // Lets the deletion build its own inverse even before it has run, since that needs a state.
    inverse->m_state = cloneOf(m_state.get());
    return inverse;
}

COpMidiEventDel::COpMidiEventDel(CMidi* song, const CMidiTrackEvent* event)
    : CMidiAtomOperation(song), m_where(EventLocator::of(event)), m_state(cloneOf(event))
{
}

bool COpMidiEventDel::Execute()
{
    CMidiTrackEvent* event = m_where.findEvent(GetSong());
    if (!event)
        return m_where.rendersFromScore(GetSong());
    CMidiMeasure* measure = event->GetMeasure();
    if (!measure)
        return false;
    // The search may have found the event outside the recorded measure. The inverse inserts into
    // the measure named here, so it must be the one the event really leaves.
    m_where = EventLocator::of(event);
    // Copied before the detach below, after which the event must not be used.
    m_state = cloneOf(event);
    measure->Invalidate(false);
    return event->DetachFromMeasure(measure, true);
}

COperation* COpMidiEventDel::CreateInverse() const
{
    if (!m_state)
        return nullptr;
    auto* inverse = new COpMidiEventIns(GetSong(), nullptr, *m_state);
    inverse->m_where = m_where;
    return inverse;
}

COpMidiTimeSignatureChg::COpMidiTimeSignatureChg(CMidi* song, const CMidiSystem* system,
                                                 const std::array<int, 4>& values)
    : CMidiAtomOperation(song), m_values(values)
{
    if (system) {
        m_system = system->GetId();
        m_part = system->GetPart() ? system->GetPart()->GetId() : 0;
        system->GetTimeSignature(m_oldValues.data());
    }
}

// Writes the values first and settles the event afterwards. If the system had no event, a run adds
// one, say with id 57, and notes it in m_addedEvent. The inverse carries 57 in m_removedEvent: it
// finds the event present, writes the old values, then detaches event 57. An event that was there
// before has another id or no entry, and stays.
bool COpMidiTimeSignatureChg::Execute()
{
    CMidiPart* part = GetSong() ? GetSong()->FindPartById(m_part) : nullptr;
    CMidiSystem* system = part ? part->FindSystemById(m_system) : nullptr;
    if (!system)
        return false;
    const bool hadEvent = system->GetTimeSignatureEvent() != nullptr;
    system->GetTimeSignature(m_oldValues.data());
    system->SetTimeSignature(m_values[0], m_values[1], m_values[2], m_values[3]);
    CMidiTimeSignature* event = system->GetTimeSignatureEvent();
    if (!hadEvent && event) {
        // Again under its first id, so that later steps that name the event still find it.
        if (m_addedEvent)
            event->SetId(m_addedEvent);
        else
            m_addedEvent = event->GetId();
    } else {
        m_addedEvent = 0;
    }
    if (m_removedEvent && event && event->GetId() == m_removedEvent) {
        CMidiMeasure* measure = event->GetMeasure();
        measure->Invalidate(false);
        event->DetachFromMeasure(measure, true);
    }
    system->InvalidateAll();
    return true;
}

// The added event's id is known only after a run; an inverse made earlier would restore the values
// but leave the event in place.
COperation* COpMidiTimeSignatureChg::CreateInverse() const
{
    auto* inverse = new COpMidiTimeSignatureChg(GetSong(), nullptr, m_oldValues);
    inverse->m_part = m_part;
    inverse->m_system = m_system;
    inverse->m_oldValues = m_values;
    inverse->m_removedEvent = m_addedEvent;
    return inverse;
}
