/*
 * Ties the wait cursor and the message pane text to one object's lifetime: the constructor keeps
 * the cursor it replaces and the destructor puts it back.
 */
#include "images/ui/WaitStatus.h"

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "platform/core/String.h"
#include "platform/wnd/Cursor.h"

namespace {

constexpr UINT IDS_PLEASE_WAIT = 63056;
constexpr UINT AFX_IDS_IDLEMESSAGE_TEXT = 57345;

void setMessagePane(UINT textId)
{
    CMainFrame* frame = GetMainFrame();
    // Without a main frame or its status bar, only the cursor changes.
    if (!frame || !frame->GetStatusBar().GetSafeHwnd())
        return;
    CString text;
    text.LoadString(textId);
    frame->GetStatusBar().SetPaneText(0, text);
}

} // namespace

CWaitStatus::CWaitStatus()
{
    m_oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    setMessagePane(IDS_PLEASE_WAIT);
}

CWaitStatus::~CWaitStatus()
{
    setMessagePane(AFX_IDS_IDLEMESSAGE_TEXT);
    SetCursor(m_oldCursor);
}
