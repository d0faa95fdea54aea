// The classic staff finder and the segment staff finder (page preparation less the encoding) on two
// 300-dpi A4 corpus pages: a piano page of 14 staves and a guitar page with tablature; then the
// classic finder with systems, barlines and
// the measure columns of the page result. Reported per page in ms, and as a ratio to one run-length
// encoding of the same page in the same run.

#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Part.h"
#include "score/SystemManager.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string omrPage(const std::string& name)
{
    for (const char* relative : {"/../shared/omr/", "/../../shared/omr/"}) {
        const std::string path = std::string(VELMORA_SOURCE_DIR) + relative + name + "/page-1.tif";
        if (std::filesystem::exists(path))
            return path;
    }
    return {};
}

void BM_ClassicStaffFinder(benchmark::State& state, const char* name)
{
    const std::string file = omrPage(name);
    RasterImage* page = file.empty() ? nullptr : LoadImageFilePage(file.c_str(), 1, false, nullptr);
    if (!page) {
        state.SkipWithError("no shared test pages");
        return;
    }
    NormalizeBilevelPolarity(&page, nullptr);
    CPageRecognizer recognizer;
    recognizer.SetDpi(300);
    recognizer.SetPageSize(GetImageWidth(page), GetImageHeight(page));
    if (!recognizer.PreparePage(GetImageBits(page))) {
        state.SkipWithError("page not prepared");
        DeleteImage(page);
        return;
    }
    const std::int16_t sixth = 50, unit = 4;
    CRunLengthImage encoding(recognizer.GetPageInfo(), sixth, unit);
    double finder = 0, encode = 0;
    int staves = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        recognizer.FindStavesClassic();
        const auto t1 = std::chrono::steady_clock::now();
        encoding.Rebuild(recognizer.GetPageInfo(), GetImageBits(page));
        const auto t2 = std::chrono::steady_clock::now();
        finder += seconds(t1 - t0);
        encode += seconds(t2 - t1);
        staves = recognizer.GetStaveBlock()->count;
    }
    state.counters["finder_ms"] = 1000 * finder / double(state.iterations());
    state.counters["encoding_ms"] = 1000 * encode / double(state.iterations());
    state.counters["ratio"] = finder / encode;
    state.counters["staves"] = staves;
    DeleteImage(page);
}

void BM_SegmentStaffFinder(benchmark::State& state, const char* name)
{
    const std::string file = omrPage(name);
    RasterImage* page = file.empty() ? nullptr : LoadImageFilePage(file.c_str(), 1, false, nullptr);
    if (!page) {
        state.SkipWithError("no shared test pages");
        return;
    }
    NormalizeBilevelPolarity(&page, nullptr);
    CPageRecognizer recognizer;
    recognizer.SetDpi(300);
    recognizer.SetPageSize(GetImageWidth(page), GetImageHeight(page));
    if (!recognizer.PreparePage(GetImageBits(page))) {
        state.SkipWithError("page not prepared");
        DeleteImage(page);
        return;
    }
    const std::int16_t sixth = 50, unit = 4;
    CRunLengthImage encoding(recognizer.GetPageInfo(), sixth, unit);
    double finder = 0, encode = 0;
    int staves = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        recognizer.FindStavesBySegments();
        const auto t1 = std::chrono::steady_clock::now();
        encoding.Rebuild(recognizer.GetPageInfo(), GetImageBits(page));
        const auto t2 = std::chrono::steady_clock::now();
        finder += seconds(t1 - t0);
        encode += seconds(t2 - t1);
        staves = recognizer.GetStaveBlock()->count;
    }
    state.counters["finder_ms"] = 1000 * finder / double(state.iterations());
    state.counters["encoding_ms"] = 1000 * encode / double(state.iterations());
    state.counters["ratio"] = finder / encode;
    state.counters["staves"] = staves;
    DeleteImage(page);
}

void BM_StaffFinderAndBarlines(benchmark::State& state, const char* name)
{
    const std::string file = omrPage(name);
    RasterImage* page = file.empty() ? nullptr : LoadImageFilePage(file.c_str(), 1, false, nullptr);
    if (!page) {
        state.SkipWithError("no shared test pages");
        return;
    }
    NormalizeBilevelPolarity(&page, nullptr);
    CPageRecognizer recognizer;
    recognizer.SetDpi(300);
    recognizer.SetPageSize(GetImageWidth(page), GetImageHeight(page));
    if (!recognizer.PreparePage(GetImageBits(page))) {
        state.SkipWithError("page not prepared");
        DeleteImage(page);
        return;
    }
    const std::int16_t sixth = 50, unit = 4;
    CRunLengthImage encoding(recognizer.GetPageInfo(), sixth, unit);
    double stage = 0, encode = 0;
    int measures = 0;
    for (auto _ : state) {
        CRecogPageResult result{nullptr, 0};
        result.BeginPart();
        result.BeginPage(nullptr, 1, CPageTemplate(), 300);
        const auto t0 = std::chrono::steady_clock::now();
        recognizer.FindStavesClassic();
        recognizer.GetBarlines();
        result.AddStaves(*recognizer.GetStaveBlock());
        recognizer.BuildMeasureColumns(*recognizer.GetStaveBlock(), recognizer.GetBarlineTable(), 1, result);
        const auto t1 = std::chrono::steady_clock::now();
        encoding.Rebuild(recognizer.GetPageInfo(), GetImageBits(page));
        const auto t2 = std::chrono::steady_clock::now();
        stage += seconds(t1 - t0);
        encode += seconds(t2 - t1);
        measures = result.GetPart()->GetSystemManager().GetSystemCount();
    }
    state.counters["stage_ms"] = 1000 * stage / double(state.iterations());
    state.counters["encoding_ms"] = 1000 * encode / double(state.iterations());
    state.counters["ratio"] = stage / encode;
    state.counters["columns"] = measures;
    DeleteImage(page);
}

BENCHMARK_CAPTURE(BM_ClassicStaffFinder, piano_l3_003, "dev-l3-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClassicStaffFinder, guitar_l4_003, "dev-l4-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SegmentStaffFinder, piano_l3_003, "dev-l3-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SegmentStaffFinder, guitar_l4_003, "dev-l4-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StaffFinderAndBarlines, piano_l3_003, "dev-l3-003")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StaffFinderAndBarlines, guitar_l4_003, "dev-l4-003")->Unit(benchmark::kMillisecond);

} // namespace
