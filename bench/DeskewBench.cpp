// Deskew of a 300-dpi A4 bilevel page: the staff spacing and skew estimate plus the three-shear turn
// back, against one full copy of the same page in the same run (ratio deskew / copy).

#include "bench/BenchClock.h"
#include "bench/BenchPages.h"
#include "images/ImageOps.h"
#include "images/ShearRotate.h"
#include "images/StaffEstimate.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

void BM_EstimateAndDeskewA4(benchmark::State& state)
{
    RasterImage* page = vl::bench::musicLikePage();
    NormalizeBilevelPolarity(&page, nullptr);
    RasterImage skewed;
    CopyImage(&skewed, page);
    DeskewImage(&skewed, -1.7, 1);
    double deskew = 0, copy = 0, skew = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage work;
        CopyImage(&work, &skewed);
        RasterImage* handle = &work;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        std::int32_t spacing = 0;
        skew = EstimateStaffSpacingAndSkew(&handle, true, &spacing, 300);
        DeskewImage(&work, -skew, 1);
        const auto t1 = std::chrono::steady_clock::now();
        RasterImage duplicate;
        CopyImage(&duplicate, &work);
        const auto t2 = std::chrono::steady_clock::now();
        deskew += vl::bench::seconds(t1 - t0);
        copy += vl::bench::seconds(t2 - t1);
        benchmark::DoNotOptimize(duplicate.bits);
        state.PauseTiming();
        FreeImagePixels(&duplicate);
        FreeImagePixels(&work);
        state.ResumeTiming();
    }
    state.counters["deskew_ms"] = 1000 * deskew / double(state.iterations());
    state.counters["copy_ms"] = 1000 * copy / double(state.iterations());
    state.counters["ratio"] = deskew / copy;
    state.counters["skew_deg"] = skew;
    FreeImagePixels(&skewed);
    DeleteImage(page);
}
BENCHMARK(BM_EstimateAndDeskewA4)->Unit(benchmark::kMillisecond);

} // namespace
