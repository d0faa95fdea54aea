#pragma once
// What both list editors of a MIDI event field share over their kind of list box (a plain combo box or a
// colour combo): the parameter's ending (MidiParamListEditing), showing the current choice, and Enter and
// Escape before the list's own key handling. The editors add their message maps, which route the list's
// selection and focus notifications to m_editing.

#include "midiedit/MidiParamListEditing.h"

class CMidiParam;

namespace vl::midiedit {

template <class List> class MidiParamList : public List
{
public:
    explicit MidiParamList(CMidiParam* param) : m_editing(param, *this) {}

    // Fill the list first, then show the field's choice.
    void ShowValue() { m_editing.showValue(); }
    CMidiParam* GetParam() const { return m_editing.param(); }

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        return m_editing.preTranslate(pMsg) ? TRUE : List::PreTranslateMessage(pMsg);
    }

protected:
    MidiParamListEditing m_editing;
};

} // namespace vl::midiedit
