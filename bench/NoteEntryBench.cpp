// One note-entry click with auto-spacing on, in a score view over the generated score of about a hundred
// pages (20 staves x 400 systems of eight eighths): the press and release insert a quarter, respace its
// system, lay the part's pages out again and refresh the cursor. Against it, in the same run, the one-note
// re-layout of the layout benchmark (a value change and its system's respacing). The counter "ratio" is
// click over re-layout (wall clock; "cpu_ratio" the same in the thread's processor time); each click is
// undone outside the timing. Each round times the value change there and back (the eighth to a quarter and
// back), and the re-layout is half of that, so that every click finds the score as the first did and the
// two directions count alike. One round runs untimed first: the process's first click would otherwise be
// timed cold (its code never run, the column's measures out of the caches) while every re-layout follows a
// click over the same column. The counters are medians over the timed rounds, so that one slow round on a
// shared machine does not decide the figure.

#include "BenchClock.h"
#include "BenchWindow.h"
#include "app/toolbars/Palette.h"
#include "elements/UndoList.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SelectionRect.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kNoteEntryStaves = 20;
constexpr int kNoteEntrySystems = 400;

// The baseline on its own, not inlined, so that an instruction count can be taken of it alone.
[[gnu::noinline]] void noteEntryOneNoteRelayout(CDurationChunk* note, CMeasure* relaid)
{
    note->ChangeDurationCode(nullptr, note->GetDurationCode() == 5 ? 4 : 5);
    relaid->GetSystem()->Respace(nullptr);
}

// The click alone, for the same reason.
[[gnu::noinline]] void noteEntryClick(CVelmora4View* view, LPARAM where)
{
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, where);
    view->SendMessage(WM_LBUTTONUP, 0, where);
}

void BM_NoteEntryClickVsOneNoteRelayout(benchmark::State& state)
{
    vl::bench::BenchWindow opened(state, kNoteEntryStaves, kNoteEntrySystems);
    CVelmora4View* view = opened.view;
    if (!view)
        return;
    CSystemManager& grid = opened.grid;
    CPalette& palette = CPalette::Instance();
    palette.SetFlags(0xFFFFFFFF, CPalette::kModeInsert | CScoreCursor::kAutoSpacing);
    view->SendMessage(WM_COMMAND, 16403, 0);

    // The middle system's first row, shown at the top of the window.
    CScoreCursor* cursor = view->GetCursor();
    CMeasure* middle = grid.GetSystem(kNoteEntrySystems / 2)->GetMeasureAt(0);
    cursor->GoTo(2, middle->GetSystem()->GetBarNumber());
    cursor->ResetPosition();
    const CLineStaff* row = cursor->GetCursorLine() ? cursor->GetCursorLine()->GetRow(0) : nullptr;
    if (!row) {
        state.SkipWithError("no row");
        return;
    }
    CScoreDrawContext& drawing = cursor->GetDrawContext();
    drawing.SelectStaff(row);
    const CScoreDrawContext::StaffRecord* record = drawing.CurrentStaff();
    LONG x = record ? record->x : 0;
    const CMeasure* target = row->GetMeasures().front();
    // Between the second and third eighth, on the middle line.
    x += target->GetSystemLeftPart() + target->GetSystemInnerWidth() * 3 / 16;
    const CPoint scroll = view->GetScrollPosition();
    const CPoint click(DocToDevice(x, view->GetZoom()) - scroll.x + view->GetLeftBand(),
                       drawing.StepToY(0x88004) - scroll.y + view->GetTopBand());
    const LPARAM where = MAKELPARAM(click.x, click.y);

    CMeasure* relaid = grid.GetSystem(kNoteEntrySystems / 2)->GetMeasureAt(kNoteEntryStaves / 2);
    auto* edited = static_cast<CVerticalEventChunk*>(relaid->FindFirstChunkByTag(vl::makeTag("vert")));
    CDurationChunk* note = edited ? edited->GetVoiceElement(0) : nullptr;
    const auto undoClicks = [&](int before) {
        while (opened.doc.GetUndoList().GetUndoCount() > before)
            view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    };
    const auto thereAndBack = [&] {
        if (!note)
            return;
        noteEntryOneNoteRelayout(note, relaid);
        noteEntryOneNoteRelayout(note, relaid);
    };
    const int untouched = opened.doc.GetUndoList().GetUndoCount();
    noteEntryClick(view, where);
    thereAndBack();
    undoClicks(untouched);

    vl::bench::PartTimes clicking, relaying;
    int inserted = 0;
    for (auto _ : state) {
        const int before = opened.doc.GetUndoList().GetUndoCount();
        clicking.time([&] { noteEntryClick(view, where); });
        inserted += opened.doc.GetUndoList().GetUndoCount() - before;
        relaying.time(thereAndBack);
        state.PauseTiming();
        undoClicks(before);
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    // Two re-layouts a round.
    state.counters["click_ms"] = clicking.wallMedian() * 1000.0;
    state.counters["one_note_ms"] = relaying.wallMedian() / 2 * 1000.0;
    state.counters["ratio"] = note ? clicking.wallOver(relaying) * 2 : 0;
    state.counters["click_cpu_ms"] = clicking.cpuMedian() * 1000.0;
    state.counters["one_note_cpu_ms"] = relaying.cpuMedian() / 2 * 1000.0;
    state.counters["cpu_ratio"] = note ? clicking.cpuOver(relaying) * 2 : 0;
    state.counters["steps"] = inserted / runs;
    palette.Reset();
}
BENCHMARK(BM_NoteEntryClickVsOneNoteRelayout)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace
