#pragma once
// CMidiConsole: the modeless playback console, at most one in the program, bound to one song at a time:
// transport, song position, tempo, general volume per output device with its left and right sides, song
// transposition, channel lock, and the rows panel (CTrPlDlg) with one row per track and instrument. The
// rest of the program tells it of changes through NotifyPlaybackConsole.

#include "midiedit/MidiConsoleFollower.h"
#include "midiedit/console/LScroll.h"
#include "midiedit/console/MCButton.h"
#include "midiedit/console/MCComboBox.h"
#include "midiedit/console/MCScrollBar.h"
#include "midiedit/console/TrPlDlg.h"
#include "platform/dlg/Dialog.h"

class CMidi;
class CMidiConsoleViewProxy;
class CMidiPlayRun;
class CVelmora4Doc;

class CMidiConsole : public CDialog, public IMidiConsoleFollower
{
    DECLARE_DYNAMIC(CMidiConsole)
public:
    static constexpr UINT kTemplateId = 20609;
    static constexpr UINT kLeftSetting = 1280, kTopSetting = 1281;
    static constexpr int kAllDevices = -1;
    // A change told from another thread, posted: the code in wParam.
    static constexpr UINT kNotifyMessage = WM_USER + 0x4D4E;
    // Control ids of the template.
    static constexpr UINT kRewind = 20983, kStop = 20984, kPlay = 20985, kRecord = 20986, kPosition = 21103,
                          kPositionText = 1128, kTempo = 20889, kTempoText = 1125, kDefaultTempo = 2109,
                          kVolume = 20888, kVolumeText = 1118, kDevice = 21131, kLeft = 20992, kRight = 20993,
                          kTransposition = 21129, kLock = 21033, kDefault = 20994, kInstrument = 21031,
                          kSetInstrument = 21032, kClose = 20991, kPartNameMidi = 1131,
                          kPartNameScore = 32819;

    // The program's console, or null. A document opens it with CVelmora4Doc::OpenMidiConsole.
    static CMidiConsole* GetConsole() { return s_console; }

    explicit CMidiConsole(CMidi* song);
    ~CMidiConsole() override;

    BOOL Create(CWnd* parent);
    // Binds another song and shows it; the proxy view moves to that song's document.
    void AttachSong(CMidi* song);
    // The hidden view through which the song's document tells the console of its changes.
    CMidiConsoleViewProxy* GetProxy() const { return m_proxy; }
    CMidi* GetSong() const { return m_song; }
    // Destroys and deletes the console; then a MIDI-only song's document offers its conversion to a
    // score, unless that was turned off first.
    void Close();

    void SetConvertOnClose(bool convert) { m_convertOnClose = convert; }
    bool GetConvertOnClose() const { return m_convertOnClose; }
    void SetFollowActive(bool follow) { m_followActive = follow; }
    bool IsFollowingActive() const { return m_followActive; }

    // A change told by the program (NotifyPlaybackConsole's code).
    void Notify(int code);
    // The playback position moved.
    void RefreshPosition();
    // Everything shown again from the song, the rows panel rebuilt.
    void Reinitialize();
    // The rows panel scrolled across: the column headers move with it.
    void ScrollHeaders(int dx);

    CTrPlDlg& Rows() { return m_rows; }
    CLScroll& PositionBar() { return m_position; }
    CMCScrollBar& TempoBar() { return m_tempo; }
    CMCScrollBar& VolumeBar() { return m_volume; }
    CMCComboBox& DeviceCombo() { return m_device; }
    CMCComboBox& TranspositionCombo() { return m_transposition; }
    CMCButton& TransportButton(UINT id);
    bool IsLeftOn() const { return m_leftOn; }
    bool IsRightOn() const { return m_rightOn; }
    bool IsDragging() const { return m_dragging; }
    int GetSkipCount() const { return s_skipCount; }
    double GetTempoShown() const { return m_tempoShown; }
    double GetVolumeShown() const { return m_volumeShown; }

    BOOL OnInitDialog() override;
    void OnCancel() override;

    // IMidiConsoleFollower: another document's window became active.
    bool IsFollowingActiveDocument() const override { return m_followActive; }
    void FollowDocument(CVelmora4Doc* document) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnMove(int x, int y);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    LRESULT OnFollowActive(WPARAM wParam, LPARAM lParam);
    LRESULT OnPostedNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CMidiPlayRun* playRun() const;
    CVelmora4Doc* document() const;
    void placeWindow();
    void limitSizing();
    void showHandOverBackground();
    void savePosition();
    void setUpTransport();
    void showTransport();
    void showPosition(int tick);
    void showTempo();
    void showVolume();
    void onPositionScroll(UINT code);
    void onTempoScroll(UINT code);
    void onVolumeScroll(UINT code);
    void setVolume(int percent);
    void toggleSide(bool left, bool alone);
    void onDefault();
    void fillDeviceCombo();

    static CMidiConsole* s_console;
    static int s_skipCount;

    CMidi* m_song = nullptr;
    CMidiConsoleViewProxy* m_proxy = nullptr;
    bool m_convertOnClose = true;
    bool m_followActive = true;
    bool m_playing = false, m_paused = false, m_recording = false;
    double m_tempoShown = 120;
    double m_volumeShown = 100;
    bool m_dragging = false;
    bool m_initialised = false;
    bool m_leftOn = true, m_rightOn = true;
    CMCButton m_transport[4];
    CLScroll m_position;
    CMCScrollBar m_tempo;
    CMCScrollBar m_volume;
    CMCComboBox m_device;
    CMCComboBox m_transposition;
    CTrPlDlg m_rows;
};
