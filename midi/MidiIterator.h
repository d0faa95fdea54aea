#pragma once
// Walking a song's events in time order without copying them. A position is a CMidiEventCursor: an event
// and the measure it is counted in (a measure that stands in for a repeated one counts the events of the
// measure it repeats), or, after a jump of the play order, a boundary marker: a measure without an event.
// IMidiIterator is the common interface of the track iterator (one track) and the flat iterator (all
// tracks of a part or song merged).

#include "midi/TrackEvent.h"

#include <climits>

class CMidiMeasure;
class CMidiPart;
class CMidiSystem;

class CMidiEventCursor
{
public:
    CMidiEventCursor() = default;

    // The event in its own measure; true when there is an event.
    bool Reset(CMidiTrackEvent* event, int direction);
    // The event counted in `measure` (or a marker when the event is null); true when either is set. Here,
    // since a walk sets it at every step.
    bool Set(CMidiTrackEvent* event, CMidiMeasure* measure, int direction)
    {
        m_event = event;
        m_measure = event && event->GetMeasure() == measure ? nullptr : measure;
        m_direction = direction;
        return event || measure;
    }
    void Clear() { *this = CMidiEventCursor(); }

    CMidiTrackEvent* GetEvent() const { return m_event; }
    // The measure the position is counted in.
    CMidiMeasure* GetMeasure() const;
    CMidiPart* GetPart() const;
    // The position's tick in the song (not in the play order).
    int GetAbsoluteTime() const;
    bool IsMarker() const { return !m_event && m_measure; }
    bool IsEmpty() const { return !m_event && !m_measure; }
    // +1 / -1 for iterators; the scheduler keeps an index of a message word here.
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction; }

private:
    CMidiMeasure* m_measure = nullptr; // only where it differs from the event's own measure
    CMidiTrackEvent* m_event = nullptr;
    int m_direction = 0;
};

class IMidiIterator
{
public:
    virtual ~IMidiIterator() = default;

    // Places the iterator before the first event at or after the tick (forward), or at or before it
    // (backward); the first Next() yields that event.
    virtual void Start(int layer, int fromTick) = 0;
    virtual void Start(bool forward, int layer, int fromTick) = 0;
    // Steps on; true while an event or a marker is current.
    virtual bool Next() = 0;
    virtual CMidiSystem* GetCurrentSystem() const = 0;
    // The time of the position: layer 1 reads the events' written times, any other their played times. A
    // waiting iterator answers the earliest time in its direction, an exhausted one the latest.
    virtual int GetTime(int layer) const = 0;
    int GetTime() const { return GetTime(0); }
    virtual bool IsWaiting() const = 0;
    virtual bool IsExhausted() const = 0;
    bool IsValid() const { return !IsWaiting() && !IsExhausted(); }
    virtual bool IsForward() const = 0;
    virtual void SetDirection(bool forward) = 0;
    virtual const CMidiEventCursor& GetCursor() const = 0;

protected:
    // The time that sorts first (`first`) or last in a direction.
    static int edgeTime(bool forward, bool first) { return forward == first ? INT_MIN : INT_MAX; }
};
