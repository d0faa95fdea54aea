// Spacing a generated score of about a hundred pages (one part, 20 staves x 400 systems, eight eighth notes
// in every measure: 64,000 notes) from scratch, against the re-layout that follows a change of one note
// in the middle of the score; both measured in the same run and compared.

#include "BenchGrid.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kStaves = 20;
constexpr int kSystems = 400;
constexpr int kEighths = 8;
constexpr std::int32_t kEighthCode = 5;

struct GeneratedScore
{
    std::unique_ptr<CScore> score = std::make_unique<CScore>();
    CPart* part = nullptr;
    // Every event with the position it was generated at.
    std::vector<std::pair<CVerticalEventChunk*, std::uint32_t>> events;
};

GeneratedScore generate()
{
    GeneratedScore result;
    std::uint32_t id = 1;
    result.part = new CPart(id++);
    vl::bench::buildGrid(
        result.part->GetSystemManager(), id, kStaves, kSystems, [&](CMeasure* measure, int y, int s) {
            measure->SetShown(true);
            for (int e = 0; e < kEighths; ++e) {
                // Evenly spread, as recognition or a paste might leave them.
                const auto position = static_cast<std::uint32_t>(e * 4096 + 1);
                auto* event = new CVerticalEventChunk(id++);
                event->SetPosition(position);
                event->AttachToMeasure(measure);
                auto* stem = new CStemChunk(id++, kEighthCode, 0);
                stem->AddNote(
                    new CNoteChunk(id++, 0x88000u + static_cast<std::uint32_t>((e + y + s) % 9), 0));
                stem->SetVerticalEvent(event);
                result.events.emplace_back(event, position);
            }
        });
    result.score->AddPart(result.part);
    return result;
}

void restorePositions(GeneratedScore& generated)
{
    for (auto& [event, position] : generated.events)
        event->SetPosition(position);
    CSystemManager& grid = generated.part->GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        for (int s = 0; s < kStaves; ++s)
            grid.GetSystem(y)->GetMeasureAt(s)->SortChunks();
}

void layOutAll(CSystemManager& grid)
{
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        grid.GetSystem(y)->Respace(nullptr);
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LayoutFullVsOneNote(benchmark::State& state)
{
    GeneratedScore generated = generate();
    CSystemManager& grid = generated.part->GetSystemManager();
    CMeasure* middle = grid.GetSystem(kSystems / 2)->GetMeasureAt(kStaves / 2);
    auto* edited = static_cast<CVerticalEventChunk*>(middle->FindFirstChunkByTag(vl::makeTag("vert")));
    CDurationChunk* note = edited->GetVoiceElement(0);
    double fullSeconds = 0;
    double editSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restorePositions(generated);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        layOutAll(grid);
        fullSeconds += seconds(start);

        // An eighth becomes a quarter and back: each change re-lays out the system that holds it.
        start = std::chrono::steady_clock::now();
        note->ChangeDurationCode(nullptr, note->GetDurationCode() == kEighthCode ? 4 : kEighthCode);
        middle->GetSystem()->Respace(nullptr);
        editSeconds += seconds(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["full_ms"] = fullSeconds / runs * 1000.0;
    state.counters["one_note_ms"] = editSeconds / runs * 1000.0;
    state.counters["one_note_vs_full"] = editSeconds / fullSeconds;
    state.counters["notes"] = kStaves * kSystems * kEighths;
}
BENCHMARK(BM_LayoutFullVsOneNote)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
