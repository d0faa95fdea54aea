/*
 * Reads the recording settings into members when built, shows them in the controls and writes the
 * controls' state back on OK; Cancel leaves the settings as they were. While the dialog is open
 * the controls hold the current state, and the members serve as starting values and as fallbacks
 * for lists without a selection. Accent velocity, normal velocity and count-in share the indexes
 * 0, 1 and 2 across the values, the guarded edits and the spins. A change of port or channel
 * rebuilds the note lists, because their names depend on the channel. When the settings hold both
 * synchro start and a count-in, synchro start wins and the count-in opens at 0.
 */
#include "dialogs/midi/MidiMetronomeDialog.h"

#include "host/settings/PropertiesOwner.h"
#include "midi/InstrumentNames.h"
#include "platform/dlg/ComboBox.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/MidiChannelRouter.h"
#include "playback/ProgramNameCombo.h"
#include "playback/RecordingSettings.h"

#include <algorithm>
#include <string>

namespace {

// Zero-based, so this is the channel the list shows as 10, where General MIDI puts the drums.
constexpr int kPercussionChannel = 9;
// The position in this table is the index into m_values and m_edits, so the order must stay
// accent, normal, count-in.
constexpr int kSpins[3] = {CMidiMetronomeDialog::kAccentSpin, CMidiMetronomeDialog::kNormalSpin,
                           CMidiMetronomeDialog::kCountInSpin};

} // namespace

// One range entry serves the three spins: it spans 21037 to 21045 with the accent spin at 21041
// inside, so OnSpin has to check which id it got.
BEGIN_MESSAGE_MAP(CMidiMetronomeDialog, CDialog)
ON_BN_CLICKED(CMidiMetronomeDialog::kClicks, OnClicks)
ON_BN_CLICKED(CMidiMetronomeDialog::kNoClicks, OnNoClicks)
ON_BN_CLICKED(CMidiMetronomeDialog::kSynchroStart, OnSynchroStart)
ON_CONTROL(CBN_SELCHANGE, CMidiMetronomeDialog::kPort, OnDeviceOrChannel)
ON_CONTROL(CBN_SELCHANGE, CMidiMetronomeDialog::kChannel, OnDeviceOrChannel)
ON_CONTROL(EN_CHANGE, CMidiMetronomeDialog::kAccentVelocity, OnAccentChange)
ON_CONTROL(EN_CHANGE, CMidiMetronomeDialog::kNormalVelocity, OnNormalChange)
ON_CONTROL(EN_CHANGE, CMidiMetronomeDialog::kCountIn, OnCountInChange)
ON_NOTIFY_RANGE(UDN_DELTAPOS, CMidiMetronomeDialog::kCountInSpin, CMidiMetronomeDialog::kNormalSpin, OnSpin)
END_MESSAGE_MAP()

CMidiMetronomeDialog::CMidiMetronomeDialog(const CMidiChannelRouter* router, CWnd* pParent)
    : CDialog(IDD, pParent), m_router(router), m_clicks(CRecordingSettings::GetMetronome()),
      m_accentClick(CRecordingSettings::GetAccentClick()), m_beatClicks(CRecordingSettings::GetBeatClicks()),
      m_synchroStart(CRecordingSettings::GetSynchroStart()), m_port(CRecordingSettings::GetMetronomePort()),
      m_channel(std::clamp(CRecordingSettings::GetMetronomeChannel(), 0, 15)),
      m_accentNote(std::clamp(CRecordingSettings::GetAccentNote(), 0, 127)),
      m_normalNote(std::clamp(CRecordingSettings::GetNormalNote(), 0, 127)),
      m_values{std::clamp(CRecordingSettings::GetAccentVelocity(), 0, 127),
               std::clamp(CRecordingSettings::GetNormalVelocity(), 0, 127),
               m_synchroStart ? 0 : std::clamp(CRecordingSettings::GetCountInBars(), 0, 127)}
{
}

BOOL CMidiMetronomeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(kClicks, m_clicks ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kNoClicks, m_clicks ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(kAccentClick, m_accentClick ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kBeatClicks, m_beatClicks ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kSynchroStart, m_synchroStart ? BST_CHECKED : BST_UNCHECKED);
    // The saved port is matched by item data and not by position. A port missing from the list is
    // not selected by this loop, and without a selection OnOK writes the saved number back.
    if (auto* port = static_cast<CComboBox*>(GetDlgItem(kPort)); port && m_router) {
        FillDeviceCombo(*m_router, m_router->GetOutputMask(), port, 2, false);
        for (int i = 0; i < port->GetCount(); ++i)
            if (static_cast<int>(port->GetItemData(i)) == m_port)
                port->SetCurSel(i);
    }
    // The list shows 1 to 16 while the setting is 0 to 15, so the item's index is the channel
    // itself.
    if (auto* channel = static_cast<CComboBox*>(GetDlgItem(kChannel))) {
        for (int c = 1; c <= 16; ++c)
            channel->AddString(std::to_string(c).c_str());
        channel->SetCurSel(m_channel);
    }
    // Comes after the channel is selected, since the kind of names depends on that selection.
    fillNotes();
    for (int i = 0; i < 3; ++i)
        setNumber(i, m_values[i]);
    return TRUE;
}

void CMidiMetronomeDialog::fillNotes()
{
    // Drum names on the percussion channel, else the keys' pitch names (a program's name says nothing of a
    // key); the notes chosen stay.
    const bool drums = selectedData(kChannel, m_channel) == kPercussionChannel;
    for (auto [id, note] : {std::pair{kAccentNote, m_accentNote}, std::pair{kNormalNote, m_normalNote}})
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(id))) {
            // The lists are filled again at each channel change; without the reset the names would
            // pile up.
            combo->ResetContent();
            FillProgramNameCombo(combo, drums, kNameSetGeneralMidiDrums);
            // The selection counts down from 127: note 76 is item 51.
            combo->SetCurSel(127 - note);
        }
}

// Gives `fallback` when the control is absent or nothing is selected, so a setting the lists
// cannot show survives OK.
int CMidiMetronomeDialog::selectedData(int id, int fallback) const
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    if (!combo || combo->GetCurSel() < 0)
        return fallback;
    // The channel list holds no item data: its index is the channel.
    return id == kChannel ? combo->GetCurSel() : static_cast<int>(combo->GetItemData(combo->GetCurSel()));
}

void CMidiMetronomeDialog::OnDeviceOrChannel()
{
    // Both choices must be read before fillNotes empties the lists, or they would fall back to the
    // older notes.
    m_accentNote = selectedData(kAccentNote, m_accentNote);
    m_normalNote = selectedData(kNormalNote, m_normalNote);
    fillNotes();
}

// Reads the edit's digits by hand and caps at 127 after each one, so a long entry cannot overflow:
// "255" goes 2, 25, 127. An empty edit gives 0. The subtraction of '0' relies on the guard letting
// digits through and nothing else.
int CMidiMetronomeDialog::number(int index) const
{
    long long value = 0;
    for (char c : m_edits[index].GetText().str())
        value = std::min(value * 10 + (c - '0'), 127LL);
    return static_cast<int>(value);
}

// Clamps before storing and showing, so a spin at 127 or 0 stays there. Typed text does not pass
// through here, so m_values can lag behind the edit; number() gives what is really in it.
void CMidiMetronomeDialog::setNumber(int index, int value)
{
    m_values[index] = std::clamp(value, 0, 127);
    m_edits[index].SetText(*this, std::to_string(m_values[index]).c_str());
}

// Ticking one of the two boxes clears the other. CheckDlgButton sends no click message, so the two
// handlers do not call each other.
void CMidiMetronomeDialog::OnClicks()
{
    if (IsDlgButtonChecked(kClicks) == BST_CHECKED)
        CheckDlgButton(kNoClicks, BST_UNCHECKED);
}

void CMidiMetronomeDialog::OnNoClicks()
{
    if (IsDlgButtonChecked(kNoClicks) == BST_CHECKED)
        CheckDlgButton(kClicks, BST_UNCHECKED);
}

void CMidiMetronomeDialog::OnSynchroStart()
{
    // Setting the count-in to 0 cannot undo the tick, because OnCountInChange clears it for a
    // count above 0 and not for 0.
    if (IsDlgButtonChecked(kSynchroStart) == BST_CHECKED)
        setNumber(2, 0);
}

void CMidiMetronomeDialog::OnCountInChange()
{
    // The guard must handle the change first, so that number() reads the text it has settled on.
    if (m_edits[2].OnChange(*this) && number(2) > 0)
        CheckDlgButton(kSynchroStart, BST_UNCHECKED);
}

void CMidiMetronomeDialog::OnSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult)
{
    // An id that is not in the table gives index 3 and is ignored below.
    const int index = static_cast<int>(std::find(std::begin(kSpins), std::end(kSpins), static_cast<int>(id)) -
                                       std::begin(kSpins));
    if (index < 3) {
        // Steps by 1 whatever the size of the delta, starting from the edit's text so that a typed
        // number counts. The nonzero result below stops the spin control from moving its own
        // position.
        setNumber(index, number(index) + (reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta > 0 ? 1 : -1));
        if (index == 2 && m_values[2] > 0)
            CheckDlgButton(kSynchroStart, BST_UNCHECKED);
    }
    *pResult = 1;
}

void CMidiMetronomeDialog::OnOK()
{
    auto* settings = const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
    // Without program settings nothing is saved, yet the dialog still closes with OK.
    if (settings) {
        IPropertiesOwner& owner = *settings;
        CRecordingSettings::SetMetronome(owner, IsDlgButtonChecked(kClicks) == BST_CHECKED);
        CRecordingSettings::SetAccentClick(owner, IsDlgButtonChecked(kAccentClick) == BST_CHECKED);
        CRecordingSettings::SetBeatClicks(owner, IsDlgButtonChecked(kBeatClicks) == BST_CHECKED);
        CRecordingSettings::SetSynchroStart(owner, IsDlgButtonChecked(kSynchroStart) == BST_CHECKED);
        CRecordingSettings::SetMetronomePort(owner, selectedData(kPort, m_port));
        CRecordingSettings::SetMetronomeChannel(owner, selectedData(kChannel, m_channel));
        CRecordingSettings::SetAccentNote(owner, selectedData(kAccentNote, m_accentNote));
        CRecordingSettings::SetNormalNote(owner, selectedData(kNormalNote, m_normalNote));
        // The numbers come from the edits and not from m_values, which does not follow typing.
        CRecordingSettings::SetAccentVelocity(owner, number(0));
        CRecordingSettings::SetNormalVelocity(owner, number(1));
        CRecordingSettings::SetCountInBars(owner, number(2));
    }
    CDialog::OnOK();
}
