// Loading score records (read, id map, link resolution, fresh ids) of a generated file of 1,000,000
// small records, against copying the same bytes once, measured in the same run.

#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kRecords = 1000000;

// Spanner anchors (22 bytes each) whose data ids name other records of the file, so that link
// resolution finds an object for every id it looks up.
const std::vector<BYTE>& generatedFile()
{
    static const std::vector<BYTE> bytes = [] {
        CScoreWriteStream out;
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            out.BeginRecord(vl::makeTag(i % 2 ? "slu]" : "slu["), 1000 + i);
            out.Write(std::uint32_t(7));
            out.Write(std::uint32_t(i % 32769));
            out.Write(std::uint32_t(1000 + (i * 7919u) % kRecords));
            out.EndRecord();
        }
        return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    }();
    return bytes;
}

double secondsToCopy(const std::vector<BYTE>& bytes)
{
    std::vector<BYTE> copy(bytes.size());
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScoreRecordsLoad(benchmark::State& state)
{
    const auto& bytes = generatedFile();
    double loadSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        copySeconds += secondsToCopy(bytes);
        const auto start = std::chrono::steady_clock::now();
        CScoreReadStream in(bytes, nullptr);
        CScoreObjectList list;
        if (!list.ReadRecords(in) || list.GetCount() != kRecords)
            state.SkipWithError("records did not load");
        vl::ScoreIdMap map;
        list.BuildIdMap(map);
        list.ResolveLinks(map);
        std::uint32_t counter = 0;
        CIdAssigner assigner;
        assigner.SetCounter(&counter);
        assigner.AssignNewIds(list);
        loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        list.DeleteAll();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["records"] = kRecords;
    state.counters["load_MB_per_s"] = bytes.size() * state.iterations() / loadSeconds / 1e6;
    state.counters["copy_MB_per_s"] = bytes.size() * state.iterations() / copySeconds / 1e6;
    state.counters["load_vs_copy"] = loadSeconds / copySeconds;
}
BENCHMARK(BM_ScoreRecordsLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
