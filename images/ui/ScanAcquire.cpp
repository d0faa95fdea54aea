/*
 * Takes one picture from a scanner into a new image handle. AcquireFromScanner opens the session,
 * applies the queued requests in order, takes the picture and closes the session before it
 * converts, cuts and normalises the result. The layer settings and the request list are shared
 * state outside these functions, so callers queue their requests anew for each scan.
 */
#include "images/ui/ScanAcquire.h"

#include "images/ImageOps.h"
#include "images/ScanRequests.h"
#include "platform/scan/ScanSource.h"
#include "platform/wnd/Wnd.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

void bringToFront(CWnd* window)
{
    if (!window || !window->GetSafeHwnd() || CWnd::GetFocus() == window)
        return;
    window->SetFocus();
    window->SetActiveWindow();
    window->SetForegroundWindow();
}

ScanLimits imageLimits()
{
    ScanLimits limits;
    limits.maxSide = kMaxImageSide;
    limits.maxPixelBytes = kMaxImagePixelBytes;
    return limits;
}

} // namespace

bool ScanCutRect(const double asked[4], const double got[4], int width, int height, int* x, int* y,
                 int* cutWidth, int* cutHeight)
{
    const double gotWidth = std::fabs(got[2] - got[0]);
    const double gotHeight = std::fabs(got[3] - got[1]);
    // The negated comparisons also turn away a frame that is not a number.
    if (!(gotWidth > 1e-9) || !(gotHeight > 1e-9) || width <= 0 || height <= 0)
        return false;
    // Computed in doubles and clamped before truncation, so that a whole-area frame asked for never
    // reaches beyond the picture.
    auto clampTo = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, double(limit))); };
    // Inches become pixels through the share of the device's frame. Asked 1, 1, 5, 6 within a
    // given 0, 0, 8, 10 on an 800 x 1000 picture yields x 100, y 100 and a cut of 400 x 500.
    const int left = clampTo(std::fabs(asked[0] - got[0]) / gotWidth * width, width);
    const int top = clampTo(std::fabs(asked[1] - got[1]) / gotHeight * height, height);
    const int w = clampTo(std::fabs(asked[2] - asked[0]) / gotWidth * width, width - left);
    const int h = clampTo(std::fabs(asked[3] - asked[1]) / gotHeight * height, height - top);
    if (w <= 0 || h <= 0)
        return false;
    *x = left;
    *y = top;
    *cutWidth = w;
    *cutHeight = h;
    return true;
}

int AcquireFromScanner(CWnd* parent, bool showSourceDialog, ImageHandle* out, bool grey)
{
    if (!out)
        return -1;
    *out = nullptr;
    ScanLayerSettings& settings = GetScanLayerSettings();
    settings.showSourceDialog = showSourceDialog ? 1 : 0;
    settings.autoBrightness = 0;
    if (OpenTwainSession(parent, grey) != 0) {
        ClearScanRequests();
        return -1;
    }
    bringToFront(parent);
    // Allocated before the scan, so that running out of memory here costs no picture.
    auto* handle = new (std::nothrow) RasterImage*(nullptr);
    if (!handle) {
        CloseTwainSession();
        ClearScanRequests();
        return -1;
    }

    const double* asked = GetScanFrame();
    double got[4] = {0, 0, 0, 0};
    bool frameGot = false;
    for (const CGearScanCap& request : GetScanRequests()) {
        // An id of 0 marks the frame's place in the list. The frame is read back after setting
        // because the device may have adjusted it.
        if (request.id != 0) {
            SetCapabilityNearest(request.id, static_cast<LONG>(request.value));
        } else if (SetScanLayout(asked)) {
            frameGot = GetScanLayout(got);
        }
    }

    const std::vector<BYTE> dib = AcquireNative(parent, imageLimits());
    bringToFront(parent);
    CloseTwainSession();
    bringToFront(parent);
    ClearScanRequests();
    *handle = dib.empty() ? nullptr : NewImageFromGlobalDib(dib.data(), dib.size());
    // An empty transfer and a failed conversion end alike: the handle is freed and `out` stays
    // null.
    if (!*handle) {
        DeleteHandleImage(&handle);
        return -1;
    }

    // Devices store the frame in their own fixed-point units: only a real change is cut away.
    auto changed = [&] {
        for (int i = 0; i < 4; ++i)
            if (std::fabs(got[i] - asked[i]) > 1e-3)
                return true;
        return false;
    };
    if (frameGot && changed()) {
        int x = 0, y = 0, w = 0, h = 0;
        const int width = GetImageWidth(*handle);
        const int height = GetImageHeight(*handle);
        // A cut equal to the whole picture is skipped, and if cropping fails the uncut picture is
        // kept.
        if (ScanCutRect(asked, got, width, height, &x, &y, &w, &h) && (x || y || w != width || h != height)) {
            RasterImage* cut = CropImage(*handle, x, y, w, h);
            if (cut) {
                DeleteImage(*handle);
                *handle = cut;
            }
        }
    }
    NormalizeBilevelPolarity(handle, nullptr);
    *out = handle;
    return 0;
}

int AcquirePageWithSourceUI(CWnd* window, ImageHandle* slot)
{
    if (!slot)
        return -1;
    // With the list empty, no capability or frame is sent to the device.
    ClearScanRequests();
    return AcquireFromScanner(window, true, slot, true);
}
