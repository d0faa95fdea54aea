#pragma once
// CPlaybackScheduler: turns a song into records of the timing library's play buffer. It walks the song
// with a flat iterator, writes each event's message words with a time stamp and keeps, for every record
// that comes back with WM_TAKENEVENT, a cursor under a sequence number; the record carries the number,
// so a number that is no longer listed (after a stop or a clear) is ignored. Played cursors light notes
// up in the views and carry tempo, program, volume and pan changes to the run and the router.
// Play-order mode follows the score's repeats and jumps and is paced by the library's timer; linear mode
// walks plain time order in either direction and writes what lies between the old and the new position.

#include "midi/MidiIterator.h"
#include "timerlib/TimerApi.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CMidi;
class CMidiFlatIterator;
class CMidiMeasure;
class CMidiNote;
class CMidiPlayRun;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

class CPlaybackScheduler
{
public:
    static constexpr DWORD kBufferRecords = 4096;

    explicit CPlaybackScheduler(CMidiPlayRun* run);
    ~CPlaybackScheduler();
    CPlaybackScheduler(const CPlaybackScheduler&) = delete;
    CPlaybackScheduler& operator=(const CPlaybackScheduler&) = delete;

    // Buffer allocated (or cleared), lists emptied, highlights off, iterator gone.
    void Reset();
    // Start of playback: a fresh iterator at the run's position; play-order runs write the start marker
    // and fill the buffer.
    void Prepare();
    // WM_ENDOFDATA: true while anything is still to come.
    bool Refill();
    // WM_TAKENEVENT with the record's user word.
    void OnTakenEvent(DWORD userWord);
    // Linear mode: plays what lies between the position and the tick.
    void SetPosition(int tick);
    void ClearHighlights();
    bool IsForward() const;

    bool FillPlayOrder();
    bool FillLinear();

    // Song changes, told before the object leaves the song.
    void OnEventRemoved(const CMidiTrackEvent* event);
    void OnTrackRemoved(const CMidiTrack* track);
    void OnSystemRemoved(const CMidiSystem* system);
    void OnTrackAdded(CMidiTrack* track);
    void OnSongRemoved();

    TimerRingBuffer* GetPlayBuffer() const { return m_buffer; }
    int GetPosition() const { return m_position; }
    // Cursors written and not yet played back.
    size_t GetOutstandingCount() const { return m_cursors.size(); }

private:
    // Cursors, sounding notes and pending note-offs in the measures `gone` picks leave the run.
    void dropMeasures(const std::function<bool(const CMidiMeasure*)>& gone);
    struct Entry
    {
        std::uint32_t sequence;
        CMidiEventCursor cursor;
        int index;
    };
    // A note whose note-on was written and whose chain's note-off was not met yet.
    struct Pending
    {
        CMidiNote* note;
        int time;
    };
    struct PartSystems
    {
        CMidiSystem* current = nullptr;
        CMidiSystem* previous = nullptr;
    };

    CMidi* song() const;
    void resetIterator(bool byScoreTick, int fromTick);
    void recreatePendingLists();
    bool nextPass(int endTime);
    // Writes one record whose cursor comes back; false (nothing written) when the buffer is full.
    bool putWithCursor(int time, DWORD forward, DWORD backward, const CMidiEventCursor& cursor, int index,
                       bool bothUsers);
    void put(int time, DWORD forward, DWORD backward);
    bool isFull() const;
    // Writes the pending note-offs of the marker's part, then the marker; false when the buffer filled.
    bool writeJump(const CMidiEventCursor& marker, int relativeTime);
    // Whether the event is written (note-on and note-off bookkeeping for word 1 included).
    bool admit(const CMidiEventCursor& cursor, int time);
    void notePart(const CMidiEventCursor& cursor);
    void onEventPlayed(const CMidiEventCursor& cursor, int index);
    void highlight(const CMidiEventCursor& cursor, CMidiTrackEvent* event, bool on);

    CMidiPlayRun* m_run;
    TimerRingBuffer* m_buffer = nullptr;
    std::deque<Entry> m_cursors;
    std::uint32_t m_nextSequence = 1;
    std::vector<CMidiEventCursor> m_sounding;
    std::unique_ptr<CMidiFlatIterator> m_iterator;
    bool m_iteratorUsesPlayOrder = false;
    std::vector<std::vector<Pending>> m_pending;
    std::vector<PartSystems> m_systems;
    // The latest play time of a note-on written, by port, channel and key.
    std::unordered_map<std::uint32_t, int> m_noteOns;
    // The iterator's position is not written yet (fresh start, a full buffer inside an event or a jump).
    bool m_resume = false;
    int m_partial = 1;
    // Whether the iterator's position is written (-1: not decided yet). The note-on table and the pending
    // lists change when the decision is made, so a position resumed after a full buffer keeps it.
    int m_admitted = -1;
    int m_position = 0;
    int m_rangeFrom = 0;
    int m_rangeTo = 0;
};
