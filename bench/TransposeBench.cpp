// A key-mode transposition (C major up to G major, spelling every note, key signatures changed) of a
// generated score of 10 staves x 100 systems, eight eighths a measure (8,000 notes), against one
// repagination of the same score in the same run. Each transposition is one undo step, undone untimed.
// One transposition and its undo run untimed first (the undo list's and the heap's first growth); the
// counters are medians over the timed iterations, so that one slow iteration on a shared machine does not
// decide the figure. Every iteration executes about the same instructions (the first a little fewer): what
// varies between runs is the machine's speed per instruction, so "transpose_cpu_ms" (the thread's processor
// time) is the steadier figure under load.

#include "BenchClock.h"
#include "BenchGrid.h"
#include "app/Velmora4Doc.h"
#include "bench/BenchApplication.h"
#include "elements/ClefChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/TransposeJob.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int kTransposeStaves = 10;
constexpr int kTransposeSystems = 100;
constexpr UINT kTransposeText = 44184;

void BM_KeyTranspositionVsRepaginate(benchmark::State& state)
{
    vl::bench::Application(); // pagination measures texts
    CVelmora4Doc document;
    std::uint32_t& id = *document.GetIdCounter();
    ++id;
    CScore& score = *document.GetScore();
    CPart* part = vl::bench::addNotedPart(score, id, kTransposeStaves, kTransposeSystems);
    CSystemManager& grid = part->GetSystemManager();
    std::vector<CMeasure*> measures;
    for (int s = 0; s < kTransposeStaves; ++s) {
        grid.GetSystem(0)->GetMeasureAt(s)->CreateStartClef(CClefChunk(0), id++);
        for (int y = 0; y < kTransposeSystems; ++y)
            measures.push_back(grid.GetSystem(y)->GetMeasureAt(s));
    }
    grid.RelinkStaffSignatures();
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        grid.GetSystem(y)->Respace(nullptr);
    CUndoList undo;
    CUndoTransaction transaction(nullptr, &undo, &id);
    CTransposeChoice choice;
    choice.newKey = 1;

    const auto transpose = [&] {
        CTransposeJob job(measures, choice);
        transaction.Begin(kTransposeText);
        job.SetMode(&transaction, 1, CTransposeContext::kUp, false);
        benchmark::DoNotOptimize(job.Run(nullptr));
        transaction.End();
    };
    transpose();
    undo.Undo();

    vl::bench::PartTimes transposing, paginating;
    for (auto _ : state) {
        transposing.time(transpose);
        paginating.time([&] { score.Repaginate(nullptr); });
        state.PauseTiming();
        undo.Undo();
        state.ResumeTiming();
    }
    const double transposeMedian = transposing.wallMedian();
    const double paginateMedian = paginating.wallMedian();
    state.counters["transpose_ms"] = transposeMedian * 1000;
    state.counters["transpose_cpu_ms"] = transposing.cpuMedian() * 1000;
    state.counters["repaginate_ms"] = paginateMedian * 1000;
    state.counters["ratio"] = paginateMedian > 0 ? transposeMedian / paginateMedian : 0;
}
BENCHMARK(BM_KeyTranspositionVsRepaginate)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace
