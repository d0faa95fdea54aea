#pragma once
// The common part of the standard controls: each is a CWnd over a Qt widget that reports to its parent
// through WM_COMMAND (lParam: the control's handle) or WM_NOTIFY, and answers its control messages in
// DefWindowProc so that SendMessage from the program reaches it.

#include "platform/dlg/ControlMessages.h"
#include "platform/wnd/Wnd.h"

namespace vl {

class ControlWnd : public CWnd
{
public:
    // Sends WM_COMMAND with `code` to the parent.
    void notifyParent(UINT code);
    // Sends WM_NOTIFY to the parent; fills the header's sender fields.
    LRESULT sendNotify(NMHDR* header);

protected:
    BOOL createControl(QWidget* widget, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void PostNcDestroy() override;

public:
    // Controls made from a template belong to their dialog and delete themselves with it.
    bool m_bAutoDelete = false;
};

} // namespace vl
