// The score view's paint of a 1600 x 1000 window over a dense page at 100% (off-screen copy on the desk
// grey, one block copy, rulers and overlays) against the cursor's plain redraw of the same rectangle into
// an image, in the same run: the counter "ratio" is the cost of the buffer and the overlays. A second
// benchmark prints ten pages into the PDF printer's file and reports milliseconds per page.

#include "BenchClock.h"
#include "BenchWindow.h"
#include "platform/gdi/DC.h"
#include "platform/print/Printers.h"
#include "view/ScoreCursor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace {

void BM_ScoreViewPaintVsCursorRedraw(benchmark::State& state)
{
    vl::bench::BenchWindow opened(state, 12, 40, 1600, 1000);
    CVelmora4View* view = opened.view;
    if (!view)
        return;
    view->ScrollToPixels(40, 40);
    CRect client;
    view->GetClientRect(&client);
    QImage plain(client.Width(), client.Height(), QImage::Format_RGB32);
    const CPoint scroll = view->GetScrollPosition();
    CRect paint = client;
    paint.OffsetRect(scroll.x, scroll.y);
    double viewSeconds = 0, plainSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        view->Invalidate(FALSE);
        view->UpdateWindow();
        viewSeconds += vl::bench::secondsSince(start);

        // The same paint without the overlays.
        start = std::chrono::steady_clock::now();
        view->SetSkipOverlays(true);
        view->Invalidate(FALSE);
        view->UpdateWindow();
        bareSeconds += vl::bench::secondsSince(start);

        start = std::chrono::steady_clock::now();
        plain.fill(0xffcccccc);
        CDC dc;
        dc.attachImage(&plain);
        dc.SetViewportOrg(-scroll.x, -scroll.y);
        view->GetCursor()->Draw(&dc, &paint);
        dc.detachImage();
        plainSeconds += vl::bench::secondsSince(start);
        state.SetIterationTime(vl::bench::secondsSince(start));
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["view_ms"] = viewSeconds / runs * 1000.0;
    state.counters["redraw_ms"] = plainSeconds / runs * 1000.0;
    state.counters["no_overlays_ms"] = bareSeconds / runs * 1000.0;
    state.counters["ratio"] = plainSeconds > 0 ? viewSeconds / plainSeconds : 0;
}
BENCHMARK(BM_ScoreViewPaintVsCursorRedraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PrintTenPagesToPdf(benchmark::State& state)
{
    vl::bench::BenchWindow opened(state, 6, 60, 800, 600);
    CVelmora4View* view = opened.view;
    if (!view)
        return;
    const int pages = opened.doc.GetScore()->GetPageCount();
    const std::string output = QDir::tempPath().toStdString() + "/velmora-bench-print.pdf";
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!view->PrintPages(vl::kPdfPrinterName, output.c_str()))
            state.SkipWithError("printing failed");
        const double t = vl::bench::secondsSince(start);
        total += t;
        state.SetIterationTime(t);
    }
    QFile::remove(QString::fromStdString(output));
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] =
        pages > 0 ? total / static_cast<double>(state.iterations()) / pages * 1000.0 : 0.0;
}
BENCHMARK(BM_PrintTenPagesToPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
