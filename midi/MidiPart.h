#pragma once
// CMidiPart: the MIDI twin of a score part, or a stand-alone part of a song read from a MIDI file. It owns
// its tracks and the chain of its systems, ties track numbers to the song, converts between ticks and the
// measure:beat:tick time of its systems and keeps the measures waiting to be re-rendered.

#include "midi/LinkedItem.h"
#include "midi/MidiObject.h"
#include "midi/MidiSystem.h"
#include "midi/PendingUpdates.h"
#include "platform/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CHint;
class CMidi;
class CMidiInstrument;
class CMidiProgramChange;
class CMidiStylesGroup;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CPart;
class CPlayOrder;
class CUndoTransaction;

namespace vl::midi {
// The program's MIDI time display (its setting 1282): 1 shows plain ticks, any other value
// measure:beat:tick.
constexpr int kTimeDisplayTicks = 1;
int GetTimeDisplay();
void SetTimeDisplay(int display);
} // namespace vl::midi

class CMidiPart : public CMidiRangeSelectionObject
{
public:
    CMidiPart(std::uint32_t id, CMidi* song);
    ~CMidiPart() override;

    CMidi* GetSong() const { return m_song; }
    int GetIndex() const { return m_index; }
    int GetFirstTrackNumber() const { return m_firstTrackNumber; }
    bool IsScoreLinked() const { return GetPeer() != nullptr; }
    CMidiPendingUpdates& GetPendingUpdates() { return m_pending; }

    int GetTrackCount(bool withoutFirst = false) const;
    CMidiTrack* GetTrack(int index) const;
    CMidiTrack* GetFirstTrack() const;
    CMidiTrack* FindTrackById(std::uint32_t id) const;
    int IndexOfTrack(const CMidiTrack* track) const;
    bool InsertTrack(int index, CMidiTrack* track);
    bool AppendTrack(CMidiTrack* track);
    void RemoveTrack(CMidiTrack* track, bool destroy);
    bool CanRemoveTrack(const CMidiTrack* track) const;
    // Deletes every track and system and starts again with a fresh fixed first track.
    bool Reset();

    CMidiSystem* GetFirstSystem() const { return m_systems.first(); }
    CMidiSystem* GetLastSystem() const { return m_systems.last(); }
    int GetSystemCount() const { return m_systems.count(); }
    CMidiSystem* GetSystem(int index) const { return m_systems.at(index); }
    CMidiSystem* FindSystemById(std::uint32_t id) const;
    int IndexOfSystem(const CMidiSystem* system) const;
    CMidiSystem* FindSystemAt(int tick, bool exclusive) const;
    int GetEndTime() const;
    int GetFirstBarOfSystem(const CMidiSystem* system) const;
    int GetLastSystemBarNumber() const;
    CMidiSystem* CreateSystem(std::uint32_t id, int index, bool withMeasures);
    CMidiSystem* AppendSystem(bool withMeasures);
    // Takes the system out of the chain (the caller keeps it) and removes its measures.
    void RemoveSystem(CMidiSystem* system, bool allMeasures);
    CMidiSystem* GetOrAppendSystemAt(int tick, bool exclusive);
    // Recomputes start ticks and indices from the system on.
    void RenumberSystemsFrom(CMidiSystem* system);

    void SplitTime(int tick, int* measure, int* beat, int* tickInBeat) const;
    int JoinTime(int measure, int beat, int tickInBeat) const;
    CString FormatTime(int tick) const;
    CString FormatTimeParts(int measure, int beat, int tickInBeat) const;
    int ParseTime(const CString& text) const;
    bool ParseTimeParts(const CString& text, int* measure, int* beat, int* tickInBeat) const;

    // The linked score part's name, else the part's own.
    CString GetName() const;
    void SetName(const CString& name) { m_name = name; }
    CString GetTitle(bool shortForm) const;

    // Moves the events of the first track to one track per channel (split), or to one new track; tempo,
    // time and key signatures stay on the first track.
    void SplitFirstTrackByChannel(bool split);
    // The automatic drum track, when the part has one.
    CMidiTrack* GetExistingAutoDrumTrack() const { return m_drumTrack; }
    // The automatic drum track, made (last, a measure in every system) when missing, filled from the
    // score's drum plan each time.
    CMidiTrack* GetAutoDrumTrack();
    // Gives every channel event of the part the instrument of the last program change on its track (else
    // in the part) for its port and channel, as one undo step.
    void UpdateEventInstruments(CUndoTransaction* transaction);
    // The program change in force at the tick on the channel and port over all tracks: the latest, the
    // earlier track's on a tie; null when none.
    CMidiProgramChange* FindProgramChangeBefore(int tick, int channel, std::uint32_t port) const;
    // For an event: its own track's change in force at its time first, else the part's.
    CMidiProgramChange* FindProgramChangeForEvent(const CMidiTrackEvent* event, int channel,
                                                  std::uint32_t port) const;
    CMidiInstrument* FindInstrumentForEvent(const CMidiTrackEvent* event, int channel,
                                            std::uint32_t port) const;

    // The linked score part, null for a part of a MIDI file.
    CPart* GetScorePart() const;
    // Lays the linked score part out again after an edit changed its measures; nothing without one.
    void RefreshScorePart() const;
    // A new play order: the first unbroken run of selected systems once each when the score view has
    // measures selected, else the score part's full play order; null without a score part.
    std::unique_ptr<CPlayOrder> CreatePlayOrder() const;

    void StopPlayback();
    bool HasSelection() const;
    void ChangeDivision(int oldTicksPerQuarter, int newTicksPerQuarter);

    // The part's styles group, made as a copy of the song's on first use.
    CMidiStylesGroup& GetStylesGroup();
    CMidiStylesGroup* FindStylesGroup() const { return m_styles.get(); }

protected:
    void forEachChild(const std::function<void(CMidiRangeSelectionObject&)>& visit) override;
    int rangeLimit() const override { return GetEndTime(); }

private:
    friend class CMidi;
    void renumberTracks(int from);

    CMidi* m_song;
    CString m_name;
    CLinkedItemChain<CMidiSystem> m_systems;
    // Where FindSystemAt last ended, a system of m_systems or null; it starts the next search there.
    mutable CMidiSystem* m_lastFoundSystem = nullptr;
    std::vector<CMidiTrack*> m_tracks;
    int m_index = 0;
    int m_firstTrackNumber = 0;
    CMidiPendingUpdates m_pending;
    CMidiTrack* m_drumTrack = nullptr;
    std::unique_ptr<CMidiStylesGroup> m_styles;
};
