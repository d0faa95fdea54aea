/*
 * Keeps the pending scan requests and the scan frame in one static record, reached through
 * requests(). Setting the frame also queues a request with id 0; resetting the frame leaves the
 * list alone, and clearing the list leaves the frame alone.
 */
#include "images/ScanRequests.h"

namespace {

struct Requests
{
    std::vector<CGearScanCap> list;
    double frame[4] = {-1.0, -1.0, -1.0, -1.0};
};

Requests& requests()
{
    static Requests r;
    return r;
}

} // namespace

int AddScanCapability(int kind, DWORD value)
{
    // Indexed by kind - kScanContrast, so the order must follow the enum.
    static const WORD ids[] = {4355, 4353, 4376, 4377, 4395}; // contrast .. bit depth
    if (kind < kScanContrast || kind > kScanBitDepth)
        return 0;
    requests().list.push_back(CGearScanCap{ids[kind - kScanContrast], value});
    return 0;
}

void SetScanFrame(double left, double top, double right, double bottom)
{
    Requests& r = requests();
    r.frame[0] = left;
    r.frame[1] = top;
    r.frame[2] = right;
    r.frame[3] = bottom;
    r.list.push_back(CGearScanCap{0, 0});
}

void ResetScanFrame()
{
    for (double& edge : requests().frame)
        edge = -1.0;
}

const double* GetScanFrame()
{
    return requests().frame;
}

const std::vector<CGearScanCap>& GetScanRequests()
{
    return requests().list;
}

void ClearScanRequests()
{
    requests().list.clear();
}
