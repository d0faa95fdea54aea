/*
 * Lets the user pick one or two tracks of a song for a recording and add a new track on the way.
 * The choice lives in the members m_first and m_second; the lists are rebuilt from the song and
 * reselected from those members, and list changes are copied back at once, so the getters are
 * current without any work on OK. While the second switch is off the second track follows the
 * first. Tracks are borrowed from the song, whose pointers the list items carry as item data.
 */
#include "dialogs/midi/MidiNewTrackDialog.h"

#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiTrack.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/ListBox.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/ProgramNameCombo.h"

namespace {

// String resource for the name suggested for a new track.
constexpr UINT kStrNewTrack = 44187;

} // namespace

BEGIN_MESSAGE_MAP(CMidiNewTrackDialog, CDialog)
ON_CONTROL(LBN_SELCHANGE, CMidiNewTrackDialog::kFirstList, OnFirstChange)
ON_CONTROL(LBN_SELCHANGE, CMidiNewTrackDialog::kSecondList, OnSecondChange)
ON_CONTROL(CBN_SELCHANGE, CMidiNewTrackDialog::kKey, OnKeyChange)
ON_BN_CLICKED(CMidiNewTrackDialog::kSecondSwitch, OnSecondSwitch)
ON_BN_CLICKED(CMidiNewTrackDialog::kAdd, OnAdd)
END_MESSAGE_MAP()

CMidiNewTrackDialog::CMidiNewTrackDialog(CMidi* song, CWnd* pParent) : CDialog(IDD, pParent), m_song(song)
{
    m_first = song ? song->GetNextTrack(nullptr) : nullptr;
    // A song split by channel records first into a track of its own making, not into the part's first.
    if (song && song->AreTracksSplit())
        for (CMidiTrack* track = m_first; track; track = song->GetNextTrack(track))
            if (!track->IsFixed()) {
                // The first track that is not fixed wins; if there is none, the song's first track
                // stays chosen.
                m_first = track;
                break;
            }
    m_second = m_first;
}

CListBox* CMidiNewTrackDialog::list(int id) const
{
    return static_cast<CListBox*>(GetDlgItem(id));
}

// Null when the list is absent or has no selection, which OnAdd takes as "no choice".
CMidiTrack* CMidiNewTrackDialog::selectedTrack(const CListBox* box)
{
    const int index = box ? box->GetCurSel() : -1;
    return index >= 0 ? reinterpret_cast<CMidiTrack*>(box->GetItemData(index)) : nullptr;
}

BOOL CMidiNewTrackDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString name;
    name.LoadString(kStrNewTrack);
    SetDlgItemText(kName, name);
    if (m_twoTracks) {
        if (auto* keys = static_cast<CComboBox*>(GetDlgItem(kKey))) {
            FillProgramNameCombo(keys, false, 0);
            // The selection counts down from 127, so the default key 60 is item 67.
            keys->SetCurSel(127 - m_key);
        }
        if (CWnd* control = GetDlgItem(kOneTrackOnly))
            control->ShowWindow(SW_HIDE);
    } else {
        for (int id : kTwoTrackOnly)
            if (CWnd* control = GetDlgItem(id))
                control->ShowWindow(SW_HIDE);
        // The one list takes the room of both.
        CListBox* first = list(kFirstList);
        CListBox* second = list(kSecondList);
        if (first && second) {
            CRect a, b;
            first->GetWindowRect(&a);
            second->GetWindowRect(&b);
            CRect both;
            both.UnionRect(&a, &b);
            // The two rectangles are in screen coordinates, but MoveWindow places a child in its
            // parent's client coordinates.
            ScreenToClient(&both);
            first->MoveWindow(&both);
        }
    }
    fillLists();
    enableSecond();
    return TRUE;
}

// Rebuilds both lists in song order and selects the members' tracks again. Set m_first and
// m_second before calling it, since the old selections are lost with the old items. Selecting from
// code sends no LBN_SELCHANGE, so the change handlers do not run.
void CMidiNewTrackDialog::fillLists()
{
    for (int id : {kFirstList, kSecondList}) {
        CListBox* box = list(id);
        if (!box)
            continue;
        box->ResetContent();
        const CMidiTrack* chosen = id == kFirstList ? m_first : m_second;
        for (CMidiTrack* track = m_song ? m_song->GetNextTrack(nullptr) : nullptr; track;
             track = m_song->GetNextTrack(track)) {
            CString text;
            track->GetDisplayName(&text, false);
            const int item = box->AddString(text);
            box->SetItemData(item, reinterpret_cast<DWORD_PTR>(track));
            if (track == chosen)
                box->SetCurSel(item);
        }
    }
}

void CMidiNewTrackDialog::enableSecond()
{
    // The switch itself stays enabled, or the second track could not be turned on.
    for (int id : {kSecondList, kKey})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(m_secondOn);
}

void CMidiNewTrackDialog::OnFirstChange()
{
    m_first = selectedTrack(list(kFirstList));
    // With the switch on, the second track is the user's own choice and must not move with the
    // first.
    if (m_secondOn)
        return;
    m_second = m_first;
    // Both lists are filled from the same walk through the song, so the position can be carried
    // over.
    if (CListBox* second = list(kSecondList))
        second->SetCurSel(list(kFirstList)->GetCurSel());
}

void CMidiNewTrackDialog::OnSecondChange()
{
    m_second = selectedTrack(list(kSecondList));
}

void CMidiNewTrackDialog::OnKeyChange()
{
    auto* keys = static_cast<CComboBox*>(GetDlgItem(kKey));
    // The key is taken from the item data, because the position runs the other way.
    if (keys && keys->GetCurSel() >= 0)
        m_key = static_cast<int>(keys->GetItemData(keys->GetCurSel()));
}

void CMidiNewTrackDialog::OnSecondSwitch()
{
    m_secondOn = IsDlgButtonChecked(kSecondSwitch) == BST_CHECKED;
    // Switching off drops the separate second choice; the refill makes the second list show the
    // first track again.
    if (!m_secondOn) {
        m_second = m_first;
        fillLists();
    }
    enableSecond();
}

void CMidiNewTrackDialog::OnAdd()
{
    CMidiTrack* after = m_first;
    // Runs when no first track is chosen and ends on the song's last track.
    for (CMidiTrack* track = m_song && !after ? m_song->GetNextTrack(nullptr) : nullptr; track;
         track = m_song->GetNextTrack(track))
        after = track;
    // A song without a track has no part to add to.
    if (!after)
        return;
    CString name;
    GetDlgItemText(kName, name);
    CMidiPart* part = after->GetPart();
    // The new track goes right behind the chosen one: after index 2 it gets index 3. The song's
    // undo transaction records the addition.
    CMidiTrack* added = AddMidiTrack(m_song->GetUndoTransaction(), part, after->GetIndex() + 1, name);
    if (!added)
        return;
    // The new track becomes the first choice, and the second too unless the switch is on. This
    // must come before fillLists, which selects by these members.
    m_first = added;
    if (!m_secondOn)
        m_second = added;
    fillLists();
    part->RefreshScorePart();
}
