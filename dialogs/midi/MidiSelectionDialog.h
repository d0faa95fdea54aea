#pragma once
// CMidiSelectionDialog: selects the song's events by a time range, by tracks and by channels (voices in a
// song linked to a score), and applies the selection itself on OK. The range and the tracks keep each
// other sensible: a range with no track takes every track (the opener's alone when it named one), tracks
// chosen with no range take the whole song, and no track leaves an empty range. Typed times that do not
// read are undone with a beep.

#include "dialogs/midi/EditGuard.h"
#include "midiedit/ColorListBox.h"
#include "platform/dlg/Dialog.h"

#include <cstdint>

class CListBox;
class CMidi;
class CMidiTrack;

class CMidiSelectionDialog : public CDialog
{
public:
    static constexpr UINT IDD = 20611;
    static constexpr int kFrom = 21006, kFromSpin = 21008, kTo = 21007, kToSpin = 21009;
    static constexpr int kWholeSong = 21011, kTracks = 21010, kAllTracks = 21012;
    static constexpr int kChannels = 21014, kAllChannels = 21013, kSelectEverything = 20483;

    // `track`: the opener's track (may be null); `snapStep`: ticks of one time step (0: a quarter note).
    CMidiSelectionDialog(CMidi* song, const CMidiTrack* track, int snapStep, CWnd* pParent = nullptr);

    int GetFrom() const { return m_from; }
    int GetTo() const { return m_to; }
    // Bit i for channel (or voice) i + 1; all bits when every channel counts.
    std::uint32_t GetChannelMask() const { return m_mask; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnFromChange() { m_fromEdit.OnChange(*this); }
    void OnToChange() { m_toEdit.OnChange(*this); }
    void OnFromKillFocus() { takeTime(true, parsed(m_fromEdit)); }
    void OnToKillFocus() { takeTime(false, parsed(m_toEdit)); }
    void OnFromSpin(NMHDR* pNMHDR, LRESULT* pResult) { spin(true, pNMHDR, pResult); }
    void OnToSpin(NMHDR* pNMHDR, LRESULT* pResult) { spin(false, pNMHDR, pResult); }
    void OnWholeSong();
    void OnTracksChange();
    void OnAllTracks();
    void OnAllChannels();
    void OnChannelsChange();
    void OnSelectEverything();
    DECLARE_MESSAGE_MAP()

private:
    int parsed(const CEditGuard& edit) const;
    void spin(bool from, NMHDR* pNMHDR, LRESULT* pResult);
    // Sets one end (snapped and kept within the song), pulls the other along when they cross, and then
    // brings the boxes and the tracks in line.
    void takeTime(bool from, int tick);
    void showTimes();
    void afterTimeChange();
    void afterTrackChange();
    void selectTracks(bool all);
    CListBox* tracks() const;
    int selectedTrackCount() const;
    int end() const;

    CMidi* m_song;
    const CMidiTrack* m_track;
    int m_step;
    int m_from = -1;
    int m_to = -1;
    std::uint32_t m_mask = ~0u;
    CEditGuard m_fromEdit;
    CEditGuard m_toEdit;
    CColorListBox m_channels;
};
