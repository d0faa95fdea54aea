#include "dialogs/EMFFrame.h"

IMPLEMENT_DYNCREATE(CEMFFrame, CChildFrame)
