#pragma once
// CMidiParamCombo: the in-place drop-down list of one field of a MIDI event (a pitch, a program, a key, a
// metre value). It opens on the field's current choice and ends the edit through its CMidiParam as
// MidiParamListEditing describes; it handles its own selection and focus notifications, so the list
// that hosts it needs to know nothing of them.

#include "midiedit/MidiParamList.h"
#include "platform/dlg/ComboBox.h"

class CMidiParamCombo : public vl::midiedit::MidiParamList<CComboBox>
{
public:
    using MidiParamList::MidiParamList;

    // Made as a drop-down list whatever kind is asked for; fill it with AddString, then ShowValue.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

protected:
    DECLARE_MESSAGE_MAP()
};
