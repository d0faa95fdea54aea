#pragma once
// Undoable changes of a MIDI track's events. Each finds its event again by part, track and event id every
// time it runs, so that it survives the event being rebuilt by an earlier undo. The values of an event
// travel as a detached copy of it (its clone), so one operation serves every kind of event and a deleted
// event comes back with all its data.

#include "elements/MidiAtomOperation.h"

#include <array>
#include <cstdint>
#include <memory>

class CMidiMeasure;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

namespace vl::midi {

// Where an event (or, with event id 0, a measure) lies in the song.
struct EventLocator
{
    std::uint32_t part = 0;
    std::uint32_t track = 0;
    std::uint32_t measure = 0;
    std::uint32_t event = 0;

    static EventLocator of(const CMidiTrackEvent* event);
    static EventLocator of(const CMidiMeasure* measure);
    CMidiTrack* findTrack(CMidi* song) const;
    CMidiMeasure* findMeasure(CMidi* song) const;
    // Looks through the whole track: a move may have put the event into another measure.
    CMidiTrackEvent* findEvent(CMidi* song) const;
    // Whether the track's events are rendered from a staff. An edit there is followed in its step by the
    // rebuild of the staff's measures, whose score operations bring the events of either side back: an
    // operation that finds its event gone has nothing left to do.
    bool rendersFromScore(CMidi* song) const;
};

} // namespace vl::midi

// Gives an event the data of a detached event of its class.
class COpMidiEventDataChg : public CMidiAtomOperation
{
public:
    COpMidiEventDataChg(CMidi* song, const CMidiTrackEvent* event, const CMidiTrackEvent& state);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    vl::midi::EventLocator m_where;
    std::unique_ptr<CMidiTrackEvent> m_state;
    std::unique_ptr<CMidiTrackEvent> m_oldState;
};

// Moves an event (a note with its tie chain) to an absolute time.
class COpMidiEventTimeChg : public CMidiAtomOperation
{
public:
    COpMidiEventTimeChg(CMidi* song, const CMidiTrackEvent* event, int absoluteTime);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    vl::midi::EventLocator m_where;
    int m_time;
    int m_oldTime;
};

// Gives a note's tie chain a total length; the chain grows or shrinks at bar lines.
class COpMidiEventDurationChg : public CMidiAtomOperation
{
public:
    COpMidiEventDurationChg(CMidi* song, const CMidiTrackEvent* note, int duration);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    vl::midi::EventLocator m_where;
    int m_duration;
    int m_oldDuration;
};

// Puts a copy of a detached event into a measure.
class COpMidiEventIns : public CMidiAtomOperation
{
public:
    COpMidiEventIns(CMidi* song, const CMidiMeasure* measure, const CMidiTrackEvent& event);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpMidiEventDel;
    vl::midi::EventLocator m_where;
    std::unique_ptr<CMidiTrackEvent> m_state;
};

// Takes an event out of its measure and destroys it, keeping a copy to bring it back.
class COpMidiEventDel : public CMidiAtomOperation
{
public:
    COpMidiEventDel(CMidi* song, const CMidiTrackEvent* event);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpMidiEventIns;
    vl::midi::EventLocator m_where;
    std::unique_ptr<CMidiTrackEvent> m_state;
};

// Sets the four time-signature values of a system and of the following ones up to the next that has its
// own. A system that takes a metre of its own gets a time-signature event from the model; the inverse
// takes that event away again, and a redo brings it back under the same id.
class COpMidiTimeSignatureChg : public CMidiAtomOperation
{
public:
    COpMidiTimeSignatureChg(CMidi* song, const CMidiSystem* system, const std::array<int, 4>& values);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    std::uint32_t m_part = 0;
    std::uint32_t m_system = 0;
    std::array<int, 4> m_values;
    std::array<int, 4> m_oldValues{};
    // The event the change added (0: none), and, for an inverse, the event it removes.
    std::uint32_t m_addedEvent = 0;
    std::uint32_t m_removedEvent = 0;
};
