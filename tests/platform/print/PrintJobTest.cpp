// The print protocol onto the PDF printer and into preview pages.

#include "platform/print/PrintJob.h"
#include "platform/gdi/DC.h"
#include "platform/music_font/MusicFont.h"
#include "platform/print/Printers.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A document of numbered pages; records the calls it receives.
class Pages : public IPrintClient
{
public:
    // With knowsCount false the page limit is never set, and the job has to be ended through
    // m_bContinuePrinting in OnPrepareDC.
    explicit Pages(UINT count, bool knowsCount = true) : m_count(count), m_knowsCount(knowsCount) {}
    std::string calls;
    // The drawing rectangle handed to each OnPrint call, in the order the pages were printed.
    std::vector<CRect> drawRects;

    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        calls += "prepare ";
        if (m_knowsCount)
            info->SetMaxPage(m_count);
        return TRUE;
    }
    void OnBeginPrinting(CDC* dc, CPrintInfo*) override
    {
        calls += "begin ";
        LOGFONT lf{};
        // At 600 dpi this gives -300. The negative sign asks for the character height, not the
        // cell height with its internal leading.
        lf.lfHeight = -dc->GetDeviceCaps(LOGPIXELSY) / 2; // half an inch
        std::strcpy(lf.lfFaceName, "Arial");
        m_font.CreateFontIndirect(&lf);
    }
    void OnPrepareDC(CDC*, CPrintInfo* info) override
    {
        // With m_count 3, pages 1 to 3 keep the flag true and page 4 turns it false, so the job
        // must test the flag after this call and before OnPrint, or "page4" would show up in
        // calls.
        if (!m_knowsCount)
            info->m_bContinuePrinting = info->m_nCurPage <= m_count;
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        calls += "page" + std::to_string(info->m_nCurPage) + " ";
        drawRects.push_back(info->m_rectDraw);
        const int inch = dc->GetDeviceCaps(LOGPIXELSX);
        // The width follows the resolution, 12 device units at 600 dpi, so the line is equally
        // thick on paper and in a preview.
        CPen pen(PS_SOLID, inch / 50, RGB(0, 0, 0));
        CPen* oldPen = dc->SelectObject(&pen);
        CRect frame = info->m_rectDraw;
        // The one inch inset is what the preview test relies on when it picks a pixel on the frame
        // and one outside it.
        frame.DeflateRect(inch, inch);
        dc->Rectangle(&frame);
        dc->MoveTo(frame.left, frame.top);
        dc->LineTo(frame.right, frame.bottom);
        CFont* oldFont = dc->SelectObject(&m_font);
        dc->SetTextAlign(TA_BASELINE | TA_CENTER);
        // TA_BASELINE and TA_CENTER make this point the middle of the text's baseline, two inches
        // below the top of the frame.
        dc->TextOut(frame.CenterPoint().x, frame.top + 2 * inch, "Page " + std::to_string(info->m_nCurPage));
        // Both old objects go back before pen leaves scope, since a GDI object must not be
        // destroyed while a DC still has it selected. The font outlives the page because it is
        // made once for the whole job.
        dc->SelectObject(oldFont);
        dc->SelectObject(oldPen);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override
    {
        // No trailing space here, unlike the other entries, so the expected strings in the tests
        // stop right after "end".
        calls += "end";
        m_font.DeleteObject();
    }

private:
    UINT m_count;
    bool m_knowsCount;
    CFont m_font;
};

// Returns only what the program wrote to its standard output. A program that cannot be started
// gives an empty string, and the exit code is not looked at, so callers notice a failure by the
// text or picture they miss.
std::string run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

} // namespace

TEST(PrintJob, PdfPrinterIsListedAndWritesEveryPage)
{
    const auto names = vl::enumPrinterNames();
    ASSERT_FALSE(names.empty());
    // The PDF printer comes last, after whatever other printers the machine offers, so the list
    // has an entry even where no printer is installed.
    EXPECT_EQ(names.back(), CString(vl::kPdfPrinterName));

    vl::test::TempDir dir;
    const std::string pdf = dir.file("two pages.pdf");
    CDC printer;
    ASSERT_TRUE(vl::createPrinterDC(printer, vl::kPdfPrinterName));
    EXPECT_TRUE(printer.IsPrinting());
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 600);
    // 210 mm / 25.4 * 600 is 4960.6; the tolerance leaves room for rounding of the paper size.
    EXPECT_NEAR(printer.GetDeviceCaps(PHYSICALWIDTH), 4961, 5); // A4 at 600 dpi
    Pages doc(2);
    CPrintInfo info;
    ASSERT_TRUE(vl::runPrintJob(doc, printer, info, "Two pages", pdf.c_str()));
    // The string pins the whole protocol: prepare, begin, the pages in order, and one end after
    // the last page.
    EXPECT_EQ(doc.calls, "prepare begin page1 page2 end");
    ASSERT_EQ(doc.drawRects.size(), 2u);
    // The client draws from (0, 0) over the printable area, HORZRES by VERTRES, and not over the
    // physical sheet.
    EXPECT_EQ(doc.drawRects[0], CRect(0, 0, printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES)));

    const std::string infoText = run("pdfinfo", {QString::fromStdString(pdf)});
    const size_t pagesAt = infoText.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << infoText;
    // "Pages:" is six characters long, and stoi skips the blanks between it and the number.
    EXPECT_EQ(std::stoi(infoText.substr(pagesAt + 6)), 2) << infoText;
    for (int page : {1, 2}) {
        // The same number as first and last page limits the text to that page, so swapped or
        // repeated pages are noticed. The closing "-" sends the text to standard output, which is
        // what run returns.
        const std::string text = run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page),
                                                   QString::fromStdString(pdf), "-"});
        EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos) << text;
    }
    // This picture is made for looking at; no check depends on it.
    run("pdftoppm", {"-png", "-r", "30", "-f", "1", "-l", "1", QString::fromStdString(pdf),
                     QString::fromStdString(vl::test::picturePath("printed"))});
}

TEST(PrintJob, UnknownPageCountStopsWhenTheClientSaysSo)
{
    vl::test::TempDir dir;
    CDC printer;
    ASSERT_TRUE(vl::createPrinterDC(printer, vl::kPdfPrinterName));
    // The client will not say how many pages it has, so the job learns of the end only when
    // OnPrepareDC is called for page 4.
    Pages doc(3, false);
    CPrintInfo info;
    ASSERT_TRUE(vl::runPrintJob(doc, printer, info, "Three", dir.file("three.pdf").c_str()));
    EXPECT_EQ(doc.calls, "prepare begin page1 page2 page3 end");
}

TEST(PrintJob, CancelledOrUnknownPrintersWriteNothing)
{
    class Refuses : public Pages
    {
    public:
        Refuses() : Pages(1) {}
        // Refusing here has to stop the job before an output file exists, which the test checks on
        // disk as well as by the return value.
        BOOL OnPreparePrinting(CPrintInfo*) override { return FALSE; }
    } doc;
    vl::test::TempDir dir;
    CDC printer;
    ASSERT_TRUE(vl::createPrinterDC(printer, vl::kPdfPrinterName));
    CPrintInfo info;
    EXPECT_FALSE(vl::runPrintJob(doc, printer, info, "None", dir.file("none.pdf").c_str()));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("none.pdf"))));
    CDC other;
    // An unknown name has to fail instead of falling back to the PDF printer or a default one.
    EXPECT_FALSE(vl::createPrinterDC(other, "No Such Printer"));
}

TEST(PrintJob, PreviewRendersPagesAsThePrinterWould)
{
    CDC printer;
    ASSERT_TRUE(vl::createPrinterDC(printer, vl::kPdfPrinterName));
    // The preview gets the printer's own measures, so the client lays out its page in printer
    // units and the result is only scaled down to 50 dpi.
    vl::DeviceCaps caps;
    caps.dpiX = caps.dpiY = printer.GetDeviceCaps(LOGPIXELSX);
    caps.width = printer.GetDeviceCaps(HORZRES);
    caps.height = printer.GetDeviceCaps(VERTRES);
    caps.physicalWidth = printer.GetDeviceCaps(PHYSICALWIDTH);
    caps.physicalHeight = printer.GetDeviceCaps(PHYSICALHEIGHT);
    Pages doc(2);
    CPrintInfo info;
    // Starting at page 2 of 2 leaves one page to render, and page 1 must not reach the client at
    // all.
    info.m_nFromPage = 2;
    const auto pages = vl::renderPrintPreview(doc, info, caps, 50);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(info.m_bPreview);
    const QImage& page = pages[0];
    EXPECT_EQ(page.width(), 413); // 210 mm at 50 dpi
    page.save(QString::fromStdString(vl::test::picturePath("preview-page2.png")));
    // The frame one inch in from the top left corner.
    EXPECT_EQ(page.pixel(50, 120) & 0xffffff, 0u);
    // One inch is 50 pixels here, so column 20 lies in the blank border left of the frame.
    EXPECT_EQ(page.pixel(20, 120) & 0xffffff, 0xffffffu);
    // The preview goes through the same calls as a real job, including the begin and end that
    // create and delete the client's font.
    EXPECT_EQ(doc.calls, "prepare begin page2 end");
}

TEST(PrintJob, DefaultPdfFileNamesStayInTheDocumentsFolder)
{
    // Each slash turns into an underscore and the leading dots are dropped, so "../../etc/passwd"
    // becomes "_.._etc_passwd.pdf", a single file name that cannot climb out of its folder.
    const std::string path = vl::defaultPdfOutput("../../etc/passwd").str();
    EXPECT_EQ(path.find("/../"), std::string::npos) << path;
    EXPECT_NE(path.find("/_.._etc_passwd.pdf"), std::string::npos) << path;
    // An empty document name still needs a usable file name.
    EXPECT_NE(vl::defaultPdfOutput("").str().find("Untitled.pdf"), std::string::npos);
}

namespace {

// One page on the PDF printer, drawn by draw(dc, inch); the file's path.
template <class Draw> std::string printOnePage(vl::test::TempDir& dir, const char* name, Draw draw)
{
    const std::string pdf = dir.file(name);
    CDC printer;
    // Each failure on the way gives an empty string, which the tests check before they use the
    // path.
    if (!vl::createPrinterDC(printer, vl::kPdfPrinterName))
        return {};
    DOCINFO doc{sizeof(DOCINFO), name, pdf.c_str(), nullptr, 0};
    // StartDoc and StartPage report success with a value above zero.
    if (printer.StartDoc(&doc) <= 0 || printer.StartPage() <= 0)
        return {};
    // The DC outlives draw, so draw has to select stock objects again before its own pens and
    // fonts are destroyed.
    draw(printer, printer.GetDeviceCaps(LOGPIXELSX));
    printer.EndPage();
    // The path is handed out only after EndDoc has succeeded, because the job is not finished
    // before that.
    return printer.EndDoc() > 0 ? pdf : std::string();
}

// The drawing operators of a PDF's pages, inflated from its compressed streams.
QByteArray pdfOperators(const std::string& pdf)
{
    QFile file(QString::fromStdString(pdf));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QByteArray content;
    for (qsizetype at = bytes.indexOf("stream\n"); at >= 0; at = bytes.indexOf("stream\n", at)) {
        // Skips the seven characters of "stream\n" to reach the first byte of the data.
        at += 7;
        const qsizetype end = bytes.indexOf("endstream", at);
        if (end < 0)
            break;
        // Deflated streams only (a zlib header); qUncompress takes the expected size first and grows
        // past a short guess.
        if (bytes.at(at) == '\x78')
            content += qUncompress(QByteArray("\0\0\x10\0", 4) + bytes.mid(at, end - at));
        // Going past the nine characters of "endstream" matters: its tail is "stream" too, and a
        // search from end would take it for the start of another stream.
        at = end + 9;
    }
    return content;
}

// The angle is in tenths of a degree, so 900 is a quarter turn. Escapement and orientation get the
// same value, which turns the line of text and its characters together.
LOGFONT faceOf(const char* face, LONG height, LONG escapement = 0)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfEscapement = lf.lfOrientation = escapement;
    // Copying one character less than the field holds keeps the final zero from lf{}, even for a
    // name that is too long.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

} // namespace

TEST(PrintJob, TextOnPaperLeavesTheNextLineUnclippedAndLevel)
{
    vl::test::TempDir dir;
    const std::string pdf = printOnePage(dir, "text then line.pdf", [](CDC& dc, int inch) {
        CFont plain, turned;
        LOGFONT a = faceOf("Arial", -inch / 2), b = faceOf("Arial", -inch / 2, 900);
        plain.CreateFontIndirect(&a);
        turned.CreateFontIndirect(&b);
        dc.SelectObject(&plain);
        // A clip a tenth of an inch wide, well away from the line drawn later: if it stayed in
        // force after the text, the line would vanish, and if the turn of the second font stayed,
        // the line would stand upright.
        const CRect corner(inch, inch, inch + inch / 10, inch + inch / 10);
        dc.ExtTextOut(inch, 2 * inch, ETO_CLIPPED, &corner, "Clipped", 7, nullptr);
        dc.SelectObject(&turned);
        dc.TextOut(4 * inch, 3 * inch, "Turned");
        CPen pen(PS_SOLID, inch / 10, RGB(0, 0, 0));
        dc.SelectObject(&pen);
        dc.MoveTo(inch, 5 * inch);
        dc.LineTo(7 * inch, 5 * inch);
        // Pen and fonts are local to this function, so stock objects take their place before they
        // are destroyed.
        dc.SelectStockObject(BLACK_PEN);
        dc.SelectStockObject(SYSTEM_FONT);
    });
    ASSERT_FALSE(pdf.empty());
    const QString png = QString::fromStdString(vl::test::picturePath("text-then-line"));
    // With -singlefile the output is named png plus ".png", without a page number, which is the
    // name read back below.
    run("pdftoppm", {"-png", "-r", "50", "-singlefile", QString::fromStdString(pdf), png});
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    // At 50 dpi the line runs from x 50 to 350 at y 250 and is 5 pixels thick. Samples every 10
    // pixels, kept 5 away from the ends, find a gap anywhere along it.
    for (int x = 55; x <= 345; x += 10)
        EXPECT_EQ(page.pixel(x, 250) & 0xffffff, 0u) << "x " << x;
    // Ten pixels above the middle of the line is outside its 5 pixel stroke, so this must be blank
    // paper.
    EXPECT_EQ(page.pixel(200, 240) & 0xffffff, 0xffffffu);
}

TEST(PrintJob, GlyphsBetweenLinesDoNotRestateThePen)
{
    vl::test::TempDir dir;
    constexpr int kGlyphs = 400;
    const std::string pdf = printOnePage(dir, "glyphs.pdf", [](CDC& dc, int inch) {
        CFont music;
        LOGFONT lf = faceOf(vl::MusicFont::kFaceName, -inch / 4);
        music.CreateFontIndirect(&lf);
        dc.SelectObject(&music);
        dc.SetBkMode(TRANSPARENT);
        for (int i = 0; i < kGlyphs; ++i) {
            // Twenty columns a third of an inch apart and twenty rows half an inch apart. At 600
            // dpi glyph 25 falls in column 5 of row 1, at x 1600 and y 900.
            const int x = inch + (i % 20) * inch / 3, y = inch + (i / 20) * inch / 2;
            // Changing the alignment at every glyph makes sure that such a change alone does not
            // cause the pen to be written again.
            dc.SetTextAlign(i % 2 ? TA_BASELINE | TA_LEFT : TA_BASELINE | TA_RIGHT);
            dc.TextOut(x, y, "\x4D", 1);
            dc.MoveTo(x, y - inch / 8);
            dc.LineTo(x, y - inch / 3);
        }
        dc.SelectStockObject(SYSTEM_FONT);
    });
    ASSERT_FALSE(pdf.empty());
    const QByteArray content = pdfOperators(pdf);
    // Tj is the PDF operator that shows text. Checking for all 400 first proves the streams were
    // inflated, as the upper limits below would also hold for empty content.
    ASSERT_EQ(content.count(" Tj"), kGlyphs);
    // Lines and glyphs share one pen, set once, not again around every glyph.
    EXPECT_LT(content.count("SCN"), 10);
    // Q followed by q restores the graphics state and saves it again, so a pair around each glyph
    // would give hundreds here.
    EXPECT_LT(content.count("Q q"), 10);
}

TEST(PrintJob, FilledRectanglesOnPaperStateTheirColourOnce)
{
    vl::test::TempDir dir;
    constexpr int kBands = 200;
    const std::string pdf = printOnePage(dir, "bands.pdf", [](CDC& dc, int inch) {
        CBrush black(RGB(0, 0, 0));
        for (int i = 0; i < kBands; ++i) {
            // At 600 dpi the bands are 6 units high and start 15 units apart: band 1 begins at
            // 615.
            const CRect band(inch, inch + i * inch / 40, 7 * inch, inch + i * inch / 40 + inch / 100);
            if (i % 2)
                dc.FillRect(&band, &black);
            else
                dc.FillSolidRect(&band, RGB(0, 0, 0));
        }
    });
    ASSERT_FALSE(pdf.empty());
    const QByteArray content = pdfOperators(pdf);
    // re adds a rectangle to the path, so each of the 200 bands must be a rectangle of its own.
    ASSERT_EQ(content.count(" re"), kBands);
    // Lower case scn sets the fill colour. Both fill calls use black, so switching between them
    // must not state it again.
    EXPECT_LT(content.count(" scn"), 10);

    const QString png = QString::fromStdString(vl::test::picturePath("bands"));
    run("pdftoppm", {"-png", "-r", "200", "-singlefile", QString::fromStdString(pdf), png});
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    // At 200 dpi each band is 2 pixels high, 5 from the next, from one inch to seven across.
    EXPECT_EQ(page.pixel(400, 201) & 0xffffff, 0u);
    EXPECT_EQ(page.pixel(400, 204) & 0xffffff, 0xffffffu);
    // The last band, number 199, starts at 200 + 199 * 5 = 1195, so row 1196 shows that the
    // spacing did not drift over the page.
    EXPECT_EQ(page.pixel(400, 1196) & 0xffffff, 0u);
    EXPECT_EQ(page.pixel(100, 201) & 0xffffff, 0xffffffu);
}
