// One mouse move of a drag in a score view over the generated score of about a hundred pages (20 staves
// x 400 systems of eight eighths): a nudge drag of a stem's tip (the handle moved through the stem, the
// part's columns timed again and the line laid out again), and a band of select mode growing over the
// window. Against both, in the same run, one re-layout of the cursor's line. The counters "nudge_ratio"
// and "band_ratio" are a move over the re-layout (wall clock); each drag is released and undone outside
// the timing.

#include "BenchClock.h"
#include "BenchWindow.h"
#include "app/toolbars/Palette.h"
#include "elements/StemChunk.h"
#include "elements/UndoList.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kDragStaves = 20;
constexpr int kDragSystems = 400;
constexpr int kMoves = 10;

void BM_DragMoveVsLineRelayout(benchmark::State& state)
{
    vl::bench::BenchWindow opened(state, kDragStaves, kDragSystems);
    CVelmora4View* view = opened.view;
    if (!view)
        return;
    CVelmora4Doc& doc = opened.doc;
    CPalette& palette = CPalette::Instance();
    CScoreCursor* cursor = view->GetCursor();
    cursor->GoTo(2, opened.grid.GetSystem(kDragSystems / 2)->GetBarNumber());
    cursor->ResetPosition();
    // The first stem tip handle of the cursor's row where the last paint drew it (undo lays out anew).
    const auto grabPoint = [&](CPoint& grab) {
        palette.SetFlags(0xFFFFFFFF, CPalette::kModeNudge);
        opened.window.paint();
        const CLineStaff* row = cursor->GetCursorRow();
        if (!row)
            return false;
        for (int index : row->GetHandles())
            if (const CLayoutNode* node = row->GetNodePool()->Get(index);
                node && dynamic_cast<CStemChunk*>(node->m_owner)) {
                const CPoint scroll = view->GetScrollPosition();
                grab = CPoint(node->m_drawn.x - scroll.x + view->GetLeftBand(),
                              node->m_drawn.y - scroll.y + view->GetTopBand());
                return true;
            }
        return false;
    };
    CPoint grab;
    if (!grabPoint(grab)) {
        state.SkipWithError("no stem handle");
        return;
    }
    const CPoint bandFrom(view->GetLeftBand() + 10, view->GetTopBand() + 10);
    CLayoutLine* line = const_cast<CLayoutLine*>(cursor->GetCurrentLine());

    double nudgeSeconds = 0, bandSeconds = 0, relayoutSeconds = 0;
    int held = 0;
    for (auto _ : state) {
        // The nudge: the tip goes up a pixel a move.
        state.PauseTiming();
        grabPoint(grab);
        const int before = doc.GetUndoList().GetUndoCount();
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab.x, grab.y));
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kMoves; ++i)
            view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab.x, grab.y - i));
        nudgeSeconds += vl::bench::secondsSince(start);
        state.PauseTiming();
        // The handle was held to the last move.
        held += cursor->GetDragKind() == 8 ? 1 : 0;
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(grab.x, grab.y - kMoves));
        while (doc.GetUndoList().GetUndoCount() > before)
            view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
        // The band: from the window's corner out over the page.
        palette.SetFlags(0xFFFFFFFF, CPalette::kModeSelect);
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bandFrom.x, bandFrom.y));
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kMoves; ++i)
            view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON,
                              MAKELPARAM(bandFrom.x + 100 * i, bandFrom.y + 80 * i));
        bandSeconds += vl::bench::secondsSince(start);
        state.PauseTiming();
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(bandFrom.x + 100 * kMoves, bandFrom.y + 80 * kMoves));
        cursor->DropSelection(true);
        line = const_cast<CLayoutLine*>(cursor->GetCurrentLine());
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        if (line)
            line->Relayout();
        relayoutSeconds += vl::bench::secondsSince(start);
    }
    const double moves = static_cast<double>(state.iterations()) * kMoves;
    const double relayout = relayoutSeconds / static_cast<double>(state.iterations());
    state.counters["nudge_move_ms"] = nudgeSeconds / moves * 1000.0;
    state.counters["held"] = held;
    state.counters["band_move_ms"] = bandSeconds / moves * 1000.0;
    state.counters["line_relayout_ms"] = relayout * 1000.0;
    state.counters["nudge_ratio"] = relayout > 0 ? nudgeSeconds / moves / relayout : 0;
    state.counters["band_ratio"] = relayout > 0 ? bandSeconds / moves / relayout : 0;
    palette.Reset();
}
BENCHMARK(BM_DragMoveVsLineRelayout)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
