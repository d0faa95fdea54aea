#include "tests/images/ui/ImageUiFixture.h"

#include "images/ui/RotateDlg.h"
#include "images/ui/ThresholdDlg.h"
#include "platform/dlg/SliderCtrl.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vl::test {
namespace {

using ImageDocs = ImageUiFixture;

TEST_F(ImageDocs, AFortyPageFileKeepsThirtyTwoAndSaysSo)
{
    std::vector<RasterImage*> pages;
    for (int i = 0; i < 40; ++i)
        pages.push_back(inkPage(64, 48, {CRect(i, 0, i + 1, 48)}));
    CImageDoc* doc = openPages("forty.tif", pages, kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPageCount(), 32);
    EXPECT_EQ(doc->GetFilePageCount(), 40);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("40 pages"), std::string::npos);
    EXPECT_FALSE(commandEnabled(doc, 32807));
    for (int i = 0; i < 31; ++i) {
        EXPECT_TRUE(commandEnabled(doc, 32808));
        doc->OnNextPage();
    }
    EXPECT_EQ(doc->GetCurrentPage(), 31);
    EXPECT_TRUE(inkAt(doc->GetCurrentImage(), 31, 10));
    EXPECT_FALSE(commandEnabled(doc, 32808));

    // Saving over the file asks first: Cancel keeps all 40 pages, Yes offers Save As, No overwrites.
    const std::string path = dir.file("forty.tif");
    answers = {IDCANCEL};
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_EQ(filePages(path), 40);
    answers = {IDYES};
    answerSaveDialogs({{3, dir.file("first32")}});
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(filePages(dir.file("first32.TIF")), 32);
    EXPECT_EQ(filePages(path), 40);
    // The copy now holds every open page: saving it asks nothing.
    const size_t asked = boxes.size();
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(boxes.size(), asked);
}

TEST_F(ImageDocs, SaveChecksTheFormatAgainstThePages)
{
    // An LZW file of bilevel pages saves through the dialog at once, G4 preselected; with a grey page
    // PackBits is preselected. No message either way.
    CImageDoc* lzw = openPages("lzw.tif", {inkPage(64, 48, {CRect(2, 2, 9, 9)})}, kFormatTiffLzw);
    ASSERT_NE(lzw, nullptr);
    EXPECT_EQ(lzw->GetSaveFormat(), DWORD(kFormatTiffLzw));
    answerSaveDialogs({{3, dir.file("lzw-saved")}});
    boxes.clear();
    EXPECT_TRUE(lzw->DoFileSave());
    EXPECT_EQ(shownRows, std::vector<int>{3});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lzw->GetPathName(), CString(dir.file("lzw-saved.TIF")));

    CImageDoc* greyLzw = openPages("grey-lzw.tif", {greyPage(40, 30, CRect(3, 3, 9, 9))}, kFormatTiffLzw);
    ASSERT_NE(greyLzw, nullptr);
    shownRows.clear();
    answerSaveDialogs({{}});
    EXPECT_FALSE(greyLzw->DoFileSave());
    EXPECT_EQ(shownRows, std::vector<int>{2});

    // A grey page as G4: message 63058, then the dialog again with G4 still chosen; PackBits saves.
    CImageDoc* grey = openPages("grey.tif", {greyPage(40, 30, CRect(3, 3, 9, 9))}, kFormatTiffPackBits);
    ASSERT_NE(grey, nullptr);
    shownRows.clear();
    boxes.clear();
    answerSaveDialogs({{3, dir.file("grey-g4")}, {2, dir.file("grey-packbits")}});
    EXPECT_TRUE(grey->DoSave(nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("CCITT G4"), std::string::npos);
    EXPECT_EQ(shownRows, (std::vector<int>{2, 3}));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("grey-g4.TIF"))));
    EXPECT_EQ(filePages(dir.file("grey-packbits.TIF")), 1);

    // Two pages as a bitmap: message 63059 and the dialog again; Cancel saves nothing.
    CImageDoc* two = openPages("two.tif", {inkPage(32, 32, {}), inkPage(32, 32, {})}, kFormatTiffGroup4);
    ASSERT_NE(two, nullptr);
    boxes.clear();
    shownRows.clear();
    answerSaveDialogs({{4, dir.file("two")}, {}});
    EXPECT_FALSE(two->DoSave(nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("multi-page"), std::string::npos);
    EXPECT_EQ(shownRows, (std::vector<int>{3, 4}));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("two.BMP"))));
}

TEST_F(ImageDocs, SavedNamesTakeTheFormatsExtensionInsideTheFileNameOnly)
{
    CImageDoc* doc = openPages("one.tif", {inkPage(32, 32, {CRect(4, 4, 8, 8)})}, kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    // "png" typed with the bitmap filter is saved as a bitmap.
    answerSaveDialogs({{4, dir.file("typed.png")}});
    EXPECT_TRUE(doc->DoSave(nullptr));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.file("typed.BMP"))));
    EXPECT_EQ(doc->GetSaveFormat(), DWORD(kFormatBmp));

    // A folder with a dot: the name offered is the file's, and the extension goes after it.
    const std::string folder = dir.file("my.scores");
    QDir().mkpath(QString::fromStdString(folder));
    CString path(folder + "/page");
    answerSaveDialogs({{1, folder + "/page"}});
    shownNames.clear();
    ASSERT_TRUE(doc->PromptSaveAs(path, TRUE));
    EXPECT_EQ(path, CString(folder + "/page.TIF"));
    ASSERT_EQ(shownNames.size(), 1u);
    EXPECT_EQ(QFileInfo(QString::fromStdString(shownNames[0])).fileName().toStdString(), "page.BMP");
}

TEST_F(ImageDocs, AnotherExtensionReplacesADifferentFileOnlyWhenTheUserSaysSo)
{
    CImageDoc* doc = openPages("one.tif", {inkPage(32, 32, {CRect(4, 4, 8, 8)})}, kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    // "kept.png" with a TIFF filter is saved as kept.TIF, which exists and was not the name the dialog
    // asked about: No keeps that file and saves nothing, Yes replaces it.
    const std::string kept = dir.file("kept.TIF");
    writeFile(kept, "an older file");
    boxes.clear();
    answers = {IDNO};
    answerSaveDialogs({{3, dir.file("kept.png")}});
    EXPECT_FALSE(doc->DoSave(nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("kept.TIF already exists"), std::string::npos);
    EXPECT_EQ(readFile(kept), "an older file");
    answers = {IDYES};
    answerSaveDialogs({{3, dir.file("kept.png")}});
    EXPECT_TRUE(doc->DoSave(nullptr));
    EXPECT_EQ(filePages(kept), 1);
    // A name already ending in the format's extension, in any case, is saved as typed without a question.
    boxes.clear();
    for (const char* typed : {"lower.tif", "long.tiff", "Mixed.Tif"}) {
        answerSaveDialogs({{3, dir.file(typed)}});
        EXPECT_TRUE(doc->DoSave(nullptr)) << typed;
        EXPECT_EQ(filePages(dir.file(typed)), 1) << typed;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageDocs, UnreadableFilesOpenNoDocument)
{
    const std::string junk = dir.file("junk.tif");
    writeFile(junk, "not an image at all");
    EXPECT_EQ(open(junk), nullptr);
    // A file that is no image is named as such, not blamed on its colours.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Cannot open " + junk + ": the file is empty or is not a TIFF or BMP image.");
    // A run-length compressed bitmap.
    std::string bmp(62, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    const auto put32 = [&bmp](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    put32(2, 62 + 4);
    put32(10, 62);
    put32(14, 40);
    put32(18, 4);
    put32(22, 1);
    bmp[26] = 1;
    bmp[28] = 8;
    put32(30, 1); // BI_RLE8
    bmp += std::string("\x04\x01\0\x01", 4);
    const std::string rle = dir.file("rle.bmp");
    writeFile(rle, bmp);
    boxes.clear();
    EXPECT_EQ(open(rle), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("compressed bitmap"), std::string::npos);
}

TEST_F(ImageDocs, InvertAndQuarterTurnsOnBilevelAndGreyPages)
{
    // A mark at the top-left corner; a left turn is counter-clockwise, taking it to the bottom-left.
    CImageDoc* doc =
        openPages("turn.tif", {inkPage(40, 20, {CRect(0, 0, 4, 4)}), greyPage(40, 20, CRect(0, 0, 4, 4))},
                  kFormatTiffPackBits);
    ASSERT_NE(doc, nullptr);
    doc->OnInvert();
    EXPECT_FALSE(inkAt(doc->GetCurrentImage(), 0, 0));
    EXPECT_TRUE(inkAt(doc->GetCurrentImage(), 20, 10));
    EXPECT_TRUE(doc->IsModified());
    doc->OnUndo();
    EXPECT_TRUE(inkAt(doc->GetCurrentImage(), 0, 0));

    doc->OnRotateLeft();
    const RasterImage* page = doc->GetCurrentImage();
    EXPECT_EQ(GetImageWidth(page), 20);
    EXPECT_EQ(GetImageHeight(page), 40);
    EXPECT_TRUE(inkAt(page, 1, 38));
    EXPECT_FALSE(inkAt(page, 1, 1));
    doc->OnRotateRight();
    doc->OnRotateRight();
    page = doc->GetCurrentImage();
    EXPECT_TRUE(inkAt(page, 18, 1));

    doc->OnNextPage();
    doc->OnRotateLeft();
    page = doc->GetCurrentImage();
    ASSERT_EQ(GetImageBitCount(page), 8);
    EXPECT_EQ(GetImageWidth(page), 20);
    EXPECT_EQ(GetImageHeight(page), 40);
    EXPECT_LT(GetImageRow(page, 38)[1], 100);
    EXPECT_GT(GetImageRow(page, 1)[1], 200);
    doc->OnInvert();
    EXPECT_GT(GetImageRow(doc->GetCurrentImage(), 38)[1], 200);
}

TEST_F(ImageDocs, RotateAnyTurnsByWholeDegrees)
{
    CImageDoc* doc = openPages("any.tif", {inkPage(200, 100, {CRect(20, 48, 180, 52)})}, kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    const auto turnBy = [&](double angle, int mode) {
        whenDialogShown([angle, mode](CDialog& d) {
            d.SetDlgItemText(1152, angle == 2.7 ? "2.7" : angle == 0.4 ? "0.4" : "10");
            static_cast<CRotateDlg&>(d).CheckRadioButton(1056, 1057, 1056 + mode);
            d.PostMessage(WM_COMMAND, IDOK, 0);
        });
        doc->OnRotateAny();
    };
    turnBy(0.4, 1);
    EXPECT_FALSE(doc->HasUndo());
    EXPECT_FALSE(doc->IsModified());
    turnBy(2.7, 1);
    // Expanded by 2 degrees: 200 cos 2 + 100 sin 2 wide.
    const RasterImage* page = doc->GetCurrentImage();
    EXPECT_NEAR(GetImageWidth(page), 200 * std::cos(2 * M_PI / 180) + 100 * std::sin(2 * M_PI / 180), 2);
    EXPECT_TRUE(doc->HasUndo());
    doc->OnUndo();
    // Clip mode keeps the size and the centre.
    turnBy(10, 0);
    page = doc->GetCurrentImage();
    EXPECT_EQ(GetImageWidth(page), 200);
    EXPECT_EQ(GetImageHeight(page), 100);
    EXPECT_TRUE(inkAt(page, 100, 50));
    // Counter-clockwise: the band's right end rises.
    EXPECT_GT(inkCount(page, CRect(160, 30, 180, 48)), inkCount(page, CRect(160, 52, 180, 70)));
}

// A staff of five lines rising to the right by `slope`.
RasterImage* tiltedStaff(int width, int height, double slope)
{
    RasterImage* page = inkPage(width, height, {});
    for (int line = 0; line < 5; ++line)
        for (int x = 40; x < width - 40; ++x) {
            const int y =
                static_cast<int>(std::lround(height / 2 - 40 + line * 20 - (x - width / 2) * slope));
            SetBitsInRect(page, x, y, 1, 2, 1);
        }
    return page;
}

// The share of the ink in the fifteen densest rows: near 1 when the five lines (two rows each) are level.
double rowSharpness(const RasterImage* page)
{
    std::vector<int> rows;
    int total = 0;
    for (int y = 0; y < GetImageHeight(page); ++y) {
        const int n = inkCount(page, CRect(0, y, GetImageWidth(page), y + 1));
        rows.push_back(n);
        total += n;
    }
    std::sort(rows.rbegin(), rows.rend());
    int top = 0;
    for (int i = 0; i < 15 && i < int(rows.size()); ++i)
        top += rows[size_t(i)];
    return total ? double(top) / total : 0;
}

TEST_F(ImageDocs, ADeskewLineLevelsATiltedStaff)
{
    CImageDoc* doc =
        openPages("tilted.tif", {tiltedStaff(600, 300, std::tan(3 * M_PI / 180))}, kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    const double before = rowSharpness(doc->GetCurrentImage());
    // The line drawn along the staff (y grows downwards, the staff rises to the right).
    const int dy = static_cast<int>(std::lround(400 * std::tan(3 * M_PI / 180)));
    EXPECT_FALSE(doc->DeskewByLine(100, 150, 500, 150));
    EXPECT_FALSE(doc->DeskewByLine(100, 100, 100, 200));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->DeskewByLine(100, 150 + dy / 2, 500, 150 - dy / 2));
    const RasterImage* page = doc->GetCurrentImage();
    EXPECT_EQ(GetImageWidth(page), 600);
    EXPECT_EQ(GetImageHeight(page), 300);
    EXPECT_LT(before, 0.5);
    EXPECT_GT(rowSharpness(page), 0.9);
}

TEST_F(ImageDocs, BlackAndWhitePreviewCancelAndApplyToAll)
{
    CImageDoc* doc =
        openPages("greys.tif",
                  {greyPage(40, 30, CRect(2, 2, 10, 10), 100), greyPage(40, 30, CRect(5, 5, 20, 20), 60),
                   greyPage(40, 30, CRect(8, 8, 30, 25), 30)},
                  kFormatTiffPackBits);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(commandEnabled(doc, 34107));
    const std::vector<BYTE> original(GetImageBits(doc->GetCurrentImage()),
                                     GetImageBits(doc->GetCurrentImage()) + 30 * 40);

    // Preview shows the bilevel page, the dialog opens again; Cancel puts the grey page back.
    int previewBits = 0;
    whenDialogShown([](CDialog& d) { d.PostMessage(WM_COMMAND, CThresholdDlg::IDC_PREVIEW, 0); });
    whenReady([&] { return previewBits == 0 && GetImageBitCount(doc->GetCurrentImage()) == 1; },
              [&] {
                  previewBits = 1;
                  whenDialogShown([](CDialog& d) { d.PostMessage(WM_COMMAND, IDCANCEL, 0); });
              });
    doc->OnConvertToBW();
    EXPECT_EQ(previewBits, 1);
    ASSERT_EQ(GetImageBitCount(doc->GetCurrentImage()), 8);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), GetImageBits(doc->GetCurrentImage())));
    EXPECT_FALSE(doc->IsModified());

    // Apply to all pages, then Undo brings every grey page back.
    whenDialogShown([](CDialog& d) {
        d.CheckDlgButton(1158, BST_CHECKED);
        static_cast<CSliderCtrl*>(d.GetDlgItem(1156))->SetPos(128);
        d.PostMessage(WM_COMMAND, IDOK, 0);
    });
    doc->OnConvertToBW();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetImageBitCount(doc->GetPage(i)), 1) << i;
    EXPECT_EQ(doc->GetCurrentPage(), 0);
    EXPECT_TRUE(inkAt(doc->GetPage(2), 10, 10));
    EXPECT_FALSE(commandEnabled(doc, 34107));
    doc->OnUndo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetImageBitCount(doc->GetPage(i)), 8) << i;
    EXPECT_TRUE(std::equal(original.begin(), original.end(), GetImageBits(doc->GetPage(0))));
    doc->OnRedo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetImageBitCount(doc->GetPage(i)), 1) << i;
}

TEST_F(ImageDocs, APageChangeEndsUndoAndRedo)
{
    CImageDoc* doc = openPages("three.tif", {inkPage(32, 32, {}), inkPage(32, 32, {}), inkPage(32, 32, {})},
                               kFormatTiffGroup4);
    ASSERT_NE(doc, nullptr);
    doc->OnInvert();
    EXPECT_TRUE(commandEnabled(doc, 57643));
    doc->OnUndo();
    EXPECT_FALSE(commandEnabled(doc, 57643));
    EXPECT_TRUE(commandEnabled(doc, 57644));
    doc->OnNextPage();
    doc->OnPreviousPage();
    EXPECT_FALSE(commandEnabled(doc, 57643));
    EXPECT_FALSE(commandEnabled(doc, 57644));

    // Deleting the last page while it is current makes the first current.
    doc->OnNextPage();
    doc->OnNextPage();
    doc->OnDeletePage();
    EXPECT_EQ(doc->GetPageCount(), 2);
    EXPECT_EQ(doc->GetCurrentPage(), 0);
    doc->OnDeletePage();
    EXPECT_FALSE(commandEnabled(doc, 365));
}

TEST_F(ImageDocs, ToolsPenAndModes)
{
    CImageDoc* doc =
        openPages("modes.tif", {inkPage(32, 32, {}), greyPage(32, 32, CRect())}, kFormatTiffPackBits);
    ASSERT_NE(doc, nullptr);
    doc->OnCmdMsg(374, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->GetTool(), CImageDoc::kDeskew);
    doc->OnCmdMsg(33173, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->GetPenColor(), COLORREF(0xFFFFFF));
    EXPECT_EQ(doc->GetTool(), CImageDoc::kSelect);
    doc->OnCmdMsg(375, CN_COMMAND, nullptr, nullptr);
    doc->OnCmdMsg(954, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->GetPenWidth(), 5);
    EXPECT_EQ(doc->GetTool(), CImageDoc::kBrush);
    doc->OnCmdMsg(32797, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->GetSelectionMode(), CImageDoc::kTransparent);
    EXPECT_TRUE(commandEnabled(doc, 32797));
    EXPECT_FALSE(doc->IsModified());
    doc->OnNextPage();
    EXPECT_EQ(doc->GetSelectionMode(), CImageDoc::kOpaque);
    EXPECT_FALSE(commandEnabled(doc, 32797));
    EXPECT_FALSE(commandEnabled(doc, 32801));
    // The pen state outlives the document.
    doc->OnCloseDocument();
    EXPECT_EQ(app->GetSettingInt(195), 5);
    EXPECT_EQ(app->GetSettingInt(194), CImageDoc::kBrush);
}

} // namespace
} // namespace vl::test

namespace vl::test {
namespace {

TEST_F(ImageDocs, ScannedPagesComeInWithInkAsSetBits)
{
    auto* doc = dynamic_cast<CImageDoc*>(imageTemplate()->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->AddPage(nullptr));
    // One page as a scanner may deliver it (paper as set bits), one in the file convention.
    RasterImage* paperSet = inkPage(64, 48, {CRect(10, 10, 20, 20)});
    InvertImage(paperSet);
    SetPelsPerMeterX(paperSet, 11811);
    ASSERT_TRUE(doc->AddPage(paperSet));
    ASSERT_TRUE(doc->AddPage(inkPage(64, 48, {CRect(30, 5, 40, 45)})));
    for (int i = 2; i < CImageDoc::kMaxPages; ++i)
        ASSERT_TRUE(doc->AddPage(inkPage(8, 8, {})));
    RasterImage* extra = inkPage(8, 8, {});
    EXPECT_FALSE(doc->AddPage(extra));
    DeleteImage(extra);
    ASSERT_TRUE(doc->NormalizeScannedPages());
    EXPECT_EQ(inkCount(doc->GetPage(0), CRect(0, 0, 64, 48)), 100);
    EXPECT_EQ(inkCount(doc->GetPage(0), CRect(10, 10, 20, 20)), 100);
    EXPECT_EQ(GetImageDib(doc->GetPage(0))->biXPelsPerMeter, 11811);
    EXPECT_EQ(inkCount(doc->GetPage(1), CRect(30, 5, 40, 45)), 400);
    EXPECT_EQ(inkCount(doc->GetPage(1), CRect(0, 0, 64, 48)), 400);
}

} // namespace
} // namespace vl::test
