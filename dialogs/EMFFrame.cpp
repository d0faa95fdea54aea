#include "dialogs/EMFFrame.h"

IMPLEMENT_DYNCREATE(CEMFFrame, CChildFrame)

BOOL CEMFFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    return m_splitter.CreateClient(this, pContext);
}
