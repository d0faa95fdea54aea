#pragma once
// What both list editors of a MIDI event field (CMidiParamCombo, CMidiColorParamCombo) do with their
// CMidiParam: they open on the field's current choice; Enter and a new choice apply it and, when the
// field takes it, tell the owner once (CMidiParamEdit::kCompletionMessage, lParam the CMidiParam); Escape
// cancels; leaving the list applies the choice like Enter or, when it is refused, beeps and keeps the
// focus; a typed character the field does not allow beeps. Without a parameter nothing happens.

#include "platform/msg/Messages.h"

class CComboBox;
class CMidiParam;
class CWnd;

namespace vl::midiedit {

class MidiParamListEditing
{
public:
    MidiParamListEditing(CMidiParam* param, CComboBox& list) : m_param(param), m_list(list) {}

    CMidiParam* param() const { return m_param; }
    // Selects the field's current choice.
    void showValue();
    // Enter and Escape as the list receives them before its own key handling, and the characters the
    // field does not allow (they beep instead of choosing an entry); true when taken.
    bool preTranslate(const MSG* msg);
    void selectionChanged();
    void focusLost();

    // A printable character the field does not allow beeps and is refused (true); the editors share it.
    static bool refusesCharacter(const CMidiParam& param, UINT character);
    // Posts the completion to the editor's owner (its parent without one), once per edit.
    static void postCompletion(CWnd& editor, CMidiParam* param, bool& posted);

private:
    // Applies the list's choice; tells the owner when the field takes it.
    bool apply();

    CMidiParam* m_param;
    CComboBox& m_list;
    bool m_posted = false;
};

} // namespace vl::midiedit
