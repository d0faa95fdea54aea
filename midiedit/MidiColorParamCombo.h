#pragma once
// CMidiColorParamCombo: the in-place list of a MIDI event's channel (or, on a staff's track, its voice),
// each entry in its colour. It opens on the field's current choice and ends the edit through its
// CMidiParam as MidiParamListEditing describes, handling its own selection and focus notifications; fill
// it with AddColor, then ShowValue.

#include "midiedit/ColorCombo.h"
#include "midiedit/MidiParamList.h"

class CMidiColorParamCombo : public vl::midiedit::MidiParamList<CColorCombo>
{
public:
    using MidiParamList::MidiParamList;

    // Made as CColorCombo makes it, with its selection field as high as the parent's font, so that it
    // fits the cell it edits.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

protected:
    DECLARE_MESSAGE_MAP()
};
