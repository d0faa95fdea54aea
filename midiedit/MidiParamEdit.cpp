/*
 * Handles the keys of an in-place edit itself: OnKeyDown ends the edit, passes scrolling keys to
 * the parent or moves and deletes in the QLineEdit, while OnChar filters and inserts the text.
 * Enter and focus loss both hand the text to the CMidiParam, and its edit state together with
 * m_completed keeps a finished edit from being applied again when the focus leaves.
 */
#include "midiedit/MidiParamEdit.h"

#include "midi/MidiParam.h"
#include "midiedit/MidiParamListEditing.h"
#include "platform/dlg/ControlStyles.h"
#include "platform/dlg/MessageBox.h"
#include "platform/msg/KeyState.h"
#include "platform/msg/Messages.h"
#include "platform/wnd/WindowMessageMap.h"

#include <QLineEdit>

namespace {

// The keys that move in the event list rather than in the edit.
bool belongsToParent(UINT key)
{
    // These are virtual key codes, so OnChar must not use this test: VK_UP is 38, which as a
    // character is '&'.
    return key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN;
}

} // namespace

BEGIN_MESSAGE_MAP(CMidiParamEdit, CEdit)
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CMidiParamEdit::Create(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!CEdit::Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, rect, pParentWnd,
                       nID))
        return FALSE;
    if (m_param) {
        SetWindowText(m_param->Format());
        // Selects the whole value, so that the first typed character replaces it.
        SetSel(0, -1);
    }
    return TRUE;
}

CString CMidiParamEdit::text() const
{
    CString value;
    GetWindowText(value);
    return value;
}

void CMidiParamEdit::complete()
{
    vl::midiedit::MidiParamListEditing::postCompletion(*this, m_param, m_completed);
}

void CMidiParamEdit::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (!m_param)
        return;
    if (nChar == VK_RETURN) {
        // The edit ends on Enter even with a refused value; the owner reads the state.
        m_param->Apply(text());
        complete();
        return;
    }
    if (nChar == VK_ESCAPE) {
        m_param->Cancel();
        return;
    }
    if (belongsToParent(nChar)) {
        // The original lParam goes along, so the parent gets the same repeat count and key flags.
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_KEYDOWN, nChar, currentMessage()->lParam);
        return;
    }
    // With a parameter set, the keys arrive here as messages, so editing and caret movement are
    // carried out on the line edit directly. Shift extends the selection.
    auto* line = qobject_cast<QLineEdit*>(widget());
    if (!line)
        return;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (nChar) {
    case VK_BACK: line->backspace(); break;
    case VK_DELETE: line->del(); break;
    case VK_LEFT: line->cursorBackward(shift); break;
    case VK_RIGHT: line->cursorForward(shift); break;
    case VK_HOME: line->home(shift); break;
    case VK_END: line->end(shift); break;
    default: break;
    }
}

void CMidiParamEdit::OnKeyUp(UINT nChar, UINT, UINT)
{
    if (m_param && belongsToParent(nChar))
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_KEYUP, nChar, currentMessage()->lParam);
}

void CMidiParamEdit::OnChar(UINT nChar, UINT, UINT)
{
    // Control characters (Enter, Backspace, Escape) were handled as keys.
    if (!m_param || nChar < 32)
        return;
    if (vl::midiedit::MidiParamListEditing::refusesCharacter(*m_param, nChar))
        return;
    if (auto* line = qobject_cast<QLineEdit*>(widget()))
        line->insert(QString(QChar(static_cast<char16_t>(nChar))));
}

void CMidiParamEdit::OnKillFocus(CWnd*)
{
    Default();
    // After Enter, m_completed stops a second Apply even if the value was refused; after Escape
    // the state is checked instead, since no completion was posted.
    if (!m_param || m_completed || m_param->GetEditState() != CMidiParam::EditState::Editing)
        return;
    // A refused value brings the focus back, so the user has to correct it or press Escape.
    if (!m_param->Apply(text())) {
        MessageBeep(MB_OK);
        SetFocus();
    }
}
