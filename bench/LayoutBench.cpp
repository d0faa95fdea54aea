// Spacing a generated score of about a hundred pages (one part, 20 staves x 400 systems, eight eighth notes
// in every measure: 64,000 notes) from scratch, against the re-layout that follows a change of one note
// in the middle of the score; both measured in the same run and compared. A second benchmark times that
// re-layout in the same score carrying a hairpin, a trill and an ottava line every four measures of every
// staff, against the plain score in the same run. A third times the score cursor's refresh.

#include "BenchClock.h"
#include "BenchGrid.h"
#include "elements/All8ChunkData.h"
#include "elements/DynamicsChunkData.h"
#include "elements/LongChunkEnd.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "view/ScoreCursor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kLayoutStaves = 20;
constexpr int kLayoutSystems = 400;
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
        result.part->GetSystemManager(), id, kLayoutStaves, kLayoutSystems,
        [&](CMeasure* measure, int y, int s) {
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
        for (int s = 0; s < kLayoutStaves; ++s)
            grid.GetSystem(y)->GetMeasureAt(s)->SortChunks();
}

void layOutAll(CSystemManager& grid)
{
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        grid.GetSystem(y)->Respace(nullptr);
}

void BM_LayoutFullVsOneNote(benchmark::State& state)
{
    GeneratedScore generated = generate();
    CSystemManager& grid = generated.part->GetSystemManager();
    CMeasure* middle = grid.GetSystem(kLayoutSystems / 2)->GetMeasureAt(kLayoutStaves / 2);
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
        fullSeconds += vl::bench::secondsSince(start);

        // An eighth becomes a quarter and back: each change re-lays out the system that holds it.
        start = std::chrono::steady_clock::now();
        note->ChangeDurationCode(nullptr, note->GetDurationCode() == kEighthCode ? 4 : kEighthCode);
        middle->GetSystem()->Respace(nullptr);
        editSeconds += vl::bench::secondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["full_ms"] = fullSeconds / runs * 1000.0;
    state.counters["one_note_ms"] = editSeconds / runs * 1000.0;
    state.counters["one_note_vs_full"] = editSeconds / fullSeconds;
    state.counters["notes"] = kLayoutStaves * kLayoutSystems * kEighths;
}
BENCHMARK(BM_LayoutFullVsOneNote)->Unit(benchmark::kMillisecond)->Iterations(3);

// The data with its anchors put in directly, as the file reader leaves them.
void addLine(CLongChunkData* data, CStaff* staff, std::uint32_t& id, CMeasure* begin,
             std::uint32_t beginPosition, CMeasure* end, std::uint32_t endPosition)
{
    data->SetStaff(staff);
    const std::uint32_t stem = data->GetTag() & 0xFFFFFF00u;
    auto* first = new CLongChunkEnd(id++, stem | '[');
    first->SetPosition(beginPosition);
    first->AttachToMeasure(begin);
    data->AttachAnchor(first);
    auto* last = new CLongChunkEnd(id++, stem | ']');
    last->SetPosition(endPosition);
    last->AttachToMeasure(end);
    data->AttachAnchor(last);
}

// In every staff, every four measures: a hairpin over the first two, a trill in the third, an ottava line
// over the third and fourth; then the pieces and links are built as after loading.
void addLines(GeneratedScore& generated)
{
    CSystemManager& grid = generated.part->GetSystemManager();
    std::uint32_t id = 10'000'000;
    for (int s = 0; s < kLayoutStaves; ++s) {
        CStaff* staff = grid.GetStaff(s);
        const auto at = [&](int y) { return grid.GetSystem(y)->GetMeasureAt(s); };
        for (int y = 0; y + 3 < kLayoutSystems; y += 4) {
            addLine(new CHairpinChunkData(id++, CDynamicsChunkData::kCrescendo), staff, id, at(y), 0,
                    at(y + 1), 20000);
            addLine(new CTrillChunkData(id++), staff, id, at(y + 2), 4000, at(y + 2), 30000);
            addLine(new CAll8ChunkData(id++, 5), staff, id, at(y + 2), 0, at(y + 3), 32768);
        }
        staff->RebuildSpanners();
        for (CLongChunkData* data : staff->GetSpanners())
            data->Arrange();
    }
}

// One note edit and the re-layout of its system, timed.
double editAndRespace(CDurationChunk* note, CMeasure* middle)
{
    const auto start = std::chrono::steady_clock::now();
    note->ChangeDurationCode(nullptr, note->GetDurationCode() == kEighthCode ? 4 : kEighthCode);
    middle->GetSystem()->Respace(nullptr);
    return vl::bench::secondsSince(start);
}

void BM_LayoutOneNoteWithLines(benchmark::State& state)
{
    GeneratedScore plain = generate();
    GeneratedScore lined = generate();
    addLines(lined);
    const auto edited = [](GeneratedScore& generated) {
        CMeasure* middle =
            generated.part->GetSystemManager().GetSystem(kLayoutSystems / 2)->GetMeasureAt(kLayoutStaves / 2);
        auto* event = static_cast<CVerticalEventChunk*>(middle->FindFirstChunkByTag(vl::makeTag("vert")));
        return std::pair{event->GetVoiceElement(0), middle};
    };
    const auto [plainNote, plainMiddle] = edited(plain);
    const auto [linedNote, linedMiddle] = edited(lined);
    layOutAll(plain.part->GetSystemManager());
    layOutAll(lined.part->GetSystemManager());
    double plainSeconds = 0;
    double linedSeconds = 0;
    for (auto _ : state) {
        // Alternating, so that a load change on the shared machine falls on both alike.
        for (int i = 0; i < 10; ++i) {
            plainSeconds += editAndRespace(plainNote, plainMiddle);
            linedSeconds += editAndRespace(linedNote, linedMiddle);
        }
    }
    const double runs = static_cast<double>(state.iterations()) * 10.0;
    state.counters["plain_ms"] = plainSeconds / runs * 1000.0;
    state.counters["with_lines_ms"] = linedSeconds / runs * 1000.0;
    state.counters["lines_vs_plain"] = linedSeconds / plainSeconds;
    state.counters["lines"] = kLayoutStaves * (kLayoutSystems / 4) * 3;
}
BENCHMARK(BM_LayoutOneNoteWithLines)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// The score cursor's refresh after every edit (the drawing context reset and every page registered) on
// the hundred-page score, against the one-note re-layout in the same run.
void BM_CursorRefreshVsOneNote(benchmark::State& state)
{
    GeneratedScore generated = generate();
    CSystemManager& grid = generated.part->GetSystemManager();
    layOutAll(grid);
    generated.score->Repaginate(nullptr);
    generated.score->CollectPages();
    CMeasure* middle = grid.GetSystem(kLayoutSystems / 2)->GetMeasureAt(kLayoutStaves / 2);
    auto* edited = static_cast<CVerticalEventChunk*>(middle->FindFirstChunkByTag(vl::makeTag("vert")));
    CDurationChunk* note = edited->GetVoiceElement(0);
    CScoreCursor cursor(generated.score.get());
    cursor.SetZoom(1.0);
    double refreshSeconds = 0;
    double editSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        cursor.SetZoom(1.0); // forgets the generation: the next use refreshes
        benchmark::DoNotOptimize(cursor.ResetPosition());
        refreshSeconds += vl::bench::secondsSince(start);

        start = std::chrono::steady_clock::now();
        note->ChangeDurationCode(nullptr, note->GetDurationCode() == kEighthCode ? 4 : kEighthCode);
        middle->GetSystem()->Respace(nullptr);
        editSeconds += vl::bench::secondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["pages"] = generated.score->GetPageCount();
    state.counters["refresh_ms"] = refreshSeconds / runs * 1000.0;
    state.counters["one_note_ms"] = editSeconds / runs * 1000.0;
    state.counters["refresh_vs_one_note"] = refreshSeconds / editSeconds;
}
BENCHMARK(BM_CursorRefreshVsOneNote)->Unit(benchmark::kMillisecond)->Iterations(20);
