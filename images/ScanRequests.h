#pragma once
// The scanner requests the scanning dialog fills before a scan, in the order added, and the scan frame
// they refer to. Process-wide and used on the user-interface thread only; the scan empties the list.

#include "platform/core/Types.h"

#include <vector>

struct CGearScanCap
{
    WORD id = 0;     // a capability id; 0: apply the scan frame
    DWORD value = 0; // the capability's value
};

// Kinds of AddScanCapability.
enum ScanRequestKind {
    kScanContrast = 3,
    kScanBrightness = 4,
    kScanXResolution = 5,
    kScanYResolution = 6,
    kScanBitDepth = 7,
};

// Appends a request; other kinds are ignored. 0.
int AddScanCapability(int kind, DWORD value);
// Stores the frame (inches: left, top, right, bottom) and appends a request to apply it.
void SetScanFrame(double left, double top, double right, double bottom);
// All -1.0 again (every page holder does this when made).
void ResetScanFrame();
const double* GetScanFrame();
const std::vector<CGearScanCap>& GetScanRequests();
void ClearScanRequests();
