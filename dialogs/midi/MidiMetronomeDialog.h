#pragma once
// CMidiMetronomeDialog: the metronome and the start of recording, each control bound to a recording
// setting: clicks at all, the accent on the bar's first beat and the other beats, the output port and
// channel, the accent and normal notes with their velocities (0-127), synchro start on the first external
// message, and the count-in bars. A count-in clears synchro start and synchro start sets the count-in to 0.
// OK writes the settings; a list without a selection keeps its setting.

#include "dialogs/midi/EditGuard.h"
#include "platform/dlg/Dialog.h"

class CMidiChannelRouter;

class CMidiMetronomeDialog : public CDialog
{
public:
    static constexpr UINT IDD = 20618;
    static constexpr int kClicks = 21032, kNoClicks = 21033, kAccentClick = 21038, kBeatClicks = 21042;
    static constexpr int kPort = 21034, kChannel = 20905, kAccentNote = 21039, kNormalNote = 21043;
    static constexpr int kAccentVelocity = 21040, kAccentSpin = 21041, kNormalVelocity = 21044, kNormalSpin = 21045;
    static constexpr int kSynchroStart = 21035, kCountIn = 21036, kCountInSpin = 21037;

    // `router` gives the output devices of the port list (none: the list stays empty).
    explicit CMidiMetronomeDialog(const CMidiChannelRouter* router, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClicks();
    void OnNoClicks();
    void OnSynchroStart();
    void OnDeviceOrChannel();
    void OnAccentChange() { m_edits[0].OnChange(*this); }
    void OnNormalChange() { m_edits[1].OnChange(*this); }
    void OnCountInChange();
    void OnSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // The number of edit `index` (accent velocity, normal velocity, count-in), held to 0-127.
    int number(int index) const;
    void setNumber(int index, int value);
    void fillNotes();
    int selectedData(int id, int fallback) const;

    const CMidiChannelRouter* m_router;
    bool m_clicks, m_accentClick, m_beatClicks, m_synchroStart;
    int m_port, m_channel, m_accentNote, m_normalNote;
    int m_values[3];
    CEditGuard m_edits[3] = {{kAccentVelocity, CEditGuard::IsDigits},
                             {kNormalVelocity, CEditGuard::IsDigits},
                             {kCountIn, CEditGuard::IsDigits}};
};
