// The MIDI overview of a 16-track, 400-measure song of about 200,000 notes in a 1200 x 800 window: the
// rebuild of its cells and one full paint of the visible window, against a plain walk over the same
// events in the same run (the counter "walk_ms"). The aim is a repaint of the visible window under 20 ms.

#include "BenchApplication.h"
#include "tests/midiedit/MidiViewFixture.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

double milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_MidiOverViewRebuildAndPaint(benchmark::State& state)
{
    vl::bench::Application();
    constexpr int kTracks = 16, kMeasures = 400, kNotesPerMeasure = 31;
    vl::test::SongDocument s(1, kTracks, kMeasures);
    for (int t = 1; t <= kTracks; ++t)
        for (int m = 0; m < kMeasures; ++m)
            for (int n = 0; n < kNotesPerMeasure; ++n)
                s.note(t, m * 480 + n * 15, 40 + (n * 7 + t) % 48, 15);
    vl::test::MidiWindow window(s.doc, 1200, 800);
    CMidiOverView* view = window.view;
    double rebuild = 0, paint = 0, walk = 0;
    long long keys = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        view->OnUpdate(nullptr, 0, nullptr);
        rebuild += milliseconds(start);
        start = std::chrono::steady_clock::now();
        window.paint();
        paint += milliseconds(start);
        start = std::chrono::steady_clock::now();
        for (int t = 1; t <= kTracks; ++t)
            for (CMidiMeasure* m = s.part()->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
                for (CMidiTrackEvent* e : m->GetEvents())
                    if (auto* note = dynamic_cast<CMidiNote*>(e))
                        keys += note->GetKey();
        walk += milliseconds(start);
    }
    benchmark::DoNotOptimize(keys);
    const double runs = static_cast<double>(state.iterations());
    state.counters["rebuild_ms"] = rebuild / runs;
    state.counters["paint_ms"] = paint / runs;
    state.counters["walk_ms"] = walk / runs;
}

} // namespace

BENCHMARK(BM_MidiOverViewRebuildAndPaint)->Unit(benchmark::kMillisecond)->Iterations(3);
