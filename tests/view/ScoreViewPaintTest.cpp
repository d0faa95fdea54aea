// The score view's painting and printing: the window shows exactly what the cursor draws of the visible
// area, a busy document paints grey with a notice and retries, a skipped overlay pass holds for one paint,
// and a score prints page by page into the PDF printer's file.

#include "app/settings/ProgramCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/print/PrintInfo.h"
#include "platform/print/Printers.h"
#include "score/Staff.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

using vl::test::EngravedScore;
using vl::test::fillPages;
using vl::test::ScoreWindow;

namespace {

// The cursor's drawing of the view's visible area onto a plain image of the desk's grey.
QImage cursorDrawing(CVelmora4View* view, int w, int h)
{
    QImage plain(w, h, QImage::Format_RGB32);
    plain.fill(QColor(204, 204, 204));
    CDC dc;
    dc.attachImage(&plain);
    const CPoint scroll = view->GetScrollPosition();
    CRect paint(0, 0, w, h);
    paint.OffsetRect(scroll.x, scroll.y);
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    view->GetCursor()->Draw(&dc, &paint);
    dc.detachImage();
    return plain;
}

int differingPixels(const QImage& window, const QImage& plain, int bx, int by)
{
    int differ = 0;
    for (int y = 0; y + by < window.height() && y < plain.height(); ++y)
        for (int x = 0; x + bx < window.width() && x < plain.width(); ++x)
            if ((window.pixel(x + bx, y + by) & 0xffffff) != (plain.pixel(x, y) & 0xffffff))
                ++differ;
    return differ;
}

// Runs a poppler tool; `timeout` kills it should it ever hang, so the test cannot wait forever.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(("timeout -k 5 60 " + command).c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

} // namespace

TEST(ScoreViewPaint, WindowShowsTheCursorsDrawingBelowTheRulers)
{
    EngravedScore s(1, 12);
    fillPages(s);
    ScoreWindow window(&s.document);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0, nullptr);
    ASSERT_NE(view->GetCursor(), nullptr);
    EXPECT_EQ(view->GetTopBand(), 20);
    EXPECT_EQ(view->GetLeftBand(), 20);
    view->ScrollToPixels(10, 30);
    const QImage shown = window.paint();
    ASSERT_FALSE(shown.isNull());
    CRect client;
    view->GetClientRect(&client);
    const QImage plain = cursorDrawing(view, client.Width(), client.Height());
    EXPECT_EQ(differingPixels(shown, plain, 20, 20), 0);
    // Some page is in the picture, and the rulers are in the bands.
    int white = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            white += (plain.pixel(x, y) & 0xffffff) == 0xffffff;
    EXPECT_GT(white, 1000);
    EXPECT_NE(shown.pixel(200, 10) & 0xffffff, 0xcccccc);
    EXPECT_NE(shown.pixel(10, 200) & 0xffffff, 0xcccccc);
    // The view's page queries are the cursor's.
    CSize size;
    view->GetPageSize(size);
    EXPECT_EQ(size, view->GetCursor()->GetPageSize());
    CPoint origin;
    view->GetPageOrigin(1, origin);
    EXPECT_EQ(origin, view->GetCursor()->GetPageOrigin(1));
}

// The title goes on the page being drawn, whichever page the drawing context registered or selected a
// row on last (here the score's last page).
TEST(ScoreViewPaint, TheFirstPageShowsTheScoresTitle)
{
    EngravedScore s(4, 40);
    s.document.GetScore()->SetTitle("Nocturne on Screen");
    s.part->SetParam(0, 1);
    fillPages(s);
    ASSERT_GE(s.document.GetScore()->GetPageCount(), 2);
    ScoreWindow window(&s.document, 900, 700);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0, nullptr);
    view->ScrollToPixels(0, 0);
    const QImage titled = window.paint();
    s.document.GetScore()->SetTitle("");
    const QImage untitled = window.paint();
    ASSERT_EQ(titled.size(), untitled.size());
    int differ = 0;
    for (int y = 0; y < titled.height(); ++y)
        for (int x = 0; x < titled.width(); ++x)
            differ += titled.pixel(x, y) != untitled.pixel(x, y);
    EXPECT_GT(differ, 50) << "the title's letters";
    if (const char* out = std::getenv("VL_TITLE_PNG"))
        titled.save(out);
}

TEST(ScoreViewPaint, BusyPaintsGreyWithTheNoticeAndTheTimerRepaints)
{
    EngravedScore s(1, 4);
    fillPages(s);
    ScoreWindow window(&s.document);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0, nullptr);
    QImage* backing = view->backingImage();
    ASSERT_NE(backing, nullptr);
    backing->fill(0xff00ff00);
    s.document.SetBusy(true);
    const QImage busy = window.paint();
    int grey = 0, ink = 0, green = 0;
    for (int y = 20; y < busy.height(); ++y)
        for (int x = 20; x < busy.width(); ++x) {
            const QRgb p = busy.pixel(x, y) & 0xffffff;
            grey += p == 0xcccccc;
            green += p == 0x00ff00;
            ink += p != 0xcccccc && p != 0x00ff00;
        }
    EXPECT_GT(grey, (busy.width() - 20) * (busy.height() - 20) * 9 / 10);
    EXPECT_EQ(green, 0);
    EXPECT_GT(ink, 0); // the notice
    // The retry tick repaints once the work is over.
    s.document.SetBusy(false);
    view->SendMessage(WM_TIMER, CVelmora4View::kBusyRepaintTimer, 0);
    view->UpdateWindow();
    const QImage after = view->backingImage()->copy();
    // The rulers came back with it: none while busy.
    EXPECT_NE(after.pixel(1, 200), busy.pixel(1, 200));
    EXPECT_NE(after.pixel(200, 1), busy.pixel(200, 1));
    CRect client;
    view->GetClientRect(&client);
    EXPECT_EQ(differingPixels(after, cursorDrawing(view, client.Width(), client.Height()), 20, 20), 0);
}

TEST(ScoreViewPaint, SkippedOverlaysHoldForOnePaint)
{
    EngravedScore s(1, 4);
    fillPages(s);
    ScoreWindow window(&s.document);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0, nullptr);
    CScoreCursor* cursor = view->GetCursor();
    ASSERT_NE(cursor, nullptr);
    const QImage plain = window.paint();
    // A band over the visible area.
    const CPoint scroll = view->GetScrollPosition();
    ViewPoint a, b;
    ViewPointFromDevice(a, CPoint(scroll.x + 30, scroll.y + 30), cursor->GetZoom());
    ViewPointFromDevice(b, CPoint(scroll.x + 200, scroll.y + 150), cursor->GetZoom());
    cursor->BeginSelectionRect(a);
    cursor->GetSelectionRect()->SetCurrent(b);
    const int bx = 20 + 30, by = 20 + 90;
    const QImage withBand = window.paint();
    EXPECT_NE(withBand.pixel(bx, by), plain.pixel(bx, by));
    view->SetSkipOverlays(true);
    const QImage skipped = window.paint();
    EXPECT_EQ(skipped.pixel(bx, by), plain.pixel(bx, by));
    EXPECT_FALSE(view->GetSkipOverlays());
    const QImage again = window.paint();
    EXPECT_EQ(again.pixel(bx, by), withBand.pixel(bx, by));
}

TEST(ScoreViewPaint, AScoreWithoutPagesShowsTheDeskAndPrintsNothing)
{
    CVelmora4Doc document;
    ScoreWindow window(&document);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0, nullptr);
    const QImage shown = window.paint();
    EXPECT_EQ(shown.pixel(200, 200) & 0xffffff, 0xccccccu);
    CSize size(5, 5);
    view->GetPageSize(size);
    EXPECT_EQ(size, CSize(0, 0));
    CPrintInfo info;
    EXPECT_FALSE(view->OnPreparePrinting(&info));
}

TEST(ScoreViewPrint, ThreePagesToThePdfPrinter)
{
    EngravedScore s(4, 60);
    fillPages(s);
    CScore* score = s.document.GetScore();
    const int pages = score->GetPageCount();
    ASSERT_GE(pages, 3);
    IPropertiesOwner program;
    BuildProgramPreferences(program, 0);
    IPropertiesOwner::SetProgramSettings(&program);
    ScoreWindow window(&s.document);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0, nullptr);

    // The range is the score's pages; a page past them ends the job.
    CPrintInfo info;
    ASSERT_TRUE(view->OnPreparePrinting(&info));
    EXPECT_EQ(info.GetMaxPage(), static_cast<UINT>(pages));
    CDC printer;
    ASSERT_TRUE(vl::createPrinterDC(printer, vl::kPdfPrinterName));
    info.m_nCurPage = static_cast<UINT>(pages) + 1;
    view->OnPrepareDC(&printer, &info);
    EXPECT_FALSE(info.m_bContinuePrinting);
    // The screen's ruler bands do not shift the paper.
    EXPECT_EQ(printer.GetViewportOrg(), CPoint(0, 0));
    info.m_bContinuePrinting = TRUE;
    view->OnBeginPrinting(&printer, &info);
    ASSERT_NE(view->GetPrintContext(), nullptr);
    const int dpi = std::min(printer.GetDeviceCaps(LOGPIXELSX), printer.GetDeviceCaps(LOGPIXELSY));
    EXPECT_DOUBLE_EQ(view->GetPrintContext()->GetZoom(), dpi * 97.0 / 9144.0);
    view->OnPrint(&printer, &info);
    EXPECT_FALSE(info.m_bContinuePrinting);
    view->OnEndPrinting(&printer, &info);
    EXPECT_EQ(view->GetPrintContext(), nullptr);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (bool colours : {false, true}) {
        program.SetPrefBool(CScoreCursor::kPrefPrintColours, colours);
        const std::string pdf = (dir.path() + (colours ? "/colour.pdf" : "/mono.pdf")).toStdString();
        ASSERT_TRUE(view->PrintPages(vl::kPdfPrinterName, pdf.c_str()));
        const std::string details = run("pdfinfo '" + pdf + "'");
        const size_t at = details.find("Pages:");
        ASSERT_NE(at, std::string::npos) << details;
        EXPECT_EQ(std::atoi(details.c_str() + at + 6), pages) << details;
        // The pages carry music: a rendered page has ink.
        const std::string png = dir.path().toStdString() + "/page";
        run("pdftoppm -r 50 -f 1 -l 1 -png '" + pdf + "' '" + png + "'");
        // A4 pages: the built-in printer's paper.
        EXPECT_NE(details.find("(A4)"), std::string::npos) << details;
        QImage page;
        for (const char* suffix : {"-1.png", "-01.png", "-001.png"})
            if (page.load(QString::fromStdString(png + suffix)))
                break;
        ASSERT_FALSE(page.isNull());
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        EXPECT_GT(dark, 100);
        if (!colours) {
            bool grey = true;
            for (int y = 0; y < page.height() && grey; ++y)
                for (int x = 0; x < page.width() && grey; ++x) {
                    const QRgb p = page.pixel(x, y);
                    grey = std::abs(qRed(p) - qGreen(p)) < 24 && std::abs(qGreen(p) - qBlue(p)) < 24;
                }
            EXPECT_TRUE(grey);
        }
    }
    IPropertiesOwner::SetProgramSettings(nullptr);
}

namespace {

QImage loadPage(const std::string& prefix)
{
    QImage page;
    for (const char* suffix : {"-1.png", "-01.png", "-001.png"})
        if (page.load(QString::fromStdString(prefix + suffix)))
            break;
    return page;
}

// Compares two pages that may be shifted against each other by a few pixels (the printer's page starts
// right of and below the ruler bands) and smoothed differently (poppler smooths thin lines): at the shift
// of least total difference, the 4 x 4 blocks whose mean grey differs by more than a quarter of the
// range. inkBlocks receives the blocks of b with ink.
int differingBlocks(const QImage& a, const QImage& b, int reach, int& inkBlocks)
{
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    const int w = std::min(ga.width(), gb.width()) - reach, h = std::min(ga.height(), gb.height()) - reach;
    long long best = -1;
    int bx = 0, by = 0;
    for (int dy = 0; dy <= reach; ++dy)
        for (int dx = 0; dx <= reach; ++dx) {
            long long sum = 0;
            for (int y = 0; y < h; y += 2) {
                const uchar* pa = ga.constScanLine(y + dy);
                const uchar* pb = gb.constScanLine(y);
                for (int x = 0; x < w; x += 2)
                    sum += std::abs(int(pa[x + dx]) - int(pb[x]));
            }
            if (best < 0 || sum < best) {
                best = sum;
                bx = dx;
                by = dy;
            }
        }
    int differ = 0;
    inkBlocks = 0;
    for (int y = 0; y + 4 <= h; y += 4)
        for (int x = 0; x + 4 <= w; x += 4) {
            int sa = 0, sb = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    sa += ga.constScanLine(y + j + by)[x + i + bx];
                    sb += gb.constScanLine(y + j)[x + i];
                }
            inkBlocks += sb < 16 * 224;
            differ += std::abs(sa - sb) > 16 * 64;
        }
    return differ;
}

} // namespace

TEST(ScoreViewPrint, PagesCarryTitlePartNameAndTheEngravedPicture)
{
    EngravedScore s(2, 12);
    s.document.GetScore()->SetTitle("Nocturne in Print");
    s.part->SetParam(0, 1);
    s.grid().GetStaff(0)->SetName("Clarinet");
    s.document.SetPrefInt(8240, 1); // part names on the first line
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.time(0, 4, 4);
    for (int y = 0; y < s.grid().GetSystemCount(); ++y)
        for (int k = 0; k < 4; ++k)
            s.note(0, y, 60 + (y + k) % 12, k * 0.25, vl::test::kQuarterMask);
    s.end();
    s.layOut();
    ScoreWindow window(&s.document);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string pdf = (dir.path() + "/score.pdf").toStdString();
    ASSERT_TRUE(view->PrintPages(vl::kPdfPrinterName, pdf.c_str()));
    const std::string text = run("pdftotext -f 1 -l 1 '" + pdf + "' -");
    EXPECT_NE(text.find("Nocturne in Print"), std::string::npos) << text;
    EXPECT_NE(text.find("Clarinet"), std::string::npos) << text;

    // The printed page is the page engraved at the same resolution, up to poppler's smoothing.
    const std::string png = dir.path().toStdString() + "/printed";
    run("pdftoppm -r 150 -f 1 -l 1 -gray -png '" + pdf + "' '" + png + "'");
    const QImage printed = loadPage(png);
    ASSERT_FALSE(printed.isNull());
    const QImage engraved = s.drawPage(0, 150);
    ASSERT_FALSE(engraved.isNull());
    int ink = 0;
    for (int y = 0; y < engraved.height(); ++y)
        for (int x = 0; x < engraved.width(); ++x)
            ink += qGray(engraved.pixel(x, y)) < 128;
    ASSERT_GT(ink, 1000);
    int inkBlocks = 0;
    const int differ = differingBlocks(printed, engraved, 10, inkBlocks);
    EXPECT_LT(differ, inkBlocks / 10) << "blocks with ink " << inkBlocks;
    // The comparison sees a missing system.
    QImage broken = engraved.convertToFormat(QImage::Format_Grayscale8);
    for (int y = engraved.height() / 4; y < engraved.height() * 3 / 8; ++y)
        std::fill_n(broken.scanLine(y), broken.width(), uchar(255));
    int unused = 0;
    EXPECT_GT(differingBlocks(printed, broken, 10, unused), inkBlocks / 10) << differ;
}

TEST(ScoreViewPrint, ACancelledJobLeavesNoFile)
{
    // A document without pages refuses the job before it starts.
    CVelmora4Doc document;
    ScoreWindow window(&document);
    ASSERT_NE(window.view, nullptr);
    window.view->OnUpdate(nullptr, 0, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string pdf = (dir.path() + "/none.pdf").toStdString();
    EXPECT_FALSE(window.view->PrintPages(vl::kPdfPrinterName, pdf.c_str()));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pdf)));
}
