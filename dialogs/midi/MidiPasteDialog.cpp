/*
 * Collects the choices for a special paste and hands them out through getters once OK is pressed.
 * Time is the one choice kept current while the dialog is open: m_time and the edit are set
 * together by showTime, and spins and loss of focus snap it to the step grid. Count, paste mode,
 * one-track choice and target track are read from the controls in OnOK. Two guards test typed
 * text, one through the part's time parser and one through isCount.
 */
#include "dialogs/midi/MidiPasteDialog.h"

#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "platform/dlg/ComboBox.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <string>

namespace {

// The length test must come before stoi: three characters cannot overflow an int, while a long run
// of digits would make stoi throw. "100" passes and "101" does not.
bool isCount(const CString& text)
{
    return CEditGuard::IsPositive(text) && text.str().size() <= 3 && std::stoi(text.str()) <= CMidiPasteDialog::kMaxCount;
}

} // namespace

BEGIN_MESSAGE_MAP(CMidiPasteDialog, CDialog)
ON_CONTROL(EN_CHANGE, CMidiPasteDialog::kTime, OnTimeChange)
ON_CONTROL(EN_CHANGE, CMidiPasteDialog::kCount, OnCountChange)
ON_CONTROL(EN_KILLFOCUS, CMidiPasteDialog::kTime, OnTimeKillFocus)
ON_NOTIFY(UDN_DELTAPOS, CMidiPasteDialog::kTimeSpin, OnTimeSpin)
ON_NOTIFY(UDN_DELTAPOS, CMidiPasteDialog::kCountSpin, OnCountSpin)
END_MESSAGE_MAP()

CMidiPasteDialog::CMidiPasteDialog(CMidiPart* part, int time, const CMidiTrack* track, int snapStep, CWnd* pParent)
    : CDialog(IDD, pParent), m_part(part), m_time(std::max(time, 0)),
      m_step(snapStep > 0 ? snapStep : (part && part->GetSong() ? part->GetSong()->GetTicksPerQuarter() : 120)),
      m_trackIndex(part && track ? std::max(part->IndexOfTrack(track), 0) : 0),
      m_timeEdit(kTime, [this](const CString& text) { return m_part && m_part->ParseTime(text) >= 0; }),
      m_countEdit(kCount, isCount)
{
}

// Rounds down to the grid and lifts negative ticks to 0: with a step of 120, tick 250 becomes 240.
int CMidiPasteDialog::snap(int tick) const
{
    return std::max(tick, 0) / m_step * m_step;
}

// Sets member and text together so that they agree. Without a part there is no time format, and
// the plain tick number is shown.
void CMidiPasteDialog::showTime(int tick)
{
    m_time = tick;
    m_timeEdit.SetText(*this, m_part ? m_part->FormatTime(tick) : CString(std::to_string(tick).c_str()));
}

// Text that is not a valid count, such as an empty edit, counts as 1.
int CMidiPasteDialog::typedCount() const
{
    return isCount(m_countEdit.GetText()) ? std::stoi(m_countEdit.GetText().str()) : 1;
}

BOOL CMidiPasteDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The opening time is shown unsnapped; with a part, it is snapped when the edit loses focus or
    // on OK.
    showTime(m_time);
    m_countEdit.SetText(*this, "1");
    CheckRadioButton(kAsNewTracks, kShift, kMix);
    CheckRadioButton(kSeparate, kIntoOne, kSeparate);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kTrack)); combo && m_part) {
        for (int index = 0; index < m_part->GetTrackCount(); ++index) {
            CString name;
            m_part->GetTrack(index)->GetDisplayName(&name, false);
            // The item carries the track's index in the part, which OnOK reads back.
            combo->SetItemData(combo->AddString(name), static_cast<DWORD_PTR>(index));
        }
        combo->SetCurSel(m_trackIndex);
    }
    return TRUE;
}

// Writes the snapped time back into the edit. A parse result below 0 ends up as 0 through snap.
void CMidiPasteDialog::OnTimeKillFocus()
{
    if (m_part)
        showTime(snap(m_part->ParseTime(m_timeEdit.GetText())));
}

void CMidiPasteDialog::OnTimeSpin(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* change = reinterpret_cast<NMUPDOWN*>(pNMHDR);
    // The arrows step by the snap step; up is later.
    showTime(snap(m_time + (change->iDelta > 0 ? m_step : -m_step)));
    *pResult = 1;
}

void CMidiPasteDialog::OnCountSpin(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* change = reinterpret_cast<NMUPDOWN*>(pNMHDR);
    // Holds the count at the ends, so a step up from 100 or down from 1 changes nothing.
    const int count = std::clamp(typedCount() + (change->iDelta > 0 ? 1 : -1), 1, kMaxCount);
    m_countEdit.SetText(*this, CString(std::to_string(count).c_str()));
    *pResult = 1;
}

void CMidiPasteDialog::OnOK()
{
    // Enter can press OK while the time edit still has the focus, so the typed time is taken over
    // here.
    OnTimeKillFocus();
    m_count = typedCount();
    // The button ids are consecutive and the paste modes must be numbered in the same order:
    // kReplace gives 21009 - 21007 = 2. The max turns "no button checked" into the first mode.
    m_how = static_cast<vl::midiedit::PasteHow>(std::max(GetCheckedRadioButton(kAsNewTracks, kShift), kAsNewTracks) -
                                                kAsNewTracks);
    m_intoOne = GetCheckedRadioButton(kSeparate, kIntoOne) == kIntoOne;
    // Without a selection the index from the constructor stays.
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kTrack)); combo && combo->GetCurSel() >= 0)
        m_trackIndex = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
    CDialog::OnOK();
}
