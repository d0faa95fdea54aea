#pragma once
// CMidiPasteDialog: the choices of Paste Special: the time to paste at (as the song writes times, stepped
// by the view's snap step or a quarter), how many times (1 to 100), how the material meets what is there
// (as new tracks, mixed, replacing or shifting it), whether every track goes into one, and the first
// target track. Typed times that do not read and counts outside 1-100 are undone with a beep.

#include "dialogs/midi/EditGuard.h"
#include "midiedit/MidiEditCommands.h"
#include "platform/dlg/Dialog.h"

class CMidiPart;
class CMidiTrack;

class CMidiPasteDialog : public CDialog
{
public:
    static constexpr UINT IDD = 20610;
    static constexpr int kTime = 20993, kTimeSpin = 21000, kCount = 21001, kCountSpin = 21002;
    static constexpr int kAsNewTracks = 21007, kMix = 21008, kReplace = 21009, kShift = 21010;
    static constexpr int kSeparate = 20994, kIntoOne = 20995, kTrack = 20996;
    static constexpr int kMaxCount = 100;

    // `snapStep`: ticks of one time step (0: a quarter note); times are snapped to it.
    CMidiPasteDialog(CMidiPart* part, int time, const CMidiTrack* track, int snapStep, CWnd* pParent = nullptr);

    int GetTime() const { return m_time; }
    int GetCount() const { return m_count; }
    vl::midiedit::PasteHow GetHow() const { return m_how; }
    bool IsIntoOneTrack() const { return m_intoOne; }
    int GetTrackIndex() const { return m_trackIndex; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnTimeChange() { m_timeEdit.OnChange(*this); }
    void OnCountChange() { m_countEdit.OnChange(*this); }
    void OnTimeKillFocus();
    void OnTimeSpin(NMHDR* pNMHDR, LRESULT* pResult);
    void OnCountSpin(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    int snap(int tick) const;
    void showTime(int tick);
    int typedCount() const;

    CMidiPart* m_part;
    int m_time;
    int m_step;
    int m_count = 1;
    vl::midiedit::PasteHow m_how = vl::midiedit::PasteHow::Mix;
    bool m_intoOne = false;
    int m_trackIndex;
    CEditGuard m_timeEdit;
    CEditGuard m_countEdit;
};
