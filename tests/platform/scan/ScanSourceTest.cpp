// The scanner layer on libsane's test backend: states, capabilities, frames, rows, failures, cancel and
// the device list.

#include "platform/scan/ScanSource.h"
#include "platform/core/Dib.h"
#include "platform/dlg/Dialog.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/MessageBox.h"
#include "platform/res/Resources.h"
#include "platform/scan/ScanSourceDlg.h"
#include "platform/settings/ProfileStore.h"
#include "tests/support/SaneTestDevices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The descriptor keeps only the pointer, so the range has to outlive it.
SANE_Option_Descriptor rangeOption(SANE_Value_Type type, const SANE_Range* range)
{
    SANE_Option_Descriptor d{};
    d.type = type;
    d.size = sizeof(SANE_Word);
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = range;
    return d;
}

// As with ranges, the list is not copied. Its first word is the number of values that follow, as
// SANE lays out word lists.
SANE_Option_Descriptor listOption(SANE_Value_Type type, const SANE_Word* list)
{
    SANE_Option_Descriptor d{};
    d.type = type;
    d.size = sizeof(SANE_Word);
    d.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    d.constraint.word_list = list;
    return d;
}

TEST(ScanRows, NearestValueFollowsTheConstraint)
{
    // The leading 4 is the count and must not be taken for a resolution; otherwise a request for
    // 10 would give 4 instead of 75.
    const SANE_Word resolutions[] = {4, 75, 150, 300, 600};
    const SANE_Option_Descriptor list = listOption(SANE_TYPE_INT, resolutions);
    EXPECT_EQ(NearestOptionValue(list, 400), 300);
    EXPECT_EQ(NearestOptionValue(list, 10), 75);
    EXPECT_EQ(NearestOptionValue(list, 5000), 600);
    // 225 is 75 away from both 150 and 300.
    EXPECT_EQ(NearestOptionValue(list, 225), 150); // equally near: the first listed

    const SANE_Word fixedList[] = {3, SANE_FIX(0.5), SANE_FIX(1.0), SANE_FIX(2.0)};
    // The request is a plain number while the answer is in SANE's fixed-point form: 1.4 is 0.4
    // from 1.0 and 0.6 from 2.0.
    EXPECT_EQ(NearestOptionValue(listOption(SANE_TYPE_FIXED, fixedList), 1.4), SANE_FIX(1.0));

    const SANE_Range fixedRange{SANE_FIX(50), SANE_FIX(1200), SANE_FIX(1)};
    const SANE_Option_Descriptor range = rangeOption(SANE_TYPE_FIXED, &fixedRange);
    // Outside a range the nearest value is its end.
    EXPECT_EQ(NearestOptionValue(range, 2400), SANE_FIX(1200));
    EXPECT_EQ(NearestOptionValue(range, 10), SANE_FIX(50));
    EXPECT_EQ(NearestOptionValue(range, 300), SANE_FIX(300));
    const SANE_Range intRange{-100, 100, 5};
    EXPECT_EQ(NearestOptionValue(rangeOption(SANE_TYPE_INT, &intRange), 250), 100);
    EXPECT_EQ(NearestOptionValue(rangeOption(SANE_TYPE_INT, &intRange), -7), -7); // the step is not used

    // Brightness -1000..1000 lands across the option's whole range instead of saturating at its end.
    double low = 0, high = 0;
    ASSERT_TRUE(OptionBounds(rangeOption(SANE_TYPE_INT, &intRange), &low, &high));
    // -250 lies 37.5 % of the way from -1000 to 1000, and -100 + 0.375 * 200 is -25.
    EXPECT_DOUBLE_EQ(MapThousandOnto(-250, low, high), -25);
    EXPECT_DOUBLE_EQ(MapThousandOnto(1000, 0, 255), 255);
    EXPECT_DOUBLE_EQ(MapThousandOnto(0, 0, 255), 127.5);
}

// A row must hold at least the bytes its width needs: 10 pixels take 2 bytes at 1 bit, 20 at 16
// bits and 30 in 8-bit colour. A line count of -1 means not yet known and is accepted, while 0 is
// refused.
TEST(ScanRows, ParametersFromTheDeviceAreChecked)
{
    const ScanLimits limits;
    struct Case
    {
        SANE_Frame format;
        int depth, width, bytesPerLine, lines;
        bool usable;
    } cases[] = {
        {SANE_FRAME_GRAY, 8, 100, 100, 50, true},
        {SANE_FRAME_GRAY, 8, 100, 110, 50, true}, // padded rows
        {SANE_FRAME_GRAY, 8, 100, 99, 50, false}, // rows shorter than the width
        {SANE_FRAME_GRAY, 1, 10, 2, -1, true},    // height known only at the end
        {SANE_FRAME_GRAY, 16, 10, 20, 3, true},
        {SANE_FRAME_RGB, 8, 10, 30, 3, true},
        {SANE_FRAME_RGB, 1, 10, 4, 3, false},
        {SANE_FRAME_RED, 8, 10, 10, 3, false}, // separate colour passes
        {SANE_FRAME_GRAY, 12, 10, 20, 3, false},
        {SANE_FRAME_GRAY, 8, 0, 0, 3, false},
        {SANE_FRAME_GRAY, 8, 10, 10, 0, false},
        {SANE_FRAME_GRAY, 8, 10, 10, (1 << 20) + 1, false},
        {SANE_FRAME_GRAY, 8, 1 << 20, 1 << 20, 1 << 10, false}, // beyond the pixel bytes
        {SANE_FRAME_GRAY, 8, 10, 1 << 24, 3, false},
    };
    for (const Case& c : cases) {
        // SANE puts the bytes per line before the pixels per line, the reverse of the table above.
        SANE_Parameters p{c.format, SANE_TRUE, c.bytesPerLine, c.width, c.lines, c.depth};
        EXPECT_EQ(ScanParametersUsable(p, limits), c.usable)
            << c.format << " " << c.depth << " " << c.width << " " << c.bytesPerLine << " " << c.lines;
    }
}

TEST(ScanRows, RowsBecomeABottomUpDib)
{
    // Line art, 10 pixels with two padding bytes a row; 1 is black.
    const BYTE art[] = {0x80, 0xFF, 0xAA, 0xBB, 0x01, 0x40, 0xCC, 0xDD};
    // Four bytes a line, ten pixels, two lines, one bit: ten pixels need only two bytes, and the
    // rest of each line is the padding.
    SANE_Parameters p{SANE_FRAME_GRAY, SANE_TRUE, 4, 10, 2, 1};
    std::vector<BYTE> dib;
    ASSERT_TRUE(ConvertScanRows(p, art, sizeof art, 2, 300, &dib));
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 10);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 1);
    EXPECT_EQ(h.biClrUsed, 2u);
    // 300 dots per inch / 0.0254 m is 11811 per metre.
    EXPECT_EQ(h.biXPelsPerMeter, 11811);
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(dib.data() + sizeof h);
    // Entry 0 is white and entry 1 black, so SANE's line art bits can be kept without inverting
    // them.
    EXPECT_EQ(table[0].rgbRed, 255);
    EXPECT_EQ(table[1].rgbRed, 0);
    // The pixels start after the header and the two palette entries. DIB rows are padded to four
    // bytes, so the second stored row begins at index 4.
    const BYTE* rows = dib.data() + sizeof h + 2 * sizeof(RGBQUAD);
    EXPECT_EQ(rows[0], 0x01); // the stored first row is the device's last
    EXPECT_EQ(rows[1], 0x40);
    EXPECT_EQ(rows[4], 0x80);
    // Ten pixels use two bits of the second byte, so 0xFF is cut to 0xC0.
    EXPECT_EQ(rows[5], 0xC0); // bits past the width cleared

    // 16-bit grey keeps the high byte of each sample.
    const std::uint16_t grey[] = {0x1234, 0xFF00, 0x0001};
    SANE_Parameters p16{SANE_FRAME_GRAY, SANE_TRUE, 6, 3, 1, 16};
    ASSERT_TRUE(ConvertScanRows(p16, reinterpret_cast<const BYTE*>(grey), sizeof grey, 1, 100, &dib));
    // An 8-bit DIB carries 256 palette entries ahead of its pixels, and a 24-bit one, as further
    // down, has none.
    const BYTE* g = dib.data() + sizeof h + 256 * sizeof(RGBQUAD);
    EXPECT_EQ(g[0], 0x12);
    EXPECT_EQ(g[1], 0xFF);
    // 0x0001 becomes 0, since the low byte is dropped and not rounded.
    EXPECT_EQ(g[2], 0x00);

    // Colour comes out blue, green, red.
    const BYTE rgb[] = {10, 20, 30};
    SANE_Parameters pc{SANE_FRAME_RGB, SANE_TRUE, 3, 1, 1, 8};
    ASSERT_TRUE(ConvertScanRows(pc, rgb, sizeof rgb, 1, 100, &dib));
    const BYTE* c = dib.data() + sizeof h;
    EXPECT_EQ(c[0], 30);
    EXPECT_EQ(c[2], 10);

    // Fewer bytes than the rows need.
    EXPECT_FALSE(ConvertScanRows(p, art, sizeof art - 1, 2, 300, &dib));
    // dib still held the colour picture from above, so a failed conversion has to clear it or a
    // caller could take the old picture for the new one.
    EXPECT_TRUE(dib.empty());
}

const char* const kWindowTemplate = R"({"caption": "Scan", "size": [100, 40], "controls": []})";

// A window to scan for, and the boxes the layer shows.
class ScanSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl::DialogTemplate t;
        ASSERT_TRUE(vl::parseDialogTemplate(kWindowTemplate, "scan window", t, nullptr));
        ASSERT_TRUE(m_window.CreateIndirect(t));
        // Boxes are answered with OK at once and their texts kept, so no test waits for a user and
        // each can check what would have been shown.
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
        // The settings are shared by the whole process, so each test starts from the defaults. The
        // source dialog is switched off afterwards, as the reset would overwrite it.
        GetScanLayerSettings() = ScanLayerSettings();
        GetScanLayerSettings().showSourceDialog = 0;
    }
    void TearDown() override
    {
        // Closes a session that a failed assertion may have left open, while its window still
        // exists. The hook goes too, because it holds a pointer to this fixture.
        CloseTwainSession();
        vl::setMessageBoxHook({});
        m_window.DestroyWindow();
    }

    // Runs one complete session and returns the picture. The frame is left, top, right and bottom
    // in inches, and null leaves the device's own area. The resolution is put into the shared
    // settings before the session opens.
    std::vector<BYTE> scan(const double frame[4], int dpi)
    {
        GetScanLayerSettings().resolution = dpi;
        EXPECT_EQ(OpenTwainSession(&m_window, true), 0);
        if (frame) {
            EXPECT_TRUE(SetScanLayout(frame));
        }
        std::vector<BYTE> dib = AcquireNative(&m_window);
        // The transfer must fall back to state 4, with the source still open, and closing must go
        // all the way to state 1.
        EXPECT_EQ(GetScanSessionState(), 4);
        CloseTwainSession();
        EXPECT_EQ(GetScanSessionState(), 1);
        return dib;
    }

    CDialog m_window;
    std::vector<CString> m_boxes;
};

// Copies the header out because the bytes need not be aligned for it. An empty or short DIB gives
// a header of zeros, so the size checks fail without reading past the end.
BITMAPINFOHEADER headerOf(const std::vector<BYTE>& dib)
{
    BITMAPINFOHEADER h{};
    if (dib.size() >= sizeof h)
        std::memcpy(&h, dib.data(), sizeof h);
    return h;
}

// The mean distance between changes from dark to light along the middle row of an 8-bit DIB.
double gridPeriod(const std::vector<BYTE>& dib)
{
    const BITMAPINFOHEADER h = headerOf(dib);
    // Rows are padded to whole groups of four bytes: a width of 314 takes 316.
    const int stride = (h.biWidth + 3) & ~3;
    const BYTE* row = dib.data() + sizeof h + 256 * sizeof(RGBQUAD) + std::size_t(stride) * (h.biHeight / 2);
    std::vector<int> changes;
    // Changes in both directions count, so the result is the width of one square and not of a
    // light and dark pair.
    for (int x = 1; x < h.biWidth; ++x)
        if ((row[x] < 128) != (row[x - 1] < 128))
            changes.push_back(x);
    // With fewer than two changes there is no distance to measure, and the division below would be
    // by zero.
    if (changes.size() < 2)
        return 0;
    // The distances add up to last minus first: changes at 10, 49 and 88 give 78 / 2 = 39.
    return double(changes.back() - changes.front()) / double(changes.size() - 1);
}

TEST_F(ScanSession, StatesAndCapabilities)
{
    // Set up before the session opens and kept until the end of the test, because the session
    // works on these devices.
    vl::test::SaneTestDevices devices;
    EXPECT_EQ(HasTwainSources(), 1);
    EXPECT_EQ(GetScanSessionState(), 1);
    ASSERT_EQ(OpenTwainSession(&m_window, true), 0);
    EXPECT_EQ(GetScanSessionState(), 4);
    EXPECT_EQ(GetOpenScanDevice(), "test:0");

    double value = 0;
    // Success means that a value was set, not that it is the one asked for: 2400 ends up as the
    // device's 1200 and is read back to see it.
    EXPECT_EQ(SetCapabilityNearest(kCapXResolution, 2400), 0);
    ASSERT_TRUE(GetCapabilityValue(kCapXResolution, &value));
    EXPECT_DOUBLE_EQ(value, 1200);
    EXPECT_EQ(SetCapabilityNearest(kCapYResolution, 20), 0);
    ASSERT_TRUE(GetCapabilityValue(kCapYResolution, &value));
    EXPECT_DOUBLE_EQ(value, 50);
    // 12 is equally far from 8 and 16, so the first listed of the two wins.
    EXPECT_EQ(SetCapabilityNearest(kCapBitDepth, 12), 0); // 1, 8 or 16
    ASSERT_TRUE(GetCapabilityValue(kCapBitDepth, &value));
    EXPECT_DOUBLE_EQ(value, 8);
    // The test device has neither brightness nor contrast: the requests are skipped.
    EXPECT_EQ(SetCapabilityNearest(kCapBrightness, -250), 1);
    // 1 stands for a skipped request and differs from the 0 of a value that was set, so a scan can
    // go on without the option.
    EXPECT_EQ(SetCapabilityNearest(kCapContrast, 0), 1);
    EXPECT_TRUE(QueryPixelTypes(2));
    EXPECT_FALSE(QueryPixelTypes(1)); // no line art mode
    EXPECT_EQ(GetScanLayerError(), kScanErrorNoValues);

    // Far larger than any glass, and it must be cut to the device's area instead of being refused.
    const double frame[4] = {0, 0, 32767, 32767};
    EXPECT_TRUE(SetScanLayout(frame));
    double got[4];
    ASSERT_TRUE(GetScanLayout(got));
    EXPECT_NEAR(got[2], 200 / 25.4, 1e-4); // the device's whole area
    EXPECT_NEAR(got[3], 200 / 25.4, 1e-4);

    CloseTwainSession();
    EXPECT_EQ(GetScanSessionState(), 1);
    // Everything up to here, the skipped and unsupported requests included, must have stayed
    // silent; only then does the single box below belong to the call made after closing.
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(SetCapOneValue(kCapBitDepth, kScanItemUint16, 8));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Attempt to set capability outside State 4.");
}

TEST_F(ScanSession, FramesAndResolutionsGiveTheirPixels)
{
    // The second round limits the size of each read to 7 bytes, so rows arrive in pieces and have
    // to be put together across reads. Both rounds must give the same pictures.
    for (const char* extra : {"", "read-limit true\nread-limit-size 7\n"}) {
        SCOPED_TRACE(extra);
        vl::test::SaneTestDevices devices(extra);
        const std::vector<BYTE> prescan = scan(nullptr, 100);
        EXPECT_EQ(headerOf(prescan).biWidth, 314); // 80 x 100 mm at 100 dpi, cut to whole pixels
        EXPECT_EQ(headerOf(prescan).biHeight, 393);
        EXPECT_EQ(headerOf(prescan).biBitCount, 8);

        const double frame[4] = {1, 1, 3, 2};
        // The frame is 2 by 1 inches, which gives 200 by 100 pixels here and 600 by 300 below.
        const std::vector<BYTE> at100 = scan(frame, 100);
        EXPECT_EQ(headerOf(at100).biWidth, 200);
        EXPECT_EQ(headerOf(at100).biHeight, 100);
        const std::vector<BYTE> at300 = scan(frame, 300);
        EXPECT_EQ(headerOf(at300).biWidth, 600);
        EXPECT_EQ(headerOf(at300).biHeight, 300);
        EXPECT_EQ(headerOf(at300).biXPelsPerMeter, 11811);
        const double near = gridPeriod(at100);
        // 10 mm at 100 dpi are 39.4 pixels.
        EXPECT_NEAR(near, 100 / 2.54, 1.5); // 10 mm squares
        // Three times the resolution must make the squares three times as wide. The header sizes
        // alone would not show whether the picture was really scanned at 300 dpi.
        EXPECT_NEAR(gridPeriod(at300) / near, 3.0, 0.1);
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ScanSession, DeviceFailuresEndTheScanCleanly)
{
    for (const char* status : {"SANE_STATUS_JAMMED", "SANE_STATUS_NO_DOCS", "SANE_STATUS_IO_ERROR",
                               "SANE_STATUS_COVER_OPEN", "SANE_STATUS_DEVICE_BUSY"}) {
        SCOPED_TRACE(status);
        // Each round configures the device afresh with one status that its reads report.
        vl::test::SaneTestDevices devices(std::string("read-status-code \"") + status + "\"\n");
        ASSERT_EQ(OpenTwainSession(&m_window, true), 0);
        EXPECT_TRUE(AcquireNative(&m_window).empty());
        EXPECT_EQ(GetScanLayerError(), kScanErrorSource);
        // A failed read ends the transfer and not the session, so the caller may try again before
        // closing.
        EXPECT_EQ(GetScanSessionState(), 4);
        // The window is disabled while a scan runs, so the failure path has to enable it again or
        // the user would be locked out.
        EXPECT_TRUE(m_window.IsWindowEnabled());
        CloseTwainSession();
        EXPECT_EQ(GetScanSessionState(), 1);
    }
    // Without a device nothing opens.
    vl::test::SaneTestDevices none;
    // An empty dll.conf leaves SANE with no backend to load, and so with no device.
    vl::test::writeFile(none.file("dll.conf"), "\n");
    EXPECT_EQ(OpenTwainSession(&m_window, true), -3);
    EXPECT_EQ(GetScanSessionState(), 1);
    // Still 1 with an empty device list: the answer does not depend on a scanner being attached.
    EXPECT_EQ(HasTwainSources(), 1);
    EXPECT_TRUE(ListScanDevices().empty());
}

TEST_F(ScanSession, EscapeCancelsASlowScan)
{
    // Small, delayed reads keep the scan running well past the moment the timer below fires.
    vl::test::SaneTestDevices devices("read-delay true\nread-delay-duration 200000\nread-limit true\n"
                                      "read-limit-size 64\n");
    ASSERT_EQ(OpenTwainSession(&m_window, true), 0);
    int stateSeen = 0;
    bool disabledSeen = false;
    // The timer must be set before AcquireNative, which blocks, and it fires only because the scan
    // keeps handling events. What it sees is stored and checked after the call.
    QTimer::singleShot(300, [&] {
        stateSeen = GetScanSessionState();
        disabledSeen = !m_window.IsWindowEnabled();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(m_window.widget(), &press);
    });
    EXPECT_TRUE(AcquireNative(&m_window).empty());
    // State 7 is the TWAIN state for a transfer in progress, so the key really arrived in the
    // middle of the scan.
    EXPECT_EQ(stateSeen, 7);
    EXPECT_TRUE(disabledSeen);
    EXPECT_EQ(GetScanSessionState(), 4);
    EXPECT_TRUE(m_window.IsWindowEnabled());
    // Cancelling is recorded as a status of its own, but since the user asked for it no box is
    // shown.
    EXPECT_EQ(GetScanStatusText(), sane_strstatus(SANE_STATUS_CANCELLED));
    EXPECT_TRUE(m_boxes.empty());
    CloseTwainSession();
    EXPECT_EQ(GetScanSessionState(), 1);
}

TEST_F(ScanSession, DevicesAreListedAndTheChoiceIsKept)
{
    vl::test::SaneTestDevices devices;
    // The variable and any stored choice are removed first, or a setting from the surroundings or
    // an earlier run would decide the default.
    unsetenv("SANE_DEFAULT_DEVICE");
    vl::ProfileStore::application().WriteProfileString("Scanner", nullptr, nullptr);
    const std::vector<ScanDevice> list = ListScanDevices();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "test:0");
    EXPECT_EQ(list[1].name, "test:1");
    EXPECT_EQ(list[0].vendor, "Noname");
    // With neither a variable nor a choice, the first listed device is taken.
    EXPECT_EQ(GetDefaultScanDevice(), "test:0");
    setenv("SANE_DEFAULT_DEVICE", "test:1", 1);
    EXPECT_EQ(GetDefaultScanDevice(), "test:1");
    // Taken away again so that test:1 further down can come only from the choice made in the
    // dialog.
    unsetenv("SANE_DEFAULT_DEVICE");

    // The source list shows both; the second is chosen.
    int shown = 0;
    CString firstItem;
    // Queued before the dialog opens, because TWAIN_SelectImageSource does not return until the
    // dialog is closed; the function runs inside the dialog's event loop.
    QTimer::singleShot(50, [&] {
        auto* dlg = dynamic_cast<CDialog*>(CWnd::fromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(dlg, nullptr);
        auto* sources = static_cast<CListBox*>(dlg->GetDlgItem(CScanSourceDlg::IDC_SOURCES));
        shown = sources->GetCount();
        sources->GetText(0, firstItem);
        sources->SetCurSel(1);
        // Sends the command an OK button would send, which accepts the selected row and closes the
        // dialog.
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(TWAIN_SelectImageSource(&m_window));
    EXPECT_EQ(shown, 2);
    // The device name in brackets tells two scanners of the same make and model apart.
    EXPECT_EQ(firstItem, "Noname frontend-tester (test:0)");
    // Choosing a source must not leave a session open.
    EXPECT_EQ(GetScanSessionState(), 1);

    // A new start reads the choice back from the settings file.
    vl::ProfileStore::setApplicationKey("Corvane", "Velmora");
    EXPECT_EQ(GetDefaultScanDevice(), "test:1");
    ASSERT_EQ(OpenTwainSession(&m_window, true), 0);
    // The stored choice must also decide which device a session opens, not only what the default
    // is reported to be.
    EXPECT_EQ(GetOpenScanDevice(), "test:1");
    CloseTwainSession();
    // Removes the stored choice so that later tests do not start with test:1.
    vl::ProfileStore::application().WriteProfileString("Scanner", nullptr, nullptr);
}

} // namespace
