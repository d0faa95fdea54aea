#pragma once
// CEMFFrame: the window of a score document's score view.

#include "app/ChildFrame.h"

class CEMFFrame : public CChildFrame
{
    DECLARE_DYNCREATE(CEMFFrame)
};
