/*
 * Builds a selection in the song from a time range, a set of tracks and a set of channels or
 * voices. Time and tracks are kept in step: a range with length needs tracks and chosen tracks
 * need a range, so afterTimeChange and afterTrackChange each fill in or clear the other side and
 * update the "whole song" and "all tracks" boxes. The song itself is not touched until OnOK, which
 * clears the old selection and applies the new one track by track. Times are ticks, and a negative
 * one means not set.
 */
#include "dialogs/midi/MidiSelectionDialog.h"

#include "host/settings/PropertiesOwner.h"
#include "midi/Midi.h"
#include "midi/MidiTrack.h"
#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/ListBox.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/MidiChannelRouter.h"

#include <algorithm>

namespace {

// First of four consecutive preference ids, one for the color of each voice.
constexpr UINT kFirstVoiceColor = 1554;

} // namespace

BEGIN_MESSAGE_MAP(CMidiSelectionDialog, CDialog)
ON_CONTROL(EN_CHANGE, CMidiSelectionDialog::kFrom, OnFromChange)
ON_CONTROL(EN_CHANGE, CMidiSelectionDialog::kTo, OnToChange)
ON_CONTROL(EN_KILLFOCUS, CMidiSelectionDialog::kFrom, OnFromKillFocus)
ON_CONTROL(EN_KILLFOCUS, CMidiSelectionDialog::kTo, OnToKillFocus)
ON_NOTIFY(UDN_DELTAPOS, CMidiSelectionDialog::kFromSpin, OnFromSpin)
ON_NOTIFY(UDN_DELTAPOS, CMidiSelectionDialog::kToSpin, OnToSpin)
ON_BN_CLICKED(CMidiSelectionDialog::kWholeSong, OnWholeSong)
ON_CONTROL(LBN_SELCHANGE, CMidiSelectionDialog::kTracks, OnTracksChange)
ON_BN_CLICKED(CMidiSelectionDialog::kAllTracks, OnAllTracks)
ON_BN_CLICKED(CMidiSelectionDialog::kAllChannels, OnAllChannels)
ON_CONTROL(LBN_SELCHANGE, CMidiSelectionDialog::kChannels, OnChannelsChange)
ON_BN_CLICKED(CMidiSelectionDialog::kSelectEverything, OnSelectEverything)
END_MESSAGE_MAP()

CMidiSelectionDialog::CMidiSelectionDialog(CMidi* song, const CMidiTrack* track, int snapStep, CWnd* pParent)
    : CDialog(IDD, pParent), m_song(song), m_track(track),
      m_step(snapStep > 0 ? snapStep : (song ? std::max(song->GetTicksPerQuarter(), 1) : 120)),
      m_fromEdit(kFrom, [this](const CString& text) { return m_song && m_song->ParseTimeText(text) >= 0; }),
      m_toEdit(kTo, [this](const CString& text) { return m_song && m_song->ParseTimeText(text) >= 0; })
{
}

// The song's end in ticks, the upper limit for both times; 0 without a song.
int CMidiSelectionDialog::end() const
{
    return m_song ? std::max(m_song->GetEndTime(), 0) : 0;
}

CListBox* CMidiSelectionDialog::tracks() const
{
    return static_cast<CListBox*>(GetDlgItem(kTracks));
}

int CMidiSelectionDialog::selectedTrackCount() const
{
    CListBox* list = tracks();
    return list ? list->GetSelCount() : 0;
}

BOOL CMidiSelectionDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Must come before the AddColor calls below, which work through this control object.
    m_channels.SubclassDlgItem(kChannels, this);
    if (CListBox* list = tracks())
        for (CMidiTrack* track = m_song ? m_song->GetNextTrack(nullptr) : nullptr; track;
             track = m_song->GetNextTrack(track)) {
            CString text;
            track->GetDisplayName(&text, false);
            const int item = list->AddString(text);
            list->SetItemData(item, reinterpret_cast<DWORD_PTR>(track));
            // The list opens with the tracks that are selected in the song.
            list->SetSel(item, track->IsSelected());
        }
    // A song of a score selects by voice, a song of a file by channel.
    const bool voices = m_song && m_song->GetScore();
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // The item's position is the voice or channel number from 0, which OnOK uses as the bit in the
    // mask. Without settings the voice colors are black.
    for (int i = 0; i < (voices ? 4 : 16); ++i) {
        CString name;
        name.Format(" %2u", static_cast<unsigned>(i + 1));
        const COLORREF color = !voices ? CMidiChannelRouter::GetChannelColor(i)
                               : settings ? COLORREF(settings->GetPrefDword(kFirstVoiceColor + UINT(i)))
                                          : COLORREF(0);
        m_channels.AddColor(color, name);
    }
    CheckDlgButton(kAllChannels, BST_CHECKED);
    // The channel list is hidden while "all channels" is ticked, as it is at the start.
    m_channels.ShowWindow(SW_HIDE);
    CheckDlgButton(kAllTracks, m_song && selectedTrackCount() == tracks()->GetCount() ? BST_CHECKED : BST_UNCHECKED);
    showTimes();
    return TRUE;
}

// Gives -1 for an empty edit or no song, a value that takeTime ignores.
int CMidiSelectionDialog::parsed(const CEditGuard& edit) const
{
    return m_song && !edit.GetText().IsEmpty() ? m_song->ParseTimeText(edit.GetText()) : -1;
}

void CMidiSelectionDialog::showTimes()
{
    // A time not set appears as an empty edit, not as the song's start.
    const auto text = [this](int tick) { return tick >= 0 && m_song ? m_song->FormatTime(tick) : CString(); };
    m_fromEdit.SetText(*this, text(m_from));
    m_toEdit.SetText(*this, text(m_to));
}

// Takes a new start or end, rounds it down to the step, holds it within the song and moves the
// other end if the two would cross. A negative tick leaves range and edits alone.
void CMidiSelectionDialog::takeTime(bool from, int tick)
{
    if (tick < 0)
        return;
    // Rounds before limiting: with a step of 120, tick 250 becomes 240. The limit itself may lie
    // off the grid when the song ends there.
    tick = std::clamp(tick / m_step * m_step, 0, end());
    if (from) {
        m_from = tick;
        // A start moved past the end takes the end along, leaving an empty range.
        if (m_to < m_from)
            m_to = m_from;
    } else {
        m_to = tick;
        // A range that had no start begins at the song's.
        if (m_from < 0)
            m_from = 0;
        // An end moved before the start pulls the start back: with 480 to 960, an end of 240 gives
        // 240 to 240.
        if (m_from > m_to)
            m_from = m_to;
    }
    showTimes();
    afterTimeChange();
}

void CMidiSelectionDialog::spin(bool from, NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* change = reinterpret_cast<NMUPDOWN*>(pNMHDR);
    // A time not set steps from 0.
    const int now = std::max(from ? m_from : m_to, 0);
    // Up is later; a step below the start stays at the start.
    takeTime(from, std::max(now + (change->iDelta > 0 ? m_step : -m_step), 0));
    *pResult = 1;
}

void CMidiSelectionDialog::afterTimeChange()
{
    CheckDlgButton(kWholeSong, m_from == 0 && m_to == end() ? BST_CHECKED : BST_UNCHECKED);
    CListBox* list = tracks();
    if (!list)
        return;
    // A range with length but no track would select nothing, so the track given to the constructor
    // is chosen, or the whole list if none was given. Tracks already chosen are left alone.
    if (m_from < m_to && selectedTrackCount() == 0) {
        for (int item = 0; item < list->GetCount(); ++item) {
            const auto* track = reinterpret_cast<const CMidiTrack*>(list->GetItemData(item));
            list->SetSel(item, !m_track || track == m_track);
        }
    } else if (m_from >= m_to) {
        // Index -1 addresses the whole list: an empty range clears the tracks.
        list->SetSel(-1, FALSE);
    }
    CheckDlgButton(kAllTracks, list->GetCount() > 0 && selectedTrackCount() == list->GetCount() ? BST_CHECKED
                                                                                                : BST_UNCHECKED);
}

void CMidiSelectionDialog::OnWholeSong()
{
    const bool whole = IsDlgButtonChecked(kWholeSong) == BST_CHECKED;
    m_from = 0;
    // Unticking the box leaves the empty range 0 to 0, and afterTimeChange then clears the tracks
    // as well.
    m_to = whole ? end() : 0;
    showTimes();
    afterTimeChange();
}

// The counterpart of afterTimeChange: tracks chosen while the range is empty get the whole song,
// and losing the last track shrinks the range to its start. Neither function calls the other, and
// SetSel from code sends no LBN_SELCHANGE, so the two cannot chase each other.
void CMidiSelectionDialog::afterTrackChange()
{
    const int count = selectedTrackCount();
    if (count > 0 && m_from >= m_to) {
        m_from = 0;
        m_to = end();
        showTimes();
    } else if (count == 0 && m_from < m_to) {
        m_to = m_from;
        showTimes();
    }
    CheckDlgButton(kWholeSong, m_from == 0 && m_to == end() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kAllTracks, tracks() && count == tracks()->GetCount() && count > 0 ? BST_CHECKED : BST_UNCHECKED);
}

void CMidiSelectionDialog::OnTracksChange()
{
    afterTrackChange();
}

void CMidiSelectionDialog::selectTracks(bool all)
{
    if (CListBox* list = tracks())
        list->SetSel(-1, all);
}

void CMidiSelectionDialog::OnAllTracks()
{
    selectTracks(IsDlgButtonChecked(kAllTracks) == BST_CHECKED);
    afterTrackChange();
}

void CMidiSelectionDialog::OnAllChannels()
{
    const bool all = IsDlgButtonChecked(kAllChannels) == BST_CHECKED;
    m_channels.SetSel(-1, FALSE);
    // The list opens with the first channel chosen, so that unticking the box does not leave an
    // empty choice.
    if (!all)
        m_channels.SetSel(0, TRUE);
    m_channels.ShowWindow(all ? SW_HIDE : SW_SHOW);
}

void CMidiSelectionDialog::OnChannelsChange()
{
    // Clearing the last channel means no restriction: the box is ticked again and the list hidden.
    if (m_channels.GetSelCount() > 0)
        return;
    CheckDlgButton(kAllChannels, BST_CHECKED);
    m_channels.ShowWindow(SW_HIDE);
}

void CMidiSelectionDialog::OnSelectEverything()
{
    // Ticking a box from code sends no click message, so the handlers are called directly after
    // each tick.
    CheckDlgButton(kWholeSong, BST_CHECKED);
    OnWholeSong();
    CheckDlgButton(kAllTracks, BST_CHECKED);
    OnAllTracks();
    OnOK();
}

void CMidiSelectionDialog::OnOK()
{
    if (!m_song) {
        CDialog::OnOK();
        return;
    }
    const bool whole = IsDlgButtonChecked(kWholeSong) == BST_CHECKED;
    const bool allTracks = IsDlgButtonChecked(kAllTracks) == BST_CHECKED;
    if (whole) {
        m_from = 0;
        m_to = end();
    }
    // All bits set means no restriction by channel or voice.
    m_mask = ~0u;
    if (IsDlgButtonChecked(kAllChannels) != BST_CHECKED && m_channels.GetSelCount() > 0) {
        m_mask = 0;
        // Bit n stands for item n: choosing the first and third items gives 1 + 4 = 5.
        for (int item = 0; item < m_channels.GetCount(); ++item)
            if (m_channels.GetSel(item) > 0)
                m_mask |= 1u << item;
    }
    // The old selection and range go first, so the new choice replaces them instead of adding to
    // them. With an empty range the song ends up with nothing selected.
    m_song->DeselectAll(true);
    m_song->ClearRange(true);
    CListBox* list = tracks();
    for (int item = 0; list && item < list->GetCount(); ++item) {
        // GetSel gives 0 for an unselected item and a negative value on error; both are skipped.
        // With "all tracks" ticked the list's own state does not matter.
        if (!allTracks && list->GetSel(item) <= 0)
            continue;
        auto* track = reinterpret_cast<CMidiTrack*>(list->GetItemData(item));
        if (whole)
            track->SelectAll(true);
        else if (m_from >= 0 && m_from < m_to)
            track->SelectRange(m_from, m_to, m_mask);
    }
    CDialog::OnOK();
}
