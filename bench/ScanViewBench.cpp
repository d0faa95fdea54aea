// One mouse move with the Scan View following it (the score point mapped to the scanned page, the window
// repainted at 100% from an A4 page at 300 dpi) against, in the same run, the page holder's paint of the
// same window area alone. The counter "ratio" is a move over the plain paint (wall clock).

#include "BenchClock.h"
#include "BenchWindow.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "platform/gdi/WindowDC.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PartImageList.h"
#include "score/RecogRect.h"
#include "score/SelectionRect.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "view/ScoreCursor.h"
#include "view/ZoomWnd.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Even, so that alternating between two points visits each one ten times per iteration. Both timed
// loops use it, which lets their totals be divided by the same count.
constexpr int kScanViewMoves = 20;

// The page, the measure's rectangle and the window are set up once. Each iteration then times a
// batch of follows and a batch of plain paints separately, so both see the same page and window.
void BM_ScanViewFollowVsPagePaint(benchmark::State& state)
{
    vl::bench::BenchWindow opened(state, 2, 8);
    CVelmora4View* view = opened.view;
    if (!view)
        return;
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("velmora-scan-view-bench-" + std::to_string(::getpid()) + ".tif"))
                                 .string();
    {
        // Height comes before width here, while SetBitsInRect takes x, y, width, height. A4 at 300
        // dpi is 2480 by 3508 pixels.
        RasterImage* page = CreateBilevelImage(3508, 2480);
        SetResolutionX(page, 300);
        SetResolutionY(page, 300);
        SetBitsInRect(page, 0, 0, 2480, 3508, 0);
        // Rules three pixels thick from y = 200 to 3296, 130 in all, so the painted area is not
        // blank.
        for (int y = 200; y < 3300; y += 24)
            SetBitsInRect(page, 150, y, 2180, 3, 1);
        const int saved = SaveImage(file.c_str(), page, kFormatTiffGroup4);
        // Released before the result is checked, so a failed save does not leak the image.
        DeleteImage(page);
        if (saved != 0) {
            state.SkipWithError("page not saved");
            return;
        }
    }
    CPart* part = opened.doc.GetScore()->GetPart(0);
    part->GetImages().SetImage(0, file.c_str(), 0);
    CRecogRect rect;
    // Names image 0, the one set on the part above; the rectangle is in that page's pixels, 700 by
    // 200.
    rect.m_page = 0;
    rect.m_left = 200;
    rect.m_top = 300;
    rect.m_right = 900;
    rect.m_bottom = 500;
    CMeasure* measure = opened.grid.GetSystem(0)->GetMeasureAt(0);
    measure->SetRecogRect(rect);

    CZoomWnd& zoom = CZoomWnd::Instance();
    zoom.SetFlags(0x10101);
    zoom.ShowWindow(SW_SHOW);
    zoom.MoveWindow(CRect(0, 0, 256, 256));
    // Two score points inside the first measure of the first row, a few pixels apart.
    CScoreCursor* cursor = view->GetCursor();
    cursor->ResetPosition();
    const CLayoutPage* page = opened.doc.GetScore()->GetPage(0);
    const CLineStaff* row = page && page->GetLineCount() > 0 ? page->GetLine(0)->GetRow(0) : nullptr;
    if (!row) {
        state.SkipWithError("no row");
        return;
    }
    CScoreDrawContext& context = cursor->GetDrawContext();
    // Must precede the next two steps, which read the context's current staff.
    context.SelectStaff(row);
    const int y = context.StepToY(0x88004);
    const int x = context.CurrentStaff() ? DocToDevice(context.CurrentStaff()->x, view->GetZoom()) : 0;
    const CPoint points[2] = {CPoint(x + 40, y), CPoint(x + 44, y + 2)};
    // An untimed move first, because the holder and the hover key checked below depend on it.
    view->FollowMouseInScanView(points[0]);
    CGear* holder = zoom.GetPageHolder();
    if (!holder || view->GetHoverImageKey() != 0) {
        state.SkipWithError("the Scan View holds no page");
        return;
    }
    CRect client;
    zoom.GetClientRect(&client);

    double followSeconds = 0, paintSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kScanViewMoves; ++i)
            view->FollowMouseInScanView(points[i & 1]);
        followSeconds += vl::bench::secondsSince(start);
        // The same area painted by the holder alone on the window.
        const CPoint at = zoom.GetPoint();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kScanViewMoves; ++i) {
            CClientDC dc(&zoom);
            // Shifts the origin so that the followed point falls in the window's centre: with x =
            // 1000 and a client width of 256 the origin is -872, and 1000 draws at 128.
            dc.SetViewportOrg(-(at.x - client.Width() / 2), -(at.y - client.Height() / 2));
            holder->Paint(&dc, -1, false);
        }
        paintSeconds += vl::bench::secondsSince(start);
    }
    // Five iterations of 20 make 100 moves.
    const double moves = static_cast<double>(state.iterations()) * kScanViewMoves;
    state.counters["follow_ms"] = followSeconds / moves * 1000.0;
    state.counters["paint_ms"] = paintSeconds / moves * 1000.0;
    state.counters["ratio"] = paintSeconds > 0 ? followSeconds / paintSeconds : 0;
    zoom.ShowWindow(SW_HIDE);
    // The window is a shared instance that outlives this run, so its page is dropped before the
    // file is deleted.
    zoom.LoadPageImage(nullptr, 0);
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing.
    std::filesystem::remove(file, ignored);
}
BENCHMARK(BM_ScanViewFollowVsPagePaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
