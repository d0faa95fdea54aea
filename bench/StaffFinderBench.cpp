// The classic staff finder and the segment staff finder (page preparation less the encoding) on two
// 300-dpi A4 corpus pages: a piano page of 14 staves and a guitar page with tablature; then the
// classic finder with systems, barlines and
// the measure columns of the page result. Reported per page in ms, and as a ratio to one run-length
// encoding of the same page in the same run.

#include "bench/BenchClock.h"
#include "bench/CorpusPage.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Part.h"
#include "score/SystemManager.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace {

template <typename Step> double timed(Step&& step)
{
    const auto t0 = std::chrono::steady_clock::now();
    step();
    return vl::bench::seconds(std::chrono::steady_clock::now() - t0);
}

void report(benchmark::State& state, const char* stageName, double stage, double encode,
            const char* countName, int count)
{
    vl::bench::reportAgainstEncoding(state, stageName, stage, encode);
    state.counters[countName] = count;
}

void runStaffFinder(benchmark::State& state, const char* name, int (CPageRecognizer::*find)())
{
    vl::bench::CorpusPage prepared;
    if (!prepared.Prepare(state, name))
        return;
    CPageRecognizer& recognizer = prepared.recognizer;
    double finder = 0, encode = 0;
    int staves = 0;
    for (auto _ : state) {
        finder += timed([&] { (recognizer.*find)(); });
        encode += prepared.Encode();
        staves = recognizer.GetStaveBlock()->count;
    }
    report(state, "finder_ms", finder, encode, "staves", staves);
}

void BM_ClassicStaffFinder(benchmark::State& state, const char* name)
{
    runStaffFinder(state, name, &CPageRecognizer::FindStavesClassic);
}

void BM_SegmentStaffFinder(benchmark::State& state, const char* name)
{
    runStaffFinder(state, name, &CPageRecognizer::FindStavesBySegments);
}

void BM_StaffFinderAndBarlines(benchmark::State& state, const char* name)
{
    vl::bench::CorpusPage prepared;
    if (!prepared.Prepare(state, name))
        return;
    CPageRecognizer& recognizer = prepared.recognizer;
    double stage = 0, encode = 0;
    int measures = 0;
    for (auto _ : state) {
        CRecogPageResult result{nullptr, 0};
        result.BeginPart();
        result.BeginPage(nullptr, 1, CPageTemplate(), 300);
        stage += timed([&] {
            recognizer.FindStavesClassic();
            recognizer.GetBarlines();
            result.AddStaves(*recognizer.GetStaveBlock());
            recognizer.BuildMeasureColumns(*recognizer.GetStaveBlock(), recognizer.GetBarlineTable(), 1,
                                           result);
        });
        encode += prepared.Encode();
        measures = result.GetPart()->GetSystemManager().GetSystemCount();
    }
    report(state, "stage_ms", stage, encode, "columns", measures);
}

BENCHMARK_CAPTURE(BM_ClassicStaffFinder, piano_l3_003, "dev-l3-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClassicStaffFinder, guitar_l4_003, "dev-l4-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SegmentStaffFinder, piano_l3_003, "dev-l3-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SegmentStaffFinder, guitar_l4_003, "dev-l4-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StaffFinderAndBarlines, piano_l3_003, "dev-l3-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StaffFinderAndBarlines, guitar_l4_003, "dev-l4-003")->Unit(benchmark::kMillisecond);

} // namespace
