/*
 * Lets the user edit a metre, key and tempo, held as list indices and beats per minute. The
 * constructor turns the system's values into indices, opening the dialog shows them, and OK takes
 * the selections back into the same members. Without a system the members keep their defaults.
 */
#include "dialogs/midi/MidiMetreKeyDialog.h"

#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiSystem.h"
#include "platform/dlg/ComboBox.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::uint32_t kMicrosecondsPerMinute = 60000000;

// Gives the exponent of the first power of two not below the value, at most 6: 4 gives 2, 6 gives
// 3, and 100 gives 6.
int indexOfPowerOfTwo(int value)
{
    int index = 0;
    while (index < 6 && (1 << index) < value)
        ++index;
    return index;
}

} // namespace

BEGIN_MESSAGE_MAP(CMidiMetreKeyDialog, CDialog)
ON_WM_HSCROLL()
ON_CONTROL(EN_CHANGE, CMidiMetreKeyDialog::kTempo, OnTempoChange)
ON_CONTROL(EN_KILLFOCUS, CMidiMetreKeyDialog::kTempo, OnTempoKillFocus)
END_MESSAGE_MAP()

CMidiMetreKeyDialog::CMidiMetreKeyDialog(UINT templateId, const CMidiSystem* system, bool tempoAtSystem,
                                         CWnd* pParent)
    : CDialog(templateId, pParent)
{
    if (!system)
        return;
    m_numeratorIndex = std::clamp(system->GetNumerator(), 1, 32) - 1;
    m_denominatorIndex = indexOfPowerOfTwo(system->GetDenominator());
    if (const CMidiMetaKeySignature* key = system->GetFirstKeySignatureEvent()) {
        // Seven flats to seven sharps, -7 to 7, become entries 0 to 14, so three flats give 4 and
        // the key list must keep that order.
        m_keyIndex = std::clamp(key->GetKey() + 7, 0, 14);
        m_mode = key->GetMode() ? 1 : 0;
    }
    const CMidi* song = system->GetSong();
    const CMidiTempo* tempo = song && tempoAtSystem ? song->FindTempoAt(system->GetStartTick()) : nullptr;
    // The song's own tempo event serves when no tempo was looked up at the system or none was
    // found there.
    if (!tempo && song)
        tempo = song->GetTempoEvent();
    // The check prevents a division by zero, and the division drops the fraction: 500000 gives
    // 120, 700000 gives 85.
    if (tempo && tempo->GetMicrosecondsPerQuarter() > 0)
        m_initialTempo = static_cast<int>(kMicrosecondsPerMinute / tempo->GetMicrosecondsPerQuarter());
}

BOOL CMidiMetreKeyDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* numerator = static_cast<CComboBox*>(GetDlgItem(kNumerator))) {
        for (int n = 1; n <= 32; ++n)
            numerator->AddString(std::to_string(n).c_str());
        numerator->SetCurSel(m_numeratorIndex);
    }
    if (auto* denominator = static_cast<CComboBox*>(GetDlgItem(kDenominator))) {
        for (int i = 0; i <= 6; ++i)
            denominator->AddString(std::to_string(1 << i).c_str());
        denominator->SetCurSel(m_denominatorIndex);
    }
    if (auto* key = static_cast<CComboBox*>(GetDlgItem(kKey)))
        key->SetCurSel(m_keyIndex);
    CheckRadioButton(kMajor, kMinor, m_mode ? kMinor : kMajor);
    m_tempo.Init(*this, m_initialTempo);
    return TRUE;
}

void CMidiMetreKeyDialog::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Scroll messages of the dialog's horizontal bars all arrive here, so those from other bars
    // are ignored.
    if (m_tempo.IsBar(*this, pScrollBar))
        m_tempo.OnScroll(*this, nSBCode, nPos);
}

void CMidiMetreKeyDialog::OnOK()
{
    auto selection = [this](int id, int fallback) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
        // A combo box without a selection reports -1; the earlier index then stays.
        return combo && combo->GetCurSel() >= 0 ? combo->GetCurSel() : fallback;
    };
    m_numeratorIndex = selection(kNumerator, m_numeratorIndex);
    m_denominatorIndex = selection(kDenominator, m_denominatorIndex);
    m_keyIndex = selection(kKey, m_keyIndex);
    m_mode = GetCheckedRadioButton(kMajor, kMinor) == kMinor ? 1 : 0;
    // Pressing Enter leaves the focus in the tempo edit, so its focus-loss handling is run here
    // before the dialog closes.
    m_tempo.OnKillFocus(*this);
    CDialog::OnOK();
}
