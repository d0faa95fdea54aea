// A recognition run over the clean corpus pages (every case's page-N.tif) with one thread and with N
// (the processors, at most 8): ms per page per core, and the speed-up of N threads over one as a ratio
// measured in the same run. Then one clean A4 300-dpi page of level 2 and one of level 3, each a whole
// run on one thread (loading, preparation, every stage, the finished score), as a ratio to one
// run-length encoding of the same page.

#include "bench/CorpusPage.h"
#include "host/SilentRecognitionProgress.h"
#include "recognition/run/RecogList.h"
#include "recognition/run/RecogManager.h"
#include "score/Score.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> cleanPages()
{
    std::vector<std::string> pages;
    const std::string root = vl::bench::sharedCorpusFolder();
    const std::regex clean("page-[0-9]+\\.tif");
    if (!root.empty())
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (std::regex_match(entry.path().filename().string(), clean))
                pages.push_back(entry.path().string());
    std::sort(pages.begin(), pages.end());
    return pages;
}

double runOnce(const std::vector<std::string>& pages, int threads)
{
    CRecogList list;
    list.AddItem(std::make_unique<CRecogItem>("Part", 0, std::make_unique<CRecogList>()));
    for (const std::string& page : pages)
        list.AddItem(std::make_unique<CRecogItem>(page.c_str(), 1));
    CScore target;
    CRecogManager manager(&list, &target, 0);
    CSilentRecognitionProgress progress(threads);
    const auto t0 = std::chrono::steady_clock::now();
    manager.Run(&progress);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_RecognitionRun(benchmark::State& state)
{
    const std::vector<std::string> pages = cleanPages();
    if (pages.empty()) {
        state.SkipWithError("no shared test pages");
        return;
    }
    const int n = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    double one = 0, many = 0;
    for (auto _ : state) {
        one += runOnce(pages, 1);
        many += runOnce(pages, n);
    }
    const double runs = double(state.iterations()), count = double(pages.size());
    state.counters["pages"] = count;
    state.counters["threads"] = n;
    state.counters["ms_per_page_1"] = 1000 * one / runs / count;
    state.counters["ms_per_page_core_N"] = 1000 * many * n / runs / count;
    state.counters["speedup"] = one / many;
}

BENCHMARK(BM_RecognitionRun)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PageRecognition(benchmark::State& state, const char* name)
{
    vl::bench::CorpusPage prepared;
    if (!prepared.Prepare(state, name))
        return;
    const std::vector<std::string> page{vl::bench::corpusPagePath(name)};
    double recognition = 0, encode = 0;
    for (auto _ : state) {
        recognition += runOnce(page, 1);
        encode += prepared.Encode();
    }
    vl::bench::reportAgainstEncoding(state, "page_ms", recognition, encode);
}

BENCHMARK_CAPTURE(BM_PageRecognition, level2_l2_001, "dev-l2-001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageRecognition, piano_l3_003, "dev-l3-003")->Unit(benchmark::kMillisecond);

} // namespace
