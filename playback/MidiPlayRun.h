#pragma once
// CMidiPlayRun: one playback run of a song. It owns the scheduler, knows the range to play and the play
// position, and maps score time (the song's ticks) to play time (time along the play order, where a
// repeated passage takes its length once per pass) and back. The playback window attaches one run at a
// time and forwards the library's messages to it. The song makes its run on first use and releases it
// when it goes: the run is destroyed then, or by the window when it lets go of a run that lost its song.

#include "midi/MidiSongHost.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMidi;
class CMidiPlayback;
class CMidiRecorder;
class CMidiSystem;
class CPlaybackScheduler;

class CMidiPlayRun : public IMidiPlayControl
{
public:
    static constexpr int kPartFinished = -2;

    explicit CMidiPlayRun(CMidi* song);
    virtual ~CMidiPlayRun();
    CMidiPlayRun(const CMidiPlayRun&) = delete;
    CMidiPlayRun& operator=(const CMidiPlayRun&) = delete;

    CMidi* GetSong() const { return m_song; }
    CPlaybackScheduler* EnsureScheduler();
    CPlaybackScheduler* GetScheduler() const { return m_scheduler.get(); }
    CMidiRecorder* EnsureRecorder();
    CMidiRecorder* GetRecorder() const { return m_recorder.get(); }

    // IMidiPlayControl
    bool IsPlaying() const override;
    bool IsRecording() const override;
    void StopAndRewind() override;
    bool IsPaused() const override;
    bool CanSeekWhilePlaying() const override;
    void Start(bool linear) override;
    bool StartRecording(int mode) override;
    void Pause() override;
    void Release() override;
    void OnEventRemoved(const CMidiTrackEvent* event) override;
    void OnTrackRemoved(const CMidiTrack* track) override;
    void OnSystemRemoved(const CMidiSystem* system) override;
    void OnTrackAdded(CMidiTrack* track) override;

    // Transport steps of the playback window.
    void OnAttach();
    void PrepareToPlay();
    // Recording starts at the song's time cursor, or after the count-in from the song's start.
    void PrepareRecording(int mode);
    void OnStopped();
    void Rewind();

    // The library's messages.
    void OnPeriod(int tick);
    void OnTakenEvent(int time, DWORD userWord);
    void OnEndOfData();
    void OnInputEvent();

    // Positioning.
    void SetPlayPosition(int tick);
    void MoveTo(int playTime);
    void MoveBySystems(int steps);
    void SetPositionToScoreTick(int tick, bool resetEnds);
    void SetPositionLinear(int tick);
    void SetPositionTo(int playTime, bool resetEnds);
    void UpdatePosition(int current);
    void SetLinearOrder(bool linear) { m_linear = linear; }
    bool IsLinear() const { return m_linear; }
    bool IsLooping() const { return m_loop; }
    // Taken at each start: a looping run plays its range again and again.
    void SetLoop(bool loop) { m_loop = loop; }
    bool IsStopped() const { return m_stopped; }

    // Time mapping along the play order of a part (plain order in linear and recording runs).
    int MapToPlayTime(int partIndex, int scoreTick) const;
    int MapFromPlayTime(int partIndex, int playTime) const;
    int EndOfPlayTime(int partIndex) const;
    // The earliest system start of a measure marked in the score; -1 when none.
    int FirstMarkedTick() const;

    int GetPosition() const { return m_position; }
    int GetOffset() const { return m_offset; }
    int GetStartTick() const { return m_startTick; }
    int GetEndTick() const { return m_endTick; }
    // Step recording runs without an end.
    void SetEndTick(int tick) { m_endTick = tick; }
    int GetEndPlayTime() const { return m_endPlayTime; }
    int GetCurrentTime() const { return m_currentTime; }
    int GetPartTime(int partIndex) const;
    void SetPartTime(int partIndex, int time);
    int GetPartEnd(int partIndex) const;
    // Bars counted beyond the song's last system, and the system that holds the position.
    int GetBarsBeyondEnd() const { return m_barsBeyondEnd; }
    CMidiSystem* GetPositionSystem() const { return m_positionSystem; }

    // Tempo: the one in force (microseconds per quarter) and the user's.
    std::uint32_t GetTempo() const { return m_tempo; }
    bool HasUserTempo() const { return m_userTempo; }
    void SetUserTempo(std::uint32_t microsecondsPerQuarter);
    // The scheduler's played tempo event: in force unless the user set one.
    void SetSongTempo(std::uint32_t microsecondsPerQuarter);
    void ApplySongTempo();
    void SendTempo();
    void ResetToSongDefaults();

private:
    bool isAttached() const;
    bool usesPlayOrder() const { return !m_linear && !m_recording; }
    void sendPlayTimeHint(bool scroll);
    int partCount() const;

    CMidi* m_song;
    std::unique_ptr<CPlaybackScheduler> m_scheduler;
    std::unique_ptr<CMidiRecorder> m_recorder;
    int m_startTick = -1;
    int m_endTick = -1;
    int m_endPlayTime = -1;
    int m_currentTime = 0;
    std::vector<int> m_partTimes;
    std::vector<int> m_partEnds;
    int m_position = 0;
    int m_offset = 0;
    bool m_stopped = true;
    bool m_loop = false;
    bool m_linear = false;
    bool m_recording = false;
    std::uint32_t m_tempo = 500000;
    std::uint32_t m_userTempoValue = 500000;
    bool m_userTempo = false;
    CMidiSystem* m_positionSystem = nullptr;
    int m_barsBeyondEnd = 0;
};
