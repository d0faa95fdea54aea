#pragma once
// CMenuListBox: the history list of the undo and redo drop-downs. Moving the mouse down the list selects
// every entry from the first to the one under the mouse (the steps to undo or redo); releasing the button
// tells the owner to carry them out.

#include "platform/dlg/ListBox.h"

class CMenuListBox : public CListBox
{
    DECLARE_DYNAMIC(CMenuListBox)
public:
    // Sent to the owner on release: WM_COMMAND (kChosenCommand, LBN_SELCHANGE) with the list's window.
    static constexpr UINT kChosenCommand = 35018;

    void SetNotifyOwner(CWnd* owner) { m_owner = owner; }
    CWnd* GetNotifyOwner() const { return m_owner; }
    // The entry last under the mouse, -1 when the mouse is above the list or the list is empty.
    int GetLastIndex() const { return m_lastIndex; }

protected:
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Selects up to the entry under the point; false when there is nothing to report.
    bool selectTo(CPoint point);

    CWnd* m_owner = nullptr;
    int m_lastIndex = 0;
};
