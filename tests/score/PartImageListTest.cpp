/*
 * Drives CPartImageList through setting image files, saving, loading and drawing, then checks the
 * byte layout of CRecogRect. The image tests mostly write real TIFF or BMP files to a temporary
 * folder and hand their paths to SetImage; when that returns false the slot still stays in the
 * list. Lists and rectangles go out through a CScoreWriteStream, and its bytes are read back
 * through a read stream. Drawing is checked on the bitmap that RenderPage returns, by its size or
 * its pixels.
 */
#include "score/PartImageList.h"
#include "images/BmpFile.h"
#include "images/ImageFiles.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "score/RecogRect.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/score/GridFixture.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

using vl::test::bytesOf;
using vl::test::versionedStream;

namespace {

// A one-page bilevel TIFF of width x height at the resolution.
void writePage(const std::string& path, int width, int height, int dpi)
{
    // blankBilevel takes the height first while writePage takes the width first, so the arguments
    // swap here.
    vl::test::ImagePtr page = vl::test::blankBilevel(height, width);
    SetResolutionX(page.get(), dpi);
    SetResolutionY(page.get(), dpi);
    ASSERT_EQ(SaveImage(path.c_str(), page.get(), kFormatTiffGroup4), 0);
}

} // namespace

TEST(CPartImageList, EmptySlotsSurviveARoundTrip)
{
    CPartImageList images;
    EXPECT_TRUE(images.SetImage(1, "", 0));
    EXPECT_FALSE(images.SetImage(0, "scan.tif", 0)) << "no such file: kept, not loaded";
    images.SetImage(2, "scan.tif", 4);
    EXPECT_FALSE(images.AllLoaded());
    CScoreWriteStream out;
    images.Write(out);
    auto in = versionedStream(582, bytesOf(out));
    CPartImageList read;
    read.Read(in);
    EXPECT_TRUE(in.AtEnd());
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.GetAt(1), nullptr);
    ASSERT_NE(read.GetAt(2), nullptr);
    EXPECT_EQ(read.GetAt(2)->page, 4);
    EXPECT_EQ(read, images);

    // The leading 0xFFFF asks for far more slots than the two bytes left could hold, so Read has
    // to mark the stream as failed.
    auto tooMany = versionedStream(582, {0xFF, 0xFF, 0, 0});
    read.Read(tooMany);
    EXPECT_TRUE(tooMany.HasFailed());
}

TEST(CPartImageList, AMovedScoreFindsItsImagesInItsOwnFolder)
{
    vl::test::TempDir scans;
    vl::test::TempDir moved;
    writePage(scans.file("page.tif"), 64, 80, 300);
    CPartImageList images;
    ASSERT_TRUE(images.SetImage(0, scans.file("page.tif").c_str(), 0));
    EXPECT_TRUE(images.AllLoaded());
    EXPECT_EQ(images.GetAt(0)->pageCount, 1);
    EXPECT_EQ(images.GetAt(0)->width, 64);
    EXPECT_EQ(images.GetAt(0)->height, 80);
    EXPECT_EQ(images.GetAt(0)->resolution, 300.0);
    // Pages count from 0, so page 1 of a one-page file does not exist. The slot still records the
    // file's page count, and it stays unloaded after the move too.
    EXPECT_FALSE(images.SetImage(1, scans.file("page.tif").c_str(), 1)) << "beyond the file's pages";
    EXPECT_EQ(images.GetAt(1)->pageCount, 1);
    CScoreWriteStream out;
    images.Write(out);

    // The score file and its images move together; the stored path no longer exists.
    std::filesystem::rename(scans.file("page.tif"), moved.file("page.tif"));
    // Builds a score file by hand: four letters, the version with its high byte first, then the
    // list's bytes. A version of 582 would give the bytes 2 and 70.
    std::string file = "ZAR ";
    file += {char(CScoreReadStream::kCurrentVersion >> 8), char(CScoreReadStream::kCurrentVersion & 0xFF)};
    for (BYTE b : bytesOf(out))
        file += char(b);
    vl::test::writeFile(moved.file("song.zar"), file);
    // The stream needs its file name, which gives Read the folder to search once the stored path
    // fails. LoadFile and ReadHeader come first so that Read starts at the list's own bytes.
    CScoreReadStream in(moved.file("song.zar").c_str(), nullptr);
    ASSERT_TRUE(in.LoadFile());
    ASSERT_TRUE(in.ReadHeader());
    CPartImageList read;
    read.Read(in);
    ASSERT_NE(read.GetAt(0), nullptr);
    EXPECT_TRUE(read.GetAt(0)->loaded);
    EXPECT_EQ(read.GetAt(0)->fileName, CString(moved.file("page.tif").c_str()));
    EXPECT_FALSE(read.GetAt(1)->loaded);

    // Read from a stream without a file name, nothing is found.
    auto nameless = versionedStream(582, bytesOf(out));
    // The same list is read into again, so this also shows that Read replaces what it held: slot 0
    // was loaded a moment ago.
    read.Read(nameless);
    EXPECT_FALSE(read.GetAt(0)->loaded);
}

TEST(CPartImageList, RendersAtNaturalSizeOrStretchedToThePage)
{
    vl::test::TempDir dir;
    writePage(dir.file("fine.tif"), 300, 600, 300);
    writePage(dir.file("coarse.tif"), 150, 300, 150);
    CPartImageList images;
    ASSERT_TRUE(images.SetImage(0, dir.file("fine.tif").c_str(), 0));
    ASSERT_TRUE(images.SetImage(1, dir.file("coarse.tif").c_str(), 0));
    images.SetImage(2, dir.file("missing.tif").c_str(), 0);
    // At 2 percent of a Letter page, 8.5 x 11 inches: the coarse page (1 x 2 inches) grows by the smaller
    // ratio, 5.5.
    const struct
    {
        int index;
        int width;
        int height;
    } cases[] = {{0, 9144 / 50, 18288 / 50}, {1, 50292 / 50, 100584 / 50}, {2, 77724 / 50, 100584 / 50}};
    // The fine page is 300 pixels at 300 dpi, so 1 inch or 9,144 units wide, and 2 percent of that
    // is 182 pixels. The missing file still gives a bitmap, about 1,554 by 2,011, the size of the
    // whole page.
    for (const auto& c : cases) {
        const auto bitmap = images.RenderPage(c.index, 2, 77724, 100584);
        ASSERT_NE(bitmap, nullptr) << c.index;
        BITMAP info{};
        bitmap->GetBitmap(&info);
        EXPECT_NEAR(info.bmWidth, c.width, 1) << c.index;
        EXPECT_NEAR(info.bmHeight, c.height, 1) << c.index;
        EXPECT_EQ(info.bmBitsPixel, 1) << c.index;
    }
    EXPECT_EQ(images.RenderPage(3, 10, 77724, 100584), nullptr);
}

// At 9,144 dpi a layout unit is a pixel: at 100 percent the view's picture is the page, pixel for pixel.
TEST(CPartImageList, ThePictureShowsThePagesInkAsBlack)
{
    // A row of 18 pixels needs a third byte for its last two columns, and column 17 has ink in
    // three rows. The pattern is not symmetric, so a flipped or inverted picture would fail.
    const std::vector<std::string> rows = {"#....#...........#", "..##..#........##.", "##################",
                                           ".................#"};
    vl::test::ImagePtr page = vl::test::bilevelFrom(rows);
    SetResolutionX(page.get(), 9144);
    SetResolutionY(page.get(), 9144);
    vl::test::TempDir dir;
    ASSERT_EQ(SaveImage(dir.file("ink.tif").c_str(), page.get(), kFormatTiffGroup4), 0);
    CPartImageList images;
    ASSERT_TRUE(images.SetImage(0, dir.file("ink.tif").c_str(), 0));
    // Drawn twice: the second picture comes from the bitmap the first one made.
    for (int pass = 0; pass < 2; ++pass) {
        const auto bitmap = images.RenderPage(0, 100, 77724, 100584);
        ASSERT_NE(bitmap, nullptr);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(bitmap.get());
        std::vector<std::string> shown;
        for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
            shown.emplace_back();
            for (int x = 0; x < static_cast<int>(rows[0].size()); ++x)
                shown.back() += dc.GetPixel(x, y) == RGB(0, 0, 0) ? '#' : '.';
        }
        dc.SelectObject(old);
        EXPECT_EQ(shown, rows) << pass;
    }
}

TEST(CPartImageList, AFileWithoutResolutionKeepsTheDefault)
{
    vl::test::TempDir dir;
    // A bitmap file that states 0 pixels per metre.
    vl::test::ImagePtr page = vl::test::blankBilevel(40, 40);
    SetPelsPerMeterX(page.get(), 0);
    SetPelsPerMeterY(page.get(), 0);
    ASSERT_EQ(WriteBmpFile(dir.file("bare.bmp").c_str(), page.get()), 0);
    CPartImageList images;
    ASSERT_TRUE(images.SetImage(0, dir.file("bare.bmp").c_str(), 0));
    EXPECT_EQ(images.GetAt(0)->resolution, CPartImage::kDefaultResolution);
    const auto bitmap = images.RenderPage(0, 10, 77724, 100584);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    bitmap->GetBitmap(&info);
    // 40 * 9144 / 300 is 1219.2 units and a tenth of that is 121.92, so the exact comparison
    // expects the fraction to be cut off, not rounded.
    EXPECT_EQ(info.bmWidth, 121) << "40 pixels at 300 dpi, a tenth of the size";
}

TEST(CRecogRect, WritesThePageThenLeftRightTopBottom)
{
    CRecogRect none;
    CScoreWriteStream noneOut;
    none.Write(noneOut);
    EXPECT_EQ(bytesOf(noneOut), (std::vector<BYTE>{0xFF, 0xFF}));

    CRecogRect found;
    found.m_page = 3;
    found.m_left = 10;
    found.m_top = 20;
    found.m_right = 110;
    found.m_bottom = 220;
    CScoreWriteStream out;
    found.Write(out);
    // The page takes two bytes and each edge four, high byte first, 18 in all. The edges differ in
    // value, so writing top before right would show.
    EXPECT_EQ(bytesOf(out), (std::vector<BYTE>{0, 3, 0, 0, 0, 10, 0, 0, 0, 110, 0, 0, 0, 20, 0, 0, 0, 220}));
    auto in = versionedStream(582, bytesOf(out));
    CRecogRect read;
    read.Read(in);
    EXPECT_EQ(read, found);
    auto noPage = versionedStream(582, {0xFF, 0xFF, 0, 0});
    // The rectangle still holds page 3 from the step before, so Read must clear it. The two zero
    // bytes are there to show that it stops right after 0xFFFF.
    read.Read(noPage);
    EXPECT_FALSE(read.HasPage());
    EXPECT_EQ(noPage.GetPosition() + 2, noPage.GetLimit()) << "nothing follows a missing page";
}
