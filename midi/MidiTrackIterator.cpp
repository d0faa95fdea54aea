/*
 * Walks a track's events one step at a time in either direction, system by system or through the
 * entries of a play order. A start only chooses a system, a measure and a list index one step
 * short of the first event; the next step tries that measure and moves on to further systems once
 * its list is used up. A waiting flag and the cursor together tell waiting, event, marker and
 * exhausted apart. Event times count from the system's start, so reading one adds the start of the
 * current system or entry. Edits to the song must be announced through the Leave calls beforehand.
 */
#include "midi/MidiTrackIterator.h"

#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/PlayOrder.h"
#include "midi/TrackEvent.h"

#include <algorithm>
#include <climits>

CMidiTrackIterator::CMidiTrackIterator(bool forward, CMidiTrack* track, CPlayOrder* playOrder,
                                       bool ownsPlayOrder)
    : m_track(track), m_playOrder(playOrder), m_ownsPlayOrder(ownsPlayOrder), m_forward(forward)
{
}

CMidiTrackIterator::~CMidiTrackIterator()
{
    if (m_ownsPlayOrder)
        delete m_playOrder;
}

void CMidiTrackIterator::Start(int layer, int fromTick)
{
    startAt(layer, fromTick, false);
}

void CMidiTrackIterator::Start(bool forward, int layer, int fromTick)
{
    // The direction has to be set first, because startAt chooses the entry and the list index by
    // it.
    m_forward = forward;
    startAt(layer, fromTick, false);
}

void CMidiTrackIterator::StartAtScoreTick(int layer, int fromTick)
{
    startAt(layer, fromTick, true);
}

void CMidiTrackIterator::StartAtScoreTick(bool forward, int layer, int fromTick)
{
    m_forward = forward;
    startAt(layer, fromTick, true);
}

void CMidiTrackIterator::startAt(int layer, int fromTick, bool byScoreTick)
{
    m_waiting = true;
    m_jumped = false;
    m_system = nullptr;
    m_measure = nullptr;
    m_entry = -1;
    m_offsetEntry = -1;
    m_index = -1;
    m_cursor.Clear();
    forgetCounted();
    CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    if (!part)
        return;
    // Without a tick the walk begins at the edge in its direction, at the first step.
    if (fromTick < 0)
        return;
    int relative = 0;
    // With entries starting at 0 and 1920, a forward start at 1920 looks up tick 1919. In the
    // first entry the relative tick is then 1920, so events before it are skipped and the next
    // step crosses into the second entry through moveOn, which can report a jump.
    if (m_playOrder && !byScoreTick) {
        // Forward from the tick before, so that a start right at a jump meets the jump's marker.
        m_entry = m_playOrder->FindEntryAt(m_forward ? std::max(fromTick - 1, 0) : fromTick);
        // A backward start at or beyond the end of the order begins in its last entry instead of
        // finding nothing.
        if (m_entry < 0 && !m_forward && fromTick >= m_playOrder->GetTotalDuration())
            m_entry = m_playOrder->GetEntryCount() - 1;
        m_system = m_playOrder->GetMidiSystem(m_entry);
        relative = clampTime(static_cast<long long>(fromTick) - m_playOrder->GetEntryStartTime(m_entry));
    } else {
        m_system = part->FindSystemAt(fromTick, false);
        if (m_system && m_playOrder) {
            m_entry = m_playOrder->FindEntryOfSystem(m_system);
            // A system played at entries 1 and 3 is entered at 1 going forward but at 3 going
            // backward, so the search is repeated until no later entry is found.
            if (!m_forward)
                for (int next = m_entry; next >= 0; next = m_playOrder->FindEntryOfSystem(m_system, next + 1))
                    m_entry = next;
            if (m_entry < 0)
                m_system = nullptr;
        }
        if (m_system)
            relative = clampTime(static_cast<long long>(fromTick) - m_system->GetStartTick());
    }
    // Without a system the iterator must become exhausted here. If it stayed waiting, the next
    // step would enter at the edge and play from there.
    if (!m_system) {
        m_waiting = false;
        m_entry = -1;
        return;
    }
    m_measure = measureIn(m_system);
    if (!m_measure)
        return;
    const auto& events = m_measure->GetEvents();
    // The index stops one short of the wanted event. For events at 0, 480 and 960 and a relative
    // tick of 480, forward gives 0 and backward gives 2, and a step from either lands on index 1.
    if (m_forward) {
        auto at = std::find_if(events.begin(), events.end(),
                               [&](const CMidiTrackEvent* e) { return eventTime(e, layer) >= relative; });
        m_index = static_cast<int>(at - events.begin()) - 1;
    } else {
        auto at = std::find_if(events.rbegin(), events.rend(),
                               [&](const CMidiTrackEvent* e) { return eventTime(e, layer) <= relative; });
        m_index = static_cast<int>(events.rend() - at);
    }
}

void CMidiTrackIterator::forgetCounted() const
{
    m_countedSystem = nullptr;
    m_counted = nullptr;
}

// A flagged measure is resolved by walking back over flagged neighbours. If no earlier measure
// lacks the flag, the flagged one itself is returned, so the result is null only when the system
// has no measure for the track.
CMidiMeasure* CMidiTrackIterator::measureIn(const CMidiSystem* system) const
{
    CMidiMeasure* measure = system ? system->GetMeasure(m_track) : nullptr;
    if (!measure || !measure->GetRepeatLast())
        return measure;
    for (CMidiMeasure* earlier = measure->GetPrev(); earlier; earlier = earlier->GetPrev())
        if (!earlier->GetRepeatLast())
            return earlier;
    return measure;
}

inline int CMidiTrackIterator::currentIndex() const
{
    // Events may have left the list since the last step: the current event is found again.
    const CMidiTrackEvent* event = m_cursor.GetEvent();
    const auto& events = m_measure->GetEvents();
    if (event && m_index >= 0 && m_index < static_cast<int>(events.size()) &&
        events[static_cast<size_t>(m_index)] == event)
        return m_index;
    return searchIndex();
}

int CMidiTrackIterator::searchIndex() const
{
    const CMidiTrackEvent* event = m_cursor.GetEvent();
    const auto& events = m_measure->GetEvents();
    if (event) {
        auto at = std::find(events.begin(), events.end(), event);
        if (at != events.end())
            return static_cast<int>(at - events.begin());
    }
    // With no event to look for, as after a start or on a marker, or when the event has left the
    // list, the stored index is used, held between -1 and the list size.
    return std::clamp(m_index, -1, static_cast<int>(events.size()));
}

bool CMidiTrackIterator::stepOn()
{
    // An exhausted iterator stays exhausted until it is turned or started again.
    if (IsExhausted())
        return false;
    m_waiting = false;
    if (!m_system) {
        if (!enterAtEdge()) {
            m_cursor.Clear();
            return false;
        }
    }
    if (m_measure && stepTo(currentIndex() + (m_forward ? 1 : -1)))
        return true;
    return moveOn();
}

bool CMidiTrackIterator::enterAtEdge()
{
    CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    if (!part)
        return false;
    if (m_playOrder) {
        m_entry = m_forward ? 0 : m_playOrder->GetEntryCount() - 1;
        m_system = m_playOrder->GetMidiSystem(m_entry);
    } else {
        m_system = m_forward ? part->GetFirstSystem() : part->GetLastSystem();
    }
    if (!m_system) {
        m_entry = -1;
        return false;
    }
    m_measure = measureIn(m_system);
    m_index = m_forward || !m_measure ? -1 : static_cast<int>(m_measure->GetEvents().size());
    return true;
}

// Systems with no measure or an empty one are passed over in the loop. A jump stops at the marker
// even if the measure is empty.
bool CMidiTrackIterator::moveOn()
{
    const int direction = m_forward ? 1 : -1;
    for (;;) {
        CMidiSystem* next = nullptr;
        bool jumped = false;
        if (m_playOrder) {
            next = m_playOrder->GetMidiSystem(m_entry + direction);
            if (next) {
                m_entry += direction;
                // A jump is a next entry whose system is not the neighbour in the song. Going back
                // to an earlier system counts, and so does playing the same system twice in a row.
                jumped = next != (m_forward ? m_system->GetNext() : m_system->GetPrev());
            }
        } else {
            next = m_forward ? m_system->GetNext() : m_system->GetPrev();
        }
        if (!next) {
            // Exhausted; the position stays at the end, so that a turn yields the last event again.
            if (m_measure)
                m_index = m_forward ? static_cast<int>(m_measure->GetEvents().size()) : -1;
            m_cursor.Clear();
            return false;
        }
        m_system = next;
        m_measure = measureIn(next);
        // Once set, the flag lasts until the next start, even when the system jumped to has no
        // measure to put a marker in.
        m_jumped = m_jumped || jumped;
        const int size = m_measure ? static_cast<int>(m_measure->GetEvents().size()) : 0;
        m_index = m_forward ? -1 : size;
        if (jumped && m_measure) {
            m_cursor.Set(nullptr, countedIn(), direction);
            return true;
        }
        if (size > 0) {
            m_index = m_forward ? 0 : size - 1;
            m_cursor.Set(m_measure->GetEvents()[static_cast<size_t>(m_index)], countedIn(), direction);
            return true;
        }
    }
}

int CMidiTrackIterator::offset() const
{
    if (!m_playOrder)
        return m_system ? m_system->GetStartTick() : 0;
    if (m_entry < 0 || m_entry >= m_playOrder->GetEntryCount())
        return m_playOrder->GetEntryStartTime(m_entry);
    // Moving to a neighbouring entry adjusts the kept sum by one length. With lengths 1920 and
    // 1440, going from entry 1 to 2 makes 1920 into 3360, and going back takes off the 1440 of
    // entry 1 again. Other moves ask the play order for the start.
    if (m_offsetEntry >= 0 && m_entry == m_offsetEntry + 1)
        m_offsetSum += m_playOrder->GetEntryLength(m_offsetEntry);
    else if (m_offsetEntry >= 0 && m_entry == m_offsetEntry - 1)
        m_offsetSum -= m_playOrder->GetEntryLength(m_entry);
    else if (m_entry != m_offsetEntry)
        m_offsetSum = m_playOrder->GetEntryStartTime(m_entry);
    m_offsetEntry = m_entry;
    return clampTime(m_offsetSum);
}

int CMidiTrackIterator::systemLength() const
{
    return m_system ? m_system->GetDuration() : 0;
}

int CMidiTrackIterator::timeOf(int layer) const
{
    if (m_waiting)
        return edgeTime(m_forward, true);
    if (m_cursor.IsEmpty())
        return edgeTime(m_forward, false);
    const CMidiTrackEvent* event = m_cursor.GetEvent();
    // A marker has no event time, so it takes the edge at which the system is entered: its start
    // going forward, its end going backward.
    if (!event)
        return m_forward ? offset() : clampTime(static_cast<long long>(offset()) + systemLength());
    return clampTime(static_cast<long long>(offset()) + eventTime(event, layer));
}

void CMidiTrackIterator::SetDirection(bool forward)
{
    if (forward == m_forward)
        return;
    if (m_waiting) {
        // Nothing lies behind a waiting iterator in the new direction.
        m_waiting = false;
        m_cursor.Clear();
        m_system = nullptr;
        m_measure = nullptr;
        m_entry = -1;
    } else if (m_cursor.IsEmpty()) {
        // The position kept at exhaustion is reused, so the next step continues from there. If no
        // system is held, that step enters at the edge of the new direction.
        m_waiting = true;
    } else if (m_cursor.IsMarker()) {
        // A marker stands before its measure's events in the old direction.
        m_index = forward ? -1 : static_cast<int>(m_measure->GetEvents().size());
    }
    m_forward = forward;
    if (!m_cursor.IsEmpty())
        m_cursor.SetDirection(forward ? 1 : -1);
}

void CMidiTrackIterator::LeaveEvent(const CMidiTrackEvent* event)
{
    // Dropping the cached measure also makes NextInMeasure refuse, so the next step goes through
    // stepOn, which checks where the current event now stands in the list.
    forgetCounted();
    if (event && m_cursor.GetEvent() == event)
        Next();
}

void CMidiTrackIterator::LeaveMeasure(const CMidiMeasure* measure)
{
    forgetCounted();
    // Both tests are needed for repeated measures: m_measure is the one whose events are played,
    // while countedIn is the flagged one that stands in the current system.
    if (measure)
        leaveWhile([&] { return m_measure == measure || countedIn() == measure; });
}

void CMidiTrackIterator::LeaveSystem(const CMidiSystem* system)
{
    // The entries after the system start earlier once it is gone.
    m_offsetEntry = -1;
    forgetCounted();
    // A repeated measure may take its events from an earlier system, so losing that system matters
    // even while the position is in a later one.
    if (system)
        leaveWhile([&] { return m_system == system || (m_measure && m_measure->GetSystem() == system); });
}

template <class Inside> void CMidiTrackIterator::leaveWhile(Inside inside)
{
    if (!IsExhausted())
        while (inside())
            if (!Next())
                break;
    // moveOn keeps the last system and measure when it runs out, so an exhausted iterator can
    // still point into what is going away.
    if (inside()) {
        // Exhausted inside it: nothing of it is read again, and a turn starts again from the edge.
        m_waiting = false;
        m_cursor.Clear();
        m_system = nullptr;
        m_measure = nullptr;
        m_entry = -1;
    }
}

void CMidiTrackIterator::OnEntriesRemoved(const std::vector<int>& removed)
{
    m_offsetEntry = -1;
    forgetCounted();
    if (m_entry < 0)
        return;
    // Counts the removed indices below the current entry, which requires ascending order. With 1,
    // 2 and 5 removed, entry 4 becomes entry 2.
    const auto before = std::lower_bound(removed.begin(), removed.end(), m_entry);
    m_entry -= static_cast<int>(before - removed.begin());
}
