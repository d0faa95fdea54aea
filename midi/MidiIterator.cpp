/*
 * Answers where a cursor stands; m_measure is null while the event counts in its own measure, and
 * the getters then fall back to the event.
 */
#include "midi/MidiIterator.h"

#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"

bool CMidiEventCursor::Reset(CMidiTrackEvent* event, int direction)
{
    m_measure = nullptr;
    m_event = event;
    m_direction = direction;
    return event != nullptr;
}

CMidiMeasure* CMidiEventCursor::GetMeasure() const
{
    if (m_measure)
        return m_measure;
    return m_event ? m_event->GetMeasure() : nullptr;
}

CMidiPart* CMidiEventCursor::GetPart() const
{
    if (CMidiMeasure* measure = GetMeasure())
        return measure->GetPart();
    CMidiTrack* track = m_event ? m_event->GetTrack() : nullptr;
    return track ? track->GetPart() : nullptr;
}

int CMidiEventCursor::GetAbsoluteTime() const
{
    if (!m_measure)
        return m_event ? m_event->GetAbsoluteTime() : 0;
    // An event at 120 in its own measure, counted in a measure that starts at 3840, gives 3960; a
    // marker there gives 3840.
    return m_measure->GetStartTick() + (m_event ? m_event->GetTime() : 0);
}
