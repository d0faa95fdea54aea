/*
 * Adds the time resolution and the instrument naming to the metre, key and tempo dialog it derives
 * from. The constructor takes the starting values from the song, opening shows them, and OK reads
 * them back before the base class closes the dialog.
 */
#include "dialogs/midi/MidiFileDialog.h"

#include "midi/Midi.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiPart.h"
#include "platform/dlg/ComboBox.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <string>

namespace {

// Resolutions past this are not read from files either.
constexpr long long kMaxTicksPerQuarter = 0x7FFF;

} // namespace

BEGIN_MESSAGE_MAP(CMidiFileDialog, CMidiMetreKeyDialog)
ON_CONTROL(EN_CHANGE, CMidiFileDialog::kResolution, OnResolutionChange)
END_MESSAGE_MAP()

CMidiFileDialog::CMidiFileDialog(const CMidiPart* part, CWnd* pParent)
    : CMidiMetreKeyDialog(IDD, part ? part->GetFirstSystem() : nullptr, false, pParent)
{
    if (CMidi* song = part ? part->GetSong() : nullptr) {
        m_ticksPerQuarter = song->GetTicksPerQuarter();
        // A negative kind becomes 0, so that the list opens with an entry selected.
        if (song->GetScore())
            m_nameKind = std::max(song->GetInstrumentList()->GetNameKind(), 0);
    }
}

BOOL CMidiFileDialog::OnInitDialog()
{
    CMidiMetreKeyDialog::OnInitDialog();
    m_resolution.SetText(*this, std::to_string(m_ticksPerQuarter).c_str());
    if (auto* kind = static_cast<CComboBox*>(GetDlgItem(kNameKind)))
        kind->SetCurSel(m_nameKind);
    return TRUE;
}

void CMidiFileDialog::OnOK()
{
    long long ticks = 0;
    // Capping after each digit keeps a long entry from overflowing: "99999" runs 9, 99, 999, 9999
    // and ends at 32767.
    for (char c : m_resolution.GetText().str())
        ticks = std::min(ticks * 10 + (c - '0'), kMaxTicksPerQuarter);
    // The opening text is set without the rule's check, so a song's 0 could still stand here; it
    // becomes 1.
    m_ticksPerQuarter = static_cast<int>(std::max(ticks, 1LL));
    if (auto* kind = static_cast<CComboBox*>(GetDlgItem(kNameKind)); kind && kind->GetCurSel() >= 0)
        m_nameKind = kind->GetCurSel();
    CMidiMetreKeyDialog::OnOK();
}
