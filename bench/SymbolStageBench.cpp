// The symbol stage of one page (every step from the free symbols to the commit, erasing and the two run
// rebuilds included) on a clean and a degraded level-3 page and a level-4 page of the shared corpus: ms per
// page on one thread, as a ratio to one run-length encoding of the same page timed in the same run; and,
// from one more run outside the timing, the blobs the free-symbol passes tried in pairs and the stem
// lists' memory (one store per stave the page used).

#include "bench/CorpusPage.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemStore.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Counts the stem stores the page made before the stage commits and resets.
class StoreCountingLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    int stores = 0;
    void CommitAll(CRecogPageResult& result) override
    {
        stores = StemStoreCount();
        CPageLocalizer::CommitAll(result);
    }
};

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
    vl::bench::CorpusPageRun counted(source);
    CPageRecognizer recognizer;
    auto owned = std::make_unique<StoreCountingLocalizer>(recognizer);
    const StoreCountingLocalizer& localizer = *owned;
    recognizer.SetLocalizer(std::move(owned));
    counted.Recognize(recognizer);
    DeleteImage(source);
    vl::bench::reportAgainstEncoding(state, "symbols_ms", symbols, encode);
    state.counters["pair_blobs"] = localizer.PairLoopBlobs();
    state.counters["stem_lists_kb"] = double(localizer.stores) * double(sizeof(CLocStemStore)) / 1024.0;
}

BENCHMARK_CAPTURE(BM_SymbolStage, clean_l3_003, "dev-l3-003", "page-1.tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SymbolStage, degraded_l3_001, "dev-l3-001", "page-1.deg1.tif")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SymbolStage, clean_l4_002, "dev-l4-002", "page-1.tif")->Unit(benchmark::kMillisecond);

} // namespace
