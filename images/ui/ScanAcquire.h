#pragma once
// Scanning into a page: the scanner session opened for one picture, the requests of ScanRequests.h
// applied in order, the picture taken into a new image handle, cut to the frame asked for when the
// device changed it, and brought to the page holder's polarity.

#include "images/ImageHandle.h"

class CWnd;

// 0, or -1 (no handle given, no device, or no picture: `out` is then none). The device is cancelled,
// closed and libsane left on every road; the request list is emptied.
int AcquireFromScanner(CWnd* parent, bool showSourceDialog, ImageHandle* out, bool grey);
// One page at the device's own settings (a device has no dialog of its own) into `slot`: 0, or the
// image library's code -1.
int AcquirePageWithSourceUI(CWnd* window, ImageHandle* slot);
// The part of a picture of `width` x `height` that the frame asked for covers within the frame the
// device gave (both in inches: left, top, right, bottom), clamped to the picture. False when the device's
// frame is empty or the cut would be.
bool ScanCutRect(const double asked[4], const double got[4], int width, int height, int* x, int* y,
                 int* cutWidth, int* cutHeight);
