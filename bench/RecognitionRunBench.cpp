// A recognition run over the clean corpus pages (every case's page-N.tif) with one thread and with N
// (the processors, at most 8): ms per page per core, and the speed-up of N threads over one as a ratio
// measured in the same run. The stages so far end with the page's lines in the score.

#include "host/ProgressSink.h"
#include "host/RecognitionProgress.h"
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

class Slot final : public IProgressSink
{
public:
    void BeginStage(int) override {}
    void Step(int) override {}
    void EndStage() override {}
    void SetStatusText(const CString&) override {}
    void SetStatusTextId(UINT) override {}
    CString GetStatusText() const override { return CString(); }
    BOOL IsCancelled() const override { return FALSE; }
};

class Progress final : public IRecognitionProgress
{
public:
    explicit Progress(int threads) : m_slots(std::size_t(threads)) {}
    int GetSlotCount() const override { return int(m_slots.size()); }
    IProgressSink* GetSlot(int i) const override
    {
        return i >= 0 && i < GetSlotCount() ? const_cast<Slot*>(&m_slots[std::size_t(i)]) : nullptr;
    }
    void ResetSlot(int) override {}
    BOOL IsAborted() const override { return FALSE; }
    void Abort() override {}
    void PageFinished() override {}
    void RestartPages(int, int) override {}
    void SetStatusTextId(UINT) override {}

private:
    std::vector<Slot> m_slots;
};

std::vector<std::string> cleanPages()
{
    std::vector<std::string> pages;
    for (const char* relative : {"/../shared/omr", "/../../shared/omr"}) {
        const std::filesystem::path root = std::string(VELMORA_SOURCE_DIR) + relative;
        if (!std::filesystem::is_directory(root))
            continue;
        const std::regex clean("page-[0-9]+\\.tif");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (std::regex_match(entry.path().filename().string(), clean))
                pages.push_back(entry.path().string());
        break;
    }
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
    Progress progress(threads);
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

} // namespace
