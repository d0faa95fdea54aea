// The PDF page renderer loaded by name as the program loads it: pages against poppler's own command-line
// renderer, the limits it keeps, and inputs it must refuse without leaving a file behind.

#include "pdf2image/Pdf2Image.h"
#include "images/ImageFiles.h"
#include "images/RasterImage.h"
#include "platform/dl/Module.h"
#include "tests/pdf2image/PdfFixtures.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace vl::test {
namespace {

// Both pointers stay null until loadRenderer fills them, so run may only be called once convert is
// known to be set.
struct Renderer
{
    PDFToImageEnableErrorDiffusionProc enableErrorDiffusion = nullptr;
    PDFToImageConverterExProc convert = nullptr;

    // The program's call: 350 dpi, 8-bit grey, LZW.
    int run(const std::string& pdf, const std::string& tiff, int dpi = 350, int pageLimit = -1) const
    {
        // The third argument is the password, null for an open document, and the resolution goes
        // in twice. 5 is libtiff's COMPRESSION_LZW, which the first test reads back from the
        // finished file.
        return convert(pdf.c_str(), tiff.c_str(), nullptr, 0, 0, dpi, dpi, 8, 5, 100, 1, 1, -1, pageLimit);
    }
};

Renderer loadRenderer()
{
    Renderer r;
    HMODULE m = LoadLibrary((programDir() + "/pdf2image.dll").c_str());
    // EXPECT is used because ASSERT can only return from a void function. The early return then
    // hands back null pointers, and SetUp turns these into a fatal failure.
    EXPECT_NE(m, nullptr) << lastModuleError();
    if (!m)
        return r;
    // The cast takes the signature on trust: a typedef that no longer matches the exported
    // function still compiles and goes wrong only when called.
    r.enableErrorDiffusion = reinterpret_cast<PDFToImageEnableErrorDiffusionProc>(
        GetProcAddress(m, "PDFToImageEnableErrorDiffusion"));
    r.convert = reinterpret_cast<PDFToImageConverterExProc>(GetProcAddress(m, "PDFToImageConverterEx"));
    EXPECT_NE(r.enableErrorDiffusion, nullptr);
    EXPECT_NE(r.convert, nullptr);
    return r;
}

// An 8-bit PGM as poppler's command-line renderer writes it.
struct Pgm
{
    int width = 0;
    int height = 0;
    std::string pixels;
};

// Any failure gives an empty Pgm, whose zero width the caller must test before it indexes the
// pixels.
Pgm readPgm(const std::string& path)
{
    Pgm pgm;
    const std::string bytes = readFile(path);
    int maxValue = 0;
    int consumed = 0;
    // %n stores how many characters were read but is not counted in the result, so a full match
    // gives 3. Binary pixel data does no harm here, since the header comes first and the scan
    // stops after its third number.
    if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &pgm.width, &pgm.height, &maxValue, &consumed) != 3 ||
        maxValue != 255)
        return {};
    // Exactly one whitespace byte parts the header from the pixels. Skipping more would swallow
    // pixels whose values happen to be whitespace codes. For "P5\n2894 4093\n255\n", consumed is
    // 16 and the pixels begin at 17.
    pgm.pixels = bytes.substr(static_cast<size_t>(consumed) + 1);
    if (pgm.pixels.size() != size_t(pgm.width) * size_t(pgm.height))
        return {};
    return pgm;
}

// The size of the first page's media box, in points.
QSizeF pdfMediaBox(const std::string& path)
{
    // This is a plain text search, so it needs a page dictionary stored uncompressed. Without a
    // match the default QSizeF comes back, which measures -1 by -1 and fails the caller's range
    // checks.
    const std::string bytes = readFile(path);
    const size_t at = bytes.find("/MediaBox");
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (at == std::string::npos ||
        std::sscanf(bytes.c_str() + at, "/MediaBox [%lf %lf %lf %lf", &x0, &y0, &x1, &y1) != 4)
        return {};
    return QSizeF(x1 - x0, y1 - y0);
}

class Pdf2Image : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderer = loadRenderer();
        // A fatal failure in SetUp keeps the test body from running, so the tests can call convert
        // without checking it again.
        ASSERT_NE(renderer.convert, nullptr);
    }
    Renderer renderer;
    // Each test has a folder of its own, which lets some of them compare the complete list of
    // files left behind.
    TempDir dir;
};

TEST_F(Pdf2Image, RendersEveryPageAsGreyAt350DpiLikePoppler)
{
    const std::string pdf = dir.file("three.pdf");
    const std::string tiff = dir.file("three.tif");
    ASSERT_TRUE(writeTestPdf(pdf, 3));
    const QSizeF mediaBox = pdfMediaBox(pdf);
    EXPECT_NEAR(mediaBox.width(), 595.3, 1);
    EXPECT_NEAR(mediaBox.height(), 841.9, 1);
    // The first call's result depends on what was set before, so it is not checked. The second
    // must report the 1 just set, and it leaves diffusion off for the rendering below.
    renderer.enableErrorDiffusion(1);
    EXPECT_EQ(renderer.enableErrorDiffusion(0), 1) << "the previous setting comes back";
    ASSERT_EQ(renderer.run(pdf, tiff), kPdf2ImageOk);

    // The tags as written.
    TIFF* tif = TIFFOpen(tiff.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    int directories = 0;
    // TIFFOpen has already read the first directory, so the body must run once before
    // TIFFReadDirectory moves on. That call returns 0 after the last page.
    do {
        // TIFFGetField is variadic and writes through untyped pointers, so these must be 16-bit
        // integers and floats as libtiff defines the tags. A tag missing from the file leaves its
        // zero, which fails the check.
        std::uint16_t compression = 0, bits = 0, unit = 0;
        float xres = 0, yres = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
        TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        EXPECT_EQ(compression, COMPRESSION_LZW);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(xres, 350.0f);
        EXPECT_EQ(yres, 350.0f);
        EXPECT_EQ(unit, RESUNIT_INCH);
        ++directories;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    EXPECT_EQ(directories, 3);

    // The pages as the program reads them, against poppler's own renderer of the same page.
    DWORD format = 0;
    RasterImageSet* set = LoadImageFileAsIs(tiff.c_str(), &format);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(format, DWORD(kFormatTiffLzw));
    ASSERT_EQ(set->count, 3);
    // The reference renderer is optional: without it the geometry and box checks still run, and
    // only the pixel comparison is left out.
    const bool havePdftoppm = std::system("pdftoppm -v > /dev/null 2>&1") == 0;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const RasterImage* page = GetSetPage(set, p);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(GetImageBitCount(page), 8);
        // Qt's writer stores A4 as 595 x 842 points, a little narrower than 210 mm.
        EXPECT_NEAR(GetImageWidth(page), 2894, 2);
        // 842 points at 350 dpi are 842 * 350 / 72 = 4093.06 pixels.
        EXPECT_NEAR(GetImageHeight(page), 4093, 1);
        // The width must follow the file's own media box, not the nominal paper size: 595 points
        // give 2892.36, rounded to 2892, while 210 mm would give 2894.
        EXPECT_EQ(GetImageWidth(page), int(std::lround(mediaBox.width() * 350 / 72.0)));
        // 350 dpi is 350 / 0.0254 = 13779.5 pixels per metre; the tolerance is about one percent.
        EXPECT_NEAR(GetImageDib(page)->biXPelsPerMeter, 13780, 140);
        // The box is black where the PDF put it, with white paper around it.
        const QRectF box = pdfBoxPoints(p);
        // On the first page the box runs from 100 to 220 points across, so from pixel 486 to 1069,
        // and from 150 to 210 down, so from 729 to 1020. Each later page moves it 60 points right,
        // about 292 pixels, so pages in the wrong order fail too.
        const int left = pointsToPixels(box.left(), 350), top = pointsToPixels(box.top(), 350);
        const int right = pointsToPixels(box.right(), 350), bottom = pointsToPixels(box.bottom(), 350);
        EXPECT_LT(GetImageRow(page, (top + bottom) / 2)[(left + right) / 2], 16);
        // The probes stay 3 or 4 pixels off the edges, because pointsToPixels truncates and edge
        // pixels may be blended grey.
        EXPECT_LT(GetImageRow(page, top + 3)[left + 3], 16);
        EXPECT_LT(GetImageRow(page, bottom - 3)[right - 3], 16);
        EXPECT_GT(GetImageRow(page, top - 4)[left + 3], 240);
        EXPECT_GT(GetImageRow(page, bottom + 4)[right - 3], 240);
        EXPECT_GT(GetImageRow(page, top + 3)[left - 4], 240);
        EXPECT_GT(GetImageRow(page, top + 3)[right + 4], 240);

        if (!havePdftoppm)
            continue;
        const std::string prefix = dir.file("ref" + std::to_string(p));
        // pdftoppm counts pages from 1. With -singlefile it adds no page number to the name, so
        // the result is the prefix plus ".pgm".
        const std::string command = "pdftoppm -r 350 -gray -singlefile -f " + std::to_string(p + 1) + " -l " +
                                    std::to_string(p + 1) + " '" + pdf + "' '" + prefix + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Pgm reference = readPgm(prefix + ".pgm");
        ASSERT_GT(reference.width, 0);
        ASSERT_NEAR(reference.width, GetImageWidth(page), 1);
        ASSERT_NEAR(reference.height, GetImageHeight(page), 1);
        // The two renderers may round a page size differently by one pixel, so only the area both
        // cover is compared.
        const int width = std::min(reference.width, GetImageWidth(page));
        const int height = std::min(reference.height, GetImageHeight(page));
        long far = 0;
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = GetImageRow(page, y);
            for (int x = 0; x < width; ++x) {
                // The pixels are held as char, which may be signed: without the BYTE cast white
                // would read as -1 and differ from 255 by 256. Rows are stepped by the reference's
                // own width, not the common one.
                const int d =
                    std::abs(int(row[x]) - int(BYTE(reference.pixels[size_t(y) * reference.width + x])));
                worst = std::max(worst, d);
                far += d > 8;
            }
        }
        // One pixel in ten thousand may differ by more than 8 grey levels, which is about 1183 on
        // a page of 2892 x 4093. The worst difference only explains a failure.
        EXPECT_LE(far, long(width) * height / 10000) << "worst difference " << worst;
    }
    DeleteImageSet(set);
}

TEST_F(Pdf2Image, RefusesPagesAndDocumentsBeyondWhatTheProgramReads)
{
    // 200 inches square: 70000 pixels a side at 350 dpi, far past the pixel limit.
    const std::string huge = dir.file("huge.pdf");
    ASSERT_TRUE(writeTestPdf(huge, 1, QSizeF(14400, 14400)));
    EXPECT_EQ(renderer.run(huge, dir.file("huge.tif")), kPdf2ImageTooLarge);
    // The same page at 36 dpi is small enough.
    EXPECT_EQ(renderer.run(huge, dir.file("small.tif"), 36), kPdf2ImageOk);

    const std::string three = dir.file("three.pdf");
    ASSERT_TRUE(writeTestPdf(three, 3));
    // A document over the page limit is refused as a whole, not cut short. The next call shows
    // that a count equal to the limit passes.
    EXPECT_EQ(renderer.run(three, dir.file("capped.tif"), 36, 2), kPdf2ImageTooLarge);
    EXPECT_EQ(renderer.run(three, dir.file("fits.tif"), 36, 3), kPdf2ImageOk);
    // The complete listing proves that huge.tif and capped.tif are absent and that no file under
    // another name was left behind.
    EXPECT_EQ(fileNamesIn(dir.path()),
              (std::vector<std::string>{"fits.tif", "huge.pdf", "small.tif", "three.pdf"}));
}

TEST_F(Pdf2Image, NeverOpensAnExistingFileForWriting)
{
    const std::string pdf = dir.file("one.pdf");
    ASSERT_TRUE(writeTestPdf(pdf, 1));
    const std::string tiff = dir.file("one.tif");
    writeFile(tiff, "keep me");
    EXPECT_EQ(renderer.run(pdf, tiff, 36), kPdf2ImageOutputExists);
    EXPECT_EQ(readFile(tiff), "keep me");
    // The link's target does not exist, so a check that follows links would find nothing there,
    // and a plain create would write through to elsewhere.tif. The link itself must count as an
    // existing output.
    std::filesystem::create_symlink(dir.file("elsewhere.tif"), dir.file("link.tif"));
    EXPECT_EQ(renderer.run(pdf, dir.file("link.tif"), 36), kPdf2ImageOutputExists);
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere.tif")));
}

TEST_F(Pdf2Image, AFullDiskFailsCleanly)
{
    const std::string pdf = dir.file("three.pdf");
    ASSERT_TRUE(writeTestPdf(pdf, 3));
    // Files of this process may not grow past 64 KiB for the call.
    int result;
    {
        // The limit object lives only in this block, so the result is declared outside and checked
        // after the limit has ended.
        vl::test::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.active());
        result = renderer.run(pdf, dir.file("three.tif"));
    }
    EXPECT_EQ(result, kPdf2ImageWriteFailed);
    // The pages written before the failure must be gone as well, under any name.
    EXPECT_EQ(fileNamesIn(dir.path()), std::vector<std::string>{"three.pdf"});
}

TEST_F(Pdf2Image, DamagedAndLockedDocumentsFailWithoutAFile)
{
    const std::string good = dir.file("good.pdf");
    ASSERT_TRUE(writeTestPdf(good, 2));
    const std::string bytes = readFile(good);
    std::string scribbled = bytes;
    // Every seventh byte from the first quarter on is overwritten, so the header survives and the
    // damage lies in the body. The values come from the index, which makes each run the same.
    for (size_t i = bytes.size() / 4; i < bytes.size(); i += 7)
        scribbled[i] = char(i * 131);
    std::string noise = "%PDF-";
    // The unsigned product wraps modulo 2^32, giving repeatable noise behind a valid signature.
    for (int i = 0; i < 4000; ++i)
        noise += char((i * 2654435761u) >> 13);
    const std::string pageless = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                 "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                                 "trailer << /Root 1 0 R /Size 3 >>\n%%EOF\n";
    const struct
    {
        const char* name;
        std::string content;
        // -1 accepts any failure code; the other rows demand an exact one.
        int result;
    } cases[] = {
        {"truncated.pdf", bytes.substr(0, bytes.size() / 2), -1},
        {"scribbled.pdf", scribbled, -1},
        {"noise.pdf", noise, kPdf2ImageUnreadable},
        {"pageless.pdf", pageless, -1},
        {"empty.pdf", "", kPdf2ImageUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file(c.name), c.content);
        const int result = renderer.run(dir.file(c.name), dir.file("out.tif"), 36);
        if (c.result >= 0)
            EXPECT_EQ(result, c.result);
        else
            EXPECT_NE(result, kPdf2ImageOk);
        // All cases share this output name, so a file left by one would make the next fail for the
        // wrong reason.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tif")));
    }
    EXPECT_EQ(renderer.run(dir.file("missing.pdf"), dir.file("out.tif"), 36), kPdf2ImageUnreadable);

    if (std::system("qpdf --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf (Debian package qpdf) is not installed: the password case is not run";
    const std::string locked = dir.file("locked.pdf");
    // qpdf takes the user password, the owner password and the key length in that order.
    const std::string command = "qpdf --encrypt secret owner 256 -- '" + good + "' '" + locked + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(renderer.run(locked, dir.file("out.tif"), 36), kPdf2ImageEncrypted);
    // This has to come before the next call, which succeeds with the password and does create
    // out.tif.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tif")));
    EXPECT_EQ(renderer.convert(locked.c_str(), dir.file("out.tif").c_str(), "secret", 0, 0, 36, 36, 8, 5, 100,
                               1, 1, -1, -1),
              kPdf2ImageOk);
}

TEST_F(Pdf2Image, ATurnedPageIsRenderedTurned)
{
    if (std::system("qpdf --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf (Debian package qpdf) is not installed: no turned page to test with";
    const std::string pdf = dir.file("upright.pdf");
    ASSERT_TRUE(writeTestPdf(pdf, 2));
    const std::string turned = dir.file("turned.pdf");
    // Only page 2 is turned; page 1 stays upright for comparison.
    const std::string command = "qpdf --rotate=+90:2 '" + pdf + "' '" + turned + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(renderer.run(turned, dir.file("turned.tif"), 72), kPdf2ImageOk);
    RasterImageSet* set = LoadImageFileAsIs(dir.file("turned.tif").c_str(), nullptr);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 2);
    EXPECT_EQ(GetImageWidth(GetSetPage(set, 0)), GetImageHeight(GetSetPage(set, 1)));
    EXPECT_EQ(GetImageHeight(GetSetPage(set, 0)), GetImageWidth(GetSetPage(set, 1)));
    // The swapped sizes alone would also fit if page 1 had been turned instead; this pins the wide
    // page to the second.
    EXPECT_GT(GetImageWidth(GetSetPage(set, 1)), GetImageHeight(GetSetPage(set, 1)));
    DeleteImageSet(set);
}

TEST_F(Pdf2Image, RefusesArgumentsItDoesNotServe)
{
    const std::string pdf = dir.file("one.pdf");
    ASSERT_TRUE(writeTestPdf(pdf, 1));
    const std::string out = dir.file("out.tif");
    const char* p = pdf.c_str();
    const char* o = out.c_str();
    // The calls up to the last one each break an otherwise workable set of arguments and expect it
    // to be refused.
    EXPECT_EQ(renderer.convert(nullptr, o, nullptr, 0, 0, 36, 36, 8, 5, 100, 1, 1, -1, -1),
              kPdf2ImageBadArgument);
    EXPECT_EQ(renderer.convert(p, nullptr, nullptr, 0, 0, 36, 36, 8, 5, 100, 1, 1, -1, -1),
              kPdf2ImageBadArgument);
    EXPECT_EQ(renderer.convert(p, o, nullptr, 0, 0, 0, 36, 8, 5, 100, 1, 1, -1, -1), kPdf2ImageBadArgument);
    EXPECT_EQ(renderer.convert(p, o, nullptr, 0, 0, 36, 36, 1, 5, 100, 1, 1, -1, -1), kPdf2ImageBadArgument);
    EXPECT_EQ(renderer.convert(p, o, nullptr, 0, 0, 36, 36, 8, 7, 100, 1, 1, -1, -1), kPdf2ImageBadArgument);
    EXPECT_EQ(renderer.convert(p, o, nullptr, 0, 0, 36, 36, 8, 5, 100, 0, 1, -1, -1), kPdf2ImageBadArgument);
    EXPECT_EQ(renderer.convert(p, o, nullptr, 0, 0, 36, 36, 8, 5, 100, 2, 1, 1, -1), kPdf2ImageBadArgument);
    // A start of 2 with an end of 1 is a bad argument whatever the document, but with the open end
    // -1 it fails only because this document has a single page.
    EXPECT_EQ(renderer.convert(p, o, nullptr, 0, 0, 36, 36, 8, 5, 100, 2, 1, -1, -1), kPdf2ImageNoPages);
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace vl::test
