// Saving and loading a whole generated score of one part with 20 staves and 400 systems (a clef and a key
// signature on every staff), through the score writer into memory and back through the loader.

#include "BenchGrid.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kStaves = 20;
constexpr int kSystems = 400;

std::unique_ptr<CScore> generatedScore()
{
    auto score = std::make_unique<CScore>();
    std::uint32_t id = 1;
    auto* part = new CPart(id++);
    CSystemManager& grid = part->GetSystemManager();
    vl::bench::buildGrid(grid, id, kStaves, kSystems,
                         [](CMeasure* measure, int, int) { measure->SetShown(true); });
    for (int s = 0; s < kStaves; ++s) {
        auto* clef = new CClefChunk(id++);
        clef->SetKind(CClefChunk::kTreble);
        grid.GetSystem(0)->GetMeasureAt(s)->InsertChunk(clef);
        auto* key = new CKeySignatureChunk(id++);
        key->SetKey(2, CKeySignatureChunk::kSharps, 0);
        key->AddMeasure(grid.GetSystem(0)->GetMeasureAt(s));
    }
    score->AddPart(part);
    return score;
}

void BM_ScoreFileSave(benchmark::State& state)
{
    const auto score = generatedScore();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        CScoreWriteStream out;
        if (!score->Write(out))
            state.SkipWithError("the score did not fit");
        bytes += out.GetLength();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ScoreFileSave)->Unit(benchmark::kMillisecond);

void BM_ScoreFileLoad(benchmark::State& state)
{
    CScoreWriteStream out;
    generatedScore()->Write(out);
    const std::vector<BYTE> file(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    for (auto _ : state) {
        CScoreReadStream in(file, nullptr);
        auto score = std::make_unique<CScore>();
        CString message;
        if (!score->LoadFromStream(nullptr, in, message))
            state.SkipWithError(message.c_str());
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_ScoreFileLoad)->Unit(benchmark::kMillisecond);

} // namespace
