// The first steps of recognising a page: run-length encoding of a 300-dpi A4 page (rows and columns)
// and the extraction of its connected components, against one pass that only counts the ink pixels
// of the same page in the same run (ratio ours / count).

#include "bench/BenchPages.h"
#include "images/ImageOps.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/text/ConnectedComponent.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>

namespace {

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::int64_t countInk(const RasterImage* page)
{
    std::int64_t ink = 0;
    const std::size_t bytes = std::size_t(page->stride) * GetImageHeight(page);
    for (std::size_t i = 0; i < bytes; ++i)
        ink += std::popcount(unsigned(page->bits[i]));
    return ink;
}

void BM_RunLengthAndComponentsA4(benchmark::State& state)
{
    RasterImage* ink = vl::bench::musicLikePage();
    // The page holder's copy keeps the paper as set bits.
    RasterImage* paper = NewImageRecord();
    CopyImage(paper, ink);
    NormalizeBilevelPolarity(&paper, nullptr);
    const TPageBitmapInfo info = PageBitmapInfoOf(paper);
    const std::int16_t dpiSixth = 50, unit = 4;
    CRunLengthImage runs(info, dpiSixth, unit);
    double ours = 0, baseline = 0, components = 0, encoding = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CImage scratch(ink);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        runs.Rebuild(info, GetImageBits(paper));
        auto tRuns = std::chrono::steady_clock::now();
        const auto found = ExtractConnectedComponents(scratch);
        auto t1 = std::chrono::steady_clock::now();
        encoding += seconds(tRuns - t0);
        benchmark::DoNotOptimize(countInk(ink));
        auto t2 = std::chrono::steady_clock::now();
        ours += seconds(t1 - t0);
        baseline += seconds(t2 - t1);
        components = double(found.size());
    }
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["runs_ms"] = 1000 * encoding / double(state.iterations());
    state.counters["count_ms"] = 1000 * baseline / double(state.iterations());
    state.counters["ratio"] = ours / baseline;
    state.counters["components"] = components;
    DeleteImage(paper);
    DeleteImage(ink);
}
BENCHMARK(BM_RunLengthAndComponentsA4)->Unit(benchmark::kMillisecond);

} // namespace
