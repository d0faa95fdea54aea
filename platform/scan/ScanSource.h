#pragma once
// The scanner layer: one session at a time with a SANE device, walked through numbered states as the
// program's scanning code expects them:
//   1 nothing, 2 libsane usable, 3 sane_init done, 4 a device open (capabilities can be set),
//   5 sane_start done, 6 parameters read, 7 rows being read.
// Capabilities are the scanner's options: resolution ("resolution", or "x-resolution" and
// "y-resolution"), bit depth ("depth"), pixel type ("mode"), brightness and contrast; the frame is
// tl-x, tl-y, br-x, br-y. Options a device lacks are skipped. The rows are read on a worker while a
// modal loop runs; Esc cancels the device. Failures are remembered with the device's status text and
// shown in the boxes below.

#include "platform/core/String.h"
#include "platform/core/Types.h"
#include "platform/scan/ScanRows.h"

#include <vector>

class CWnd;

// Capability ids as the scan requests store them.
enum ScanCapability : WORD {
    kCapPixelType = 257,
    kCapUnits = 258,
    kCapAutoBright = 4352,
    kCapBrightness = 4353,
    kCapContrast = 4355,
    kCapXResolution = 4376,
    kCapYResolution = 4377,
    kCapBitDepth = 4395,
};

enum ScanPixelType { kScanPixelBw = 0, kScanPixelGray = 1, kScanPixelRgb = 2 };

// Item types of a capability value.
enum ScanItemType { kScanItemUint16 = 4, kScanItemBool = 6, kScanItemFix32 = 7 };

// Layer errors, numbered as their texts (ScanLayerErrorText).
enum ScanLayerError {
    kScanErrorNone = 0,
    kScanErrorCapGet = 2,
    kScanErrorCapSet = 3,
    kScanErrorManager = 4,
    kScanErrorSource = 5,
    kScanErrorNotState4 = 7,
    kScanErrorNoValues = 13,
};

// Process-wide settings of the layer.
struct ScanLayerSettings
{
    int showSourceDialog = 1; // a device has no dialog of its own: it then scans at its own settings
    int autoBrightness = 1;
    int resolution = 300; // dots per inch
    int brightness = 0;   // used when automatic brightness is off
};
ScanLayerSettings& GetScanLayerSettings();

struct ScanDevice
{
    CString name;
    CString vendor;
    CString model;
    CString type;
};

int GetScanSessionState();
// The first error since it was last cleared, with the device status of that moment.
int GetScanLayerError();
CString ScanLayerErrorText(int error);
CString GetScanStatusText();
void ClearScanLayerError();

bool LoadSourceManager();
bool UnloadSourceManager();
bool OpenSourceManager(CWnd* window);
bool CloseSourceManager();
// Opens the default device (GetDefaultScanDevice).
bool OpenDefaultSource();
CString GetOpenScanDevice();
bool CloseSource();
// sane_start with the capabilities set so far, then the parameters.
bool EnableSource(CWnd* window);
bool DisableSource();

// Sets one capability in state 4 (a box says so in any other state). Fix32 values carry the whole
// part in the upper 16 bits and the fraction in the lower.
bool SetCapOneValue(WORD capability, int itemType, LONG value);
// Whether the device offers a pixel type in `mask` (bit n for pixel type n); mask 0 accepts anything.
bool QueryPixelTypes(unsigned mask);
// The supported value nearest to `value`: ranges clamp, lists give their nearest item; brightness and
// contrast (-1000..1000) are first mapped onto the option's own range. 0 success, 1 failure.
int SetCapabilityNearest(WORD capability, LONG value);
// The capability's current value in its own unit (dpi, bits, ...), for checks and the scanned page.
bool GetCapabilityValue(WORD capability, double* value);
// The scan area in inches (left, top, right, bottom), set and read back as the device stores it.
bool SetScanLayout(const double frame[4]);
bool GetScanLayout(double frame[4]);

// Opens libsane and the default device for a scan, grey (8 bits) or black and white (1 bit), at the
// settings' resolution: 0, -1 (libsane unusable), -2 (sane_init failed), -3 (no device opens).
int OpenTwainSession(CWnd* window, bool grey);
void CloseTwainSession();
// One picture from the open device as a packed DIB (ScanRows.h), or empty when it failed or Esc
// cancelled it. The session stays in state 4.
std::vector<BYTE> AcquireNative(CWnd* window, const ScanLimits& limits = ScanLimits());

// The box "TWAIN Error" with the text, the layer error and, for device errors, the status texts.
void ShowTwainError(LPCTSTR text);

// Whether libsane initialises.
int HasTwainSources();
// The devices libsane sees (an empty list when none or when it does not initialise).
std::vector<ScanDevice> ListScanDevices();
// The device chosen in the source list, else $SANE_DEFAULT_DEVICE, else the first device.
CString GetDefaultScanDevice();
void SetChosenScanDevice(const CString& name);
// The source list: true when the user chose a device (kept in the settings store).
bool TWAIN_SelectImageSource(CWnd* window);
