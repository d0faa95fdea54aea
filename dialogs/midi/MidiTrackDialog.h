#pragma once
// CMidiTrackDialog: a track's settings, opened from the MIDI views' header column. It renames the track
// (one undo step, none when the name stays), opens an event view of the track, or, in a song split by
// channel, adds a new track after the part's last one under the typed name. The transposition edit and
// the other shown settings are not in use yet and stay disabled.

#include "dialogs/midi/EditGuard.h"
#include "platform/dlg/Dialog.h"

class CMidiTrack;

class CMidiTrackDialog : public CDialog
{
public:
    static constexpr UINT IDD = 20594;
    static constexpr int kName = 20928, kAddTrack = 20484, kPianoRoll = 20486, kEventList = 20487;
    static constexpr int kTranspose = 20935, kTransposeSpin = 20942;
    static constexpr int kUnused[] = {20485, 20488, 20934, kTranspose, kTransposeSpin};

    explicit CMidiTrackDialog(CWnd* pParent = nullptr);

    void SetTrack(CMidiTrack* track) { m_track = track; }
    // The track, or the one the dialog added.
    CMidiTrack* GetTrack() const { return m_track; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAddTrack();
    void OnOpenView(UINT id);
    void OnTransposeChange() { m_transpose.OnChange(*this); }
    void OnTransposeSpin(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    CString typedName() const;

    CMidiTrack* m_track = nullptr;
    CEditGuard m_transpose{kTranspose, CEditGuard::IsSignedSmall};
};
