/*
 * Exercises a page holder from loading to painting and compares its pixels with pages built in
 * memory. Page files keep ink as set bits while the holder keeps paper as set bits, so a held page
 * is compared with an inverted copy and a page read back from a file with the original. Pages
 * given through SetImageFrom are taken bit for bit, so those tests draw them with paper set from
 * the start. Painting goes to an image filled with a colour that is neither ink nor paper, which
 * makes untouched pixels visible. The palette has to be set after a page is in place and before it
 * is painted.
 */
#include "images/Gear.h"

#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/ImageRotate.h"
#include "images/StaffEstimate.h"
#include "platform/gdi/DC.h"
#include "tests/images/StaffPages.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using vl::test::ImagePtr;
using vl::test::SetPtr;

// Unlike the TempDir files, these pictures lie beside the test program and outlast the run, so
// they can be looked at. The folder is made on demand; if that does not work, the caller's save
// check reports it.
std::string picturePath(const std::string& name)
{
    const std::string dir = vl::test::programDir() + "/test-pictures";
    QDir().mkpath(QString::fromStdString(dir));
    return dir + "/" + name;
}

// A page in the file convention (ink set) with a mark that tells its pages and turns apart.
ImagePtr markedPage(int width, int height, int mark)
{
    // The creating call takes height before width, the reverse of this helper's own parameters and
    // of the x, y, width, height order of SetBitsInRect.
    ImagePtr page(CreateBilevelImage(height, width));
    SetBitsInRect(page.get(), 0, 0, width, height, 0);
    // The top bar grows with the mark: 7 pixels wide for 1, 10 for 2, 13 for 3. The second block
    // sits near the right edge below the middle, so a turned or mirrored page cannot pass for the
    // upright one.
    SetBitsInRect(page.get(), 3, 2, 4 + 3 * mark, 2, 1);
    SetBitsInRect(page.get(), width - 5, height / 2, 2, height / 3, 1);
    return page;
}

// Gives the page as the holder should have it after a load. The source is left untouched, because
// the tests still compare it with what is read back from the file.
ImagePtr invertedCopy(const RasterImage* image)
{
    ImagePtr copy(NewImageRecord());
    CopyImage(copy.get(), image);
    Invert(copy.get());
    return copy;
}

// Changes colours only, no bit of the page. The palette belongs to the page held at that moment,
// so call it with a page loaded and again after another one is loaded.
void showPaperWhite(CGear& gear)
{
    RGBQUAD* palette = GetImagePalette(*gear.GetImageHandle());
    palette[0] = RGBQUAD{0, 0, 0, 0};       // ink
    palette[1] = RGBQUAD{255, 255, 255, 0}; // paper
}

TEST(CGear, LoadPageResults)
{
    vl::test::TempDir dir;
    ImagePtr one = markedPage(40, 30, 1), two = markedPage(40, 30, 2);
    RasterImage* pages[] = {one.get(), two.get()};
    const std::string tiff = dir.file("two.tif");
    ASSERT_EQ(SaveImagesAsFile(tiff.c_str(), pages, 2, kFormatTiffGroup4), 0);
    vl::test::writeFile(dir.file("notes.txt"), "not a picture\n");

    CGear gear;
    // Pages are numbered from 1, so 2 means the second page and 0 is out of range in the cases
    // below.
    EXPECT_EQ(gear.LoadPage(tiff.c_str(), 2, false), 0);
    ASSERT_TRUE(gear.IsPlainBilevel());
    EXPECT_TRUE(vl::test::samePixels(*gear.GetImageHandle(), invertedCopy(two.get()).get()))
        << "the holder keeps the paper as set bits";
    EXPECT_EQ(gear.GetImageRect(), CRect(0, 0, 40, 30));

    struct Case
    {
        const char* file;
        int page;
        int result;
    } cases[] = {{"two.tif", 3, kGearPageOutOfRange},
                 {"two.tif", 0, kGearPageOutOfRange},
                 {"notes.txt", 1, kGearNotAnImage}};
    // Each case first loads a good page. The emptiness checked afterwards is therefore the work of
    // the failed load and not the state of a holder that was never filled.
    for (const Case& c : cases) {
        ASSERT_EQ(gear.LoadPage(tiff.c_str(), 1, false), 0);
        EXPECT_EQ(gear.LoadPage(dir.file(c.file).c_str(), c.page, false), c.result)
            << c.file << " " << c.page;
        EXPECT_EQ(gear.GetImageInfo(nullptr, nullptr, nullptr), -1) << "left empty";
        EXPECT_EQ(gear.GetState(), -1);
    }
    // The other kind of failure: a file that cannot be opened, or a null name, gives -1 and keeps
    // the old page, while a file that opens but has no such page or is no picture empties the
    // holder.
    ASSERT_EQ(gear.LoadPage(tiff.c_str(), 1, false), 0);
    EXPECT_EQ(gear.LoadPage(dir.file("missing.tif").c_str(), 1, false), -1);
    EXPECT_EQ(gear.LoadPage(nullptr, 1, false), -1);
    int width = 0, height = 0, bits = 0;
    EXPECT_EQ(gear.GetImageInfo(&width, &height, &bits), 0) << "a file that does not open keeps the page";
    // Packs three results into one comparison: width 40, height 30 and 1 bit per pixel give
    // 400301.
    EXPECT_EQ(width * 10000 + height * 10 + bits, 40 * 10000 + 30 * 10 + 1);
    CSize size;
    // Success is 1 here, where the neighbouring calls answer 0.
    EXPECT_EQ(gear.GetImageDimensions(&size), 1);
    EXPECT_EQ(size, CSize(40, 30));
}

TEST(CGear, EverySaveWritesInkAsSetBits)
{
    vl::test::TempDir dir;
    ImagePtr original = markedPage(45, 21, 3);
    const std::string source = dir.file("page.tif");
    ASSERT_EQ(SaveImage(source.c_str(), original.get(), kFormatTiffGroup4), 0);
    CGear gear;
    ASSERT_EQ(gear.LoadPage(source.c_str(), 1, false), 0);
    showPaperWhite(gear); // the colours a view shows the page in must not reach the file
    const ImagePtr held = invertedCopy(original.get());
    struct Case
    {
        const char* name;
        DWORD format;
        int append;
    } cases[] = {{"g4.tif", kFormatTiffGroup4, 0},
                 {"none.tif", kFormatTiffNone, 0},
                 {"lzw.tif", kFormatTiffLzw, 0},
                 {"page.bmp", kFormatBmp, 0},
                 {"appended.tif", kFormatTiffGroup4, 1}};
    for (const Case& c : cases) {
        // One holder makes all the saves in turn. If a save turned the held bits over for the file
        // and left them so, the check right after it would fail, and the next file would come out
        // with the wrong polarity.
        ASSERT_EQ(gear.SaveToFile(dir.file(c.name).c_str(), c.format, c.append), 0) << c.name;
        EXPECT_TRUE(vl::test::samePixels(*gear.GetImageHandle(), held.get()))
            << c.name << ": the held page stays";
        SetPtr back(LoadImageFile(dir.file(c.name).c_str(), false, nullptr));
        ASSERT_TRUE(back) << c.name;
        ASSERT_EQ(back->count, 1) << c.name << ": appending to a missing file writes one page";
        EXPECT_TRUE(vl::test::samePixels(GetSetPage(back.get(), 0), original.get())) << c.name;
        // The file is read both ways: the plain loader must give ink as set bits, like the
        // original, and a second holder must give paper as set bits, like the first holder.
        CGear again;
        ASSERT_EQ(again.LoadPage(dir.file(c.name).c_str(), 1, false), 0);
        EXPECT_TRUE(vl::test::samePixels(*again.GetImageHandle(), held.get())) << c.name;
    }
    EXPECT_EQ(gear.SaveToFile(dir.file("odd").c_str(), 77, 0), kRasterUnsupported);
    CGear empty;
    EXPECT_EQ(empty.SaveToFile(dir.file("empty.tif").c_str(), kFormatTiffGroup4, 0), -1);
}

// Turning page 2 of a three-page file and writing the file again changes only that page; the grey
// first page keeps its pixel type.
TEST(CGear, TurningOnePageOfThreeChangesOnlyThatPage)
{
    vl::test::TempDir dir;
    ImagePtr grey = vl::test::greyFrom(30, 20, [](int x, int y) { return (x * 8 + y * 3) % 256; });
    ImagePtr two = markedPage(48, 32, 2), three = markedPage(48, 32, 3);
    RasterImage* pages[] = {grey.get(), two.get(), three.get()};
    const std::string original = dir.file("score.tif"), rewritten = dir.file("rewritten.tif");
    ASSERT_EQ(SaveImagesAsFile(original.c_str(), pages, 3, kFormatTiffLzw), 0);

    // Loaded as it is, because the converting loader would turn the grey page into a bilevel one
    // and the pixel type could no longer be checked.
    SetPtr before(LoadImageFileAsIs(original.c_str(), nullptr));
    ASSERT_TRUE(before);
    // Starts the new file with page 1 alone. The loop then appends pages 2 and 3, so the order of
    // its passes decides the page order in the file.
    ASSERT_EQ(SaveImagesAsFile(rewritten.c_str(), &before->pages[0], 1, kFormatTiffLzw), 0);
    CGear gear;
    for (int page : {2, 3}) {
        ASSERT_EQ(gear.LoadPage(original.c_str(), page, false), 0);
        if (page == 2) {
            ASSERT_EQ(gear.RotatePage(90, 1), 0);
        }
        ASSERT_EQ(gear.SaveToFile(rewritten.c_str(), kFormatTiffLzw, 1), 0);
    }

    SetPtr after(LoadImageFileAsIs(rewritten.c_str(), nullptr));
    ASSERT_TRUE(after);
    ASSERT_EQ(after->count, 3);
    EXPECT_EQ(GetPixelType(GetSetPage(after.get(), 0)), kPixelGrey8);
    EXPECT_TRUE(vl::test::samePixels(GetSetPage(after.get(), 0), grey.get()));
    RasterImage turned;
    // The expected page is turned in the file's polarity, while the holder turned its inverted
    // form and saved it back. Both ways have to end in the same bits. The page was 48 by 32, so
    // its width is now 32.
    ASSERT_EQ(Rotate(&turned, two.get(), 90, true), 0);
    EXPECT_TRUE(vl::test::samePixels(GetSetPage(after.get(), 1), &turned));
    EXPECT_EQ(GetImageWidth(GetSetPage(after.get(), 1)), 32);
    EXPECT_TRUE(vl::test::samePixels(GetSetPage(after.get(), 2), three.get()));
    // The record is a local variable, so just its pixels have to be released.
    FreeImagePixels(&turned);
}

TEST(CGear, ZoomKeepsAReducedWorkingCopy)
{
    ImagePtr page(CreateBilevelImage(3000, 2000));
    // Drawn the way the holder keeps pages, paper as ones and ink as zeros, since SetImageFrom
    // does not turn the bits over.
    SetBitsInRect(page.get(), 0, 0, 2000, 3000, 1);
    SetBitsInRect(page.get(), 100, 1000, 1800, 2, 0); // a thin staff line survives the reduction
    RasterImage* image = page.get();
    CGear gear;
    ASSERT_EQ(gear.SetImageFrom(&image), 0);
    EXPECT_EQ(gear.GetWorkingCopy(), nullptr);
    ASSERT_EQ(gear.SetZoom(50), 0);
    const RasterImage* working = gear.GetWorkingCopy();
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(GetImageWidth(working), 1000);
    EXPECT_EQ(GetImageHeight(working), 1500);
    EXPECT_EQ(GetImageBitCount(working), 1);
    // Row 1000 of the page lands on row 500 at half size. The top bit of byte 50 is pixel 400,
    // well inside the line, which runs from 50 to 949 in the copy. A clear bit is ink.
    EXPECT_FALSE((GetImageRow(working, 500)[50] >> 7) & 1) << "the line is ink in the copy";
    CRect shown;
    ASSERT_EQ(gear.GetDisplayRect(&shown), 0);
    EXPECT_EQ(shown, CRect(0, 0, 1000, 1500));
    EXPECT_EQ(gear.SetZoom(50), 0);
    EXPECT_EQ(gear.GetWorkingCopy(), working) << "an unchanged zoom keeps the copy";
    // At full size the page itself is shown, so the reduced copy is dropped.
    ASSERT_EQ(gear.SetZoom(100), 0);
    EXPECT_EQ(gear.GetWorkingCopy(), nullptr);
    EXPECT_EQ(gear.SetZoom(0), -1);
    // A 500 by 750 rectangle on a 2000 by 3000 page gives 25 percent in both directions. The two
    // offsets then move the shown rectangle, so its left edge is 10 and its right edge 510.
    ASSERT_EQ(gear.SetZoomRect(CRect(0, 0, 500, 750), 10, 20), 0);
    EXPECT_EQ(gear.GetZoom(), 25);
    ASSERT_EQ(gear.GetDisplayRect(&shown), 0);
    EXPECT_EQ(shown, CRect(10, 20, 510, 770));
    EXPECT_EQ(GetImageWidth(gear.GetWorkingCopy()), 500);
    EXPECT_EQ(gear.SetZoomRect(CRect(0, 0, 0, 10), 0, 0), -1);
}

TEST(CGear, FitToWindowCentresThePage)
{
    // The smaller of the two ratios decides. A 1000 by 2000 page in a 500 by 500 window has ratios
    // 0.5 and 0.25, so it is shown 250 wide and 500 high, and half of the 250 columns left over
    // puts it at x 125.
    struct Case
    {
        int width, height;
        CRect client;
        CRect shown;
        int zoom;
    } cases[] = {
        {1000, 2000, CRect(0, 0, 500, 500), CRect(125, 0, 375, 500), 25},
        {2000, 1000, CRect(0, 0, 500, 500), CRect(0, 125, 500, 375), 25},
        {1000, 1000, CRect(0, 0, 567, 600), CRect(0, 16, 567, 583), 57}, // scale 0.567 rounds the zoom up
        {2480, 3508, CRect(0, 0, 800, 600), CRect(187, 0, 611, 600), 17},
    };
    for (const Case& c : cases) {
        ImagePtr page(CreateBilevelImage(c.height, c.width));
        RasterImage* image = page.get();
        CGear gear;
        ASSERT_EQ(gear.SetImageFrom(&image), 0);
        CRect shown;
        int zoom = 0;
        ASSERT_EQ(gear.FitToWindow(c.client, &shown, &zoom), 0);
        EXPECT_EQ(shown, c.shown) << c.width << "x" << c.height;
        EXPECT_EQ(zoom, c.zoom) << c.width << "x" << c.height;
        EXPECT_EQ(gear.GetZoom(), c.zoom);
        // The copy follows the exact shown width and not the rounded percentage: at scale 0.567 it
        // is 567 pixels wide, where 57 percent would make 570.
        EXPECT_EQ(GetImageWidth(gear.GetWorkingCopy()), c.shown.Width());
        EXPECT_EQ(gear.FitToWindow(CRect(0, 0, 0, 10), nullptr, nullptr), -1);
    }
    CGear empty;
    EXPECT_EQ(empty.FitToWindow(CRect(0, 0, 10, 10), nullptr, nullptr), -1);
}

// Each call paints on a fresh blue surface, so no pixel can be left over from an earlier call. A
// zoom of -1 paints at the holder's current zoom, another value at that percentage.
QRgb paintedAt(CGear& gear, int zoom, int width, int height, int x, int y)
{
    QImage surface(width, height, QImage::Format_RGB32);
    surface.fill(QColor(0, 0, 255));
    CDC dc;
    dc.attachImage(&surface);
    EXPECT_EQ(gear.Paint(&dc, zoom, true), 0);
    dc.detachImage();
    return surface.pixel(x, y);
}

TEST(CGear, PaintPutsEveryPixelWhereTheScaleSays)
{
    ImagePtr page(CreateBilevelImage(100, 80));
    SetBitsInRect(page.get(), 0, 0, 80, 100, 1);
    SetBitsInRect(page.get(), 20, 40, 10, 10, 0); // an ink square at (20, 40)
    RasterImage* image = page.get();
    CGear gear;
    ASSERT_EQ(gear.SetImageFrom(&image), 0);
    showPaperWhite(gear);
    const QRgb ink = qRgb(0, 0, 0), paper = qRgb(255, 255, 255), none = qRgb(0, 0, 255);
    EXPECT_EQ(paintedAt(gear, -1, 200, 200, 25, 45), ink);
    EXPECT_EQ(paintedAt(gear, -1, 200, 200, 35, 45), paper);
    EXPECT_EQ(paintedAt(gear, -1, 200, 200, 85, 45), none) << "nothing beside the page";
    // At 200 percent the ink square covers x 40 to 59 and y 80 to 99. The two probes are its last
    // pixel and the one diagonally beyond it, so a shift by a single pixel is noticed.
    EXPECT_EQ(paintedAt(gear, 200, 200, 250, 59, 99), ink);
    EXPECT_EQ(paintedAt(gear, 200, 200, 250, 60, 100), paper);
    ASSERT_EQ(gear.SetZoom(50), 0); // through the working copy
    EXPECT_EQ(paintedAt(gear, -1, 200, 200, 12, 22), ink);
    EXPECT_EQ(paintedAt(gear, -1, 200, 200, 30, 30), paper);
    gear.SetRasterOp(NOTSRCCOPY); // another raster operation stretches the page itself
    // The operation inverts what it copies, so the same spot that was ink now comes out as paper.
    EXPECT_EQ(paintedAt(gear, -1, 200, 200, 12, 22), paper);
    gear.SetRasterOp(SRCCOPY);

    // A fitted page painted through a clip box: only the clip is touched, at the fitted place.
    ASSERT_EQ(gear.FitToWindow(CRect(0, 0, 160, 100), nullptr, nullptr), 0); // shown at (40, 0), zoom 100
    QImage surface(160, 100, QImage::Format_RGB32);
    surface.fill(QColor(0, 0, 255));
    CDC dc;
    dc.attachImage(&surface);
    dc.IntersectClipRect(60, 0, 80, 100);
    ASSERT_EQ(gear.Paint(&dc, -1, false), 0);
    dc.detachImage();
    // The fitted page covers x 40 to 119, with the ink square at 60 to 69. Columns 55 and 85
    // belong to the page too, but lie outside the clip from 60 to 79 and must stay blue.
    EXPECT_EQ(surface.pixel(65, 45), ink);
    EXPECT_EQ(surface.pixel(75, 45), paper);
    EXPECT_EQ(surface.pixel(55, 45), none);
    EXPECT_EQ(surface.pixel(85, 45), none);
    CGear empty;
    EXPECT_EQ(empty.Paint(&dc, -1, false), -1);
}

// A page taller than the surface, painted through the reduced working copy: every row the surface shows
// holds the page's row at that scale, down to the surface's last row (the rows the clip leaves out of the
// copy are the page's bottom rows, not the shown ones).
TEST(CGear, AReducedPageFillsTheSurfaceToItsLastRow)
{
    // Paper, with ink bands at rows 400-439 and 1100-1139 of the page (a quarter: 100-109, 275-284).
    ImagePtr page(CreateBilevelImage(1200, 900));
    SetBitsInRect(page.get(), 0, 0, 900, 1200, 1);
    SetBitsInRect(page.get(), 0, 400, 900, 40, 0);
    SetBitsInRect(page.get(), 0, 1100, 900, 40, 0);
    RasterImage* image = page.get();
    CGear gear;
    ASSERT_EQ(gear.SetImageFrom(&image), 0);
    showPaperWhite(gear);
    struct Case
    {
        int zoom;
        QSize surface;
        QPoint origin; // the page point shown at the surface's corner
    };
    // The scaled page is 300 rows high at 25 percent and 600 at 50. The surface of 400 rows and
    // the origin of 310 therefore run past the page's end: in the last case rows 290 to 295 of the
    // surface stay blue.
    const Case cases[] = {
        {25, {396, 296}, {0, 0}}, {25, {396, 200}, {0, 0}},  {25, {300, 150}, {0, 120}},
        {25, {396, 400}, {0, 0}}, {50, {396, 296}, {0, 0}},  {50, {396, 296}, {0, 250}},
        {50, {396, 296}, {0, 310}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << "% " << c.surface.width() << "x" << c.surface.height()
                                        << " from " << c.origin.y());
        ASSERT_EQ(gear.SetZoom(c.zoom), 0);
        ASSERT_NE(gear.GetWorkingCopy(), nullptr);
        QImage surface(c.surface, QImage::Format_RGB32);
        surface.fill(QColor(0, 0, 255));
        CDC dc;
        dc.attachImage(&surface);
        // A negative viewport origin moves the page up, so surface row y shows scaled row y plus
        // the origin.
        dc.SetViewportOrg(-c.origin.x(), -c.origin.y());
        ASSERT_EQ(gear.Paint(&dc, -1, false), 0);
        dc.detachImage();
        const int pageRows = 1200 * c.zoom / 100;
        for (int y = 0; y < c.surface.height(); ++y) {
            // At 25 percent, surface row 100 maps to page row 400, the first of the ink band, row
            // 109 to 436, still ink, and row 110 to 440, paper again.
            const int row = (y + c.origin.y()) * 100 / c.zoom; // the page's row
            const QRgb expected = row >= 1200                                      ? qRgb(0, 0, 255)
                                  : (row >= 400 && row < 440) || (row >= 1100 && row < 1140) ? qRgb(0, 0, 0)
                                                                                  : qRgb(255, 255, 255);
            // Stops at the first wrong row, since a shift would otherwise report hundreds of them.
            ASSERT_EQ(surface.pixel(10, y), expected) << "row " << y << " of " << pageRows;
        }
    }
}

TEST(CGear, HandlesCopiesColoursAndTurns)
{
    ImagePtr page = vl::test::bilevelFrom({"########", "#..#####", "########"});
    RasterImage* image = page.get();
    CGear gear;
    EXPECT_EQ(gear.SetDisplayColors(1, 0x123456, 0x654321), -1) << "no page";
    ASSERT_EQ(gear.SetImageFrom(&image), 0);
    // The source is the page about to be replaced, so it must not be released before its content
    // has been taken.
    ASSERT_EQ(gear.SetImageFrom(gear.GetImageHandle()), 0) << "its own handle";
    EXPECT_TRUE(vl::test::samePixels(*gear.GetImageHandle(), page.get()));
    // With -1 for both colours the page ends up with white paper and black ink. The colours
    // offered while the holder was empty have left no trace.
    ASSERT_EQ(gear.SetDisplayColors(3, -1, -1), 0);
    EXPECT_EQ(gear.GetPaperColor(), 0xFFFFFFu);
    EXPECT_EQ(gear.GetInkColor(), 0u);
    EXPECT_EQ(gear.GetDisplayMode(), 3u);
    showPaperWhite(gear);
    ASSERT_EQ(gear.RotatePage(90, 1), 0);
    EXPECT_EQ(GetImagePalette(*gear.GetImageHandle())[1].rgbRed, 255) << "the turn keeps the colours";
    EXPECT_EQ(gear.GetImageRect(), CRect(0, 0, 3, 8));
    ASSERT_EQ(gear.SetZoom(50), 0);
    CGear copy;
    ASSERT_EQ(copy.CopyFrom(gear), 0);
    EXPECT_EQ(copy.GetZoom(), 50);
    EXPECT_TRUE(vl::test::samePixels(*copy.GetImageHandle(), *gear.GetImageHandle()));
    // A handle that points to no image is refused and also empties the holder, which is why the
    // header is null and the turn fails afterwards.
    RasterImage* none = nullptr;
    EXPECT_EQ(copy.SetImageFrom(&none), -1);
    EXPECT_EQ(copy.GetImageHeader(), nullptr);
    EXPECT_EQ(copy.RotatePage(3, 0), -1);
}

// Pictures to look at: a synthetic page turned by 3 degrees and a scanned page, before and after.
TEST(CGear, DeskewedPagesRendered)
{
    vl::test::StaffLayout layout;
    layout.degrees = 3;
    ImagePtr page = vl::test::staffPage(layout);
    RasterImage* image = page.get();
    CGear gear;
    ASSERT_EQ(gear.SetImageFrom(&image), 0);
    // Sets the palette on each call because it also runs after a new page has been loaded. A
    // failed ASSERT leaves only this lambda; the test itself goes on.
    auto render = [&](const std::string& name) {
        showPaperWhite(gear);
        CRect shown;
        ASSERT_EQ(gear.FitToWindow(CRect(0, 0, 600, 800), &shown, nullptr), 0);
        QImage surface(600, 800, QImage::Format_RGB32);
        surface.fill(QColor(192, 255, 255));
        CDC dc;
        dc.attachImage(&surface);
        ASSERT_EQ(gear.Paint(&dc, -1, true), 0);
        dc.detachImage();
        EXPECT_TRUE(surface.save(QString::fromStdString(picturePath(name))));
    };
    render("deskew-synthetic-before.png");
    // The estimate is the angle by which the staves lean, so turning by its negative levels them.
    ASSERT_EQ(gear.RotatePage(-EstimateStaffSpacingAndSkew(gear.GetImageHandle(), false, nullptr, 300), 0),
              0);
    render("deskew-synthetic-after.png");
    EXPECT_GT(vl::test::lineSharpness(*gear.GetImageHandle(), layout), 0.8);

    const std::string dir = vl::test::omrDir();
    // The synthetic half has already been checked and its pictures written by now; just the
    // scanned half is left out.
    if (dir.empty())
        GTEST_SKIP() << "no shared test pages";
    ASSERT_EQ(gear.LoadPage((dir + "/dev-l2-001/page-1.deg1.tif").c_str(), 1, false), 0);
    render("deskew-scanned-before.png");
    const double skew = EstimateStaffSpacingAndSkew(gear.GetImageHandle(), false, nullptr, 200);
    ASSERT_EQ(gear.RotatePage(-skew, 0), 0);
    render("deskew-scanned-after.png");
    // Measures the corrected page again: the remaining lean has to be within a tenth of a degree.
    EXPECT_NEAR(EstimateStaffSpacingAndSkew(gear.GetImageHandle(), false, nullptr, 200), 0.0, 0.1);
}

} // namespace
