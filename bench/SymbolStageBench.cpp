// The symbol stage of one page (every step from the free symbols to the commit, erasing and the two run
// rebuilds included) on a clean and a degraded level-3 page and a level-4 page of the shared corpus: ms per
// page on one thread, as a ratio to one run-length encoding of the same page timed in the same run.

#include "bench/CorpusPage.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

void BM_SymbolStage(benchmark::State& state, const char* name, const char* image)
{
    vl::bench::CorpusPage prepared;
    if (!prepared.Prepare(state, name))
        return;
    RasterImage* source = vl::bench::loadCaseImage(state, name, image);
    if (!source)
        return;
    double symbols = 0, encode = 0;
    for (auto _ : state) {
        // The stage erases what it recognized from the page: each run starts from a fresh copy.
        state.PauseTiming();
        RasterImage* page = NewImageRecord();
        CopyImage(page, source);
        state.ResumeTiming();
        TRecogPageJob job;
        job.imageHeader = GetImageDib(page);
        job.pageNumber = 1;
        job.firstAttempt = false;
        CPageRecognizer recognizer;
        CRecogPageResult result{nullptr, 0};
        result.BeginPart();
        recognizer.RecognizePage(job, nullptr, result);
        symbols += job.times.symbols;
        encode += prepared.Encode();
        DeleteImage(page);
    }
    DeleteImage(source);
    state.counters["symbols_ms"] = 1000 * symbols / double(state.iterations());
    state.counters["encoding_ms"] = 1000 * encode / double(state.iterations());
    state.counters["ratio"] = symbols / encode;
}

BENCHMARK_CAPTURE(BM_SymbolStage, clean_l3_003, "dev-l3-003", "page-1.tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SymbolStage, degraded_l3_001, "dev-l3-001", "page-1.deg1.tif")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SymbolStage, clean_l4_002, "dev-l4-002", "page-1.tif")->Unit(benchmark::kMillisecond);

} // namespace
