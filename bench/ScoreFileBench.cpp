// Saving and loading the hundred-page score: one part of 20 staves and 400 systems, every measure
// filled with eight eighth notes (every other one a two-note chord) beamed in pairs, a slur over the
// first four of them, a text in every fourth measure, a clef and a key signature on every staff: about
// 64,000 stems, 96,000 note heads, 32,000 beams, 8,000 slurs and 2,000 texts. The score is written into
// memory and read back through the loader; each run also copies the same bytes once, the baseline of
// the ratios.

#include "BenchGrid.h"
#include "TimedLoad.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/SlurChunkData.h"
#include "elements/TextChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kScoreFileStaves = 20;
constexpr int kScoreFileSystems = 400;

std::unique_ptr<CScore> generatedScore()
{
    auto score = std::make_unique<CScore>();
    std::uint32_t id = 1;
    CPart* part = vl::bench::addNotedPart(*score, id, kScoreFileStaves, kScoreFileSystems);
    CSystemManager& grid = part->GetSystemManager();
    for (int y = 0; y < kScoreFileSystems; ++y)
        for (int s = 0; s < kScoreFileStaves; ++s)
            for (CVerticalEventChunk* event : grid.GetSystem(y)->GetMeasureAt(s)->GetVerticalEvents())
                if (event->GetPosition() % 8192 == 1)
                    if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(0)))
                        stem->AddNote(
                            new CNoteChunk(id++, 0x88004u + static_cast<std::uint32_t>((y + s) % 3), 0));
    for (int y = 0; y < kScoreFileSystems; ++y)
        for (int s = 0; s < kScoreFileStaves; ++s) {
            CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(s);
            const std::vector<CVerticalEventChunk*> events = measure->GetVerticalEvents();
            for (size_t e = 0; e + 1 < events.size(); e += 2) {
                auto* beam = new CBeamChunkData(id++);
                beam->SetStaff(grid.GetStaff(s));
                for (size_t k = e; k < e + 2; ++k)
                    if (auto* stem = dynamic_cast<CStemChunk*>(events[k]->GetVoiceElement(0)))
                        beam->AddStem(stem);
            }
            auto* slur = new CSlurChunkData(id++);
            slur->SetStaff(grid.GetStaff(s));
            for (auto [position, tag] : {std::pair{events.front()->GetPosition() - 1, vl::makeTag("slu[")},
                                         std::pair{events[3]->GetPosition() + 1, vl::makeTag("slu]")}}) {
                auto* anchor = new CLongChunkEnd(id++, tag);
                anchor->SetPosition(position);
                anchor->AttachToMeasure(measure);
                slur->AttachAnchor(anchor);
            }
            if ((y + s) % 4 == 0) {
                auto* text = new CTextChunk(id++);
                text->SetPosition(2048);
                text->SetText(CTextLines(CString("dolce e cantabile"), 0));
                measure->InsertChunk(text);
            }
        }
    for (int s = 0; s < kScoreFileStaves; ++s) {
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
    const auto made = generatedScore();
    made->Write(out);
    const std::vector<BYTE> file(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    // The file reads back whole: the first staff keeps its beams and slurs.
    {
        CScoreReadStream in(file, nullptr);
        CScore check;
        CString message;
        const auto spanners = [](const CScore& score) {
            return score.GetPart(0)->GetSystemManager().GetStaff(0)->GetSpanners().size();
        };
        if (!check.LoadFromStream(nullptr, in, message) || spanners(check) != spanners(*made))
            state.SkipWithError("the score did not read back whole");
    }
    double loadSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copySeconds += secondsToCopy(file.data(), file.size());
        state.ResumeTiming();
        auto score = vl::bench::loadTimed(file, state, loadSeconds);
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
