/*
 * Fills the box by counting down from 127, so an unsorted box has number n at index 127 - n.
 */
#include "playback/ProgramNameCombo.h"

#include "midi/InstrumentNames.h"
#include "midi/TrackEvent.h"
#include "platform/dlg/ComboBox.h"

void FillProgramNameCombo(CComboBox* combo, bool named, int set)
{
    if (!combo)
        return;
    for (int number = 127; number >= 0; --number) {
        const int item = combo->AddString(named ? GetDrumName(number, set) : vl::midi::GetPitchName(number));
        // Uses the returned index, so text and number match in a sorted box too.
        combo->SetItemData(item, DWORD_PTR(number));
    }
    combo->SetCurSel(0);
}
