/*
 * Keeps one song's place in time and turns the window's transport steps and the timer library's
 * messages into calls on the scheduler, the recorder and the song's views. The place is held in
 * three forms that have to agree: m_position is play time, m_partTimes holds a score time per
 * part, and m_currentTime normally follows the first part. A start passes through PrepareToPlay or
 * PrepareRecording, OnPeriod then moves the position on, and OnStopped leaves it where it is, so
 * that a pause can resume. Rewind puts the position back to the start of the range and marks the
 * run as stopped. In linear and recording runs, play time and score time are the same number.
 */
#include "playback/MidiPlayRun.h"

#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/PlayOrder.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiRecorder.h"
#include "playback/PlaybackConsole.h"
#include "playback/PlaybackHints.h"
#include "playback/PlaybackScheduler.h"
#include "playback/TimerLibrary.h"
#include "score/Measure.h"

#include <algorithm>
#include <climits>

namespace {

// The view notification of a transport change.
constexpr DWORD kTransportHint = 13;
// The console's notifications: transport, tempo.
constexpr int kConsoleTransport = 13;
constexpr int kConsoleTempo = 14;

// Builds a new order on each call and hands it to the caller. No run keeps one, so a change to the
// part shows at the next mapping; code that reads several entries holds on to a single result.
std::unique_ptr<CPlayOrder> playOrderOf(const CMidiPart* part)
{
    return CPlayOrder::Build(part);
}

} // namespace

CMidiPlayRun::CMidiPlayRun(CMidi* song) : m_song(song)
{
    Rewind();
}

CMidiPlayRun::~CMidiPlayRun()
{
    // The window must let go first: ForgetRun halts the library while the play and record buffers
    // it was given still exist. Freeing the recorder or the scheduler before that would leave a
    // running timer with dead buffers.
    if (CMidiPlayback* window = CMidiPlayback::Instance())
        window->ForgetRun(this);
    m_recorder.reset();
    m_scheduler.reset();
}

CPlaybackScheduler* CMidiPlayRun::EnsureScheduler()
{
    if (!m_scheduler)
        m_scheduler = std::make_unique<CPlaybackScheduler>(this);
    return m_scheduler.get();
}

CMidiRecorder* CMidiPlayRun::EnsureRecorder()
{
    if (!m_recorder)
        m_recorder = std::make_unique<CMidiRecorder>(this);
    return m_recorder.get();
}

int CMidiPlayRun::partCount() const
{
    return m_song ? m_song->GetPartCount() : 0;
}

bool CMidiPlayRun::isAttached() const
{
    const CMidiPlayback* window = CMidiPlayback::Instance();
    // The window's playing and recording flags describe whichever run is attached, so IsPlaying
    // and IsRecording ask this before they read them.
    return window && window->GetAttachedRun() == this;
}

bool CMidiPlayRun::IsPlaying() const
{
    return isAttached() && CMidiPlayback::Instance()->IsPlaying();
}

bool CMidiPlayRun::IsRecording() const
{
    return isAttached() && CMidiPlayback::Instance()->IsRecording();
}

void CMidiPlayRun::StopAndRewind()
{
    if (IsPlaying())
        CMidiPlayback::Instance()->StopPlayback();
    Rewind();
}

bool CMidiPlayRun::IsPaused() const
{
    // Paused means halted without a rewind: PrepareToPlay clears m_stopped, Pause leaves it clear,
    // and Rewind sets it again.
    return !IsPlaying() && !m_stopped;
}

bool CMidiPlayRun::CanSeekWhilePlaying() const
{
    return IsPlaying() && m_linear;
}

void CMidiPlayRun::Start(bool linear)
{
    CMidiPlayback* window = CMidiPlayback::Instance();
    if (!window || !m_song)
        return;
    // The other run is stopped while it is still attached, so that it gets its OnStopped call.
    // Attaching may delete that run if its song is gone.
    if (window->GetAttachedRun() != this) {
        window->StopPlayback();
        window->AttachPlayRun(this);
    }
    // The order has to be set before Play, because PrepareToPlay maps the position with it. Play
    // also returns at once when the run has no scheduler, hence the next call.
    SetLinearOrder(linear);
    EnsureScheduler();
    window->Play();
}

bool CMidiPlayRun::StartRecording(int mode)
{
    CMidiPlayback* window = CMidiPlayback::Instance();
    if (!window || !m_song)
        return false;
    if (window->GetAttachedRun() != this) {
        window->StopPlayback();
        window->AttachPlayRun(this);
    }
    EnsureScheduler();
    EnsureRecorder();
    window->Record(mode);
    // Record returns nothing, so success is read from the window's flag, which is cleared when the
    // library refuses to start.
    return window->IsRecording();
}

void CMidiPlayRun::Pause()
{
    if (IsPlaying())
        CMidiPlayback::Instance()->StopPlayback();
}

void CMidiPlayRun::Release()
{
    // Clearing the song first marks the run as one the window may delete, and keeps OnStopped from
    // notifying a song that is going away.
    m_song = nullptr;
    if (m_scheduler)
        m_scheduler->OnSongRemoved();
    CMidiPlayback* window = CMidiPlayback::Instance();
    if (window && window->GetAttachedRun() == this) {
        // The window destroys a run without song when it lets go of it.
        window->StopPlayback();
        window->AttachPlayRun(nullptr);
        // The run may already be deleted by AttachPlayRun here, so no member can be touched after
        // that call.
        return;
    }
    delete this;
}

void CMidiPlayRun::OnEventRemoved(const CMidiTrackEvent* event)
{
    if (m_scheduler)
        m_scheduler->OnEventRemoved(event);
}

void CMidiPlayRun::OnTrackRemoved(const CMidiTrack* track)
{
    if (m_scheduler)
        m_scheduler->OnTrackRemoved(track);
    // The recorder hears of a removed track as well, because a track can be one of its targets.
    // Removed events and systems go to the scheduler alone.
    if (m_recorder)
        m_recorder->RemoveTarget(track);
}

void CMidiPlayRun::OnSystemRemoved(const CMidiSystem* system)
{
    if (m_scheduler)
        m_scheduler->OnSystemRemoved(system);
}

void CMidiPlayRun::OnTrackAdded(CMidiTrack* track)
{
    if (m_scheduler)
        m_scheduler->OnTrackAdded(track);
}

// ---- transport

void CMidiPlayRun::OnAttach()
{
    // Runs when the window attaches the run and again from PrepareToPlay, so a tempo, resolution
    // or transposition changed in between is sent before the sound starts.
    CMidiPlayback* window = CMidiPlayback::Instance();
    if (!m_song || !window)
        return;
    window->SendCommand(PackCommand24(152, 0));
    window->SendCommand(PackCommand16(136, std::uint16_t(4 * m_song->GetTicksPerQuarter())));
    // A tempo set by the user survives attaching and starting; otherwise m_tempo is looked up
    // first, so that SendTempo sends the song's value for this position.
    if (!m_userTempo)
        ApplySongTempo();
    SendTempo();
    // The transposition travels in the low byte as two's complement: -2 goes out as 0xFE.
    window->SendCommand(DWORD(130) << 24 | 0xFFF000u | DWORD(std::uint8_t(m_song->GetTransposition())));
    if (CMidiChannelRouter* router = window->GetRouter())
        router->RegisterSong(m_song);
}

void CMidiPlayRun::PrepareToPlay()
{
    if (!m_song)
        return;
    OnAttach();
    m_stopped = false;
    // A recording has just set its offset in PrepareRecording; in other runs the library's ticks
    // are play time already, so the offset is 0.
    if (!m_recording)
        m_offset = 0;
    // Sets the same play time again on purpose: the part times and part ends are worked out anew,
    // since the order or the number of parts may have changed since the last stop.
    SetPositionTo(m_position, true);
    EnsureScheduler()->Prepare();
    m_song->NotifyViews(kTransportHint, nullptr);
    NotifyPlaybackConsole(nullptr, kConsoleTransport, 0);
}

void CMidiPlayRun::PrepareRecording(int mode)
{
    if (!m_song)
        return;
    // Rewinding comes first because it clears the record buffer and overwrites the position that
    // is set below.
    Rewind();
    int offset = MapToPlayTime(0, m_song->GetCursorTime());
    if (offset < 1)
        offset = EnsureRecorder()->GetCountInOffset(mode);
    SetPositionTo(offset, false);
    // The library's clock starts at 0 for a recording, and m_offset carries the distance to the
    // song. With an offset of 1920, tick 480 means play time 2400.
    m_offset = offset;
    m_position = 0;
    std::fill(m_partEnds.begin(), m_partEnds.end(), -1);
    // Has to be set before PrepareToPlay, which would otherwise put m_offset back to 0. Step
    // recording skips that call, so its part ends stay at -1, meaning no end.
    m_recording = true;
    if (mode != CMidiRecorder::kStepTime)
        PrepareToPlay();
    m_loop = false;
    EnsureRecorder()->Begin(mode);
}

void CMidiPlayRun::OnStopped()
{
    if (m_scheduler)
        m_scheduler->Reset();
    // The recorder ends while m_recording is still set; the flag is cleared right after. The
    // window has already dropped its own flags, so IsPlaying is false throughout this method.
    if (m_recording && m_recorder)
        m_recorder->End();
    m_recording = false;
    CMidiPlayback* window = CMidiPlayback::Instance();
    if (m_song && window && window->GetRouter())
        window->GetRouter()->UnregisterSong(m_song);
    if (m_song) {
        sendPlayTimeHint(false);
        m_song->NotifyViews(kTransportHint, nullptr);
    }
    NotifyPlaybackConsole(nullptr, kConsoleTransport, 0);
}

void CMidiPlayRun::Rewind()
{
    if (!m_song) {
        // Without a song there is nothing to place, but the run still has to count as stopped and
        // not as paused.
        m_stopped = true;
        return;
    }
    if (m_song->IsWholeSong()) {
        // A value of -1 stands for no limit. For a partial range, a start below 1 is treated the
        // same way.
        m_startTick = -1;
        m_endTick = -1;
        m_endPlayTime = -1;
    } else {
        const int start = m_song->GetPlayRangeStartTime();
        m_startTick = start < 1 ? -1 : start;
        m_endTick = m_song->GetPlayRangeEndTime();
        m_endPlayTime = m_endTick < 0 ? -1 : MapToPlayTime(0, m_endTick);
    }
    // A marked measure moves the start later but not earlier: with a range start of 1920, a mark
    // at 3840 gives 3840 and a mark at 960 leaves 1920.
    m_startTick = std::max(m_startTick, FirstMarkedTick());
    SetPositionTo(MapToPlayTime(0, m_startTick), true);
    if (m_scheduler)
        m_scheduler->Reset();
    if (m_recorder)
        m_recorder->ClearBuffer();
    m_positionSystem = nullptr;
    // Takes the first system of the first part that has one, so an empty leading part does not
    // leave the position without a system.
    for (int i = 0; i < partCount() && !m_positionSystem; ++i)
        m_positionSystem = m_song->GetPart(i)->GetFirstSystem();
    m_barsBeyondEnd = 0;
    m_stopped = true;
    m_song->NotifyViews(kTransportHint, nullptr);
    NotifyPlaybackConsole(nullptr, kConsoleTransport, 0);
}

// ---- the library's messages

void CMidiPlayRun::OnPeriod(int tick)
{
    if (m_song && IsPlaying()) {
        const int playTime = tick + m_offset;
        const int delta = playTime - m_position;
        // Along the play order, parts move by the difference, because a part in a repeat has a
        // score time other than the play time. From position 480 to play time 600, each unfinished
        // part gains 120. In linear and recording runs they simply take the play time.
        for (int& time : m_partTimes)
            if (time != kPartFinished || m_recording)
                time = usesPlayOrder() ? time + delta : playTime;
        m_currentTime = usesPlayOrder() ? m_currentTime + delta : playTime;
        m_position = playTime;
        UpdatePosition(m_currentTime);
    }
    // The pending mark is set to 0 even when the message was ignored or playback has just ended in
    // UpdatePosition.
    if (m_scheduler)
        CTimerLibrary::SetPending_WM_PERIOD(m_scheduler->GetPlayBuffer(), 0);
}

void CMidiPlayRun::OnTakenEvent(int time, DWORD userWord)
{
    if (!m_scheduler)
        return;
    // Events with a negative time or an empty user word leave the position alone, but the
    // scheduler is still told of them below.
    if (m_song && IsPlaying() && time >= 0 && userWord != 0)
        m_position = m_offset + time;
    m_scheduler->OnTakenEvent(userWord);
}

void CMidiPlayRun::OnEndOfData()
{
    CMidiPlayback* window = CMidiPlayback::Instance();
    if (!m_song || !window)
        return;
    const bool recording = isAttached() && window->IsRecording();
    // Refill stands on the left so that it also runs during a recording. A recording goes on even
    // when there is nothing left to play.
    if ((m_scheduler && m_scheduler->Refill()) || recording) {
        if (!usesPlayOrder() && !recording)
            window->GoToTime(m_scheduler->GetPosition());
        return;
    }
    // A linear run that is out of data stays running, so SetPositionLinear can still move it.
    // Other runs stop here and return to their start.
    if (!m_linear) {
        m_stopped = true;
        window->StopPlayback();
        Rewind();
    }
}

void CMidiPlayRun::OnInputEvent()
{
    if (m_recorder && m_recording && isAttached())
        m_recorder->Drain();
}

// ---- positioning

void CMidiPlayRun::SetPlayPosition(int tick)
{
    // Takes a score tick and holds it at the start of the range: with m_startTick 1920, a request
    // for 960 goes to 1920.
    MoveTo(MapToPlayTime(0, std::max(tick, m_startTick)));
}

void CMidiPlayRun::MoveTo(int playTime)
{
    if (!m_song)
        return;
    playTime = std::max(playTime, 0);
    // Step recording keeps running: its position is where the next step goes.
    const bool stepping = m_recorder && m_recording && m_recorder->GetMode() == CMidiRecorder::kStepTime;
    const bool wasPlaying = IsPlaying() && !stepping;
    // Playback is stopped, moved and started again. Rewind must come before SetPositionTo, since
    // it sets a position of its own, and Play then starts from the new one.
    if (wasPlaying) {
        CMidiPlayback::Instance()->StopPlayback();
        Rewind();
    }
    SetPositionTo(playTime, false);
    UpdatePosition(m_currentTime);
    if (wasPlaying) {
        if (m_userTempo)
            SetUserTempo(m_userTempoValue);
        CMidiPlayback::Instance()->Play();
    }
}

void CMidiPlayRun::MoveBySystems(int steps)
{
    CMidiPart* part = m_song && m_song->GetPartCount() > 0 ? m_song->GetPart(0) : nullptr;
    if (!part || steps == 0)
        return;
    // Along the play order a step is one entry, so a repeated system is visited once per pass. The
    // result is held between the first and the last entry.
    if (usesPlayOrder()) {
        const auto order = playOrderOf(part);
        if (order->GetEntryCount() > 0) {
            int entry = std::max(order->FindEntryAt(m_position), 0);
            entry = std::clamp(entry + steps, 0, order->GetEntryCount() - 1);
            MoveTo(order->GetEntryStartTime(entry));
            return;
        }
    }
    // In plain order, steps past the last system count bars, and steps back use up those bars
    // first. With one bar counted, -2 drops the bar and then goes to the previous system.
    CMidiSystem* system = part->FindSystemAt(m_currentTime, false);
    int bars = m_barsBeyondEnd;
    for (int i = 0; i < std::abs(steps) && system; ++i) {
        if (steps > 0) {
            if (system->GetNext())
                system = system->GetNext();
            else
                ++bars;
        } else if (bars > 0) {
            --bars;
        } else if (system->GetPrev()) {
            system = system->GetPrev();
        }
    }
    if (system)
        MoveTo(system->GetStartTick() + bars * std::max(system->GetMeasureLength(), 0));
}

void CMidiPlayRun::SetPositionToScoreTick(int tick, bool resetEnds)
{
    if (m_song)
        SetPositionTo(MapToPlayTime(0, tick), resetEnds);
}

void CMidiPlayRun::SetPositionLinear(int tick)
{
    if (!m_song || !m_linear || !IsPlaying() || !m_scheduler)
        return;
    tick = std::max(tick, 0);
    // The scheduler moves before the window passes its play buffer to the library with the new
    // time. m_position is not set here; it follows with the next message.
    m_scheduler->SetPosition(tick);
    CMidiPlayback::Instance()->GoToTime(tick);
}

void CMidiPlayRun::SetPositionTo(int playTime, bool resetEnds)
{
    const int parts = partCount();
    m_partTimes.resize(size_t(parts), 0);
    m_partEnds.resize(size_t(parts), -1);
    for (int i = 0; i < parts; ++i) {
        // One tick is added to the part's length, and UpdatePosition tests for strictly less. A
        // part of 7680 ticks gets 7681 and is finished from position 7682 on.
        if (resetEnds)
            m_partEnds[size_t(i)] = EndOfPlayTime(i) + 1;
        m_partTimes[size_t(i)] = MapFromPlayTime(i, playTime);
    }
    m_currentTime = parts > 0 ? m_partTimes.front() : playTime;
    m_position = playTime;
}

void CMidiPlayRun::UpdatePosition(int current)
{
    m_currentTime = current;
    CMidiPart* part = m_song && m_song->GetPartCount() > 0 ? m_song->GetPart(0) : nullptr;
    if (part && part->GetFirstSystem()) {
        CMidiSystem* last = part->GetLastSystem();
        const int end = last->GetEndTime();
        if (current >= end) {
            m_positionSystem = last;
            // Bars past the last system count in the last system's bar length; a length of 0 counts none.
            const int bar = last->GetMeasureLength();
            // The bar that begins at the end already counts as one. With an end of 7680 and bars
            // of 1920, time 7680 gives 1 and 9600 gives 2.
            m_barsBeyondEnd = bar > 0 ? (current - end) / bar + 1 : 0;
        } else {
            m_positionSystem = part->FindSystemAt(current, false);
            m_barsBeyondEnd = 0;
        }
    }
    // Finished parts are marked so that OnPeriod no longer moves them. An end of -1 is unknown and
    // does not finish a part.
    if (usesPlayOrder())
        for (size_t i = 0; i < m_partEnds.size() && i < m_partTimes.size(); ++i)
            if (m_partEnds[i] >= 0 && m_partEnds[i] < m_position)
                m_partTimes[i] = kPartFinished;
    if (m_song)
        sendPlayTimeHint(true);
    // Comes after the hint, so the views see the last position before Rewind takes them back to
    // the start.
    if (m_endPlayTime >= 0 && m_position > m_endPlayTime && IsPlaying()) {
        m_stopped = true;
        CMidiPlayback::Instance()->StopPlayback();
        Rewind();
    }
}

void CMidiPlayRun::sendPlayTimeHint(bool scroll)
{
    // Callers check m_song beforehand. The hint lives on the stack and is valid just for the
    // duration of the notification.
    CPlayTimeHint hint(m_song, m_partTimes, m_position, scroll);
    m_song->NotifyViews(CPlayTimeHint::kKind, &hint);
    RefreshConsoleForSong(m_song);
}

int CMidiPlayRun::GetPartTime(int partIndex) const
{
    // Returns -1 for an unknown part, which differs from kPartFinished at -2.
    return partIndex >= 0 && size_t(partIndex) < m_partTimes.size() ? m_partTimes[size_t(partIndex)] : -1;
}

void CMidiPlayRun::SetPartTime(int partIndex, int time)
{
    if (partIndex < 0)
        return;
    if (size_t(partIndex) >= m_partTimes.size())
        m_partTimes.resize(size_t(partIndex) + 1, 0);
    m_partTimes[size_t(partIndex)] = time;
    // The current time follows part 0, and any part that reports once part 0 is finished.
    if (partIndex == 0 || m_partTimes.front() == kPartFinished)
        m_currentTime = time;
}

int CMidiPlayRun::GetPartEnd(int partIndex) const
{
    return partIndex >= 0 && size_t(partIndex) < m_partEnds.size() ? m_partEnds[size_t(partIndex)] : -1;
}

// ---- time mapping

int CMidiPlayRun::MapToPlayTime(int partIndex, int scoreTick) const
{
    CMidiPart* part =
        m_song && partIndex >= 0 && partIndex < partCount() ? m_song->GetPart(partIndex) : nullptr;
    if (!usesPlayOrder() || !part)
        return std::max(scoreTick, 0);
    // Adds the distance into the system to the start of its entry. For a system at tick 3840 whose
    // entry starts at 7680, tick 4000 becomes 7840. A system that is not in the order gives 0.
    CMidiSystem* system = part->GetFirstSystem() ? part->FindSystemAt(scoreTick, false) : nullptr;
    const auto order = playOrderOf(part);
    const int entry = system ? order->FindEntryOfSystem(system) : -1;
    if (entry < 0)
        return 0;
    return std::max(order->GetEntryStartTime(entry) + (scoreTick - system->GetStartTick()), 0);
}

int CMidiPlayRun::MapFromPlayTime(int partIndex, int playTime) const
{
    CMidiPart* part =
        m_song && partIndex >= 0 && partIndex < partCount() ? m_song->GetPart(partIndex) : nullptr;
    if (!usesPlayOrder() || !part)
        return playTime;
    // The reverse of MapToPlayTime: with the same entry, play time 7840 becomes tick 4000. An
    // entry of length 1920 covers 7680 to 9599.
    const auto order = playOrderOf(part);
    const int entry = order->FindEntryAt(playTime);
    // Only the entry that holds the time maps it; before the first or past the last there is none.
    if (entry < 0 || !order->GetMidiSystem(entry) || playTime < order->GetEntryStartTime(entry) ||
        playTime >= order->GetEntryStartTime(entry) + order->GetEntryLength(entry))
        return 0;
    return order->GetMidiSystem(entry)->GetStartTick() + (playTime - order->GetEntryStartTime(entry));
}

int CMidiPlayRun::EndOfPlayTime(int partIndex) const
{
    CMidiPart* part =
        m_song && partIndex >= 0 && partIndex < partCount() ? m_song->GetPart(partIndex) : nullptr;
    if (!part)
        return 0;
    // The order's total counts repeated passages once per pass, while the part's end time is its
    // plain length in score ticks.
    return usesPlayOrder() ? playOrderOf(part)->GetTotalDuration() : part->GetEndTime();
}

int CMidiPlayRun::FirstMarkedTick() const
{
    if (!m_song || !m_song->GetScore())
        return -1;
    int first = -1;
    for (int p = 0; p < partCount(); ++p) {
        CMidiPart* part = m_song->GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (!track->GetStaff())
                continue;
            for (CMidiMeasure* measure = track->GetFirstMeasure(); measure; measure = measure->GetNext()) {
                CMeasure* scoreMeasure = measure->GetScoreMeasure();
                if (scoreMeasure && scoreMeasure->IsMarked()) {
                    if (CMidiSystem* system = measure->GetSystem())
                        first = first < 0 ? system->GetStartTick() : std::min(first, system->GetStartTick());
                    // One marked measure is enough per track, as later ones cannot start earlier.
                    // The smallest start over the tracks with a staff wins.
                    break;
                }
            }
        }
    }
    return first;
}

// ---- tempo

void CMidiPlayRun::SetUserTempo(std::uint32_t microsecondsPerQuarter)
{
    // The tempo is sent as a 24-bit argument, so larger values are cut to that size. If the run is
    // not playing, the value goes out when it is next attached or started.
    m_userTempoValue = microsecondsPerQuarter & 0xFFFFFF;
    m_tempo = m_userTempoValue;
    m_userTempo = true;
    if (IsPlaying())
        SendTempo();
}

void CMidiPlayRun::SetSongTempo(std::uint32_t microsecondsPerQuarter)
{
    if (m_userTempo)
        return;
    m_tempo = microsecondsPerQuarter & 0xFFFFFF;
    NotifyPlaybackConsole(nullptr, kConsoleTempo, 0);
}

void CMidiPlayRun::ApplySongTempo()
{
    if (!m_song)
        return;
    // When neither lookup finds an event, m_tempo keeps its last value; the user's tempo is given
    // up in either case.
    const CMidiTempo* tempo = m_song->FindTempoAt(m_currentTime + 1);
    if (!tempo)
        tempo = m_song->GetTempoEvent();
    if (tempo)
        m_tempo = tempo->GetMicrosecondsPerQuarter();
    m_userTempo = false;
    if (IsPlaying()) {
        CTimerLibrary::MidiMessage(PackCommand24(137, m_tempo), m_position);
        NotifyPlaybackConsole(nullptr, kConsoleTempo, 0);
    }
}

void CMidiPlayRun::SendTempo()
{
    // A user tempo goes out with time -1, a song tempo with its position. The lower limit of 0
    // keeps a song tempo from being sent with -1.
    CTimerLibrary::MidiMessage(PackCommand24(137, m_tempo), m_userTempo ? -1 : std::max(m_position, 0));
    NotifyPlaybackConsole(nullptr, kConsoleTempo, 0);
}

void CMidiPlayRun::ResetToSongDefaults()
{
    CMidiPlayback* window = CMidiPlayback::Instance();
    if (!m_song || !window)
        return;
    // Unlike OnAttach, this drops the user's tempo without asking. The instrument list is brought
    // to the current time before it sends its settings at the end.
    ApplySongTempo();
    CMidiInstrumentList* list = m_song->GetInstrumentList();
    list->UpdateFromEvents(m_currentTime);
    CTimerLibrary::MidiMessage(PackCommand24(152, 0), 0);
    window->SendCommand(PackCommand16(136, std::uint16_t(4 * m_song->GetTicksPerQuarter())));
    SendTempo();
    CTimerLibrary::MidiMessage(DWORD(130) << 24 | 0xFFF000u | DWORD(std::uint8_t(m_song->GetTransposition())),
                               0);
    list->SendAllInitialSettings();
    if (CMidiChannelRouter* router = window->GetRouter())
        router->SendDeviceVolumes();
}
