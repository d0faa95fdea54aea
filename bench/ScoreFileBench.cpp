// Saving and loading the hundred-page score: one part of 20 staves and 400 systems, every measure
// filled with eight eighth notes (every other one a two-note chord), a clef and a key signature on
// every staff: about 64,000 stems and 96,000 note heads. The score is written into memory and read
// back through the loader; each run also copies the same bytes once, the baseline of the ratios.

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
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kStaves = 20;
constexpr int kSystems = 400;

std::unique_ptr<CScore> generatedScore()
{
    auto score = std::make_unique<CScore>();
    std::uint32_t id = 1;
    CPart* part = vl::bench::addNotedPart(*score, id, kStaves, kSystems);
    CSystemManager& grid = part->GetSystemManager();
    for (int y = 0; y < kSystems; ++y)
        for (int s = 0; s < kStaves; ++s)
            for (CVerticalEventChunk* event : grid.GetSystem(y)->GetMeasureAt(s)->GetVerticalEvents())
                if (event->GetPosition() % 8192 == 1)
                    if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(0)))
                        stem->AddNote(
                            new CNoteChunk(id++, 0x88004u + static_cast<std::uint32_t>((y + s) % 3), 0));
    for (int s = 0; s < kStaves; ++s) {
        auto* clef = new CClefChunk(id++);
        clef->SetKind(CClefChunk::kTreble);
        grid.GetSystem(0)->GetMeasureAt(s)->InsertChunk(clef);
        auto* key = new CKeySignatureChunk(id++);
        key->SetKey(2, CKeySignatureChunk::kSharps, 0);
        key->AddMeasure(grid.GetSystem(0)->GetMeasureAt(s));
    }
    return score;
}

double secondsToCopy(const BYTE* bytes, size_t size)
{
    std::vector<BYTE> copy(size);
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), bytes, size);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScoreFileSave(benchmark::State& state)
{
    const auto score = generatedScore();
    std::int64_t bytes = 0;
    double saveSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CScoreWriteStream out;
        if (!score->Write(out))
            state.SkipWithError("the score did not fit");
        saveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        copySeconds += secondsToCopy(out.GetBuffer(), static_cast<size_t>(out.GetLength()));
        state.ResumeTiming();
        bytes += out.GetLength();
    }
    state.SetBytesProcessed(bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / 1e6;
    state.counters["save_MB_per_s"] = static_cast<double>(bytes) / saveSeconds / 1e6;
    state.counters["copy_MB_per_s"] = static_cast<double>(bytes) / copySeconds / 1e6;
    state.counters["save_vs_copy"] = saveSeconds / copySeconds;
}
BENCHMARK(BM_ScoreFileSave)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScoreFileLoad(benchmark::State& state)
{
    CScoreWriteStream out;
    generatedScore()->Write(out);
    const std::vector<BYTE> file(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    double loadSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copySeconds += secondsToCopy(file.data(), file.size());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        CScoreReadStream in(file, nullptr);
        auto score = std::make_unique<CScore>();
        CString message;
        if (!score->LoadFromStream(nullptr, in, message))
            state.SkipWithError(message.c_str());
        loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
    const double total = static_cast<double>(file.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["load_MB_per_s"] = total / loadSeconds / 1e6;
    state.counters["copy_MB_per_s"] = total / copySeconds / 1e6;
    state.counters["load_vs_copy"] = loadSeconds / copySeconds;
}
BENCHMARK(BM_ScoreFileLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
