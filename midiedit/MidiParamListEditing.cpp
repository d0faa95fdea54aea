#include "midiedit/MidiParamListEditing.h"

#include "midi/MidiParam.h"
#include "midiedit/MidiParamEdit.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/MessageBox.h"

namespace vl::midiedit {

void MidiParamListEditing::showValue()
{
    if (m_param)
        m_list.SetCurSel(m_param->GetCurrentIndex());
}

bool MidiParamListEditing::preTranslate(const MSG* msg)
{
    if (!m_param || !msg)
        return false;
    if (msg->message == WM_CHAR)
        return refusesCharacter(*m_param, static_cast<UINT>(msg->wParam));
    if (msg->message != WM_KEYDOWN)
        return false;
    if (msg->wParam == VK_RETURN) {
        // A refused choice keeps the list open.
        apply();
        return true;
    }
    if (msg->wParam == VK_ESCAPE) {
        m_param->Cancel();
        return true;
    }
    return false;
}

void MidiParamListEditing::selectionChanged()
{
    if (m_param)
        apply();
}

void MidiParamListEditing::focusLost()
{
    // Once the edit has ended, the owner taking the editor away moves the focus: nothing more to do.
    if (!m_param || m_posted || m_param->GetEditState() != CMidiParam::EditState::Editing)
        return;
    if (!apply()) {
        MessageBeep(MB_OK);
        m_list.SetFocus();
    }
}

bool MidiParamListEditing::apply()
{
    if (m_posted || !m_param->ApplyIndex(m_list.GetCurSel()))
        return false;
    postCompletion(m_list, m_param, m_posted);
    return true;
}

bool MidiParamListEditing::refusesCharacter(const CMidiParam& param, UINT character)
{
    // Control characters (Enter, Escape, Backspace) keep their own handling.
    if (character < 32 || character == 127)
        return false;
    // Event texts are single bytes: only the printable ASCII characters are typed.
    const CString allowed = param.GetAllowedChars();
    if (character < 127 && (allowed.IsEmpty() || allowed.Find(static_cast<char>(character)) >= 0))
        return false;
    MessageBeep(MB_OK);
    return true;
}

void MidiParamListEditing::postCompletion(CWnd& editor, CMidiParam* param, bool& posted)
{
    if (posted)
        return;
    posted = true;
    if (CWnd* owner = editor.GetOwner())
        owner->PostMessage(CMidiParamEdit::kCompletionMessage, 0, reinterpret_cast<LPARAM>(param));
}

} // namespace vl::midiedit
