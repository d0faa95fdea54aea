#pragma once
// CImageFrame: the window of a page-image document.

#include "app/ChildFrame.h"

class CImageFrame : public CChildFrame
{
    DECLARE_DYNCREATE(CImageFrame)
};
