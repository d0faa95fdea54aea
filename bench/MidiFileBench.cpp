// A generated format-1 file of 16 tracks and 200,000 events (note-ons and note-offs of eighth notes with
// some controllers) read into a song, the song's events written back as file bytes, and the song walked
// in time order by the flat iterator against a plain loop over the same measure lists (also a song of
// 12,800 events); reports events per second. A format-0 copy of the same events (one track, sixteen channels) is read alone, read then
// split by channel, and split alone, to weigh the split against the read.

#include "bench/BenchClock.h"
#include "bench/MidiFileBytes.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiFlatIterator.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using vl::bench::appendBE32;
using vl::bench::appendVarLen;

std::vector<BYTE> makeFile(int tracks, int eventsPerTrack)
{
    std::vector<BYTE> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    file.push_back(static_cast<BYTE>(tracks >> 8));
    file.push_back(static_cast<BYTE>(tracks));
    file.push_back(0x01);
    file.push_back(0xe0); // 480 ticks per quarter
    for (int t = 0; t < tracks; ++t) {
        std::vector<BYTE> events;
        const BYTE channel = static_cast<BYTE>(t & 15);
        for (int i = 0; i + 1 < eventsPerTrack; i += 2) {
            const BYTE key = static_cast<BYTE>(36 + (i * 7 + t) % 60);
            appendVarLen(events, 0);
            if (i % 64 == 0) {
                events.insert(events.end(),
                              {static_cast<BYTE>(0xb0 | channel), 7, static_cast<BYTE>(i & 127)});
                appendVarLen(events, 0);
            }
            events.insert(events.end(), {static_cast<BYTE>(0x90 | channel), key, 90});
            appendVarLen(events, 240);
            events.insert(events.end(), {static_cast<BYTE>(0x80 | channel), key, 0});
        }
        events.insert(events.end(), {0, 0xff, 0x2f, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        appendBE32(file, static_cast<std::uint32_t>(events.size()));
        file.insert(file.end(), events.begin(), events.end());
    }
    return file;
}

// The same notes and controllers in one track, the channels taking turns.
std::vector<BYTE> makeFormatZeroFile(int events)
{
    std::vector<BYTE> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0};
    std::vector<BYTE> body;
    for (int i = 0; i + 1 < events; i += 2) {
        const BYTE channel = static_cast<BYTE>((i / 2) & 15);
        const BYTE key = static_cast<BYTE>(36 + (i * 7 + channel) % 60);
        appendVarLen(body, 0);
        if (i % 64 == 0) {
            body.insert(body.end(), {static_cast<BYTE>(0xb0 | channel), 7, static_cast<BYTE>(i & 127)});
            appendVarLen(body, 0);
        }
        body.insert(body.end(), {static_cast<BYTE>(0x90 | channel), key, 90});
        appendVarLen(body, channel == 15 ? 240 : 0);
        body.insert(body.end(), {static_cast<BYTE>(0x80 | channel), key, 0});
    }
    body.insert(body.end(), {0, 0xff, 0x2f, 0});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    appendBE32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Reading alone (arg 0) against reading and splitting by channel (arg 1), and the split alone with the
// reading and the song's destruction left out of the timing (arg 2).
void BM_ReadFormatZeroMidiFile(benchmark::State& state)
{
    const std::vector<BYTE> file = makeFormatZeroFile(200000);
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (mode == 2)
            state.PauseTiming();
        auto song = std::make_unique<CMidi>();
        CMidiFileReader reader(file.data(), static_cast<int>(file.size()));
        if (!reader.Read(song.get()))
            state.SkipWithError("the generated file was refused");
        if (mode == 2)
            state.ResumeTiming();
        if (mode != 0)
            song->SplitTracksByChannel(true);
        benchmark::DoNotOptimize(song->GetEndTime());
        if (mode == 2)
            state.PauseTiming();
        song.reset();
        if (mode == 2)
            state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_ReadFormatZeroMidiFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReadMidiFile(benchmark::State& state)
{
    constexpr int kTracks = 16;
    constexpr int kEventsPerTrack = 200000 / kTracks;
    const std::vector<BYTE> file = makeFile(kTracks, kEventsPerTrack);
    for (auto _ : state) {
        CMidi song;
        CMidiFileReader reader(file.data(), static_cast<int>(file.size()));
        if (!reader.Read(&song))
            state.SkipWithError("the generated file was refused");
        benchmark::DoNotOptimize(song.GetEndTime());
    }
    state.SetItemsProcessed(state.iterations() * kTracks * kEventsPerTrack);
}
BENCHMARK(BM_ReadMidiFile)->Unit(benchmark::kMillisecond);

void BM_WriteMidiEvents(benchmark::State& state)
{
    const std::vector<BYTE> file = makeFile(16, 200000 / 16);
    CMidi song;
    CMidiFileReader reader(file.data(), static_cast<int>(file.size()));
    if (!reader.Read(&song)) {
        state.SkipWithError("the generated file was refused");
        return;
    }
    std::int64_t events = 0;
    for (auto _ : state) {
        CMidiByteBuffer bytes(0, nullptr);
        for (int t = 0; t < song.GetPart(0)->GetTrackCount(); ++t) {
            CMidiTrack* track = song.GetPart(0)->GetTrack(t);
            for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e)) {
                // Note-offs are end events of their own in the lists.
                e->WriteBytes(bytes, 0);
                ++events;
            }
        }
        benchmark::DoNotOptimize(bytes.GetSize());
    }
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_WriteMidiEvents)->Unit(benchmark::kMillisecond);

bool readSong(CMidi& song, benchmark::State& state, int events = 200000)
{
    const std::vector<BYTE> file = makeFile(16, events / 16);
    CMidiFileReader reader(file.data(), static_cast<int>(file.size()));
    if (reader.Read(&song))
        return true;
    state.SkipWithError("the generated file was refused");
    return false;
}

// The baseline: every measure list of every track, one after another, without merging.
std::int64_t loopMeasures(CMidi& song, std::int64_t& events)
{
    std::int64_t sum = 0;
    for (int t = 0; t < song.GetPart(0)->GetTrackCount(); ++t)
        for (CMidiMeasure* m = song.GetPart(0)->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents()) {
                sum += e->GetTime();
                ++events;
            }
    return sum;
}

// All tracks merged into one stream in time order, as playback walks the song.
std::int64_t iterateFlat(CMidi& song, std::int64_t& events)
{
    std::int64_t sum = 0;
    CMidiFlatIterator it(true, &song, false);
    it.Start(0, 0);
    while (it.Next()) {
        sum += it.GetTime();
        ++events;
    }
    return sum;
}

// The flat iterator against the plain loop, each timed in every iteration of the same run, so that both
// meet the same caches and neighbours; "ratio" (wall clock) and "cpu_ratio" (the thread's processor time)
// are the loop's median time over the iterator's, the iterator's speed as a share of the loop's. The
// 200,000 events (a hundred-page score's song) fill most of a shared last-level cache, so the loop, which
// does little else than fetch them, runs at the speed of memory and of what the neighbours leave of the
// cache; 12,800 events stay in cache and weigh the iterator's own work.
void BM_FlatIterateMidiSong(benchmark::State& state)
{
    CMidi song;
    if (!readSong(song, state, static_cast<int>(state.range(0))))
        return;
    std::int64_t events = 0, looped = 0;
    vl::bench::PartTimes looping, iterating;
    for (auto _ : state) {
        looping.time([&] { benchmark::DoNotOptimize(loopMeasures(song, looped)); });
        iterating.time([&] { benchmark::DoNotOptimize(iterateFlat(song, events)); });
    }
    state.SetItemsProcessed(events);
    state.counters["loop_ms"] = looping.wallMedian() * 1000;
    state.counters["flat_ms"] = iterating.wallMedian() * 1000;
    state.counters["ratio"] = looping.wallOver(iterating);
    state.counters["cpu_ratio"] = looping.cpuOver(iterating);
}
BENCHMARK(BM_FlatIterateMidiSong)->Arg(12800)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
