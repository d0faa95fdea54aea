// The symbol stage of one page (every step from the free symbols to the commit, erasing and the two run
// rebuilds included) on a clean and a degraded level-3 page and a level-4 page of the shared corpus: ms per
// page on one thread, as a ratio to one run-length encoding of the same page timed in the same run.

#include "bench/CorpusPage.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SymbolStage(benchmark::State& state, const char* name, const char* image)
{
    vl::bench::CorpusPage prepared;
    RasterImage* source = prepared.PrepareWithImage(state, name, image);
    if (!source)
        return;
    double symbols = 0, encode = 0;
    for (auto _ : state) {
        // Each run starts from a fresh copy, made outside the timing.
        state.PauseTiming();
        vl::bench::CorpusPageRun run(source);
        state.ResumeTiming();
        CPageRecognizer recognizer;
        run.Recognize(recognizer);
        symbols += run.job.times.symbols;
        encode += prepared.Encode();
    }
    DeleteImage(source);
    vl::bench::reportAgainstEncoding(state, "symbols_ms", symbols, encode);
}

BENCHMARK_CAPTURE(BM_SymbolStage, clean_l3_003, "dev-l3-003", "page-1.tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SymbolStage, degraded_l3_001, "dev-l3-001", "page-1.deg1.tif")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SymbolStage, clean_l4_002, "dev-l4-002", "page-1.tif")->Unit(benchmark::kMillisecond);

} // namespace
