/*
 * Tests the image dialogs and the small preview and tracking controls, going from plain
 * calculations to whole commands. The first tests call static functions and a tracker without a
 * window, against tables of worked values. The fixture tests open real documents and modal
 * dialogs: what a dialog should do is registered with whenDialogShown before the call that opens
 * it, because that call returns only once the dialog has closed. The last tests go through
 * printing and menu drawing and judge the pixels or messages that come out.
 */
#include "tests/images/ui/ImageUiFixture.h"

#include "images/ui/ImageInfoDlg.h"
#include "images/ui/ImageRectTracker.h"
#include "images/ui/PreviewWnd.h"
#include "images/ui/RotateDlg.h"
#include "images/ui/ThresholdDlg.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/print/Printers.h"
#include "platform/wnd/Menu.h"

#include <QImage>
#include <QProcess>
#include <QWidget>

namespace vl::test {
namespace {

// The expected n is the smallest whole divisor at which both truncated quotients fit the control.
// A page smaller than the control keeps 1 and is not enlarged, while a single pixel too many (201
// against 200) already costs a step to 2.
TEST(CPreviewWnd, ReductionKeepsTheWholePageInside)
{
    struct Case
    {
        int w, h, cw, ch, n;
    } cases[] = {
        {2480, 3508, 200, 250, 14}, {200, 250, 200, 250, 1},    {201, 250, 200, 250, 2},
        {100, 100, 300, 300, 1},    {3508, 2480, 250, 200, 14},
    };
    for (const Case& c : cases) {
        const int n = CPreviewWnd::ComputeReduction(c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(n, c.n) << c.w << "x" << c.h;
        EXPECT_LE(c.w / n, c.cw);
        EXPECT_LE(c.h / n, c.ch);
    }
    // For the first case the height decides: 3508 / 13 is 269, too tall for 250, and 3508 / 14
    // truncates to exactly 250.
    EXPECT_EQ(2480 / 14, 177);
    EXPECT_EQ(3508 / 14, 250);
}

TEST(CPreviewWnd, DensityDrawsInkDarkAndAnEmptyPageWhite)
{
    // Rows bottom-up, ink as clear bits: an 8 x 4 page, each row one byte padded to four.
    std::vector<BYTE> paper(4 * 4, 0xFF);
    // With no ink there is no darkest block to scale the greys by, and the result must still be
    // plain white.
    for (std::uint8_t g : CPreviewWnd::ReduceToGreys(paper.data(), 8, 4, 2))
        EXPECT_EQ(g, 255);
    std::vector<BYTE> page = paper;
    // The top row is the last of four in memory, so it starts at byte 12. 0x3F clears the two high
    // bits, which are the two leftmost pixels.
    page[3 * 4] = 0x3F; // top row: two ink pixels at the left
    page[2 * 4] = 0x3F; // second row likewise: a full 2 x 2 block
    page[0] = 0xBF;     // bottom row: one ink pixel
    // Blocks of 2 x 2 turn 8 x 4 pixels into 4 x 2 greys, and the result runs top-down although
    // the input is bottom-up. So greys[0] has 4 ink pixels of 4 and greys[4], the first block of
    // the lower row, has 1 of 4. In proportion that one would be 255 - 63 = 192; it must be
    // darker.
    const std::vector<std::uint8_t> greys = CPreviewWnd::ReduceToGreys(page.data(), 8, 4, 2);
    ASSERT_EQ(greys.size(), 8u);
    EXPECT_EQ(greys[0], 0);   // the inkiest block is black
    EXPECT_EQ(greys[1], 255); // no ink: white
    // A quarter as much ink is darkened more than in proportion.
    EXPECT_LT(greys[4], 255 - 255 / 4);
    EXPECT_GT(greys[4], 0);
}

// Codes: 0 outside, 1 inside, 2 left, 3 right, 4 top, 5 bottom, 6 top-left, 7 bottom-right, 8
// top-right, 9 bottom-left. The border can be caught a few pixels off the rectangle: 203 still
// hits the bottom edge at 200, 204 does not.
TEST(ImageRectTracker, HitCodesAroundTheRectangle)
{
    ImageRectTracker t(CRect(100, 100, 200, 200));
    struct Case
    {
        CPoint p;
        int code;
    } cases[] = {
        {{150, 150}, 1}, {{50, 50}, 0},   {{95, 95}, 0},   {{97, 150}, 2},  {{202, 150}, 3},
        {{150, 98}, 4},  {{150, 199}, 5}, {{98, 98}, 6},   {{199, 199}, 7}, {{199, 98}, 8},
        {{98, 199}, 9},  {{204, 150}, 0}, {{150, 203}, 5}, {{150, 204}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.HitTest(c.p), c.code) << c.p.x << "," << c.p.y;
    // An empty rectangle has nothing to catch, not even at its own corner.
    EXPECT_EQ(ImageRectTracker().HitTest(CPoint(0, 0)), 0);

    // A new rectangle drawn right to left comes out in order.
    ImageRectTracker drawn;
    // Code 0 starts a new rectangle at the point and drags its bottom-right corner, hence hit code
    // 7. While the drag lasts, HitTest answers with that code wherever the point is.
    drawn.BeginTracking(nullptr, CPoint(50, 40), 0);
    EXPECT_EQ(drawn.hitCode, 7);
    EXPECT_EQ(drawn.HitTest(CPoint(500, 500)), 7);
    drawn.TrackTo(CPoint(10, 80));
    EXPECT_TRUE(drawn.EndTracking(true));
    EXPECT_EQ(drawn.rect, CRect(10, 40, 50, 80));
    // Moving, and an empty result collapsed to its corner.
    drawn.BeginTracking(nullptr, CPoint(30, 60), 1);
    // The move is the difference to the starting point, (+5, -10), added to all four sides.
    drawn.TrackTo(CPoint(35, 50));
    drawn.EndTracking(true);
    EXPECT_EQ(drawn.rect, CRect(15, 30, 55, 70));
    drawn.BeginTracking(nullptr, CPoint(15, 30), 6);
    // The top-left corner lands on the right side at x = 55, so the width is zero. The 25 rows of
    // height still left are dropped too, and EndTracking returns false.
    drawn.TrackTo(CPoint(55, 45));
    EXPECT_FALSE(drawn.EndTracking(true));
    EXPECT_EQ(drawn.rect, CRect(55, 45, 55, 45));
}

// Units are 0 pixels, 1 inches, 2 millimetres. 11811 pixels per metre is 300 per inch, so 2480
// pixels make 8.27 inches, shown as 8.3, or 210 mm. The resolution rows stay per inch in the pixel
// unit and become per millimetre (11.8, shown as 12) only in the last.
TEST(CImageInfoDlg, RowsInEveryUnit)
{
    BITMAPINFOHEADER h{};
    h.biWidth = 2480;
    h.biHeight = 3508;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 11811;
    h.biBitCount = 1;
    const auto pixels = CImageInfoDlg::ComputeRows(h, 0);
    EXPECT_EQ(pixels.width, CString("2480"));
    EXPECT_EQ(pixels.horizontal, CString("300"));
    const auto inches = CImageInfoDlg::ComputeRows(h, 1);
    EXPECT_EQ(inches.width, CString("8.3"));
    EXPECT_EQ(inches.height, CString("11.7"));
    EXPECT_EQ(inches.vertical, CString("300"));
    const auto mm = CImageInfoDlg::ComputeRows(h, 2);
    EXPECT_EQ(mm.width, CString("210"));
    EXPECT_EQ(mm.height, CString("297"));
    EXPECT_EQ(mm.horizontal, CString("12"));
    // No resolution: the size rows show 0 instead of dividing by it.
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    EXPECT_EQ(CImageInfoDlg::ComputeRows(h, 1).width, CString("0"));
    EXPECT_EQ(CImageInfoDlg::ComputeRows(h, 2).height, CString("0"));
    EXPECT_EQ(CImageInfoDlg::ComputeRows(h, 2).vertical, CString("0"));
}

// Both kinds of slash end the folder. A dot counts as the start of the type only inside the file
// name and not as its first character, so neither ".hidden" nor the folder "my.scores" yields a
// type. The type is put in capitals.
TEST(CImageInfoDlg, FileInfoFromLinuxAndWindowsPaths)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* title;
        const char* type;
    } cases[] = {
        {"/home/u/scans/page.tif", "/home/u/scans", "page", "TIF"},
        {"page.bmp", "", "page", "BMP"},
        {".hidden", "", ".hidden", ""},
        {"/home/u/my.scores/page", "/home/u/my.scores", "page", ""},
        {"C:\\Scans\\old.Tiff", "C:\\Scans", "old", "TIFF"},
    };
    for (const Case& c : cases) {
        CImageInfoDlg dialog;
        dialog.SetFileInfo(c.path, 3);
        EXPECT_EQ(dialog.m_folder, CString(c.folder)) << c.path;
        EXPECT_EQ(dialog.m_title, CString(c.title)) << c.path;
        EXPECT_EQ(dialog.m_type, CString(c.type)) << c.path;
        EXPECT_EQ(dialog.m_page, 3);
    }
}

using ImageDialogs = ImageUiFixture;

TEST_F(ImageDialogs, ImageInfoShowsThePageAndKeepsTheUnitOnlyOnOk)
{
    RasterImage* page = inkPage(2480, 3508, {CRect(300, 400, 2200, 420), CRect(300, 3000, 2200, 3040)});
    SetPelsPerMeterX(page, 11811);
    SetPelsPerMeterY(page, 11811);
    CImageDoc* doc = openPages("info.tif", {page}, kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    // Set again on the loaded page, so that the sizes expected below do not depend on how the file
    // stored the resolution.
    SetPelsPerMeterX(doc->GetCurrentImage(), 11811);
    SetPelsPerMeterY(doc->GetCurrentImage(), 11811);
    // Setting 193 keeps the chosen unit; starting from 0 makes a change by either dialog visible.
    app->SetSettingInt(193, 0);
    CString width, unit;
    whenDialogShown([&](CDialog& d) {
        // Checking the button only moves the mark; the command sent after it makes the dialog work
        // out its rows again. It is sent, not posted, so the texts read next are already the new
        // ones. Closing is posted and waits until this function is done.
        d.CheckRadioButton(1056, 1058, 1058);
        d.SendMessage(WM_COMMAND, 1058, 0);
        d.GetDlgItemText(1094, width);
        d.GetDlgItemText(1095, unit);
        d.widget()->grab().save(QString::fromStdString(picturePath("image-info.png")));
        d.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    doc->OnCmdMsg(32815, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(width, CString("210"));
    EXPECT_EQ(unit, CString("mm"));
    // Cancel drops the choice of millimetres; only the OK below stores its unit, 1057 - 1056 = 1.
    EXPECT_EQ(app->GetSettingInt(193), 0);
    CString title, inches;
    whenDialogShown([&](CDialog& d) {
        d.GetDlgItemText(1088, title);
        d.CheckRadioButton(1056, 1058, 1057);
        d.SendMessage(WM_COMMAND, 1057, 0);
        d.GetDlgItemText(1096, inches);
        d.PostMessage(WM_COMMAND, IDOK, 0);
    });
    doc->OnCmdMsg(32815, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(title, CString("info"));
    EXPECT_EQ(inches, CString("11.7"));
    EXPECT_EQ(app->GetSettingInt(193), 1);
}

TEST_F(ImageDialogs, ThresholdAndRotateDialogsLookRight)
{
    whenDialogShown([](CDialog& d) {
        EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(1156))->GetRangeMax(), 255);
        EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(1156))->GetPos(), 140);
        d.widget()->grab().save(QString::fromStdString(picturePath("threshold-dialog.png")));
        // Moved away from the proposal of 140, so the value returned shows that OK takes the
        // slider's position.
        static_cast<CSliderCtrl*>(d.GetDlgItem(1156))->SetPos(90);
        d.PostMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(RunThresholdDialog(140), 90);
    // Cancel and Preview from the loader keep the proposal.
    whenDialogShown([](CDialog& d) { d.PostMessage(WM_COMMAND, CThresholdDlg::IDC_PREVIEW, 0); });
    EXPECT_EQ(RunThresholdDialog(140), 140);
    whenDialogShown([](CDialog& d) { d.PostMessage(WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(RunThresholdDialog(77), 77);

    CRotateDlg rotate;
    whenDialogShown([](CDialog& d) {
        CString angle;
        d.GetDlgItemText(1152, angle);
        // Only the first two characters are compared, which leaves open whether decimals follow.
        EXPECT_EQ(angle.str().substr(0, 2), "45");
        EXPECT_EQ(d.GetCheckedRadioButton(1056, 1057), 1057);
        d.widget()->grab().save(QString::fromStdString(picturePath("rotate-dialog.png")));
        d.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(rotate.DoModal(), IDCANCEL);
}

TEST_F(ImageDialogs, ThePreviewControlFindsThePagesContent)
{
    // A page with wide margins and a text block in the middle.
    RasterImage* page = inkPage(800, 1000, {});
    for (int y = 300; y < 700; y += 10)
        for (int x = 200; x < 600; x += 4)
            SetBitsInRect(page, x, y, 2, 8, 1);
    const std::string path = dir.file("margins.tif");
    ASSERT_EQ(SaveImagesAsFile(path.c_str(), &page, 1, kFormatTiffGroup4), 0);
    CGear gear;
    ASSERT_EQ(gear.LoadPage(path.c_str(), 1, false), 0);
    CPreviewWnd preview;
    ASSERT_TRUE(preview.Create(CRect(0, 0, 200, 250), frame(), 1119));
    EXPECT_EQ(preview.ShowGear(gear, true), 1);
    // 800 / 4 = 200 and 1000 / 4 = 250 fill the control exactly. The content rectangle is
    // therefore in quarters of page pixels: the left side is (200 - 25) / 4 = 43, truncated.
    EXPECT_EQ(preview.GetReduction(), 4);
    CRect content;
    ASSERT_TRUE(preview.FindContentRect(content));
    // The block (200..600, 300..698) in runs of 8 ink rows every 10: each pass puts top and bottom at the
    // seventh row of the first full run it meets (306 then 316, 691 then 681); then a margin of 25, in
    // bitmap pixels.
    EXPECT_EQ(content.left, (200 - 25) / 4);
    EXPECT_EQ(content.top, (316 - 25) / 4);
    EXPECT_EQ(content.right, (599 + 25) / 4);
    EXPECT_EQ(content.bottom, (681 + 25) / 4);

    // A page without ink previews white.
    RasterImage* empty = inkPage(400, 500, {});
    EXPECT_EQ(preview.SetImage(empty), 1);
    // Deleted before the bitmap is read: the preview must have drawn the page by now and not need
    // it any longer.
    DeleteImage(empty);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&preview.GetBitmap());
    const CSize size = preview.GetBitmapSize();
    int dark = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            dark += dc.GetPixel(x, y) != RGB(255, 255, 255);
    // The bitmap belongs to the preview, so it is taken out of the DC again before the DC goes
    // away.
    dc.SelectObject(old);
    EXPECT_EQ(dark, 0);
    DeleteImage(page);
}

TEST_F(ImageDialogs, PrintingAPageIntoThePdfPrinter)
{
    // At 5906 pixels per metre this is a sheet of 210 x 297 mm. The upright bar covers columns 600
    // to 640, around the middle at 620, and rows 200 to 1600.
    RasterImage* page = inkPage(1240, 1754, {CRect(100, 100, 1140, 140), CRect(600, 200, 640, 1600)});
    SetPelsPerMeterX(page, 5906);
    SetPelsPerMeterY(page, 5906);
    CImageDoc* doc = openPages("print.tif", {page}, kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    const std::string pdf = dir.file("print.pdf");
    ASSERT_TRUE(viewOf(doc)->PrintPages("Velmora PDF", pdf.c_str()));
    QProcess convert;
    // With -singlefile no page number is added to the name, so the picture is found as
    // image-print.png.
    convert.start("pdftoppm", {"-r", "40", "-png", "-singlefile", QString::fromStdString(pdf),
                               QString::fromStdString(picturePath("image-print"))});
    if (!convert.waitForFinished(20000) || convert.exitCode() != 0)
        GTEST_SKIP() << "pdftoppm could not run";
    const QImage printed(QString::fromStdString(picturePath("image-print.png")));
    ASSERT_FALSE(printed.isNull());
    // The vertical bar stands in the middle of the sheet, the bar across near the top.
    const int mid = printed.width() / 2;
    // Only the middle half of the height is counted. The bar spans all of it, so about half the
    // height should be dark; asking for a third leaves room for margins and scaling.
    int darkInMiddle = 0;
    for (int y = printed.height() / 4; y < printed.height() * 3 / 4; ++y)
        darkInMiddle += qGray(printed.pixel(mid, y)) < 128;
    EXPECT_GT(darkInMiddle, printed.height() / 3);
    // Print to PDF is offered only with a PDF printer chosen in the preferences.
    app->SetPrefInt(8336, 0);
    EXPECT_FALSE(commandEnabled(viewOf(doc), 34106));
    app->SetPrefInt(8336, 1);
    EXPECT_TRUE(commandEnabled(viewOf(doc), 34106));
}

TEST_F(ImageDialogs, PrintToPdfWithoutTheChosenPrinterSaysSoAndPrintsNothing)
{
    CImageDoc* doc = openPages("gone.tif", {inkPage(64, 64, {})}, kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    // A known driver chosen in the preferences that is not installed (any more).
    app->SetPrefInt(8336, 1);
    vl::setPrinterListHook([] { return std::vector<CString>{"Office Laser"}; });
    std::vector<CString> boxes;
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
    viewOf(doc)->SendMessage(WM_COMMAND, 34106);
    // The hook writes to the local list by reference and would outlive it, so it is removed before
    // the test ends.
    vl::setMessageBoxHook({});
    vl::setPrinterListHook({});
    CString expected;
    // The text comes from the string table, so a change of wording there does not break the test.
    expected.LoadString(61490);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], expected);
}

TEST_F(ImageDialogs, TheLineWidthItems)
{
    CImageDoc* doc = openPages("widths.tif", {inkPage(64, 64, {})}, kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    CImageView* view = viewOf(doc);
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_MENU;
    view->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(measure.itemWidth, 64u);
    // The eleven items as the menu draws them, one under the other.
    const int height = static_cast<int>(measure.itemHeight);
    QImage picture(64, height * 11, QImage::Format_RGB32);
    picture.fill(Qt::white);
    CDC dc;
    // The DC paints straight into the picture; it is detached before the picture is saved and
    // read.
    dc.attachImage(&picture);
    for (int i = 0; i < 11; ++i) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_MENU;
        // Item data counts from 1 while the rows count from 0, so item 7 lies in the rows from 6 *
        // height on. The fifth item is drawn as selected, which leaves the seventh in its ordinary
        // colours for the count below.
        item.itemData = static_cast<ULONG_PTR>(i + 1);
        item.itemState = i == 4 ? ODS_SELECTED : 0;
        item.hDC = reinterpret_cast<HDC>(&dc);
        item.rcItem = CRect(0, i * height, 64, (i + 1) * height);
        view->DrawPenWidthItem(&item);
    }
    dc.detachImage();
    picture.save(QString::fromStdString(picturePath("line-width-items.png")));
    // The bar of the 10-pixel width (item 7) is ten rows of black at the left.
    int rows = 0;
    for (int y = 6 * height; y < 7 * height; ++y)
        rows += picture.pixelColor(10, y) == QColor(0, 0, 0);
    EXPECT_EQ(rows, 10);
}

} // namespace
} // namespace vl::test
