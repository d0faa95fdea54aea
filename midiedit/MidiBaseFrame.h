#pragma once
// CMidiBaseFrame: the window of a MIDI document's views.

#include "app/ChildFrame.h"

class CMidiBaseFrame : public CChildFrame
{
    DECLARE_DYNCREATE(CMidiBaseFrame)
};
