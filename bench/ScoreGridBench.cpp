// Loading a part's grid (staves, systems, measures with clefs, key signatures and anchors) from its
// records and deriving the clef, key and dynamics links along every staff, against copying the same
// bytes once, measured in the same run.

#include "BenchGrid.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "score/Measure.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kScoreGridStaves = 20;
constexpr int kScoreGridSystems = 400;

// Every measure has a slur anchor; every 7th a clef change, every 50th system a key change.
const std::vector<BYTE>& generatedGrid()
{
    // Built on the first call and kept for the program's life, so later calls return the same
    // bytes.
    static const std::vector<BYTE> bytes = [] {
        CSystemManager grid;
        std::uint32_t id = 1;
        // The callback captures id by reference and draws from the same counter that is handed to
        // buildGrid.
        vl::bench::buildGrid(
            grid, id, kScoreGridStaves, kScoreGridSystems, [&](CMeasure* measure, int y, int s) {
                auto* anchor = new CLongChunkEnd(id++, vl::makeTag("slu["));
                // Spreads the anchors over positions 0 to 32767: system 337 gives 32689, and
                // system 338 gives 32786, which wraps to 18.
                anchor->SetPosition(static_cast<std::uint32_t>(y * 97 % 32768));
                measure->InsertChunk(anchor);
                // The first system gets a clef on every staff. After that the clefs run
                // diagonally: staff 3 has them in systems 4, 11, 18. As 7 is odd, the sums 7, 14,
                // 21 alternate in parity, so these clefs take kinds 2, 1, 2.
                if (y == 0 || (y + s) % 7 == 0) {
                    auto* clef = new CClefChunk(id++);
                    clef->SetKind(1 + (y + s) % 2);
                    clef->SetPosition(y == 0 ? 0 : 16000);
                    measure->InsertChunk(clef);
                }
                if (y % 50 == 0) {
                    auto* key = new CKeySignatureChunk(id++);
                    // Systems 0, 50, up to 350 give 0 to 7, so 400 systems use each value once.
                    key->SetKey(static_cast<std::uint8_t>(y / 50 % 8), CKeySignatureChunk::kSharps, 0);
                    key->AddMeasure(measure);
                }
            });
        CScoreWriteStream out;
        for (int s = 0; s < kScoreGridStaves; ++s)
            grid.GetStaff(s)->WriteRecord(out, false);
        for (int y = 0; y < kScoreGridSystems; ++y)
            grid.GetSystem(y)->WriteRecord(out);
        // Copied out because the stream, a local, ends with this lambda.
        return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    }();
    return bytes;
}

void BM_ScoreGridLoad(benchmark::State& state)
{
    // Fetched before the loop, so generating the grid is in neither measured time.
    const auto& bytes = generatedGrid();
    double loadSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        {
            // The vector zero-fills its memory before the clock starts, so the copy is not charged
            // for allocation.
            std::vector<BYTE> copy(bytes.size());
            const auto start = std::chrono::steady_clock::now();
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
            copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const auto start = std::chrono::steady_clock::now();
        CScoreReadStream in(bytes, nullptr);
        CScoreObjectList list;
        CSystemManager grid;
        if (!list.ReadRecords(in))
            state.SkipWithError("records did not load");
        vl::ScoreIdMap map;
        // The map must be filled before ResolveLinks can look ids up in it.
        list.BuildIdMap(map);
        list.ResolveLinks(map);
        // Inserting at the current count appends, so list order decides the staff and system
        // indexes. Objects of other types match neither cast.
        for (CScoreObject* object : list) {
            if (auto* staff = dynamic_cast<CStaff*>(object))
                grid.InsertStaff(grid.GetStaffCount(), staff);
            else if (auto* system = dynamic_cast<CSystem*>(object))
                grid.InsertSystem(grid.GetSystemCount(), system);
        }
        // A separate pass, so that every staff and system is in the grid before the first
        // AfterLoad runs.
        for (CScoreObject* object : list)
            object->AfterLoad();
        loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // loadSeconds is already closed here; the pause keeps the clearing off the library's own
        // clock too.
        list.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["measures"] = kScoreGridStaves * kScoreGridSystems;
    state.counters["load_vs_copy"] = loadSeconds / copySeconds;
}
BENCHMARK(BM_ScoreGridLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
