#include "midiedit/MidiBaseFrame.h"

IMPLEMENT_DYNCREATE(CMidiBaseFrame, CChildFrame)
