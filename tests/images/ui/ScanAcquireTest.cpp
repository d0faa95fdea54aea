// Scanning into a page through the request list, on libsane's test devices.

#include "images/ui/ScanAcquire.h"
#include "images/Gear.h"
#include "images/ImageOps.h"
#include "images/ScanRequests.h"
#include "platform/dlg/Dialog.h"
#include "platform/dlg/MessageBox.h"
#include "platform/res/Resources.h"
#include "platform/scan/ScanSource.h"
#include "tests/support/SaneTestDevices.h"

#include <gtest/gtest.h>

namespace {

// Checks how scan requests are collected, how the wanted area is cut from a delivered picture, and
// how an acquisition turns both into an image. Requests and the frame are shared global state: a
// test adds capabilities and a frame, calls the acquire function, and that call uses up the list.
// A list left over from one test would therefore reach the next, so tests clear it themselves or
// in TearDown. The page tests need a live window as parent and collect message box texts instead
// of showing them.
TEST(ScanRequests, KindsBecomeCapabilitiesInOrder)
{
    ClearScanRequests();
    SetScanFrame(1, 2, 3, 4);
    {
        CGear gear; // every holder resets the frame
        EXPECT_EQ(GetScanFrame()[0], -1.0);
        EXPECT_EQ(GetScanFrame()[3], -1.0);
    }
    ClearScanRequests();
    // Eight calls all succeed but leave six entries, so a return of 0 does not mean that an entry
    // was added. Kinds 3 to 7 give the first five ids in the order of the calls, which is why
    // list[4] holds 7 * 10 = 70.
    for (int kind : {3, 4, 5, 6, 7, 2, 8, 9})
        EXPECT_EQ(AddScanCapability(kind, DWORD(kind * 10)), 0);
    SetScanFrame(0.5, 0.25, 3, 2);
    const std::vector<CGearScanCap>& list = GetScanRequests();
    ASSERT_EQ(list.size(), 6u);
    const WORD ids[] = {4355, 4353, 4376, 4377, 4395, 0};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(list[i].id, ids[i]);
    EXPECT_EQ(list[4].value, 70u);
    EXPECT_EQ(GetScanFrame()[1], 0.25);
    ClearScanRequests();
    EXPECT_TRUE(GetScanRequests().empty());
}

TEST(ScanRequests, TheCutStaysInsideThePicture)
{
    int x = -1, y = -1, w = -1, h = -1;
    // The upper bound 32767 lies far outside the 8 by 10 area, so the cut is limited to what was
    // delivered: all 800 by 1000 pixels.
    const double whole[4] = {0, 0, 32767, 32767};
    const double area[4] = {0, 0, 8, 10};
    ASSERT_TRUE(ScanCutRect(whole, area, 800, 1000, &x, &y, &w, &h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 1000);
    // The delivered frame is 3 units wide on 300 pixels, so 100 pixels per unit. The asked left
    // edge lies 1 - 0.5 = 0.5 units in, giving x = 50, and the width is (3 - 1) * 100 = 200.
    const double asked[4] = {1, 1, 3, 2};
    const double got[4] = {0.5, 1, 3.5, 2};
    ASSERT_TRUE(ScanCutRect(asked, got, 300, 100, &x, &y, &w, &h));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    // A frame of no width or height from the device gives no cut (and no division by zero).
    const double flat[4] = {1, 1, 1, 2};
    EXPECT_FALSE(ScanCutRect(asked, flat, 300, 100, &x, &y, &w, &h));
    // This area starts at 40, beyond the delivered 8 by 10, so nothing overlaps and there is no
    // cut.
    const double beyond[4] = {40, 40, 50, 50};
    EXPECT_FALSE(ScanCutRect(beyond, area, 800, 1000, &x, &y, &w, &h));
}

const char* const kWindowTemplate = R"({"caption": "Scan", "size": [100, 40], "controls": []})";

class ScanIntoPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl::DialogTemplate t;
        ASSERT_TRUE(vl::parseDialogTemplate(kWindowTemplate, "scan window", t, nullptr));
        ASSERT_TRUE(m_window.CreateIndirect(t));
        // The hook captures this fixture, so TearDown has to remove it before the fixture is gone.
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        vl::setMessageBoxHook({});
        m_window.DestroyWindow();
        ClearScanRequests();
    }

    CDialog m_window;
    std::vector<CString> m_boxes;
};

TEST_F(ScanIntoPage, PrescanAndFramedScanGiveTheirSizes)
{
    vl::test::SaneTestDevices devices;
    CGear gear;
    AddScanCapability(kScanContrast, 0);
    // A negative brightness travels as a DWORD, so the sign survives only as the wrapped bit
    // pattern.
    AddScanCapability(kScanBrightness, DWORD(-250));
    AddScanCapability(kScanXResolution, 100);
    AddScanCapability(kScanYResolution, 100);
    AddScanCapability(kScanBitDepth, 8);
    SetScanFrame(0, 0, 32767, 32767);
    ImageHandle prescan = nullptr;
    ASSERT_EQ(AcquireFromScanner(&m_window, false, &prescan, true), 0);
    ASSERT_TRUE(HasHandleImage(prescan));
    EXPECT_EQ(GetImageWidth(*prescan), 787); // the device's whole 200 mm area
    EXPECT_EQ(GetImageHeight(*prescan), 787);
    EXPECT_EQ(GetPixelType(*prescan), kPixelGrey8);
    EXPECT_EQ(GetResolutionX(*prescan), 100);
    // The acquisition empties the request list, so the second scan below has to add its
    // resolutions again.
    EXPECT_TRUE(GetScanRequests().empty());
    EXPECT_EQ(GetScanSessionState(), 1);
    DeleteHandleImage(&prescan);

    AddScanCapability(kScanXResolution, 300);
    AddScanCapability(kScanYResolution, 300);
    // Two by one inches at 300 dpi make the 600 by 300 pixels expected below.
    SetScanFrame(1, 1, 3, 2);
    ImageHandle page = nullptr;
    ASSERT_EQ(AcquireFromScanner(&m_window, false, &page, true), 0);
    EXPECT_EQ(GetImageWidth(*page), 600);
    EXPECT_EQ(GetImageHeight(*page), 300);
    EXPECT_EQ(GetResolutionY(*page), 300);
    // Into a holder, as a page.
    EXPECT_EQ(ThresholdPageImage(page, ComputeAutoThreshold(*page)), 0);
    EXPECT_EQ(gear.SetImageFrom(page), 0);
    int w = 0, h = 0, bits = 0;
    EXPECT_EQ(gear.GetImageInfo(&w, &h, &bits), 0);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(bits, 1);
    DeleteHandleImage(&page);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ScanIntoPage, BlackAndWhiteComesInWithThePaperSet)
{
    vl::test::SaneTestDevices devices;
    AddScanCapability(kScanXResolution, 100);
    AddScanCapability(kScanYResolution, 100);
    SetScanFrame(0, 0, 1, 1);
    ImageHandle page = nullptr;
    // No bit depth is requested and the last argument is false; the page arrives bilevel without a
    // threshold step by the caller.
    ASSERT_EQ(AcquireFromScanner(&m_window, false, &page, false), 0);
    EXPECT_EQ(GetPixelType(*page), kPixelBilevel);
    EXPECT_EQ(GetImageWidth(*page), 100);
    // The grid is half black, half white: whichever covers more ends up as the set bits.
    const double black = BlackFraction(*page);
    EXPECT_GT(black, 0.2);
    EXPECT_LT(black, 0.8);
    DeleteHandleImage(&page);
}

TEST_F(ScanIntoPage, DeviceFailuresGiveNoPage)
{
    for (const char* status : {"SANE_STATUS_JAMMED", "SANE_STATUS_NO_DOCS", "SANE_STATUS_IO_ERROR"}) {
        SCOPED_TRACE(status);
        vl::test::SaneTestDevices devices(std::string("read-status-code \"") + status + "\"\n");
        AddScanCapability(kScanXResolution, 100);
        SetScanFrame(0, 0, 1, 1);
        // A non-null start value shows that a failed scan sets the handle to null rather than
        // leaving it untouched.
        ImageHandle page = reinterpret_cast<ImageHandle>(&m_window); // overwritten
        EXPECT_EQ(AcquireFromScanner(&m_window, false, &page, true), -1);
        EXPECT_EQ(page, nullptr);
        EXPECT_EQ(GetScanSessionState(), 1);
        EXPECT_TRUE(GetScanRequests().empty());
    }
    EXPECT_EQ(AcquireFromScanner(&m_window, false, nullptr, true), -1);
}

TEST_F(ScanIntoPage, ThePageWithTheDevicesOwnSettings)
{
    vl::test::SaneTestDevices devices;
    ImageHandle page = nullptr;
    ASSERT_EQ(AcquirePageWithSourceUI(&m_window, &page), 0);
    // Part pixels are dropped, not rounded: 80 / 25.4 * 100 = 314.96 gives 314, and 100 mm gives
    // 393.7, so 393.
    EXPECT_EQ(GetImageWidth(*page), 314); // 80 x 100 mm at the device's 100 dpi
    EXPECT_EQ(GetImageHeight(*page), 393);
    DeleteHandleImage(&page);
}

} // namespace
