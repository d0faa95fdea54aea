#pragma once
// CCmdUI: one command's user-interface item (menu entry, tool-bar button, pane) asked for its state.
// Update handlers call Enable, SetCheck, SetRadio and SetText; the item kinds derive from this class and
// apply the state. The base keeps the last state so that callers without an item can read it.

#include "platform/core/String.h"
#include "platform/core/Types.h"

class CCmdTarget;

class CCmdUI
{
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    // The handler declines: the request goes on to the next command target.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks `target` (and its routing) for the state. With bDisableIfNoHandler, a command that has neither
    // an update handler nor a command handler is disabled. TRUE when some handler answered.
    BOOL DoUpdate(CCmdTarget* target, BOOL bDisableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    // The state set last.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    BOOL m_bRadio = FALSE;
    BOOL m_bTextSet = FALSE;
    CString m_strText;
};
