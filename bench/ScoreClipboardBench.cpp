// The score clipboard on a 20-staff x 100-system selection: a copy (the part written, read back,
// trimmed and renumbered) against writing and reading the same part through the score streams alone,
// and a paste that replaces the same hundred bars, measured in the same run.

#include "BenchGrid.h"
#include "elements/UndoTransaction.h"
#include "score/ScoreClipboard.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kScoreClipboardStaves = 20;
constexpr int kScoreClipboardSystems = 100;

struct SelectedScore
{
    SelectedScore()
    {
        std::uint32_t id = 1;
        part = vl::bench::addNotedPart(score, id, kScoreClipboardStaves, kScoreClipboardSystems);
        *score.GetIdCounter() = id;
        const CSystemManager& grid = part->GetSystemManager();
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            for (int s = 0; s < kScoreClipboardStaves; ++s)
                grid.GetSystem(y)->GetMeasureAt(s)->Select();
    }
    CScore score;
    CPart* part = nullptr;
};

void BM_PartThroughScoreStreams(benchmark::State& state)
{
    SelectedScore source;
    for (auto _ : state) {
        std::unique_ptr<CPart> copy(CPart::FromRecords(source.part->TakeRecords(), nullptr, false));
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_PartThroughScoreStreams)->Unit(benchmark::kMillisecond);

void BM_ClipboardCopy(benchmark::State& state)
{
    SelectedScore source;
    CScoreClipboard clipboard;
    for (auto _ : state)
        benchmark::DoNotOptimize(clipboard.CopyPart(*source.part, true, true));
}
BENCHMARK(BM_ClipboardCopy)->Unit(benchmark::kMillisecond);

void BM_ClipboardPasteAtBarline(benchmark::State& state)
{
    SelectedScore target;
    CScoreClipboard clipboard;
    clipboard.CopyPart(*target.part, true, true);
    clipboard.SetAskBeforePaste(false);
    clipboard.GetOptions().replaceBars = 1;
    CUndoTransaction direct(nullptr, nullptr, target.score.GetIdCounter());
    for (auto _ : state) {
        // The paste reads the part back in place: look it up again each time.
        benchmark::DoNotOptimize(clipboard.PasteAtBarline(*target.score.GetPart(0), 0, direct, true));
    }
}
BENCHMARK(BM_ClipboardPasteAtBarline)->Unit(benchmark::kMillisecond);

} // namespace
