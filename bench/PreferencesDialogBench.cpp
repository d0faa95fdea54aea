// Opening the program's preferences: the dialog makes the windows of every page at once and fills them.
// Against it, in the same run, building the program's two property sets alone (what start-up does).
// Counters: "open_ms" (dialog made, filled and destroyed), "sets_ms" and "ratio" (open over sets). Aim:
// opening under 150 ms.

#include "BenchApplication.h"
#include "app/settings/ProgramCatalogue.h"
#include "bench/BenchClock.h"
#include "dialogs/DialogPropertiesManager.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertySet.h"
#include "platform/settings/ProfileStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void BM_OpenProgramPreferencesVsBuildingTheSets(benchmark::State& state)
{
    vl::bench::Application();
    // A private settings store, so that the run neither reads nor writes the user's.
    const std::string config = "/tmp/velmora-preferences-bench-" + std::to_string(getpid());
    setenv("VELMORA_CONFIG_DIR", config.c_str(), 1);
    vl::ProfileStore::setApplicationKey("Corvane", "Velmora");
    IPropertiesOwner owner;
    BuildProgramPreferences(owner, 0);
    double open = 0, sets = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            owner.GetPreferences()->ExchangeAll(FALSE);
            CDialogPropertiesManager dialog(*owner.GetPreferences(), nullptr, 0, -1);
            if (!dialog.Create(CDialogPropertiesManager::IDD)) {
                state.SkipWithError("no dialog");
                return;
            }
            benchmark::DoNotOptimize(dialog.GetCreatedWindowCount());
            dialog.DestroyWindow();
        }
        open += vl::bench::secondsSince(start);
        start = std::chrono::steady_clock::now();
        IPropertiesOwner fresh;
        BuildProgramPreferences(fresh, 0);
        BuildProgramSettings(fresh, "", false);
        sets += vl::bench::secondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["open_ms"] = open / runs * 1000.0;
    state.counters["sets_ms"] = sets / runs * 1000.0;
    state.counters["ratio"] = sets > 0 ? open / sets : 0;
}
BENCHMARK(BM_OpenProgramPreferencesVsBuildingTheSets)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
