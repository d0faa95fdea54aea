// Rendering the hundred-page score as its MIDI song: one part of 20 staves and 400 systems, every measure
// eight eighth notes (64,000 notes). Each run loads the score from its file bytes and then builds the song
// from it; the aim is rendering no slower than loading (render_vs_load at most 1).

#include "BenchGrid.h"
#include "TimedLoad.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreWriteStream.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kMidiRenderStaves = 20;
constexpr int kMidiRenderSystems = 400;

std::vector<BYTE> scoreFile()
{
    CScore score;
    std::uint32_t id = 1;
    vl::bench::addNotedPart(score, id, kMidiRenderStaves, kMidiRenderSystems);
    CScoreWriteStream out;
    score.Write(out);
    return {out.GetBuffer(), out.GetBuffer() + out.GetLength()};
}

std::int64_t countEvents(const CMidi& song)
{
    std::int64_t events = 0;
    for (int p = 0; p < song.GetPartCount(); ++p)
        for (int t = 0; t < song.GetPart(p)->GetTrackCount(); ++t)
            for (const CMidiMeasure* measure = song.GetPart(p)->GetTrack(t)->GetFirstMeasure(); measure;
                 measure = measure->GetNext())
                events += static_cast<std::int64_t>(measure->GetEvents().size());
    return events;
}

void BM_MidiRender(benchmark::State& state)
{
    const std::vector<BYTE> file = scoreFile();
    double loadSeconds = 0;
    double renderSeconds = 0;
    std::int64_t events = 0;
    for (auto _ : state) {
        auto score = vl::bench::loadTimed(file, state, loadSeconds);
        auto song = std::make_unique<CMidi>();
        const auto start = std::chrono::steady_clock::now();
        if (!BuildMidiSong(*score, *song))
            state.SkipWithError("the song was not built");
        renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        events += countEvents(*song);
        // The song's parts refer to the score's objects: it goes first.
        song.reset();
        score.reset();
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(events) / static_cast<double>(state.iterations());
    state.counters["events_per_s"] = static_cast<double>(events) / renderSeconds;
    state.counters["load_s"] = loadSeconds / static_cast<double>(state.iterations());
    state.counters["render_s"] = renderSeconds / static_cast<double>(state.iterations());
    state.counters["render_vs_load"] = renderSeconds / loadSeconds;
}
BENCHMARK(BM_MidiRender)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
