#pragma once
// CMidiTrackIterator: one track's events measure by measure, in plain time order (system after system) or
// along a play order (repeats and jumps). After a jump the position is a boundary marker before the
// events of the new measure. A measure flagged to repeat the last one plays the nearest earlier measure
// of the track without the flag.

#include "midi/MidiIterator.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/TrackEvent.h"

#include <algorithm>
#include <climits>
#include <vector>

class CMidiTrack;
class CPlayOrder;

class CMidiTrackIterator final : public IMidiIterator
{
public:
    CMidiTrackIterator(bool forward, CMidiTrack* track, CPlayOrder* playOrder, bool ownsPlayOrder);
    ~CMidiTrackIterator() override;
    CMidiTrackIterator(const CMidiTrackIterator&) = delete;
    CMidiTrackIterator& operator=(const CMidiTrackIterator&) = delete;

    void Start(int layer, int fromTick) override;
    void Start(bool forward, int layer, int fromTick) override;
    // Starts at the system that holds a score tick (with a play order, at that system's first entry in
    // the direction of travel).
    void StartAtScoreTick(int layer, int fromTick);
    void StartAtScoreTick(bool forward, int layer, int fromTick);
    // The step to the next event of the same measure, which a walk takes nearly every time, is made here
    // without a call; every other step is stepOn's.
    bool Next() override { return NextInMeasure() || stepOn(); }
    // That step alone: false, moving nothing, when the position is no event of the current measure or
    // the measure has no next event. After it only the time differs: the system, the play-order entry
    // and being an event (not a marker, not exhausted) stay.
    bool NextInMeasure()
    {
        const CMidiTrackEvent* event = m_cursor.GetEvent();
        if (!event || m_waiting || !m_system || !m_measure || m_system != m_countedSystem)
            return false;
        const auto& events = m_measure->GetEvents();
        return m_index >= 0 && static_cast<size_t>(m_index) < events.size() &&
               events[static_cast<size_t>(m_index)] == event && stepTo(m_index + (m_forward ? 1 : -1));
    }
    CMidiSystem* GetCurrentSystem() const override { return m_system; }
    // An event's time in plain time order is read here without a call: a merge of many tracks asks it at
    // every step.
    int GetTime(int layer) const override
    {
        const CMidiTrackEvent* event = m_cursor.GetEvent();
        if (!event || m_playOrder || !m_system || m_waiting)
            return timeOf(layer);
        return clampTime(static_cast<long long>(m_system->GetStartTick()) + eventTime(event, layer));
    }
    using IMidiIterator::GetTime;
    bool IsWaiting() const override { return m_waiting; }
    bool IsExhausted() const override { return !m_waiting && m_cursor.IsEmpty(); }
    bool IsForward() const override { return m_forward; }
    void SetDirection(bool forward) override;
    const CMidiEventCursor& GetCursor() const override { return m_cursor; }

    CMidiTrack* GetTrack() const { return m_track; }
    const CPlayOrder* GetPlayOrder() const { return m_playOrder; }
    int GetEntryIndex() const { return m_entry; }
    bool HasJumped() const { return m_jumped; }

    // Notices of what goes away, given before it is taken out of the song: the iterator moves past it
    // so that it never reads it afterwards.
    void LeaveEvent(const CMidiTrackEvent* event);
    void LeaveMeasure(const CMidiMeasure* measure);
    void LeaveSystem(const CMidiSystem* system);
    // The play order dropped entries (their former indices, ascending).
    void OnEntriesRemoved(const std::vector<int>& removed);

private:
    static int eventTime(const CMidiTrackEvent* event, int layer)
    {
        return layer == 1 ? event->GetTime2() : event->GetTime();
    }
    static int clampTime(long long t) { return static_cast<int>(std::clamp<long long>(t, INT_MIN, INT_MAX)); }
    // GetTime for every position.
    int timeOf(int layer) const;
    void startAt(int layer, int fromTick, bool byScoreTick);
    // Steps while the position lies in what goes away.
    template <class Inside> void leaveWhile(Inside inside);
    // The measure the track plays in a system (the one it repeats, for a flagged measure).
    CMidiMeasure* measureIn(const CMidiSystem* system) const;
    // Next for every position.
    bool stepOn();
    // Moves to the event at the index of the current measure's list; false (nothing moved) outside it.
    bool stepTo(int index)
    {
        const auto& events = m_measure->GetEvents();
        if (index < 0 || static_cast<size_t>(index) >= events.size())
            return false;
        const int direction = m_forward ? 1 : -1;
        m_index = index;
        m_cursor.Set(events[static_cast<size_t>(index)], countedIn(), direction);
        // A merge of many tracks steps the others before this one again: the next event is fetched
        // meanwhile instead of stalling that step.
        const int following = index + direction;
        if (following >= 0 && static_cast<size_t>(following) < events.size())
            events[static_cast<size_t>(following)]->Prefetch();
        return true;
    }
    // The track's own measure of the current system, which the events are counted in; found once per
    // system, since every step asks for it.
    CMidiMeasure* countedIn() const
    {
        if (m_system != m_countedSystem) {
            m_countedSystem = m_system;
            m_counted = m_system ? m_system->GetMeasure(m_track) : nullptr;
        }
        return m_counted;
    }
    // Drops the measure countedIn found: the song changed under the iterator.
    void forgetCounted() const;
    // Moves to the next system or entry in the direction of travel; false (exhausted) when there is none.
    bool moveOn();
    // Enters the first system or entry in the direction of travel.
    bool enterAtEdge();
    int currentIndex() const;
    // currentIndex when the event is no longer where the last step left it.
    int searchIndex() const;
    // The start of the current system or entry; along a play order kept from entry to entry, so that an
    // event's time does not sum the whole order again.
    int offset() const;
    int systemLength() const;

    CMidiEventCursor m_cursor;
    CMidiTrack* m_track;
    CPlayOrder* m_playOrder;
    bool m_ownsPlayOrder;
    bool m_jumped = false;
    int m_entry = -1;
    CMidiSystem* m_system = nullptr;
    CMidiMeasure* m_measure = nullptr;
    // The current node of the measure's list: -1 before the first event, the list size after the last.
    int m_index = -1;
    bool m_waiting = true;
    bool m_forward;
    // The entry whose start m_offsetSum holds; -1 for none.
    mutable int m_offsetEntry = -1;
    mutable long long m_offsetSum = 0;
    // The system whose measure m_counted holds; nullptr for none.
    mutable const CMidiSystem* m_countedSystem = nullptr;
    mutable CMidiMeasure* m_counted = nullptr;
};
