// Drawing laid-out pages. A dense page at 300 dpi through CLayoutPage::Draw against the same symbols
// (one head, stem and flag per note, five lines per row and measure, a clef per row) painted straight by
// the painters, in the same run ("ratio" is the layout walk's and the elements' overhead); a screen page
// (1600 x 1000 at 100 %) drawn again; and, in a generated score of about a hundred pages, the re-layout
// and redraw of the page after one note changes.

#include "BenchClock.h"
#include "BenchGrid.h"
#include "app/Velmora4Doc.h"
#include "bench/BenchApplication.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "platform/gdi/DC.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

// A document whose one part has staves x systems of eight eighths a measure, spaced and paginated.
struct PagedScore
{
    explicit PagedScore(int staves, int systems)
    {
        std::uint32_t& id = *document.GetIdCounter();
        ++id; // id 0 names no object
        part = vl::bench::addNotedPart(*document.GetScore(), id, staves, systems);
        CSystemManager& grid = part->GetSystemManager();
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            grid.GetSystem(y)->Respace(nullptr);
        document.GetScore()->Repaginate(nullptr);
        document.GetScore()->CollectPages();
    }

    CVelmora4Doc document;
    CPart* part = nullptr;
};

// The page drawn in print mode at the zoom onto the image (cleared first).
void drawPage(PagedScore& score, CLayoutPage* page, QImage& image, double zoom)
{
    image.fill(0xffffffff);
    CDC dc;
    dc.attachImage(&image);
    CScoreDrawContext context(&score.document.GetScore()->GetTextStyles());
    context.SetZoom(zoom);
    context.Reset(4);
    page->RegisterGeometry(context);
    context.BeginDraw(&dc, true, true);
    page->Draw(context, nullptr, 0);
    context.EndDraw();
    dc.detachImage();
}

struct PageCounts
{
    int rows = 0, measures = 0, notes = 0;
};

PageCounts countPage(const CLayoutPage& page)
{
    PageCounts counts;
    for (int l = 0; l < page.GetLineCount(); ++l) {
        const CLayoutLine* line = page.GetLine(l);
        for (int r = 0; r < line->GetRowCount(); ++r) {
            ++counts.rows;
            for (const CMeasure* measure : line->GetRow(r)->GetMeasures()) {
                ++counts.measures;
                for (const CMeasureChunk* element : measure->GetChunks())
                    if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(element))
                        counts.notes += event->GetVoiceElement(0) ? 1 : 0;
            }
        }
    }
    return counts;
}

// The same symbols as the page's, painted straight in a grid of rows at the page's scale.
void paintStraight(const PageCounts& counts, QImage& image, int space)
{
    image.fill(0xffffffff);
    CDC dc;
    dc.attachImage(&image);
    CScoreFontSet set;
    const int rowHeight = image.height() / (counts.rows + 1);
    const int measureWidth = counts.rows ? image.width() * counts.rows / (counts.measures + 1) : 1;
    const int notesPerMeasure = counts.measures ? counts.notes / counts.measures : 0;
    for (int r = 0; r < counts.rows; ++r) {
        const int top = rowHeight / 2 + r * rowHeight;
        set.Attach(&dc, space);
        set.DrawClef(1, false, 20, top + 3 * space);
        const int measuresInRow = counts.rows ? counts.measures / counts.rows : 0;
        for (int m = 0; m < measuresInRow; ++m) {
            const int left = 100 + m * measureWidth;
            for (int line = 0; line < 5; ++line) {
                dc.MoveTo(left, top + line * space);
                dc.LineTo(left + measureWidth, top + line * space);
            }
            for (int n = 0; n < notesPerMeasure; ++n) {
                const int x = left + (n + 1) * measureWidth / (notesPerMeasure + 1);
                const int y = top + (n % 9) * space / 2;
                set.Attach(&dc, space);
                set.DrawNoteHead(x, y, 0, true, false, 2);
                dc.MoveTo(x, y);
                dc.LineTo(x, y - 7 * space / 2);
                set.DrawFlags(x, y - 7 * space / 2, 1, false);
            }
        }
    }
    dc.detachImage();
}

void BM_DensePageDrawVsPainters(benchmark::State& state)
{
    vl::bench::Application();
    PagedScore score(4, 60);
    CLayoutPage* page = score.part->GetPage(0);
    if (!page) {
        state.SkipWithError("no page");
        return;
    }
    const double zoom = CScoreDrawContext::PrinterZoom(300);
    const CSize size = page->GetPageSize();
    QImage image(static_cast<int>(size.cx * zoom / 100.0), static_cast<int>(size.cy * zoom / 100.0),
                 QImage::Format_RGB32);
    const PageCounts counts = countPage(*page);
    const int space = static_cast<int>(CMeasure::kDefaultSpacing * zoom / 100.0);
    // Glyph caches warm for both sides.
    drawPage(score, page, image, zoom);
    paintStraight(counts, image, space);
    double layout = 0, straight = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        paintStraight(counts, image, space);
        straight += vl::bench::secondsSince(start);
        start = std::chrono::steady_clock::now();
        drawPage(score, page, image, zoom);
        const double drawn = vl::bench::secondsSince(start);
        layout += drawn;
        state.SetIterationTime(drawn);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["page_ms"] = layout * 1000 / n;
    state.counters["painters_ms"] = straight * 1000 / n;
    state.counters["ratio"] = straight > 0 ? layout / straight : 0;
    state.counters["notes"] = counts.notes;
}
BENCHMARK(BM_DensePageDrawVsPainters)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The top-left 1600 x 1000 pixels of the first page at 100 % (screen resolution), drawn again as a
// repaint does; the aim is well under 16 ms.
void BM_ScreenPageRedraw(benchmark::State& state)
{
    vl::bench::Application();
    PagedScore score(4, 60);
    CLayoutPage* page = score.part->GetPage(0);
    if (!page) {
        state.SkipWithError("no page");
        return;
    }
    QImage screen(1600, 1000, QImage::Format_RGB32);
    const double zoom = CScoreDrawContext::PrinterZoom(96);
    drawPage(score, page, screen, zoom);
    for (auto _ : state)
        drawPage(score, page, screen, zoom);
}
BENCHMARK(BM_ScreenPageRedraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// About a hundred pages (20 staves x 400 systems, 64,000 notes): one note in the middle changes its
// duration; its system is spaced again, its line laid out again and its page redrawn at 100 %.
void BM_OneNoteRelayoutAndRedraw(benchmark::State& state)
{
    vl::bench::Application();
    PagedScore score(20, 400);
    CSystemManager& grid = score.part->GetSystemManager();
    CSystem* system = grid.GetSystem(grid.GetSystemCount() / 2);
    CMeasure* middle = system->GetMeasureAt(10);
    auto* edited = static_cast<CVerticalEventChunk*>(middle->FindFirstChunkByTag(vl::makeTag("vert")));
    CDurationChunk* note = edited ? edited->GetVoiceElement(0) : nullptr;
    CLayoutPage* page = nullptr;
    CLayoutLine* line = nullptr;
    for (int p = 0; p < score.part->GetPageCount() && !line; ++p) {
        page = score.part->GetPage(p);
        line = page ? page->FindLineBySystem(system) : nullptr;
    }
    if (!note || !line) {
        state.SkipWithError("no note or line");
        return;
    }
    QImage screen(1600, 1000, QImage::Format_RGB32);
    const double zoom = CScoreDrawContext::PrinterZoom(96);
    double relayout = 0, redraw = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        note->ChangeDurationCode(nullptr, note->GetDurationCode() == 5 ? 4 : 5);
        system->Respace(nullptr);
        line->Relayout();
        relayout += vl::bench::secondsSince(start);
        start = std::chrono::steady_clock::now();
        drawPage(score, page, screen, zoom);
        redraw += vl::bench::secondsSince(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["relayout_ms"] = relayout * 1000 / n;
    state.counters["redraw_ms"] = redraw * 1000 / n;
    state.counters["pages"] = score.part->GetPageCount();
}
BENCHMARK(BM_OneNoteRelayoutAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
