// A generated format-1 file of 16 tracks and 400 measures of 4/4 (four eighths, a quarter and a quarter
// rest in each measure, a tempo and time signature at the start) read into a song, and the song
// converted into a new score as the conversion command runs it (quantizing, overlap removal, split by
// channel, conversion).
// Reports milliseconds and notes per second; the reading of the same file is the baseline.

#include "app/Velmora4Doc.h"
#include "bench/BenchApplication.h"
#include "bench/MidiFileBytes.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiToScoreConverter.h"
#include "score/Score.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kMeasures = 400;
// Per measure: four eighths and a quarter, then a quarter rest.
constexpr int kNotesPerMeasure = 5;

using vl::bench::appendBE32;
using vl::bench::appendVarLen;

std::vector<BYTE> makeSong()
{
    std::vector<BYTE> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0, 120};
    for (int t = 0; t < kTracks; ++t) {
        std::vector<BYTE> events;
        const BYTE channel = static_cast<BYTE>(t & 15);
        if (t == 0) {
            events.insert(events.end(), {0, 0xff, 0x51, 3, 0x07, 0xa1, 0x20}); // 120 a quarter
            events.insert(events.end(), {0, 0xff, 0x58, 4, 4, 2, 24, 8});      // 4/4
        }
        events.insert(events.end(), {0, static_cast<BYTE>(0xc0 | channel), static_cast<BYTE>(t * 5)});
        std::uint32_t rest = 0;
        for (int m = 0; m < kMeasures; ++m)
            for (int n = 0; n < kNotesPerMeasure; ++n) {
                const BYTE key = static_cast<BYTE>(40 + (m * 5 + n * 3 + t * 2) % 44);
                const std::uint32_t length = n < 4 ? 60 : 120;
                appendVarLen(events, rest);
                events.insert(events.end(), {static_cast<BYTE>(0x90 | channel), key, 90});
                appendVarLen(events, length);
                events.insert(events.end(), {static_cast<BYTE>(0x80 | channel), key, 0});
                rest = n == 4 ? 120 : 0;
            }
        appendVarLen(events, rest);
        events.insert(events.end(), {0xff, 0x2f, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        appendBE32(file, static_cast<std::uint32_t>(events.size()));
        file.insert(file.end(), events.begin(), events.end());
    }
    return file;
}

const std::vector<BYTE>& songFile()
{
    static const std::vector<BYTE> file = makeSong();
    return file;
}

bool readSongForScore(CMidi& song, benchmark::State& state)
{
    CMidiFileReader reader(songFile().data(), static_cast<int>(songFile().size()));
    if (reader.Read(&song))
        return true;
    state.SkipWithError("the generated file was refused");
    return false;
}

// The baseline: reading the file into a song.
void BM_ReadSongToConvert(benchmark::State& state)
{
    for (auto _ : state) {
        CMidi song;
        if (!readSongForScore(song, state))
            return;
        benchmark::DoNotOptimize(song.GetEndTime());
    }
    state.counters["notes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTracks * kMeasures * kNotesPerMeasure,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadSongToConvert)->Unit(benchmark::kMillisecond);

// The conversion alone: the song is read and the new document made outside the timing.
void BM_ConvertSongToScore(benchmark::State& state)
{
    vl::bench::Application();
    MidiConversionOptions options;
    options.maxVoiceIndex = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto song = std::make_unique<CMidi>();
        auto document = std::make_unique<CVelmora4Doc>();
        const bool read = readSongForScore(*song, state);
        state.ResumeTiming();
        if (!read)
            return;
        if (!ConvertMidiSong(song.get(), document->GetScore(), document->GetTransaction(), options, nullptr))
            state.SkipWithError("the conversion was cancelled");
        benchmark::DoNotOptimize(document->GetScore()->GetPartCount());
        state.PauseTiming();
        document.reset();
        song.reset();
        state.ResumeTiming();
    }
    state.counters["notes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTracks * kMeasures * kNotesPerMeasure,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertSongToScore)->Unit(benchmark::kMillisecond);

} // namespace
