// One keystroke in the Spacing dialog over a line of 20 staves of the generated score: the typed system
// spacing takes back the line's open step, sets every staff's three sizes and the line's system spacing
// and top offset again, and lays the part's pages out anew for the cursor. Against it, in the same run, one
// re-layout of the part's pages after the same change made directly, and the cursor's own catching up with
// the score (which the keystroke includes). Counters: "keystroke_ms", "relayout_ms", "cursor_sync_ms" and
// "ratio" (keystroke over re-layout).

#include "BenchClock.h"
#include "BenchWindow.h"
#include "dialogs/layout/SpacingDlg.h"
#include "elements/UndoTransaction.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "view/ScoreCursor.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSpacingDialogStaves = 20;
constexpr int kSystemSpacingEdit = 1007;

void BM_SpacingKeystrokeVsPartRelayout(benchmark::State& state)
{
    vl::bench::BenchWindow opened(state, kSpacingDialogStaves, static_cast<int>(state.range(0)));
    CVelmora4View* view = opened.view;
    if (!view)
        return;
    CVelmora4Doc& doc = opened.doc;
    CScoreCursor* cursor = view->GetCursor();
    cursor->ResetPosition();
    CENFSpacingDlg dialog(view);
    dialog.SetCursor(cursor);
    if (!dialog.Create(CENFSpacingDlg::IDD, view)) {
        state.SkipWithError("no dialog");
        return;
    }
    CPart* part = doc.GetScore()->GetPart(0);
    CSystem* first = part->GetSystemManager().GetSystem(0);
    double keystroke = 0, relayout = 0, sync = 0;
    int typed = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        dialog.SetDlgItemText(kSystemSpacingEdit, (typed++ % 2) ? "3.0" : "4.0");
        keystroke += vl::bench::secondsSince(start);
        // The same change made directly, then the part's pages laid out again.
        start = std::chrono::steady_clock::now();
        first->SetParam(0, first->GetParam(0) == 1080 ? 1440 : 1080);
        part->Repaginate();
        relayout += vl::bench::secondsSince(start);
        start = std::chrono::steady_clock::now();
        cursor->SyncWithScore();
        sync += vl::bench::secondsSince(start);
    }
    doc.GetTransaction().Cancel();
    dialog.DestroyWindow();
    const double runs = static_cast<double>(state.iterations());
    state.counters["keystroke_ms"] = keystroke / runs * 1000.0;
    state.counters["relayout_ms"] = relayout / runs * 1000.0;
    state.counters["cursor_sync_ms"] = sync / runs * 1000.0;
    state.counters["ratio"] = relayout > 0 ? keystroke / relayout : 0;
}
BENCHMARK(BM_SpacingKeystrokeVsPartRelayout)
    ->Arg(40)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
