#pragma once
// CWaitStatus: for the time of a long image operation the wait cursor shows and the main frame's
// message pane says "Please Wait..."; at the end the pane says "Ready" and the cursor comes back.

#include "platform/core/Types.h"

class CWaitStatus
{
public:
    CWaitStatus();
    ~CWaitStatus();
    CWaitStatus(const CWaitStatus&) = delete;
    CWaitStatus& operator=(const CWaitStatus&) = delete;

private:
    HCURSOR m_oldCursor = nullptr;
};
