#pragma once
// CEMFFrame: the window of a score document's score view. Its client is a CEMFSplitter, which shows the
// score alone or beside the scanned page image.

#include "app/ChildFrame.h"
#include "dialogs/EMFSplitter.h"

class CEMFFrame : public CChildFrame
{
    DECLARE_DYNCREATE(CEMFFrame)
public:
    CEMFSplitter& GetSplitter() { return m_splitter; }

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

private:
    CEMFSplitter m_splitter;
};
