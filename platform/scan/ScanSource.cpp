/*
 * Runs one scan session on top of SANE behind a TWAIN-like set of calls. A single shared record
 * holds a state that climbs from 1 to 7: library asked for (2), library initialised (3), device
 * open (4), scan started (5), parameters accepted (6), rows being read (7). Closing the device or
 * the library first undoes the states above it. Options can be set only in state 4, so a session
 * is opened, its capabilities and frame are set, the picture is acquired and the session is
 * closed. A worker thread reads the rows while the calling thread keeps events running, and
 * ConvertScanRows makes the DIB.
 */
#include "platform/scan/ScanSource.h"

#include "platform/core/Log.h"
#include "platform/dlg/MessageBox.h"
#include "platform/settings/ProfileStore.h"
#include "platform/wnd/Wnd.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr const char* kSection = "Scanner";
constexpr const char* kDeviceEntry = "Device";
constexpr const char* kErrorCaption = "TWAIN Error";

// The one session record. It has no lock, so it belongs to the calling thread; the read worker
// touches only its ReadJob.
struct Layer
{
    int state = 1;
    // Non-null exactly while state is 4 or more.
    SANE_Handle handle = nullptr;
    CString device;
    HWND parent = nullptr; // by handle: the window may be gone when the session closes
    bool hideDialog = false;
    int error = kScanErrorNone;
    SANE_Status rc = SANE_STATUS_GOOD; // the failing call's status
    SANE_Status cc = SANE_STATUS_GOOD; // the device's condition at that moment
    SANE_Status last = SANE_STATUS_GOOD;
    SANE_Parameters params{};
    ScanLayerSettings settings;
};

Layer& layer()
{
    static Layer l;
    return l;
}

// Keeps the first failure until ClearScanLayerError, since a later one may only be its
// consequence; `last` still follows the newest status.
void recordError(int error, SANE_Status status)
{
    Layer& l = layer();
    l.last = status;
    if (l.error != kScanErrorNone)
        return; // only the first cause is kept
    l.error = error;
    l.rc = status;
    l.cc = status;
}

void bringToFront(CWnd* window)
{
    if (!window || !window->GetSafeHwnd() || CWnd::GetFocus() == window)
        return;
    window->SetFocus();
    window->SetActiveWindow();
    window->SetForegroundWindow();
}

int findOption(const char* name, const SANE_Option_Descriptor** out)
{
    Layer& l = layer();
    if (!l.handle || !name)
        return -1;
    // Option 0 holds the number of options in SANE, so the search starts at 1 and ends at the
    // first null descriptor. `out` is left alone when nothing matches.
    for (SANE_Int i = 1; i < 4096; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(l.handle, i);
        if (!d)
            break;
        if (d->name && std::strcmp(d->name, name) == 0) {
            *out = d;
            return i;
        }
    }
    return -1;
}

// Active alone is not enough: an active option may be read-only or set only by a switch on the
// device.
bool usable(const SANE_Option_Descriptor* d)
{
    return SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap) &&
           d->size >= int(sizeof(SANE_Word));
}

bool setWord(int index, SANE_Word word)
{
    SANE_Int info = 0;
    const SANE_Status s = sane_control_option(layer().handle, index, SANE_ACTION_SET_VALUE, &word, &info);
    layer().last = s;
    return s == SANE_STATUS_GOOD;
}

// Only the first word of the reply is returned. The buffer has one word more than size / 4, so a
// size that is not a multiple of four still fits.
bool getWord(int index, const SANE_Option_Descriptor* d, double* value)
{
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
        d->size < int(sizeof(SANE_Word)))
        return false;
    // A vector option writes all its words.
    std::vector<SANE_Word> words(static_cast<std::size_t>(d->size) / sizeof(SANE_Word) + 1, 0);
    if (sane_control_option(layer().handle, index, SANE_ACTION_GET_VALUE, words.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return false;
    *value = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(words[0]) : static_cast<double>(words[0]);
    return true;
}

// The option that carries a capability (resolution: the per-axis one when the device has it).
const char* optionFor(WORD capability)
{
    const SANE_Option_Descriptor* d = nullptr;
    switch (capability) {
    case kCapXResolution:
        // The lookup only tests for the option. On a device with a single "resolution", both axes
        // go through it and the second call overwrites the first.
        return findOption("x-resolution", &d) > 0 ? "x-resolution" : "resolution";
    case kCapYResolution:
        return findOption("y-resolution", &d) > 0 ? "y-resolution" : "resolution";
    case kCapBitDepth:
        return "depth";
    case kCapBrightness:
        return "brightness";
    case kCapContrast:
        return "contrast";
    case kCapPixelType:
        return "mode";
    default:
        return nullptr;
    }
}

// The row number is the pixel type that setPixelType compares with and the bit that
// QueryPixelTypes tests; the null at the end of a row stops the search.
const char* const kModeNames[3][4] = {
    {"Lineart", "Binary", "Black & White", nullptr},
    {"Gray", "Grayscale", "Grey", nullptr},
    {"Color", "Colour", "RGB", nullptr},
};

int pixelTypeOfMode(const char* mode)
{
    for (int type = 0; type < 3; ++type)
        for (int i = 0; kModeNames[type][i]; ++i)
            if (strcasecmp(mode, kModeNames[type][i]) == 0)
                return type;
    return -1;
}

bool setPixelType(int type)
{
    const SANE_Option_Descriptor* d = nullptr;
    const int index = findOption("mode", &d);
    if (index < 0 || !usable(d) || d->type != SANE_TYPE_STRING ||
        d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !d->constraint.string_list)
        return false;
    // Walks the device's own list, so that the string sent back has the spelling it offered. The
    // first mode of the wanted type decides the result, even if the device refuses it.
    for (int i = 0; d->constraint.string_list[i] && i < 256; ++i) {
        const char* mode = d->constraint.string_list[i];
        if (pixelTypeOfMode(mode) != type)
            continue;
        // The extra zeroed byte keeps the copy terminated however long the mode name is.
        std::vector<char> value(static_cast<std::size_t>(d->size) + 1, 0);
        std::strncpy(value.data(), mode, value.size() - 1);
        SANE_Int info = 0;
        const SANE_Status s =
            sane_control_option(layer().handle, index, SANE_ACTION_SET_VALUE, value.data(), &info);
        layer().last = s;
        return s == SANE_STATUS_GOOD;
    }
    return false;
}

// Sets a numeric capability to the supported value nearest to `value` (in the option's unit).
bool setNearest(WORD capability, double value)
{
    const char* name = optionFor(capability);
    const SANE_Option_Descriptor* d = nullptr;
    const int index = name ? findOption(name, &d) : -1;
    if (index < 0 || !usable(d))
        return false; // a device without the option keeps its own way
    if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)
        return false;
    // These two arrive on a scale of -1000 to 1000 and are mapped onto the device's own bounds
    // first: 250 on a range of -100 to 100 becomes 25. Without bounds there is nothing to map
    // onto, so the option is left as it is.
    if (capability == kCapBrightness || capability == kCapContrast) {
        double low = 0, high = 0;
        if (!OptionBounds(*d, &low, &high))
            return false;
        value = MapThousandOnto(value, low, high);
    }
    return setWord(index, NearestOptionValue(*d, value));
}

// The rows of one scan, read on a worker.
struct ReadJob
{
    SANE_Handle handle = nullptr;
    // Most bytes to keep. It is tested before each insert, so data never grows past it, and a
    // device that sends more ends the job with overflow set.
    std::size_t cap = 0;
    std::vector<BYTE> data;
    SANE_Status status = SANE_STATUS_GOOD;
    bool overflow = false;
    // Set last, after every way out of the loop; the waiting thread polls it.
    std::atomic<bool> done{false};

    void run()
    {
        std::vector<BYTE> chunk(64 * 1024);
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status s =
                sane_read(handle, chunk.data(), static_cast<SANE_Int>(chunk.size()), &length);
            if (s == SANE_STATUS_EOF)
                break;
            if (s != SANE_STATUS_GOOD) {
                status = s;
                break;
            }
            // A length outside the chunk would make the insert below read past the buffer.
            if (length < 0 || static_cast<std::size_t>(length) > chunk.size()) {
                status = SANE_STATUS_IO_ERROR;
                break;
            }
            if (data.size() + static_cast<std::size_t>(length) > cap) {
                overflow = true; // more than the picture holds
                break;
            }
            data.insert(data.end(), chunk.begin(), chunk.begin() + length);
            // SANE may return a good status with no bytes; the pause keeps that from turning into
            // a busy loop.
            if (length == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        done = true;
    }
};

// Esc anywhere in the program while rows are read cancels the device.
class CancelOnEscape : public QObject
{
public:
    explicit CancelOnEscape(SANE_Handle handle) : m_handle(handle) {}
    bool cancelled() const { return m_cancelled; }

protected:
    // Installed on the application object, so it sees the events of all windows. Repeated Escape
    // presses are swallowed too, but the cancel goes out once.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (!m_cancelled) {
                m_cancelled = true;
                sane_cancel(m_handle); // allowed while another thread reads
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    SANE_Handle m_handle;
    bool m_cancelled = false;
};

// Needs an initialised library. SANE_FALSE asks for network devices as well as local ones. Entries
// without a name are dropped, since the name is what opens a device.
std::vector<ScanDevice> devicesOfOpenLibrary()
{
    std::vector<ScanDevice> out;
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return out;
    for (int i = 0; list[i] && i < 1024; ++i) {
        const SANE_Device* d = list[i];
        ScanDevice device;
        device.name = d->name ? d->name : "";
        device.vendor = d->vendor ? d->vendor : "";
        device.model = d->model ? d->model : "";
        device.type = d->type ? d->type : "";
        if (!device.name.IsEmpty())
            out.push_back(device);
    }
    return out;
}

} // namespace

// Handed out by reference: changes stay in the session record and are used by the next
// OpenTwainSession.
ScanLayerSettings& GetScanLayerSettings()
{
    return layer().settings;
}

int GetScanSessionState()
{
    return layer().state;
}

int GetScanLayerError()
{
    return layer().error;
}

// The error code is the index into the table, so the order of the texts must follow the codes; a
// code outside it gives an empty string.
CString ScanLayerErrorText(int error)
{
    static const char* const texts[] = {"[no details available]",
                                        "",
                                        "DAT_CAPABILITY/MSG_GET failed",
                                        "DAT_CAPABILITY/MSG_SET failed",
                                        "Source Manager operation failed",
                                        "DataSource operation failed",
                                        "",
                                        "TWAIN session not in State 4 (Source Open)",
                                        "MSG_GET returned a NULL container handle",
                                        "MSG_GET returned an invalid container handle",
                                        "Returned container is not valid type",
                                        "Returned container has invalid ItemType",
                                        "Returned container is empty",
                                        "App and source found NO values in common"};
    if (error < 0 || error >= int(std::size(texts)))
        return CString();
    return texts[error];
}

// Text of the latest status, which may be newer than the recorded error and also covers a cancel,
// for which no error is recorded.
CString GetScanStatusText()
{
    return sane_strstatus(layer().last);
}

void ClearScanLayerError()
{
    Layer& l = layer();
    l.error = kScanErrorNone;
    l.rc = l.cc = SANE_STATUS_GOOD;
}

bool LoadSourceManager()
{
    // libsane is linked with the program: usable as soon as it is asked for.
    Layer& l = layer();
    if (l.state < 2)
        l.state = 2;
    return true;
}

// Gives up only state 2. With the library still initialised nothing changes and the result is
// false, so CloseSourceManager has to come first.
bool UnloadSourceManager()
{
    Layer& l = layer();
    if (l.state == 2)
        l.state = 1;
    return l.state <= 2;
}

bool OpenSourceManager(CWnd* window)
{
    Layer& l = layer();
    if (!LoadSourceManager())
        return false;
    if (l.state >= 3)
        return true;
    if (window)
        l.parent = window->GetSafeHwnd();
    SANE_Int version = 0;
    const SANE_Status s = sane_init(&version, nullptr);
    l.last = s;
    if (s != SANE_STATUS_GOOD) {
        recordError(kScanErrorManager, s);
        return false;
    }
    l.state = 3;
    return true;
}

// Steps down from any state: an open device is closed first, because CloseSource still needs the
// library that sane_exit ends.
bool CloseSourceManager()
{
    Layer& l = layer();
    if (l.state >= 4)
        CloseSource();
    if (l.state == 3) {
        sane_exit();
        l.state = 2;
    }
    return l.state < 3;
}

bool OpenDefaultSource()
{
    Layer& l = layer();
    if (l.state != 3)
        return false;
    // In state 3 the lookup lists devices through the library already open, so it does not call
    // sane_init and sane_exit under this session.
    const CString name = GetDefaultScanDevice();
    if (name.IsEmpty()) {
        recordError(kScanErrorManager, SANE_STATUS_INVAL);
        return false;
    }
    SANE_Handle handle = nullptr;
    const SANE_Status s = sane_open(name.c_str(), &handle);
    l.last = s;
    // A good status with a null handle counts as a failure too and is recorded as
    // SANE_STATUS_INVAL.
    if (s != SANE_STATUS_GOOD || !handle) {
        recordError(kScanErrorManager, s == SANE_STATUS_GOOD ? SANE_STATUS_INVAL : s);
        return false;
    }
    l.handle = handle;
    l.device = name;
    l.state = 4;
    return true;
}

CString GetOpenScanDevice()
{
    return layer().state >= 4 ? layer().device : CString();
}

// A running scan is cancelled before the handle is closed. From state 3 or below nothing is done
// and the result is still true.
bool CloseSource()
{
    Layer& l = layer();
    if (l.state >= 5)
        DisableSource();
    if (l.state == 4) {
        sane_close(l.handle);
        l.handle = nullptr;
        l.device.Empty();
        l.state = 3;
    }
    return l.state < 4;
}

bool EnableSource(CWnd* window)
{
    Layer& l = layer();
    if (l.state != 4)
        return false;
    if (window)
        l.parent = window->GetSafeHwnd();
    const SANE_Status s = sane_start(l.handle);
    l.last = s;
    if (s != SANE_STATUS_GOOD) {
        recordError(kScanErrorSource, s);
        sane_cancel(l.handle); // leaves the device ready for the next start
        return false;
    }
    l.state = 5;
    return true;
}

// Covers states 5 to 7 in one step. SANE wants sane_cancel after a completed scan as well as an
// aborted one, so this runs on both paths.
bool DisableSource()
{
    Layer& l = layer();
    if (l.state < 5)
        return false;
    sane_cancel(l.handle);
    l.state = 4;
    return true;
}

bool SetCapOneValue(WORD capability, int itemType, LONG value)
{
    if (layer().state != 4) {
        AfxMessageBox("Attempt to set capability outside State 4.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (capability == kCapPixelType)
        return setPixelType(static_cast<int>(value));
    if (capability == kCapUnits || capability == kCapAutoBright)
        return true; // frames travel in inches; brightness is the device's own unless set
    double number = value;
    // A Fix32 carries the whole part in its upper 16 bits and the fraction in the lower:
    // 0x012C8000 is 300 + 32768 / 65536 = 300.5.
    if (itemType == kScanItemFix32)
        number = static_cast<double>((static_cast<DWORD>(value) >> 16) & 0xFFFF) + (value & 0xFFFF) / 65536.0;
    return setNearest(capability, number);
}

// Bit n of the mask stands for pixel type n, and one type in common is enough. A device offering
// grey and colour gives binary 110: mask 2 passes, mask 1 records kScanErrorNoValues. A mask of 0
// only asks for an open device.
bool QueryPixelTypes(unsigned mask)
{
    Layer& l = layer();
    if (l.state != 4) {
        recordError(kScanErrorNotState4, SANE_STATUS_INVAL);
        return false;
    }
    if (mask == 0)
        return true;
    const SANE_Option_Descriptor* d = nullptr;
    if (findOption("mode", &d) < 0 || d->type != SANE_TYPE_STRING ||
        d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !d->constraint.string_list) {
        recordError(kScanErrorCapGet, SANE_STATUS_UNSUPPORTED);
        return false;
    }
    unsigned offered = 0;
    for (int i = 0; d->constraint.string_list[i] && i < 256; ++i) {
        const int type = pixelTypeOfMode(d->constraint.string_list[i]);
        if (type >= 0)
            offered |= 1u << type;
    }
    if ((offered & mask) == 0) {
        recordError(kScanErrorNoValues, SANE_STATUS_UNSUPPORTED);
        return false;
    }
    return true;
}

// Returns 0 on success and 1 on failure and, unlike SetCapOneValue, shows no message in the wrong
// state. The value is a plain number, so 300 dpi is passed as 300, not in Fix32 form.
int SetCapabilityNearest(WORD capability, LONG value)
{
    if (layer().state != 4)
        return 1;
    if (capability == kCapPixelType)
        return setPixelType(static_cast<int>(value)) ? 0 : 1;
    return setNearest(capability, static_cast<double>(value)) ? 0 : 1;
}

// The value comes back in the option's own unit: brightness and contrast are not mapped back to
// the -1000 to 1000 scale. A string option such as the mode gives false.
bool GetCapabilityValue(WORD capability, double* value)
{
    if (layer().state < 4 || !value)
        return false;
    const char* name = optionFor(capability);
    const SANE_Option_Descriptor* d = nullptr;
    const int index = name ? findOption(name, &d) : -1;
    return index > 0 && getWord(index, d, value);
}

namespace {

// Left, top, right, bottom: index % 2 gives the axis and index < 2 the top-left corner, which the
// layout functions rely on.
const char* const kFrameOptions[4] = {"tl-x", "tl-y", "br-x", "br-y"};

// Inches per unit of a frame option (mm, or pixels at the current resolution).
double inchesPerUnit(const SANE_Option_Descriptor* d, int axis)
{
    if (d->unit == SANE_UNIT_MM)
        return 1.0 / 25.4;
    // A pixel unit depends on the current resolution, so the resolution has to be set before the
    // frame. At 300 dpi one unit is 1/300 inch; an unreadable resolution or another unit gives 0,
    // which the callers take as failure.
    if (d->unit == SANE_UNIT_PIXEL) {
        double dpi = 0;
        if (GetCapabilityValue(axis == 0 ? kCapXResolution : kCapYResolution, &dpi) && dpi > 0)
            return 1.0 / dpi;
    }
    return 0;
}

} // namespace

bool SetScanLayout(const double frame[4])
{
    if (layer().state != 4 || !frame)
        return false;
    // Edges are written one by one; when one fails, those before it stay changed on the device.
    for (int i = 0; i < 4; ++i) {
        const SANE_Option_Descriptor* d = nullptr;
        const int index = findOption(kFrameOptions[i], &d);
        if (index < 0 || !usable(d))
            return false;
        const double unit = inchesPerUnit(d, i % 2);
        // Fixed-point edges round outwards, so that devices that cut to whole pixels keep the last one.
        const double outwards = d->type == SANE_TYPE_FIXED ? (i < 2 ? -0.5 : 0.5) / 65536.0 : 0;
        // For 1 inch, 25.4 mm is 1664614.4 fixed steps: the half step sends a right edge to
        // 1664615 and a left edge to 1664614.
        if (unit <= 0 || !setWord(index, NearestOptionValue(*d, frame[i] / unit + outwards)))
            return false;
    }
    return true;
}

// Entries are filled as they are read, so after a false result the frame may be partly
// overwritten.
bool GetScanLayout(double frame[4])
{
    if (layer().state < 4 || !frame)
        return false;
    for (int i = 0; i < 4; ++i) {
        const SANE_Option_Descriptor* d = nullptr;
        const int index = findOption(kFrameOptions[i], &d);
        double value = 0;
        const double unit = index > 0 ? inchesPerUnit(d, i % 2) : 0;
        if (unit <= 0 || !getWord(index, d, &value))
            return false;
        frame[i] = value * unit;
    }
    return true;
}

// Returns 0, or -1, -2 or -3 for the load, library or device step that failed; what was already
// open is closed again in reverse order.
int OpenTwainSession(CWnd* window, bool grey)
{
    Layer& l = layer();
    l.parent = window ? window->GetSafeHwnd() : nullptr;
    if (!LoadSourceManager())
        return -1;
    if (!OpenSourceManager(window)) {
        UnloadSourceManager();
        return -2;
    }
    if (!OpenDefaultSource()) {
        CloseSourceManager();
        UnloadSourceManager();
        return -3;
    }
    l.hideDialog = l.settings.showSourceDialog == 0;
    // A device has no dialog of its own: asked for one, it scans at its own settings.
    if (l.hideDialog) {
        // The results of the settings are ignored: a device lacking an option keeps its own value
        // and the session still opens. The mode comes before the depth because the depths a device
        // offers may depend on its mode.
        if (grey) {
            if (!QueryPixelTypes(2))
                QueryPixelTypes(0);
            SetCapOneValue(kCapPixelType, kScanItemUint16, kScanPixelGray);
            SetCapOneValue(kCapBitDepth, kScanItemUint16, 8);
        } else {
            QueryPixelTypes(1);
            SetCapOneValue(kCapPixelType, kScanItemUint16, kScanPixelBw);
            SetCapOneValue(kCapBitDepth, kScanItemUint16, 1);
        }
        SetCapOneValue(kCapUnits, kScanItemUint16, 0);
        // Resolution in Fix32 form: 300 << 16 is 19660800, which SetCapOneValue turns back into
        // 300.
        const LONG dpi = static_cast<LONG>(static_cast<DWORD>(l.settings.resolution) << 16);
        SetCapOneValue(kCapXResolution, kScanItemFix32, dpi);
        SetCapOneValue(kCapYResolution, kScanItemFix32, dpi);
        if (!l.settings.autoBrightness)
            SetCapOneValue(kCapBrightness, kScanItemUint16, l.settings.brightness);
    }
    bringToFront(window);
    return 0;
}

// Works from any state, since the close calls skip what is not open. The parent is brought forward
// before its handle is cleared.
void CloseTwainSession()
{
    Layer& l = layer();
    CloseSource();
    CloseSourceManager();
    bringToFront(l.parent ? CWnd::FromHandle(l.parent) : nullptr);
    UnloadSourceManager();
    l.parent = nullptr;
}

// Needs state 4 and goes back to it. An empty result means failure or cancel; a cancel leaves the
// error at none and the last status at SANE_STATUS_CANCELLED.
std::vector<BYTE> AcquireNative(CWnd* window, const ScanLimits& limits)
{
    Layer& l = layer();
    ClearScanLayerError();
    if (!window || !window->GetSafeHwnd()) {
        MessageBox(nullptr, "illegal parent Window", kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
        return {};
    }
    if (!EnableSource(window)) {
        ShowTwainError("Failed to enable Data Source.");
        return {};
    }
    SANE_Parameters params{};
    SANE_Status s = sane_get_parameters(l.handle, &params);
    l.last = s;
    if (s != SANE_STATUS_GOOD || !ScanParametersUsable(params, limits)) {
        recordError(kScanErrorSource, s == SANE_STATUS_GOOD ? SANE_STATUS_INVAL : s);
        DisableSource();
        return {};
    }
    l.params = params;
    l.state = 6;

    ReadJob job;
    job.handle = l.handle;
    const std::size_t bpl = static_cast<std::size_t>(params.bytes_per_line);
    const std::size_t maxLines =
        params.lines > 0 ? static_cast<std::size_t>(params.lines) : static_cast<std::size_t>(limits.maxSide);
    // Twice the pixel limit, because 16-bit samples shrink to half in the DIB. With an unknown
    // height, maxSide stands in for the row count.
    job.cap = std::min<std::size_t>(bpl * maxLines, static_cast<std::size_t>(limits.maxPixelBytes) * 2);
    l.state = 7;
    CancelOnEscape escape(l.handle);
    qApp->installEventFilter(&escape);
    // The event loop below keeps handling input, so the window is disabled to keep the user from
    // working in it during the read.
    window->EnableWindow(FALSE);
    std::thread worker([&job] { job.run(); });
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (job.done)
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    }
    // Once the worker is joined, the job's plain fields can be read here without a lock.
    worker.join();
    window->EnableWindow(TRUE);
    qApp->removeEventFilter(&escape);
    // Brings the state back to 4 ahead of all the exits below.
    DisableSource();

    // Tested before the status, since a cancel also makes sane_read fail and would otherwise be
    // recorded as a device error.
    if (escape.cancelled()) {
        l.last = SANE_STATUS_CANCELLED;
        return {};
    }
    if (job.status != SANE_STATUS_GOOD) {
        recordError(kScanErrorSource, job.status);
        return {};
    }
    // With 2480 bytes per line, 8699840 bytes make 3508 rows. An unknown height takes this count;
    // a known one must match it exactly.
    std::size_t lines = job.data.size() / bpl;
    const bool whole = job.data.size() % bpl == 0;
    if (job.overflow || !whole || lines == 0 || (params.lines > 0 && lines != std::size_t(params.lines))) {
        // The device sent more or fewer bytes than its parameters promised.
        recordError(kScanErrorSource, SANE_STATUS_IO_ERROR);
        return {};
    }
    SANE_Parameters got = params;
    got.lines = static_cast<SANE_Int>(lines);
    // The first check could not apply the pixel limit when the height was unknown; with the
    // counted rows it can.
    if (!ScanParametersUsable(got, limits)) {
        recordError(kScanErrorSource, SANE_STATUS_NO_MEM);
        return {};
    }
    // Stays 0 when the device has no readable resolution, and the DIB header then carries 0 as
    // well.
    double dpi = 0;
    GetCapabilityValue(kCapXResolution, &dpi);
    std::vector<BYTE> dib;
    if (!ConvertScanRows(got, job.data.data(), job.data.size(), got.lines, dpi, &dib))
        recordError(kScanErrorSource, SANE_STATUS_INVAL);
    return dib;
}

void ShowTwainError(LPCTSTR text)
{
    const Layer& l = layer();
    CString message;
    const CString detail = ScanLayerErrorText(l.error);
    // Codes 2 to 5 are the failed operations in the text table, so the two SANE statuses are added
    // for them; other codes give the detail line alone.
    if (l.error >= 2 && l.error <= 5)
        message.Format("%s\n%s\nRC:   %s\nCC:   %s", text ? text : "", detail.c_str(), sane_strstatus(l.rc),
                       sane_strstatus(l.cc));
    else
        message.Format("%s\n%s", text ? text : "", detail.c_str());
    MessageBox(nullptr, message, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Tells whether SANE can be started, without listing devices. With a session open it answers at
// once, because the sane_exit below would end that session.
int HasTwainSources()
{
    if (layer().state >= 3)
        return 1;
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
        return 0;
    sane_exit();
    return 1;
}

std::vector<ScanDevice> ListScanDevices()
{
    // An open session lists through its own library; the sane_exit further down would close its
    // device.
    if (layer().state >= 3)
        return devicesOfOpenLibrary();
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
        return {};
    std::vector<ScanDevice> out = devicesOfOpenLibrary(); // copied before sane_exit frees the list
    sane_exit();
    return out;
}

// Takes the saved choice only while that device is listed, then SANE_DEFAULT_DEVICE as it stands,
// then the first device listed; empty if there is none. Each call lists the devices anew.
CString GetDefaultScanDevice()
{
    const std::vector<ScanDevice> devices = ListScanDevices();
    const CString chosen = vl::ProfileStore::application().GetProfileString(kSection, kDeviceEntry, "");
    for (const ScanDevice& d : devices)
        if (!chosen.IsEmpty() && d.name == chosen)
            return chosen;
    if (const char* env = std::getenv("SANE_DEFAULT_DEVICE"); env && *env)
        return env;
    return devices.empty() ? CString() : devices.front().name;
}

// Only saves the name: a device already open stays open, and the choice counts when
// OpenDefaultSource next runs.
void SetChosenScanDevice(const CString& name)
{
    vl::ProfileStore::application().WriteProfileString(kSection, kDeviceEntry, name);
}
