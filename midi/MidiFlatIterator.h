#pragma once
// CMidiFlatIterator: the events of every track of a song (or of one part) merged into one stream in time
// order. It keeps one track iterator per track, sorted by the merge order (time; at equal times, within
// one part, play-order entry or system order and boundary markers first; else the song-wide track
// order). The leader, first when walking forward and last when walking backward, holds the current
// position. Whoever changes the song while an iterator lives (the playback scheduler) reports removed
// events, measures, systems and tracks and added tracks, so that no iterator reads what is gone.

#include "midi/MidiIterator.h"

#include <memory>
#include <vector>

class CMidi;
class CMidiTrack;
class CMidiTrackIterator;
class CPlayOrder;

class CMidiFlatIterator : public IMidiIterator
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
    int GetTime(int layer) const override;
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
    // One track iterator with what the merge order reads of its position, taken whenever it moves, so
    // that ordering the tracks reads no song object. Plain data, so that moving the leader to its place
    // shifts the lanes as one block.
    struct Lane
    {
        CMidiTrackIterator* it;
        int time;
        int songNumber;
        int entry;       // the play-order entry, with a play order
        int systemIndex; // the current system's index
        const CMidiPart* part;
        bool valid;
        bool marker;
        bool hasPlayOrder;
        bool hasSystem;
    };

    void addTrackIterators(CMidiPart* part, CPlayOrder* playOrder);
    CPlayOrder* playOrderOf(const CMidiPart* part);
    static Lane laneOf(CMidiTrackIterator* it);
    // Takes what the merge order reads of the lane's position (after its iterator moved).
    void takePosition(Lane& lane) const;
    // Takes every lane's track and position: at a start, a turn and after every notice.
    void takeAllPositions();
    // The merge order: whether a's position comes before b's.
    static bool comesBefore(const Lane& a, const Lane& b);
    void sortAll();
    // After a change: sorted again, and a leader that holds no event is stepped.
    void settle();
    CMidiTrackIterator* leader() const
    {
        if (m_lanes.empty())
            return nullptr;
        return m_forward ? m_lanes.front().it : m_lanes.back().it;
    }
    void copyLeader();

    CMidiEventCursor m_cursor;
    std::vector<std::unique_ptr<CMidiTrackIterator>> m_iterators; // the lanes' iterators
    std::vector<Lane> m_lanes;
    int m_layer = 0;
    std::vector<CPlayOrder*> m_playOrders; // by part index
    bool m_ownsPlayOrders = false;
    bool m_usePlayOrders = false;
    bool m_forward;
};
