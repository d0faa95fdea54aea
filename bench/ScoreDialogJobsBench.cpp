// The score view's Format Score and Unify Signatures jobs on a generated score of 10 staves x 100 systems,
// eight eighths a measure, with a key signature restated in every measure and a time signature every
// tenth system (what a recognized score looks like), each against one repagination of the same score in
// the same run. Each job is one undo step, undone untimed.

#include "BenchGrid.h"
#include "app/Velmora4Doc.h"
#include "bench/BenchApplication.h"
#include "bench/BenchClock.h"
#include "dialogs/FormatScoreDlg.h"
#include "dialogs/ScoreCommandRequest.h"
#include "dialogs/layout/UnifyScoreDlg.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "view/ScoreCursor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

namespace {

constexpr int kScoreDialogJobsStaves = 10;
constexpr int kScoreDialogJobsSystems = 100;

// The generated score with its clefs, a key signature in every measure and a time signature every tenth
// system, laid out; the transaction keeps the jobs' steps for undo.
struct RestatedScore
{
    RestatedScore()
    {
        CSystemManager& grid = part->GetSystemManager();
        for (int s = 0; s < kScoreDialogJobsStaves; ++s)
            grid.GetSystem(0)->GetMeasureAt(s)->CreateStartClef(CClefChunk(0), id++);
        grid.RelinkStaffSignatures();
        transaction.Begin(0);
        for (int y = 0; y < kScoreDialogJobsSystems; ++y) {
            for (int s = 0; s < kScoreDialogJobsStaves; ++s)
                if (CKeySignatureChunk* key = CKeySignatureChunk::CreateInMeasure(
                        &transaction, transaction.NewObjectId(), grid.GetSystem(y)->GetMeasureAt(s)))
                    key->ChangeKey(&transaction, 2, CKeySignatureChunk::kSharps, 0);
            if (y % 10 == 0)
                if (CTimeSignatureChunk* time = CTimeSignatureChunk::CreateInSystem(
                        &transaction, grid.GetSystem(y), transaction.NewObjectId()))
                    time->Change(&transaction, 4, 4, 0);
            grid.GetSystem(y)->Respace(nullptr);
        }
        transaction.End();
        document.GetScore()->Repaginate(nullptr);
    }

    CVelmora4Doc document;
    std::uint32_t& id = *document.GetIdCounter();
    CPart* part =
        vl::bench::addNotedPart(*document.GetScore(), ++id, kScoreDialogJobsStaves, kScoreDialogJobsSystems);
    CUndoList undo;
    CUndoTransaction transaction{nullptr, &undo, &id};
};

// Runs the job on the generated score each iteration and reports its time, one repagination's and their
// ratio.
void jobVsRepaginate(benchmark::State& state, const std::function<void(CScoreCursor&)>& job)
{
    RestatedScore generated;
    CScore& score = *generated.document.GetScore();
    CScoreCursor cursor(&score, &generated.transaction);

    double working = 0;
    double paginating = 0;
    for (auto _ : state) {
        cursor.ResetPosition();
        auto start = std::chrono::steady_clock::now();
        job(cursor);
        working += vl::bench::secondsSince(start);
        start = std::chrono::steady_clock::now();
        score.Repaginate(nullptr);
        paginating += vl::bench::secondsSince(start);
        state.PauseTiming();
        generated.undo.Undo();
        score.Repaginate(nullptr);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["job_ms"] = working * 1000 / n;
    state.counters["repaginate_ms"] = paginating * 1000 / n;
    state.counters["ratio"] = paginating > 0 ? working / paginating : 0;
}

// Four measures a line and the spacing of every system and staff set.
void BM_FormatScoreJobVsRepaginate(benchmark::State& state)
{
    vl::bench::Application(); // the dialog's fonts, and pagination measures texts
    CFormatScoreDlg dialog;
    dialog.m_setMeasures = TRUE;
    dialog.m_measures = 4;
    dialog.m_setSpacing = TRUE;
    const vl::edit::FormatChoices choices = vl::dialogs::ScoreCommandRequest::formatChoicesOf(dialog);
    jobVsRepaginate(state, [&choices](CScoreCursor& cursor) { cursor.FormatScoreJob(nullptr, choices); });
}
BENCHMARK(BM_FormatScoreJobVsRepaginate)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every choice ticked: keys by the first measure, times, clefs, spacing from the first system.
void BM_UnifyScoreJobVsRepaginate(benchmark::State& state)
{
    vl::bench::Application(); // the dialog's fonts, and pagination measures texts
    CUnifyScoreDlg dialog;
    dialog.m_unifyTimes = TRUE;
    dialog.m_unifyClefs = TRUE;
    dialog.m_unifySpacing = TRUE;
    dialog.m_spacingBasis = CUnifyScoreDlg::kSpacingFirstSystem;
    const vl::dialogs::UnifyChoice choice = vl::dialogs::ScoreCommandRequest::unifyChoiceOf(dialog);
    jobVsRepaginate(state, [&choice](CScoreCursor& cursor) { cursor.UnifyScoreJob(nullptr, choice); });
}
BENCHMARK(BM_UnifyScoreJobVsRepaginate)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
