#pragma once
// CMidiMeasure: the events of one track within one system, the cell where a CMidiTrack and a CMidiSystem
// cross, and the twin of a score measure when the track belongs to a staff. Event times are ticks from
// the start of the system. The measure owns its events and keeps them in EventLess order.

#include "midi/LinkedItem.h"
#include "midi/MidiObject.h"

#include <cstdint>
#include <vector>

class CDrumPattern;
class CMidiDurationEndEvent;
class CMeasure;
class CMidiEvent;
class CMidiInstrument;
class CMidi;
class CMidiMetaKeySignature;
class CMidiNoteGroup;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

class CMidiMeasure final : public CMidiRangeSelectionObject, public ILinkedItem
{
public:
    explicit CMidiMeasure(std::uint32_t id);
    ~CMidiMeasure() override;

    CMeasure* GetScoreMeasure() const;
    CMidiTrack* GetTrack() const { return m_track; }
    CMidiSystem* GetSystem() const { return m_system; }
    CMidiPart* GetPart() const;
    CMidi* GetSong() const;
    CMidiMeasure* GetPrev() const;
    CMidiMeasure* GetNext() const;

    int GetLength() const;
    int GetTicksPerBeat() const;
    int ScoreToTicks(std::uint32_t units) const;
    void GetTimeSignature(int values[4]) const;
    int GetStartTick() const;

    bool GetRepeatLast() const { return m_repeatLast; }
    void SetRepeatLast(bool value) { m_repeatLast = value; }

    // Key signature of the measure's track in its system; with the flag, that of the part's first track
    // when the track has none.
    CMidiMetaKeySignature* GetKeySignatureEvent(bool fallBackToFirstTrack) const;
    void SetKeySignature(int key, int mode);
    void RemoveKeySignature();

    // Events, in order. AddEvent goes through the event's own attach; false when it is already here.
    const std::vector<CMidiTrackEvent*>& GetEvents() const { return m_events; }
    bool AddEvent(CMidiTrackEvent* event);
    // Moves an event whose time changed to its place; equal events keep their order.
    void RepositionEvent(CMidiTrackEvent* event);
    // A note-off to its place, never before `anchor` (an end event follows its note when both sort equal).
    // During a render the end waits out of the list until the render ends (see m_heldEnds).
    void RepositionAfter(CMidiDurationEndEvent* end, const CMidiTrackEvent* anchor);
    void SortEvents();
    // Takes the event out and deletes it when asked.
    void RemoveEvent(CMidiTrackEvent* event, bool destroy);
    void RemoveAllEvents(bool destroy);
    void UnlinkEvents();

    CMidiTrackEvent* FindEventById(std::uint32_t id) const;
    CMidiTrackEvent* FindNote(int time, int key) const;
    CMidiTrackEvent* FindLastEventBefore(int time, int which) const;
    CMidiTrackEvent* FindFirstEventFrom(int time, int which) const;
    CMidiTrackEvent* FindLastMatchingBefore(int time, int status, int type) const;
    CMidiTrackEvent* FindFirstMatchingFrom(int time, int status, int type) const;
    CMidiTrackEvent* GetEventAfter(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* GetEventBefore(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* FindNextMatching(const CMidiTrackEvent* after, int status, int type) const;
    CMidiTrackEvent* FindPrevMatching(const CMidiTrackEvent* before, int status, int type) const;

    void UpdateKeyRange();
    int GetLowestKey() const { return m_lowestKey; }
    int GetHighestKey() const { return m_highestKey; }
    void UpdateVoicesUsed();
    bool IsVoiceUsed(int voice) const { return voice >= 0 && voice < 4 && m_voicesUsed[voice]; }
    void GetNoteStatistics(int* keySum, int* noteCount, bool keyUsed[256]) const;

    // Enters the measure in its part's pending updates; with the flag the registered groups hear of it.
    void Invalidate(bool notifyGroups);

    // The performance groups that render into this measure, in group order (kind, then start time). The
    // group's measure list and this one are kept symmetric: either side's call makes or breaks both.
    const std::vector<CMidiNoteGroup*>& GetGroups() const { return m_groups; }
    void RegisterGroup(CMidiNoteGroup* group);
    void UnregisterGroup(CMidiNoteGroup* group);
    void RemoveAllGroups();
    void CommitChanges(bool full);
    // Re-reads the events from their score elements; with groups the groups render into the measure again.
    void Refresh(bool withGroups = false);
    // Refresh with groups for a measure whose events were all just made from the score and whose notes no
    // other measure's render reaches: each note, current already, only takes the place its refresh gives
    // it (behind the events it sorts equal with), and the other events are read again.
    void RefreshBuilt();
    // Renders the measure's groups into it, then cleans up what they left overlapping.
    void ApplyGroups();
    // Generated notes give way to the notes they overlap on the same voice and key.
    void ResolveNoteOverlaps();
    // Of several generated tempo events at one tick only the last stays.
    void RemoveDuplicateTempos();
    // Moves each event to the measure, in this system, of the track of its instrument's channel; tempo,
    // time and key signatures go to the part's first track.
    void DistributeEvents(const std::vector<CMidiTrack*>& channelTracks, CMidiTrack* defaultTrack);
    // Moves an event into the list after `after` (from the start without); a note brings its end event.
    void InsertEventAfter(CMidiTrackEvent* event, CMidiTrackEvent* after);

    // Replaces the events with the notes of a drum pattern played by the song's percussion instrument (the
    // track's first measure keeps its pan and volume events); without a pattern, or with a pattern or
    // metre of no length, the measure stays empty.
    void FillDrumPattern(const CDrumPattern* pattern);

    // The track counts the instruments of the measure's channel events while the measure is its own.
    void RegisterInstruments();
    void ReleaseInstrumentUses();

    void SelectAll(bool self) override;
    void DeselectAll(bool self) override;
    void SelectWholeRange(bool self) override;
    void ClearRange(bool self) override;
    void SetMarkedAll(bool value, bool self) override;
    void MarkAllFromRange(bool self) override;
    bool HasSelection() const;
    bool HasMarkedEvent() const;

protected:
    int rangeLimit() const override { return GetLength(); }
    void selectRangeInChildren(std::uint32_t filterMask) override;

private:
    friend class CMidiPart;
    friend class CMidiSystem;
    friend class CMidiTrack;
    friend class CMidiTrackEvent;
    friend class CMidiEvent;
    void insertSorted(CMidiTrackEvent* event);
    // Moves the event at `from` to the place insertSorted would give it among the others.
    void repositionAt(std::size_t from);
    // In its place among the others, never before `anchor` (RepositionAfter's rule for an event not yet in).
    void insertAfter(CMidiTrackEvent* event, const CMidiTrackEvent* anchor);
    // Holds an end event while a render holds ends (takes it out of the list when `inList`); false when the
    // event is no end or no render holds ends.
    bool holdEnd(CMidiTrackEvent* event, bool inList);
    void holdEnd(CMidiDurationEndEvent* end, bool inList);
    // False when the event is not held.
    bool dropHeldEnd(CMidiTrackEvent* event);
    // Ends the render: the list in order, then each held end in its place behind its note, in the order
    // of the ends' last placements.
    void placeHeldEnds();
    // Holds every note-off of the list that sorts among note-offs alone.
    void holdListEnds();
    // Merges ends in order into the list in order.
    void mergeFromBack(std::vector<CMidiDurationEndEvent*>::const_iterator first,
                       std::vector<CMidiDurationEndEvent*>::const_iterator last);
    // The events a refresh reads again from the score, in order.
    std::vector<CMidiTrackEvent*> refreshedEvents() const;
    // Counts (delta 1) or uncounts (-1) a channel event's instrument on the track.
    void countInstrument(const CMidiEvent* event, int delta);
    CMidiInstrument* findInstrument(std::uint32_t id) const;
    void removeGenerated(CMidiTrackEvent* event);

    CMidiTrack* m_track = nullptr;
    CMidiSystem* m_system = nullptr;
    std::vector<CMidiTrackEvent*> m_events;
    // Events taken out of m_events in one go whose detaching is still to come (DistributeEvents): sorted
    // by address, each with a flag while it is pending.
    struct LeavingEvents
    {
        std::vector<const CMidiTrackEvent*> events;
        std::vector<char> pending;
        bool contains(const CMidiTrackEvent* event) const;
        // True when the event was pending; it is no longer.
        bool take(const CMidiTrackEvent* event);
    };
    LeavingEvents* m_leaving = nullptr;
    // A render changes a note's time and length several times (its score, a style, each group). Its end
    // event is placed once, when the render ends; until then it is held out of the list, numbered by its
    // last placement, so that ends of one tick keep the order that placing each at once, behind its
    // equals, gives.
    std::vector<CMidiDurationEndEvent*> m_heldEnds;
    static constexpr std::uint32_t kFirstPlacementOrder = 1u << 31;
    std::uint32_t m_lastHeldOrder = kFirstPlacementOrder;
    bool m_holdingEnds = false;
    bool m_holdingListEnds = false;
    std::vector<CMidiNoteGroup*> m_groups;
    // Counts the groups' registrations and removals, so that a render knows its list unchanged.
    std::uint32_t m_groupChanges = 0;
    int m_lowestKey = -1;
    int m_highestKey = -1;
    bool m_repeatLast = false;
    bool m_voicesUsed[4] = {false, false, false, false};
};
