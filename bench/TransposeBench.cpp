// A key-mode transposition (C major up to G major, spelling every note, key signatures changed) of a
// generated score of 10 staves x 100 systems, eight eighths a measure (8,000 notes), against one
// repagination of the same score in the same run. Each transposition is one undo step, undone untimed.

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

    double transposing = 0;
    double paginating = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CTransposeJob job(measures, choice);
        transaction.Begin(kTransposeText);
        job.SetMode(&transaction, 1, CTransposeContext::kUp, false);
        benchmark::DoNotOptimize(job.Run(nullptr));
        transaction.End();
        transposing += vl::bench::secondsSince(start);
        start = std::chrono::steady_clock::now();
        score.Repaginate(nullptr);
        paginating += vl::bench::secondsSince(start);
        state.PauseTiming();
        undo.Undo();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["transpose_ms"] = transposing * 1000 / n;
    state.counters["repaginate_ms"] = paginating * 1000 / n;
    state.counters["ratio"] = paginating > 0 ? transposing / paginating : 0;
}
BENCHMARK(BM_KeyTranspositionVsRepaginate)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
