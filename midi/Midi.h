#pragma once
// CMidi: the root of a document's MIDI song: its parts in order, the time resolution, the song's tempo
// event, the play range and time cursor of the MIDI views, the console's device volumes and
// transposition, and the snap grid of the MIDI editor. A song with a score is the score's twin; its parts,
// tracks, systems and measures are the twins of the score's parts, staves, systems and measures.

#include "midi/MidiObject.h"
#include "platform/core/String.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CHint;
class CMidiInstrument;
class CMidiInstrumentList;
class CMidiMeasure;
class CMidiPart;
class CMidiStyle;
class CMidiStylesGroup;
class CMidiTempo;
class CMidiTrack;
class CMidiTrackEvent;
class CScore;
class CUndoTransaction;
class IMidiPlayControl;
class IMidiSongHost;

class CMidi : public CMidiRangeSelectionObject
{
public:
    static constexpr int kDeviceCount = 32;
    static constexpr int kDefaultTicksPerQuarter = 120;
    static constexpr int kDefaultSnapCommand = 22404;

    CMidi();
    ~CMidi() override;

    // Binds the song to its document: stops playback unless it records, removes every part and returns to
    // 120 ticks per quarter.
    void SetDocument(IMidiSongHost* host);
    IMidiSongHost* GetDocument() const { return m_host; }
    // Links the song to the score (null: no score) and rebuilds its parts from it; a run that plays the
    // song is stopped and rewound first. Attaching the score already linked does nothing.
    void AttachScore(CScore* score);
    CScore* GetScore() const;
    // A run the song does not own (tests); a run the song made is released first.
    void SetPlayControl(IMidiPlayControl* control);
    CUndoTransaction* GetUndoTransaction() const;
    std::uint32_t* GetNextIdCounter() const;
    // A new object id from the document's counter; 0 without a document.
    std::uint32_t AllocateObjectId();

    // The document's instrument list; a song without one uses the list given to it, else its score's, else
    // one of its own.
    CMidiInstrumentList* GetInstrumentList();
    void SetOwnInstrumentList(CMidiInstrumentList* list);
    CMidiInstrument* CreateInstrument();
    // A fixed instrument on a channel (program 0, the router's default port, percussion where the port
    // drums on that channel); null for channels above 15.
    CMidiInstrument* CreateInstrumentForChannel(int channel);
    // Routes the instruments when some changed; false while the router plays one of them.
    bool UpdateChannelRouting();
    // Splits the first track of every part by channel once (see CMidiPart::SplitFirstTrackByChannel).
    void SplitTracksByChannel(bool split);
    // Gives `part` (null: no part) the automatic drum track; every other part drops its own.
    void SetDrumTrackPart(CMidiPart* part);
    bool AreChannelsLocked() const { return m_channelsLocked; }
    // Locking fixes the channel of every instrument that notes use.
    void SetChannelsLocked(bool lock);

    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    CMidiPart* GetPart(int index) const;
    int IndexOfPart(const CMidiPart* part) const;
    CMidiPart* FindPartById(std::uint32_t id) const;
    CMidiPart* GetPrevPart(const CMidiPart* part) const;
    CMidiPart* GetNextPart(const CMidiPart* part) const;
    CMidiTrack* GetFirstTrack() const;
    CMidiTrack* GetPrevTrack(const CMidiTrack* track) const;
    CMidiTrack* GetNextTrack(const CMidiTrack* track) const;
    bool InsertPart(int index, CMidiPart* part);
    CMidiPart* CreatePart(int index);
    void RemovePart(CMidiPart* part, bool destroy);
    void RemoveAllParts();
    // Renumbers the song-wide first track numbers of the parts from the given one on.
    void RenumberTracksFrom(int partIndex);

    bool AreTracksSplit() const { return m_tracksSplit; }
    void SetTracksSplit(bool split) { m_tracksSplit = split; }

    int GetTicksPerQuarter() const { return m_ticksPerQuarter; }
    // Changes the resolution through the transaction (at once without one); values below 1 are refused.
    void SetTicksPerQuarter(CUndoTransaction* undo, int ticksPerQuarter);
    // Applies a new resolution: every part recomputes its system starts and redistributes its events.
    void ApplyTicksPerQuarter(int ticksPerQuarter);
    int GetEndTime() const;
    int GetMeasureCount() const;
    int GetNoteValueTicks(int code) const;
    int TicksToMilliseconds(int ticks) const;
    void SplitTime(int tick, int* measure, int* beat, int* tickInBeat) const;
    int JoinTime(int measure, int beat, int tick) const;
    int ParseTimeText(const CString& text) const;
    CString FormatTime(int tick) const;

    CMidiTempo* GetTempoEvent() const { return m_tempoEvent; }
    CMidiTempo* FindTempoAt(int tick) const;
    void EnsureTempoEvent();
    void ForgetTempoEvent(const CMidiTempo* event);

    int GetCursorTime() const { return m_cursorTime; }
    void SetCursorTime(int tick) { m_cursorTime = tick; }
    void SetPlayRange(int firstMeasure, int lastMeasure, bool wholeSong);
    bool IsWholeSong() const { return m_wholeSong; }
    int GetPlayRangeStartTime() const;
    int GetPlayRangeEndTime() const;
    int GetSnapCommand() const { return m_snapCommand; }
    int GetSnapTicks() const { return m_snapTicks; }
    void SetSnapCommand(int command);

    DWORD GetDeviceVolumeLeft(int device) const;
    DWORD GetDeviceVolumeRight(int device) const;
    void SetDeviceVolumeLeft(DWORD volume, int device);
    void SetDeviceVolumeRight(DWORD volume, int device);
    int GetTransposition() const { return m_transposition; }
    void SetTransposition(int semitones);

    // The song's playback run, made on first use by the registered factory (null without one). The
    // recorder half comes with recording.
    IMidiPlayControl* GetPlayRun(bool withRecorder = false);
    IMidiPlayControl* FindPlayRun() const { return m_playControl; }
    // Takes the run out of the song and lets it release itself.
    void DeletePlayRun();
    bool IsPlaying() const;
    bool IsRecording() const;
    bool IsRecordArmed() const;
    bool IsPaused() const;
    bool CanSeekWhilePlaying() const;
    // Plays from the run's position along the score's play order (repeats and jumps), or in plain time
    // order; a paused run resumes.
    void StartPlayback();
    void StartPlaybackLinear();
    void PausePlayback();
    // Records into the targets of the song's run (see IMidiPlayControl::StartRecording), attaching the
    // run and stopping another song's.
    bool StartRecording(int mode);
    // Stops and rewinds; every instrument then gets its sustain pedal off.
    void StopPlayback();
    // Stops a running playback (not a recording) before the song's structure changes.
    void StopUnlessRecording();
    // Notices for the run, given before the event or track leaves the song.
    void OnEventRemoved(const CMidiTrackEvent* event);
    void OnTrackRemoved(const CMidiTrack* track);
    void OnTrackAdded(CMidiTrack* track);

    void CommitAllChanges(bool full);
    // The linked score lays out the pages of all its parts again; nothing without a score.
    void RepaginateScore();
    // Tells the document's MIDI views of a change; nothing without a document.
    void NotifyViews(DWORD code, CHint* hint);

    // The song's styles; parts and tracks hold the same ones. Adding or removing a style does it in
    // every group and marks every measure for rendering; RenderAllParts renders them all now.
    CMidiStylesGroup& GetStylesGroup();
    void AddStyle(CMidiStyle* style);
    void RemoveStyle(int key);
    void RenderAllParts();
    void InvalidateAllMeasures();

protected:
    void forEachChild(const std::function<void(CMidiRangeSelectionObject&)>& visit) override;
    int rangeLimit() const override { return GetEndTime(); }

private:
    void deleteAllParts();

    IMidiSongHost* m_host = nullptr;
    IMidiPlayControl* m_playControl = nullptr;
    bool m_ownsPlayRun = false;
    int m_ticksPerQuarter = kDefaultTicksPerQuarter;
    bool m_tracksSplit = true;
    std::vector<CMidiPart*> m_parts;
    CMidiTempo* m_tempoEvent = nullptr;
    std::array<DWORD, kDeviceCount> m_volumeLeft;
    std::array<DWORD, kDeviceCount> m_volumeRight;
    int m_transposition = 0;
    int m_snapTicks = 1;
    int m_snapCommand = kDefaultSnapCommand;
    int m_cursorTime = -1;
    int m_rangeFirstMeasure = 0;
    int m_rangeLastMeasure = 0;
    bool m_wholeSong = true;
    bool m_channelsLocked = false;
    CMidiInstrumentList* m_ownInstruments = nullptr;
    CMidiInstrumentList* m_boundList = nullptr;
    std::unique_ptr<CMidiInstrumentList> m_privateInstruments;
    std::unique_ptr<CMidiStylesGroup> m_styles;
};

// Milliseconds of a tick count at a resolution and tempo, for playback without a song.
int TicksToMilliseconds(int ticksPerQuarter, int ticks, int microsecondsPerQuarter);
