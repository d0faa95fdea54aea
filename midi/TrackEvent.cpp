#include "midi/TrackEvent.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"

CMidiTrackEvent::~CMidiTrackEvent()
{
    // An event deleted directly (not through its measure) must not stay in the measure's list.
    if (m_measure) {
        CMidiMeasure* measure = m_measure;
        m_measure = nullptr;
        measure->RemoveEvent(this, false);
    }
}

bool CMidiTrackEvent::AttachToMeasure(CMidiMeasure* measure)
{
    if (!measure || m_measure == measure)
        return false;
    if (m_measure)
        DetachFromMeasure(m_measure, false);
    m_measure = measure;
    measure->insertSorted(this);
    return true;
}

bool CMidiTrackEvent::DetachFromMeasure(CMidiMeasure* measure, bool destroy)
{
    if (!measure || m_measure != measure)
        return false;
    m_measure = nullptr;
    measure->RemoveEvent(this, false);
    if (destroy)
        delete this;
    return true;
}

CMidiTrack* CMidiTrackEvent::GetTrack() const
{
    return m_measure ? m_measure->GetTrack() : nullptr;
}

CMidi* CMidiTrackEvent::GetSong() const
{
    return m_measure ? m_measure->GetSong() : nullptr;
}

int CMidiTrackEvent::GetAbsoluteTime() const
{
    return m_time + (m_measure ? m_measure->GetStartTick() : 0);
}

int CMidiTrackEvent::GetAbsoluteAltTime() const
{
    return m_time2 + (m_measure ? m_measure->GetStartTick() : 0);
}

CMidiNote::CMidiNote(std::uint32_t id, int key, int velocity, int time, int duration, BYTE channel)
    : CMidiEvent(id, vl::midi::kNoteOn, channel), m_key(key & 127), m_velocity(velocity & 127),
      m_duration(duration), m_duration2(duration)
{
    SetTimes(time);
}

CMidiNote::CMidiNote(std::uint32_t id, const CMidiNote& other)
    : CMidiEvent(id, vl::midi::kNoteOn, other.GetChannel()), m_key(other.m_key), m_velocity(other.m_velocity),
      m_duration(other.m_duration), m_duration2(other.m_duration2), m_voice(other.m_voice)
{
    SetTime(other.GetTime());
    SetTime2(other.GetTime2());
}

CMidiNote::~CMidiNote()
{
    if (m_tiePrev)
        m_tiePrev->m_tieNext = nullptr;
    if (m_tieNext)
        m_tieNext->m_tiePrev = nullptr;
}

void CMidiNote::JoinTie(CMidiNote* first, CMidiNote* second)
{
    if (!first || !second || first == second)
        return;
    if (first->m_tieNext)
        first->m_tieNext->m_tiePrev = nullptr;
    if (second->m_tiePrev)
        second->m_tiePrev->m_tieNext = nullptr;
    first->m_tieNext = second;
    second->m_tiePrev = first;
}

CMidiNote* CMidiNote::GetTieHead()
{
    CMidiNote* head = this;
    // A chain is acyclic by construction (JoinTie unhooks old partners); the bound guards a damaged one.
    for (int guard = 0; head->m_tiePrev && guard < 1000000; ++guard)
        head = head->m_tiePrev;
    return head;
}

int CMidiNote::GetTiedDuration(int kind)
{
    long long sum = 0;
    int guard = 0;
    for (CMidiNote* piece = GetTieHead(); piece && guard < 1000000; piece = piece->m_tieNext, ++guard)
        sum += kind == 1 ? piece->m_duration2 : piece->m_duration;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);
}

bool CMidiMetaEOT::DetachFromMeasure(CMidiMeasure* measure, bool destroy)
{
    if (destroy && measure && GetMeasure() == measure && measure->GetTrack())
        measure->GetTrack()->ForgetEndOfTrack(this);
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

bool CMidiTempo::DetachFromMeasure(CMidiMeasure* measure, bool destroy)
{
    if (destroy && measure && GetMeasure() == measure && measure->GetSong())
        measure->GetSong()->ForgetTempoEvent(this);
    return CMidiMetaEvent::DetachFromMeasure(measure, destroy);
}

void CMidiTimeSignature::GetValues(int values[4]) const
{
    if (GetMeasure() && GetMeasure()->GetSystem()) {
        GetMeasure()->GetSystem()->GetTimeSignature(values);
        return;
    }
    values[0] = 4;
    values[1] = 4;
    values[2] = 120;
    values[3] = 8;
}
