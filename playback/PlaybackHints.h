#pragma once
// The view hints of playback: CPlayHighlight (kind 1) marks a played note on or off, CPlayTimeHint
// (kind 2) moves the views to the run's play position.

#include "host/Hint.h"
#include "midi/MidiIterator.h"

#include <vector>

class CMidi;
class CMidiTrackEvent;
class CScoreSyncObject;

class CPlayHighlight : public CHint
{
public:
    static constexpr DWORD kKind = 1;
    CPlayHighlight(const CMidiEventCursor& cursor, CMidiTrackEvent* event, CScoreSyncObject* scoreNote,
                   bool on)
        : CHint(kKind), m_cursor(cursor), m_event(event), m_scoreNote(scoreNote), m_on(on)
    {
    }
    const CMidiEventCursor& GetCursor() const { return m_cursor; }
    // The event to mark: for a note's end, the note it ends.
    CMidiTrackEvent* GetEvent() const { return m_event; }
    // The score head the note comes from; null for other events.
    CScoreSyncObject* GetScoreNote() const { return m_scoreNote; }
    bool IsOn() const { return m_on; }

private:
    CMidiEventCursor m_cursor;
    CMidiTrackEvent* m_event;
    CScoreSyncObject* m_scoreNote;
    bool m_on;
};

class CPlayTimeHint : public CHint
{
public:
    static constexpr DWORD kKind = 2;
    CPlayTimeHint(CMidi* song, std::vector<int> partTimes, int position, bool scroll)
        : CHint(kKind), m_song(song), m_partTimes(std::move(partTimes)), m_position(position),
          m_scroll(scroll)
    {
    }
    CMidi* GetSong() const { return m_song; }
    // The run's current time of a part by its index; -1 for no part.
    int GetPartTime(int partIndex) const
    {
        return partIndex >= 0 && size_t(partIndex) < m_partTimes.size() ? m_partTimes[size_t(partIndex)] : -1;
    }
    int GetPosition() const { return m_position; }
    bool IsScroll() const { return m_scroll; }
    bool IsMarginMode() const { return false; }
    bool IsForward() const { return true; }

private:
    CMidi* m_song;
    std::vector<int> m_partTimes;
    int m_position;
    bool m_scroll;
};
