// A generated format-1 file of 16 tracks and 400 bars of 4/4, each bar of each track sixteen two-note
// chords of sixteenths played a little late and short (204,800 notes), read into a song (the baseline),
// and read, quantized to sixteenths, given voices and written into a score of 16 staves by 400 systems.
// Reports notes per second; the ratio of the two times is the conversion's cost over reading the file.

#include "app/Velmora4Doc.h"
#include "bench/BenchApplication.h"
#include "bench/BenchGrid.h"
#include "bench/MidiFileBytes.h"
#include "elements/UndoTransaction.h"
#include "midi/MeasureTranscription.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/QuantizeParams.h"
#include "midi/VoiceAllocator.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kTranscriptionTracks = 16;
constexpr int kBars = 400;
constexpr int kChordsPerBar = 16;
constexpr int kNotes = kTranscriptionTracks * kBars * kChordsPerBar * 2;

using vl::bench::appendBE32;
using vl::bench::appendVarLen;

std::vector<BYTE> makeFile()
{
    std::vector<BYTE> file = {'M',  'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTranscriptionTracks,
                              0x01, 0xe0}; // 480 a quarter
    for (int t = 0; t < kTranscriptionTracks; ++t) {
        std::vector<BYTE> events;
        const BYTE channel = static_cast<BYTE>(t & 15);
        std::uint32_t now = 0;
        for (int i = 0; i < kBars * kChordsPerBar; ++i) {
            const std::uint32_t on =
                static_cast<std::uint32_t>(i) * 120 + static_cast<std::uint32_t>((i * 7 + t) % 6);
            const std::uint32_t off = on + 108;
            const BYTE low = static_cast<BYTE>(48 + (i * 5 + t) % 24);
            const BYTE high = static_cast<BYTE>(low + 4);
            appendVarLen(events, on - now);
            events.insert(events.end(), {static_cast<BYTE>(0x90 | channel), low, 90, 0, high, 90});
            appendVarLen(events, off - on);
            events.insert(events.end(), {static_cast<BYTE>(0x80 | channel), low, 0, 0, high, 0});
            now = off;
        }
        events.insert(events.end(), {0, 0xff, 0x2f, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        appendBE32(file, static_cast<std::uint32_t>(events.size()));
        file.insert(file.end(), events.begin(), events.end());
    }
    return file;
}

// Reading alone (arg 0) against reading, quantizing and writing the score (arg 1); the empty score grid
// is built outside the timing.
void BM_TranscribeMidiSong(benchmark::State& state)
{
    vl::bench::Application(); // the document measures its text styles
    const std::vector<BYTE> file = makeFile();
    const bool transcribe = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<CVelmora4Doc>();
        std::uint32_t* id = document->GetIdCounter();
        *id = 1000;
        auto* part = new CPart((*id)++);
        document->GetScore()->AddPart(part);
        vl::bench::buildGrid(part->GetSystemManager(), *id, kTranscriptionTracks, kBars,
                             [](CMeasure*, int, int) {});
        CMidi song;
        state.ResumeTiming();

        CMidiFileReader reader(file.data(), static_cast<int>(file.size()));
        if (!reader.Read(&song)) {
            state.SkipWithError("the generated file was refused");
            break;
        }
        if (transcribe) {
            CQuantizeParams params;
            const int grid = GetGridTicks(&song, 1, 1, 6, 0);
            QuantizeSongOnOff(params, &song, grid, grid);
            CUndoTransaction transaction(document.get(), nullptr, id);
            CMidiPart* midiPart = song.GetPart(0);
            const BYTE refresh[4] = {0, 1, 1, 1};
            int staff = 0;
            for (int t = 0; t < midiPart->GetTrackCount() && staff < kTranscriptionTracks; ++t) {
                CMidiTrack* track = midiPart->GetTrack(t);
                if (track->GetMeasureCount() == 0 || !track->GetFirstMeasure() ||
                    track->GetFirstMeasure()->GetEvents().empty())
                    continue;
                AssignVoicesInTrack(track);
                MidiTiePairList pairs;
                CSystemManager& grid = part->GetSystemManager();
                const int bars = std::min(track->GetMeasureCount(), kBars);
                for (int y = 0; y < bars; ++y)
                    TranscribeMeasure(track->GetMeasureByIndex(y), grid.GetSystem(y)->GetMeasureAt(staff),
                                      &transaction, refresh, 0, &pairs);
                TieConvertedNotes(&transaction, pairs, part);
                ++staff;
            }
            benchmark::DoNotOptimize(staff);
        }
        benchmark::DoNotOptimize(song.GetEndTime());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_TranscribeMidiSong)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
