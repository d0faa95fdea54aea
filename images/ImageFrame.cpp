/*
 * Supplies the MFC run-time class data for creating CImageFrame dynamically.
 */
#include "images/ImageFrame.h"

IMPLEMENT_DYNCREATE(CImageFrame, CChildFrame)
