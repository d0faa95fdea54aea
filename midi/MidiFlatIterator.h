#pragma once
// CMidiFlatIterator: the events of every track of a song (or of one part) merged into one stream in time
// order. It keeps one track iterator per track, sorted by the merge order (time; at equal times, within
// one part, play-order entry or system order and boundary markers first; else the song-wide track
// order). The leader, first when walking forward and last when walking backward, holds the current
// position. Whoever changes the song while an iterator lives (the playback scheduler) reports removed
// events, measures, systems and tracks and added tracks, so that no iterator reads what is gone.

#include "midi/MidiIterator.h"
#include "midi/MidiTrackIterator.h"

#include <memory>
#include <span>
#include <vector>

class CMidi;
class CMidiTrack;
class CPlayOrder;

class CMidiFlatIterator final : public IMidiIterator
{
public:
    // Every track of the song; with `usePlayOrder` each part is walked along its own play order.
    CMidiFlatIterator(bool forward, CMidi* song, bool usePlayOrder);
    // One part, along a play order the caller keeps (null for plain time order).
    CMidiFlatIterator(bool forward, CMidiPart* part, CPlayOrder* playOrder);
    ~CMidiFlatIterator() override;
    CMidiFlatIterator(const CMidiFlatIterator&) = delete;
    CMidiFlatIterator& operator=(const CMidiFlatIterator&) = delete;

    void Start(int layer, int fromTick) override;
    void Start(bool forward, int layer, int fromTick) override;
    void StartAtScoreTick(int layer, int fromTick);
    bool Next() override;
    CMidiSystem* GetCurrentSystem() const override;
    // The merge took the leader's time in the layer it walks when the leader last moved; read here, since
    // a walk asks it at every step.
    int GetTime(int layer) const override
    {
        if (m_count == 0)
            return edgeTime(m_forward, false);
        const Lane* lead = m_forward ? order().front() : order().back();
        return layer == m_layer ? lead->time : lead->it.GetTime(layer);
    }
    using IMidiIterator::GetTime;
    bool IsWaiting() const override;
    bool IsExhausted() const override;
    bool IsForward() const override { return m_forward; }
    void SetDirection(bool forward) override;
    const CMidiEventCursor& GetCursor() const override { return m_cursor; }

    // Notices of song changes; removals are given before the object is taken out of the song.
    void OnEventRemoved(const CMidiTrackEvent* event);
    void OnMeasureRemoved(const CMidiMeasure* measure);
    void OnSystemRemoved(const CMidiSystem* system);
    void OnTrackRemoved(const CMidiTrack* track);
    void OnTrackAdded(CMidiTrack* track);

private:
    // One track's iterator with what the merge order reads of its position, taken whenever it moves, so
    // that ordering the tracks reads no song object. Lanes stay where they were made; the merge moves
    // pointers to them.
    struct Lane
    {
        Lane(bool forward, CMidiTrack* track, CPlayOrder* playOrder) : it(forward, track, playOrder, false) {}
        CMidiTrackIterator it;
        int time = 0;
        int songNumber = 0;
        int entry = 0;       // the play-order entry, with a play order
        int systemIndex = 0; // the current system's index
        const CMidiPart* part = nullptr;
        bool valid = false;
        bool marker = false;
        bool hasPlayOrder = false;
        bool hasSystem = false;
    };

    void addTrackIterators(CMidiPart* part, CPlayOrder* playOrder);
    CPlayOrder* playOrderOf(const CMidiPart* part);
    // Takes what the merge order reads of the lane's position (after its iterator moved). Here, since the
    // merge takes it at every step.
    void takePosition(Lane& lane) const
    {
        const CMidiTrackIterator& it = lane.it;
        lane.time = it.GetTime(m_layer);
        lane.valid = !it.IsWaiting() && !it.IsExhausted();
        lane.marker = it.GetCursor().IsMarker();
        lane.hasPlayOrder = it.GetPlayOrder() != nullptr;
        lane.entry = it.GetEntryIndex();
        const CMidiSystem* system = it.GetCurrentSystem();
        lane.hasSystem = system != nullptr;
        lane.systemIndex = system ? system->GetIndex() : 0;
    }
    // Steps the lane's iterator and takes its position; a step within the measure changes only its time.
    void stepLane(Lane& lane) const
    {
        if (lane.it.NextInMeasure()) {
            lane.time = lane.it.GetTime(m_layer);
            return;
        }
        lane.it.Next();
        takePosition(lane);
    }
    // Takes every lane's track and position: at a start, a turn and after every notice.
    void takeAllPositions();
    // The merge order: whether a's position comes before b's. Here, so that the merge's searches inline it.
    static bool comesBefore(const Lane* a, const Lane* b)
    {
        if (a->time != b->time)
            return a->time < b->time;
        if (a->part == b->part && a->valid && b->valid) {
            if (a->hasPlayOrder) {
                const int entryB = b->hasPlayOrder ? b->entry : -1;
                if (a->entry != entryB)
                    return a->entry < entryB;
            } else if (a->hasSystem && b->hasSystem && a->systemIndex != b->systemIndex) {
                return a->systemIndex < b->systemIndex;
            }
            if (a->marker != b->marker)
                return a->marker;
        }
        return a->songNumber < b->songNumber;
    }
    std::span<Lane*> order() { return {m_slots.data() + m_first, m_count}; }
    std::span<Lane* const> order() const { return {m_slots.data() + m_first, m_count}; }
    // Lays the lanes out in this order in the middle of new slots.
    void setOrder(const std::vector<Lane*>& lanes);
    // Moves the order back to the middle of its slots, once a lane passing all others reached an end.
    void recenter();
    void sortAll();
    // After a change: sorted again, and a leader that holds no event is stepped.
    void settle();
    const CMidiTrackIterator* leader() const
    {
        if (m_count == 0)
            return nullptr;
        return m_forward ? &order().front()->it : &order().back()->it;
    }
    void copyLeader();

    CMidiEventCursor m_cursor;
    std::vector<std::unique_ptr<Lane>> m_lanes; // in the order they were made
    // The lanes in the merge order, a window of the slots with room on both sides: a lane that passes all
    // others (tracks keeping step) moves the window by one slot instead of shifting every lane.
    std::vector<Lane*> m_slots;
    size_t m_first = 0;
    size_t m_count = 0;
    int m_layer = 0;
    std::vector<CPlayOrder*> m_playOrders; // by part index
    bool m_ownsPlayOrders = false;
    bool m_usePlayOrders = false;
    bool m_forward;
};
