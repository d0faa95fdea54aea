#pragma once
// CMidiNewTrackDialog: which track a recording goes to. The two-track form (recording from the inputs) adds
// a second track, used while its switch is on, and the key the two are split at; the one-track form (the
// virtual drum kit) shows one list over the room of both. A new track can be added after the chosen one
// (after the song's last without a choice) under a typed name, as one undo step.

#include "platform/dlg/Dialog.h"

class CListBox;
class CMidi;
class CMidiTrack;

class CMidiNewTrackDialog : public CDialog
{
public:
    static constexpr UINT IDD = 347;
    static constexpr int kFirstList = 2089, kSecondList = 20891, kSecondSwitch = 1158, kKey = 2036;
    static constexpr int kName = 1185, kAdd = 3;
    // Shown only in the one-track form, and only in the two-track form.
    static constexpr int kOneTrackOnly = 2086;
    static constexpr int kTwoTrackOnly[] = {2087, 2088, 2090, kKey, kSecondSwitch, kSecondList};

    explicit CMidiNewTrackDialog(CMidi* song, CWnd* pParent = nullptr);

    void SetTwoTrackForm(bool twoTracks) { m_twoTracks = twoTracks; }
    CMidiTrack* GetFirstTrack() const { return m_first; }
    CMidiTrack* GetSecondTrack() const { return m_second; }
    bool IsSecondTrackOn() const { return m_secondOn; }
    int GetKey() const { return m_key; }

protected:
    BOOL OnInitDialog() override;
    void OnFirstChange();
    void OnSecondChange();
    void OnKeyChange();
    void OnSecondSwitch();
    void OnAdd();
    DECLARE_MESSAGE_MAP()

private:
    CListBox* list(int id) const;
    void fillLists();
    void enableSecond();
    static CMidiTrack* selectedTrack(const CListBox* box);

    CMidi* m_song;
    bool m_twoTracks = true;
    CMidiTrack* m_first = nullptr;
    CMidiTrack* m_second = nullptr;
    bool m_secondOn = false;
    int m_key = 60;
};
