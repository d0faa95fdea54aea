// The score view's paint of a 1600 x 1000 window over a dense page at 100% (off-screen copy on the desk
// grey, one block copy, rulers and overlays) against the cursor's plain redraw of the same rectangle into
// an image, in the same run: the counter "ratio" is the cost of the buffer and the overlays. A second
// benchmark prints ten pages into the PDF printer's file and reports milliseconds per page.

#include "BenchApplication.h"
#include "BenchGrid.h"
#include "app/Velmora4Doc.h"
#include "platform/docview/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/print/Printers.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace {

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A document with one part of staves x systems measures of eight eighths, laid out into pages.
void fill(CVelmora4Doc& doc, int staves, int systems)
{
    std::uint32_t id = 1000;
    vl::bench::addNotedPart(*doc.GetScore(), id, staves, systems);
    *doc.GetIdCounter() = id;
    CScore* score = doc.GetScore();
    CSystemManager& grid = score->GetPart(0)->GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        grid.GetSystem(y)->Respace(nullptr);
    score->Repaginate(nullptr);
    score->CollectPages();
}

struct ScoreWindow
{
    ScoreWindow(CDocument* doc, int width, int height)
    {
        doc->m_bAutoDelete = FALSE;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CVelmora4View);
        context.m_pCurrentDoc = doc;
        frame = new CFrameWnd;
        frame->Create(nullptr, "Score", WS_OVERLAPPEDWINDOW, CRect(0, 0, width, height), nullptr, nullptr, 0,
                      &context);
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(width, height);
        QApplication::processEvents();
        view = dynamic_cast<CVelmora4View*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    }
    ~ScoreWindow()
    {
        frame->DestroyWindow();
        QApplication::processEvents();
    }
    CFrameWnd* frame = nullptr;
    CVelmora4View* view = nullptr;
};

void BM_ScoreViewPaintVsCursorRedraw(benchmark::State& state)
{
    vl::bench::Application();
    CVelmora4Doc doc;
    fill(doc, 12, 40);
    ScoreWindow window(&doc, 1600, 1000);
    CVelmora4View* view = window.view;
    if (!view) {
        state.SkipWithError("no view");
        return;
    }
    view->OnInitialUpdate();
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
        viewSeconds += seconds(start);

        // The same paint without the overlays.
        start = std::chrono::steady_clock::now();
        view->SetSkipOverlays(true);
        view->Invalidate(FALSE);
        view->UpdateWindow();
        bareSeconds += seconds(start);

        start = std::chrono::steady_clock::now();
        plain.fill(0xffcccccc);
        CDC dc;
        dc.attachImage(&plain);
        dc.SetViewportOrg(-scroll.x, -scroll.y);
        view->GetCursor()->Draw(&dc, &paint);
        dc.detachImage();
        plainSeconds += seconds(start);
        state.SetIterationTime(seconds(start));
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
    vl::bench::Application();
    CVelmora4Doc doc;
    fill(doc, 6, 60);
    ScoreWindow window(&doc, 800, 600);
    CVelmora4View* view = window.view;
    if (!view) {
        state.SkipWithError("no view");
        return;
    }
    view->OnUpdate(nullptr, 0, nullptr);
    const int pages = doc.GetScore()->GetPageCount();
    const std::string output = QDir::tempPath().toStdString() + "/velmora-bench-print.pdf";
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!view->PrintPages(vl::kPdfPrinterName, output.c_str()))
            state.SkipWithError("printing failed");
        const double t = seconds(start);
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
