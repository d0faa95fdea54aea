#pragma once
// CMidiPlayback: the hidden playback window, one per process. The timing library posts its messages to it;
// it owns the transport state, holds the one attached play run and starts and stops the library's
// sequencer with the run's parameters. It also sounds single preview notes, makes the songs' play runs
// and sends the instruments' immediate messages. Main thread only.

#include "host/MidiChannelRouting.h"
#include "midi/MidiSongHost.h"
#include "platform/wnd/Wnd.h"
#include "timerlib/TimerApi.h"

#include <memory>

class CMidi;
class CMidiChannelRouter;
class CMidiInstrument;
class CMidiNote;
class CMidiPlayRun;
class CMidiTrackEvent;

class CMidiPlayback : public CWnd, public IMidiPlayRunFactory, public IMidiInstrumentOutput
{
public:
    static constexpr UINT kControlId = 307;
    static constexpr UINT_PTR kPreviewTimer = 1;
    static constexpr UINT kEchoSetting = 1429;

    CMidiPlayback();
    ~CMidiPlayback() override;
    // The window of the process, or null.
    static CMidiPlayback* Instance();

    // The hidden window "MidiPlaybackWnd" under the main window (or without a parent).
    BOOL CreateHidden(CWnd* parent);
    void SetRouter(CMidiChannelRouter* router) { m_router = router; }
    CMidiChannelRouter* GetRouter() const { return m_router; }

    // The timing library's messages 0x506 to 0x509 and 0x50B.
    static bool IsTimerMessage(UINT message)
    {
        return (message >= WM_PERIOD && message <= WM_INPUTEVENT) || message == WM_CHANGEVALUE;
    }
    // Pre-translation: this window's library messages are handled here and never dispatched.
    bool HandleTimerMessage(const MSG& msg);

    bool LoadTimerLibrary();

    // Transport.
    void Play();
    // Records the attached run: mode 0 from the MIDI input devices, 1 the virtual drum kit, 2 step time
    // (no timer).
    void Record(int mode);
    // Starts the library's recorder for the attached run; false (both flags off) when it would not start.
    bool StartRecordingForRun(LONG start, LONG end, bool waitForInput, int mode);
    void StopPlayback();
    void AttachPlayRun(CMidiPlayRun* run);
    CMidiPlayRun* GetAttachedRun() const { return m_run; }
    // A run that is being destroyed lets go of the window.
    void ForgetRun(const CMidiPlayRun* run);
    void GoToTime(LONG tick);
    bool IsPlaying() const { return m_playing; }
    bool IsRecording() const { return m_recording; }

    // Sending at once.
    void SendCommand(DWORD word);
    // The event's words start, start + step, ... while |index| <= last (last < 1: the event's count).
    void SendCommandRange(const CMidiTrackEvent* event, int step, int start, int last);
    bool StartEchoFromSettings();
    // Bit 0 external clock; bits 1 and 2 the metronome clicks when the metronome plays while recording.
    WORD GetTimerFlags() const;

    // Note preview.
    static constexpr int kPreviewVelocity = 85;
    void PreviewNote(int pitch, int durationTicks, CMidiInstrument* instrument, bool held,
                     int velocity = kPreviewVelocity);
    void StartPreviewNote(CMidiNote* note, bool held);
    void EndPreviewNote(CMidiNote* note);
    void EndPreview();
    CMidiNote* GetPreviewNote() const { return m_preview; }

    // IMidiPlayRunFactory
    IMidiPlayControl* CreatePlayRun(CMidi* song) override;
    void EndPreviewOfSong(const CMidi* song) override;
    // IMidiInstrumentOutput
    void SendShortMessage(std::uint32_t port, DWORD message) override;
    void SendTimingCommand(DWORD command) override { SendCommand(command); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onTimerMessage(UINT message, WPARAM wParam, LPARAM lParam);
    DWORD outputMask() const;
    // Bar and beat periods in milliseconds at the run's current time.
    void periods(UINT* bar, UINT* beat) const;
    // Sound on for the selected devices, with their volumes.
    void enableSound();
    // The metronome's flags, notes, velocities, port and channel, and the count-in bars.
    void sendMetronomeSettings();

    CMidiChannelRouter* m_router = nullptr;
    CMidiPlayRun* m_run = nullptr;
    bool m_playing = false;
    bool m_recording = false;
    CMidiNote* m_preview = nullptr;
    std::unique_ptr<CMidiNote> m_previewNote;
    CMidiInstrument* m_previewInstrument = nullptr;
};
