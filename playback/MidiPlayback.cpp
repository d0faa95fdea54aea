/*
 * Drives the timer library for one attached run and sounds single notes as previews. The library
 * reports through window messages, which reach onTimerMessage either before dispatch or through
 * WindowProc and are passed on to the run. Play and Record raise their flags, let the run prepare
 * itself, start the library, and then take the flags from its result. StopPlayback lowers the
 * flags before it calls the run's OnStopped. A preview has its own state and a window timer, and
 * it is ended before a run starts.
 */
#include "playback/MidiPlayback.h"

#include "host/settings/PropertiesOwner.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/TrackEvent.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayRun.h"
#include "playback/MidiRecorder.h"
#include "playback/PlaybackScheduler.h"
#include "playback/RecordingSettings.h"
#include "playback/TimerLibrary.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Points to the window constructed last and owns nothing. It is null before the first one exists,
// and callers such as the play runs test for that.
CMidiPlayback* g_instance = nullptr;

bool programSetting(UINT id)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // Without a settings object each setting reads as off.
    return settings && settings->GetSettingBool(id);
}

} // namespace

CMidiPlayback::CMidiPlayback()
{
    g_instance = this;
    vl::midi::SetPlayRunFactory(this);
    vl::midi::SetInstrumentOutput(this);
}

CMidiPlayback::~CMidiPlayback()
{
    // Playback stops while the run is still attached, so the run gets its OnStopped call. The
    // preview ends while the window can still kill its timer.
    StopPlayback();
    EndPreview();
    AttachPlayRun(nullptr);
    // The registrations are taken back just when they still point here, so another object that has
    // registered since keeps its place.
    if (vl::midi::GetPlayRunFactory() == this)
        vl::midi::SetPlayRunFactory(nullptr);
    if (vl::midi::GetInstrumentOutput() == this)
        vl::midi::SetInstrumentOutput(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
    // Destroying the window here, and not in the base destructor, lets the last messages still
    // reach this class's WindowProc.
    if (GetSafeHwnd())
        DestroyWindow();
}

CMidiPlayback* CMidiPlayback::Instance()
{
    return g_instance;
}

BOOL CMidiPlayback::CreateHidden(CWnd* parent)
{
    // Style 0 leaves out WS_VISIBLE, so the window does not show. It exists for its handle, which
    // receives the library's messages and the preview timer.
    return CreateEx(0, nullptr, "MidiPlaybackWnd", 0, CRect(0, 0, 0, 0), parent, kControlId);
}

bool CMidiPlayback::LoadTimerLibrary()
{
    // The library is given the window handle, so CreateHidden has to come first.
    return CTimerLibrary::Load(GetSafeHwnd());
}

bool CMidiPlayback::HandleTimerMessage(const MSG& msg)
{
    // For use before a message is dispatched; true means it has been handled. The null test
    // matters because a thread message has no window and would match a handle that has not been
    // created yet.
    if (!IsTimerMessage(msg.message) || !msg.hwnd || msg.hwnd != GetSafeHwnd())
        return false;
    onTimerMessage(msg.message, msg.wParam, msg.lParam);
    return true;
}

LRESULT CMidiPlayback::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reached by dispatch (a loop that does not pre-translate): the same handlers.
    if (message >= WM_PERIOD && message <= WM_INPUTEVENT) {
        onTimerMessage(message, wParam, lParam);
        return 0;
    }
    if (message == WM_CHANGETIME || message == WM_CHANGEVALUE)
        return 0;
    // Windows timers repeat, but EndPreview kills this one, so it fires for one preview's end.
    if (message == WM_TIMER && wParam == kPreviewTimer) {
        EndPreview();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CMidiPlayback::onTimerMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PERIOD:
        if (m_run)
            m_run->OnPeriod(int(lParam));
        break;
    case WM_TAKENEVENT:
        // The cast through 32 bits keeps the sign: a time of -1 that arrives as 0xFFFFFFFF in a
        // 64-bit WPARAM is read as -1 again, which OnTakenEvent checks for.
        if (m_run)
            m_run->OnTakenEvent(int(std::int32_t(wParam)), DWORD(lParam));
        break;
    case WM_ENDOFDATA:
        if (m_run)
            m_run->OnEndOfData();
        else if (m_playing)
            StopPlayback();
        break;
    case WM_INPUTEVENT:
        if (m_run)
            m_run->OnInputEvent();
        break;
    default:
        break;
    }
}

DWORD CMidiPlayback::outputMask() const
{
    // Without a router just the lowest output bit is set.
    return m_router ? m_router->GetOutputMask() : 1;
}

void CMidiPlayback::periods(UINT* bar, UINT* beat) const
{
    *bar = *beat = 0;
    CMidi* song = m_run ? m_run->GetSong() : nullptr;
    CMidiPart* part = song && song->GetPartCount() > 0 ? song->GetPart(0) : nullptr;
    CMidiSystem* system =
        part && part->GetFirstSystem() ? part->FindSystemAt(m_run->GetCurrentTime(), false) : nullptr;
    // Both lengths stay 0 when there is no system to read a meter from.
    if (!system)
        return;
    // A 4/4 bar of 1920 ticks gives beats of 480; at 480 ticks and 500000 microseconds per
    // quarter, that is 2000 and 500 milliseconds. The lower limit of 1 beat avoids a division by
    // zero.
    const int barTicks = std::max(system->GetMeasureLength(), 0);
    const int beats = std::max(system->GetNumerator(), 1);
    *bar = UINT(std::max(song->TicksToMilliseconds(barTicks), 0));
    *beat = UINT(std::max(song->TicksToMilliseconds(barTicks / beats), 0));
}

void CMidiPlayback::Play()
{
    if (!m_run || !m_run->GetScheduler())
        return;
    EndPreview();
    // Set before the run prepares itself, so that IsPlaying is already true there and the song's
    // tempo is sent to the library.
    m_playing = true;
    m_run->PrepareToPlay();
    // The clock starts one tick before the position, so 1920 starts at 1919, while 0 stays 0.
    // PrepareToPlay must have run, because it settles the position.
    const LONG start = std::max(m_run->GetPosition() - 1, 0);
    const DWORD mask = outputMask();
    enableSound();
    UINT bar = 0, beat = 0;
    periods(&bar, &beat);
    // Keeps the clock source and drops the click bits, so a metronome set up for recording is
    // silent in plain playback.
    const WORD flags = WORD(GetTimerFlags() & kTimerExternalClock);
    TimerRingBuffer* buffer = m_run->GetScheduler()->GetPlayBuffer();
    const int result =
        m_run->IsLinear()
            ? CTimerLibrary::SetTimerData(1, bar, beat, UINT(-1), start, GetSafeHwnd(), buffer, flags, mask)
            : CTimerLibrary::StartTimer(1, bar, beat, UINT(-1), start, GetSafeHwnd(), buffer, flags, mask);
    m_playing = result != 0;
    // After a failed start the flag is already down, so the run sees itself as stopped while it
    // cleans up and rewinds.
    if (!m_playing) {
        CTimerLibrary::StopTimer();
        CTimerLibrary::AllNotesOff();
        m_run->OnStopped();
        m_run->Rewind();
    }
}

void CMidiPlayback::enableSound()
{
    // Sound is enabled before the volumes are sent to the devices.
    CTimerLibrary::EnableSound(outputMask());
    if (m_router)
        m_router->SendDeviceVolumes();
}

void CMidiPlayback::sendMetronomeSettings()
{
    constexpr WORD clicks = kTimerAccentClicks | kTimerBeatClicks;
    CTimerLibrary::SetTimerFlags(clicks, GetTimerFlags() & clicks);
    // A synchronised start waits for the first input event, so it gets no count-in.
    const int countIn = CRecordingSettings::GetSynchroStart() ? 0 : CRecordingSettings::GetCountInBars();
    const struct
    {
        int command, value;
    } commands[] = {{138, CRecordingSettings::GetMetronomePort()},
                    {139, CRecordingSettings::GetMetronomeChannel()},
                    {142, CRecordingSettings::GetAccentNote()},
                    {140, CRecordingSettings::GetAccentVelocity()},
                    {143, CRecordingSettings::GetNormalNote()},
                    {141, CRecordingSettings::GetNormalVelocity()},
                    {144, countIn}};
    // The values are held within 16 bits before packing; a setting of -1 goes out as 0.
    for (const auto& c : commands)
        CTimerLibrary::MidiMessage(PackCommand16(c.command, std::uint16_t(std::clamp(c.value, 0, 0xFFFF))),
                                   0);
}

void CMidiPlayback::Record(int mode)
{
    if (!m_run || !m_run->GetRecorder())
        return;
    EndPreview();
    // Both flags are raised first, so the run counts as playing and recording while
    // PrepareRecording works.
    m_recording = m_playing = true;
    m_run->PrepareRecording(mode);
    sendMetronomeSettings();
    CTimerLibrary::SetTimerFlags(kTimerExternalClock, GetTimerFlags());
    const CMidiRecorder* recorder = m_run->GetRecorder();
    CTimerLibrary::SetThruPort(recorder->GetThruPort(), recorder->GetThruChannel());
    // PrepareRecording leaves the position at 0 and keeps the distance to the song in the run's
    // offset, so the clock starts at 0 here.
    const LONG start = std::max(m_run->GetPosition() - 1, 0);
    if (!StartRecordingForRun(start, m_run->GetEndTick(), CRecordingSettings::GetSynchroStart(), mode)) {
        m_run->OnStopped();
        m_run->Rewind();
    }
}

bool CMidiPlayback::StartRecordingForRun(LONG start, LONG end, bool waitForInput, int mode)
{
    if (!m_run || !m_run->GetRecorder() || !m_run->GetScheduler())
        return false;
    enableSound();
    WORD flags = GetTimerFlags();
    UINT period = 1;
    // Step recording has no running clock to follow: the period is 0 and the clicks are off.
    if (mode == CMidiRecorder::kStepTime) {
        flags &= WORD(~(kTimerAccentClicks | kTimerBeatClicks));
        period = 0;
    }
    UINT bar = 0, beat = 0;
    periods(&bar, &beat);
    TimerRingBuffer* playBuffer = m_run->GetScheduler()->GetPlayBuffer();
    CTimerLibrary::SetTimerData(period, bar, beat, UINT(-1), start, GetSafeHwnd(), playBuffer, flags,
                                outputMask());
    // The router's bit n + 1 is input device n; the drum kit plays without one.
    DWORD devices = 0;
    if (mode != CMidiRecorder::kDrumKit) {
        const DWORD inputs = m_router ? m_router->GetInputDeviceMask() : 0;
        // Bit 0 is no input device, so a mask below 2 means there is nothing to record from. A
        // mask of 6 has bits 1 and 2 set and is shifted to 3, the first two devices.
        if (inputs < 2) {
            m_recording = m_playing = false;
            return false;
        }
        devices = inputs >> 1;
    }
    const int result =
        CTimerLibrary::StartRecord(period, GetSafeHwnd(), playBuffer, m_run->GetRecorder()->GetRecordBuffer(),
                                   start, end, waitForInput ? 1 : 0, devices);
    m_recording = m_playing = result != 0;
    if (!m_playing) {
        CTimerLibrary::StopRecord();
        CTimerLibrary::StopTimer();
        CTimerLibrary::AllNotesOff();
    }
    return m_playing;
}

void CMidiPlayback::StopPlayback()
{
    // Makes a second call harmless, which matters because AttachPlayRun and the run's own methods
    // may stop playback again.
    if (!m_playing)
        return;
    CTimerLibrary::StopRecord();
    m_recording = false;
    CTimerLibrary::StopTimer();
    CTimerLibrary::AllNotesOff();
    // Lowered before OnStopped, so that the run no longer reports itself as playing when its views
    // ask.
    m_playing = false;
    if (m_run)
        m_run->OnStopped();
}

void CMidiPlayback::AttachPlayRun(CMidiPlayRun* run)
{
    if (m_playing)
        StopPlayback();
    CMidiPlayRun* old = m_run;
    // Cleared before the delete: the run's destructor calls ForgetRun, which then finds no match
    // and returns.
    m_run = nullptr;
    // A run whose song is gone belongs to the window now: this is its end.
    if (old && old != run && !old->GetSong())
        delete old;
    // Set before OnAttach, where the run asks whether it is the attached one.
    m_run = run;
    if (m_run)
        m_run->OnAttach();
}

void CMidiPlayback::ForgetRun(const CMidiPlayRun* run)
{
    if (m_run != run)
        return;
    // Called from the run's destructor, so the library is halted directly and OnStopped is left
    // out; the run must not be used any more. Its buffers are freed right after this returns.
    if (m_playing) {
        CTimerLibrary::StopRecord();
        CTimerLibrary::StopTimer();
        CTimerLibrary::AllNotesOff();
        m_playing = m_recording = false;
    }
    m_run = nullptr;
}

void CMidiPlayback::GoToTime(LONG tick)
{
    if (m_playing && m_run && m_run->GetScheduler())
        CTimerLibrary::GoToTime(tick, GetSafeHwnd(), m_run->GetScheduler()->GetPlayBuffer(), 0);
}

void CMidiPlayback::SendCommand(DWORD word)
{
    CTimerLibrary::MidiMessage(word, LONG(outputMask()));
}

void CMidiPlayback::SendCommandRange(const CMidiTrackEvent* event, int step, int start, int last)
{
    // A step of 0 would loop without end. With three messages, start 1 and step 1 send 1, 2, 3,
    // while start -1 and step -1 send -1, -2, -3. A last below 1 means as many as the event has.
    if (!event || step == 0)
        return;
    if (last < 1)
        last = event->GetMessageCount();
    for (int index = start; std::abs(index) <= last; index += step)
        SendCommand(event->GetMessage(index));
}

void CMidiPlayback::SendShortMessage(std::uint32_t port, DWORD message)
{
    // Seven bits for the port keep the top bit clear, apart from commands such as 130 that use the
    // same byte. Port 2 with message 0x403C90 gives 0x02403C90.
    SendCommand((port & 0x7F) << 24 | (message & 0xFFFFFF));
}

bool CMidiPlayback::StartEchoFromSettings()
{
    // With echo switched off there is nothing to start, and that counts as success.
    if (!programSetting(kEchoSetting))
        return true;
    return CTimerLibrary::StartEcho(m_router ? m_router->GetInputDeviceMask() : 0, outputMask());
}

WORD CMidiPlayback::GetTimerFlags() const
{
    WORD flags = CRecordingSettings::GetExternalClock() ? kTimerExternalClock : 0;
    // The click settings take effect just when the metronome itself is on.
    if (CRecordingSettings::GetMetronome()) {
        if (CRecordingSettings::GetAccentClick())
            flags |= kTimerAccentClicks;
        if (CRecordingSettings::GetBeatClicks())
            flags |= kTimerBeatClicks;
    }
    return flags;
}

// ---- note preview

void CMidiPlayback::PreviewNote(int pitch, int durationTicks, CMidiInstrument* instrument, bool held,
                                int velocity)
{
    // The old preview has to end first: m_preview may point to the note that the assignment below
    // destroys.
    EndPreview();
    if (durationTicks < 1 && !held)
        return;
    // Velocity is at least 1 because MIDI treats a note-on with velocity 0 as a note-off.
    m_previewNote =
        std::make_unique<CMidiNote>(0, pitch, std::clamp(velocity, 1, 127), 0, std::max(durationTicks, 0));
    if (instrument) {
        m_previewNote->SetInstrument(instrument);
        m_previewInstrument = instrument;
        if (m_router)
            m_router->AddInstrument(instrument);
    }
    StartPreviewNote(m_previewNote.get(), held);
}

void CMidiPlayback::StartPreviewNote(CMidiNote* note, bool held)
{
    // One preview sounds at a time. The note can belong to the caller, who must then keep it alive
    // until the preview has ended.
    if (m_preview)
        EndPreviewNote(m_preview);
    if (!note)
        return;
    m_preview = note;
    // A held note gets no timer and sounds until someone ends it. Others last as long as their
    // duration in the song's tempo, or by fixed values when no run is attached, and at least 1
    // millisecond.
    if (!held && GetSafeHwnd()) {
        CMidi* song = m_run ? m_run->GetSong() : nullptr;
        const int ms = song ? song->TicksToMilliseconds(note->GetDuration())
                            : TicksToMilliseconds(120, note->GetDuration(), 500000);
        SetTimer(kPreviewTimer, UINT(std::max(ms, 1)));
    }
    SendCommandRange(note, 1, 1, 0);
}

void CMidiPlayback::EndPreviewNote(CMidiNote* note)
{
    // The timer is killed even for a null note, so it cannot end a later preview too early.
    if (GetSafeHwnd())
        KillTimer(kPreviewTimer);
    if (!note)
        return;
    // A note with its own end event sends that event's messages; otherwise the note's messages
    // with negative indices are used. They go out before the instrument is taken away below.
    if (CMidiDurationEndEvent* end = note->GetEndEvent())
        SendCommandRange(end, 1, 1, 0);
    else
        SendCommandRange(note, -1, -1, 0);
    if (note == m_preview)
        m_preview = nullptr;
    // The instrument is released just for the note made by PreviewNote, which added it to the
    // router; a caller's note keeps its own. The note object itself stays until the next preview
    // replaces it.
    if (note == m_previewNote.get()) {
        if (m_previewInstrument && m_router)
            m_router->RemoveInstrument(m_previewInstrument);
        note->SetInstrument(nullptr);
        m_previewInstrument = nullptr;
    }
}

void CMidiPlayback::EndPreview()
{
    if (m_preview)
        EndPreviewNote(m_preview);
}

void CMidiPlayback::EndPreviewOfSong(const CMidi* song)
{
    if (m_preview && m_previewInstrument && m_previewInstrument->GetSong() == song)
        EndPreview();
}

IMidiPlayControl* CMidiPlayback::CreatePlayRun(CMidi* song)
{
    // The caller takes over the run and gives it up through Release. The scheduler is made at once
    // because Play does nothing without one; the recorder waits until StartRecording.
    auto* run = new CMidiPlayRun(song);
    run->EnsureScheduler();
    return run;
}
