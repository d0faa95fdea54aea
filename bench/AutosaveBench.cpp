// Writing the recovery copy of a generated score of about a hundred pages (20 staves x 400 systems, eight
// eighth notes in every measure) against a plain save of the same document to a file, in the same run.

#include "BenchApplication.h"
#include "BenchClock.h"
#include "BenchGrid.h"
#include "app/Autosaver.h"
#include "app/Velmora4Doc.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_RecoveryCopyVsSave(benchmark::State& state)
{
    // The document lists the fonts, which needs the GUI application; the copy goes to a private folder
    // made for this run, and the temporary folder is given back afterwards, so that the next repetition
    // makes its own folder beside the first one.
    vl::bench::Application();
    const char* previous = std::getenv("TMPDIR");
    const std::string previousTmp = previous ? previous : "";
    std::string folder = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("TMPDIR", folder.c_str(), 1);
    double saveSeconds = 0;
    double copySeconds = 0;
    {
        CVelmora4Doc doc;
        std::uint32_t& id = *doc.GetIdCounter();
        ++id; // id 0 names no object
        vl::bench::addNotedPart(*doc.GetScore(), id, 20, 400);
        const CString plain = CString(folder + "/plain.zar");
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            CString message;
            if (!doc.WriteScoreFile(plain, message))
                state.SkipWithError("the score was not saved");
            saveSeconds += vl::bench::secondsSince(start);
            start = std::chrono::steady_clock::now();
            if (!doc.GetAutosaver().WriteCopy())
                state.SkipWithError("the recovery copy was not written");
            copySeconds += vl::bench::secondsSince(start);
        }
    }
    std::filesystem::remove_all(folder);
    if (previous)
        setenv("TMPDIR", previousTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    const auto runs = static_cast<double>(state.iterations());
    state.counters["save_ms"] = saveSeconds / runs * 1000.0;
    state.counters["copy_ms"] = copySeconds / runs * 1000.0;
    state.counters["ratio"] = saveSeconds > 0 ? copySeconds / saveSeconds : 0;
}
BENCHMARK(BM_RecoveryCopyVsSave)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
