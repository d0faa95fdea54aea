#pragma once
// CMidiParamEdit: the in-place edit of one field of a MIDI event. It shows the field's value, lets through
// only the characters the field allows (others beep), and ends the edit through its CMidiParam: Enter
// applies and tells the owner once (kCompletionMessage, lParam the CMidiParam), Escape cancels, and
// leaving the edit applies the value or, when it is refused, beeps and keeps the focus. Page Up, Page Down
// and the up and down arrows go to the parent (the event list scrolls); the characters with those codes
// are typed like any other.

#include "platform/dlg/Edit.h"

class CMidiParam;

class CMidiParamEdit : public CEdit
{
public:
    static constexpr UINT kCompletionMessage = WM_USER + 100;

    // Without a parameter the edit is a plain one.
    explicit CMidiParamEdit(CMidiParam* param) : m_param(param) {}

    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
    CMidiParam* GetParam() const { return m_param; }

    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKillFocus(CWnd* pNewWnd);

protected:
    // The edit sees its keys as messages, so that it can filter them before the text changes.
    bool translatesKeys() const override { return m_param != nullptr; }
    DECLARE_MESSAGE_MAP()

private:
    CString text() const;
    // Posts the completion once per edit: Enter arrives as a key-down, a key-up and a character.
    void complete();

    CMidiParam* m_param;
    bool m_completed = false;
};
