// The spanner pass of one page (slurs, ties, hairpins, voltas, tuplets over beams) on a clean level-3 page
// and a degraded one of the shared corpus: ms per page on one thread, as a ratio to one run-length
// encoding of the same page timed in the same run. The pass runs once more after the page's own run, on
// the same runs, and only that second run is timed. The benchmark's own clock stays paused, so the number
// of runs is fixed: left to the library, it would run pages until its own clock reached its minimum.

#include "bench/CorpusPage.h"
#include "recognition/symbols/PageLocalizer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

class TimedSpannerLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    double seconds = 0;
    void LocateSpanners(TRecogPageJob& job, TStaveBlock& block, std::int16_t* const* buffers) override
    {
        CPageLocalizer::LocateSpanners(job, block, buffers);
        spanners.Clear();
        const auto t0 = std::chrono::steady_clock::now();
        spanners.Run(block.ValidCount(), buffers, job.imageHeader, true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

void BM_SpannerPass(benchmark::State& state, const char* name, const char* image)
{
    vl::bench::CorpusPage prepared;
    RasterImage* source = prepared.PrepareWithImage(state, name, image);
    if (!source)
        return;
    double pass = 0, encode = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            vl::bench::CorpusPageRun run(source);
            run.job.tuplets = true;
            CPageRecognizer recognizer;
            auto owned = std::make_unique<TimedSpannerLocalizer>(recognizer);
            TimedSpannerLocalizer& localizer = *owned;
            recognizer.SetLocalizer(std::move(owned));
            run.Recognize(recognizer);
            pass += localizer.seconds;
            encode += prepared.Encode();
        }
        state.ResumeTiming();
    }
    DeleteImage(source);
    vl::bench::reportAgainstEncoding(state, "spanners_ms", pass, encode);
}

BENCHMARK_CAPTURE(BM_SpannerPass, clean_l3_006, "dev-l3-006", "page-1.tif")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// dev-l3-003's degraded page finds no staves before the symbol stage; dev-l3-001's is noisy as well.
BENCHMARK_CAPTURE(BM_SpannerPass, degraded_l3_001, "dev-l3-001", "page-1.deg1.tif")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
