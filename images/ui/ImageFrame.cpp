/*
 * Lets the framework create the image window's frame at run time.
 */
#include "images/ui/ImageFrame.h"

IMPLEMENT_DYNCREATE(CImageFrame, CChildFrame)
