// Lateness of the timing library's playback: a 60-second buffer of dense notes (16 per beat at 120 bpm,
// note-on and note-off) played by the library's 1 ms timer into the MIDI log device, kept full from
// this thread as the program's scheduler keeps it. Each logged message's time against its scheduled
// time (median, p99, maximum, in microseconds). The log counts from the port's opening, a little before
// the song clock starts, so lateness is measured from the earliest message and that start offset is
// reported on its own.

#include "timerlib/TimerApi.h"

#include "bench/LatenessReport.h"
#include "platform/dl/Module.h"
#include "platform/midi/MidiLog.h"
#include "platform/thread/Thread.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kTimerLibrarySeconds = 60;
constexpr int kTimerLibraryNotesPerSecond = 32; // 16 per beat, 2 beats per second

template <class F> F bind(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

void BM_TimerLibraryLateness(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string path = "/tmp/velmora-timer-bench-" + std::to_string(getpid()) + ".log";
        setenv("VELMORA_MIDI_OUT_LOG", path.c_str(), 1);
        HMODULE module = LoadLibrary("vl5Timer.dll");
        if (!module) {
            state.SkipWithError("vl5Timer.dll not found");
            return;
        }
        auto numDevs = bind<UINT (*)()>(module, "MidiOutGetNumDevs");
        auto caps = bind<MMRESULT (*)(UINT_PTR, LPMIDIOUTCAPSA, UINT)>(module, "MidiOutGetDevCapsA");
        auto init = bind<int (*)(HWND)>(module, "InitializeDll");
        auto message = bind<void (*)(DWORD, LONG)>(module, "MidiMessage");
        auto alloc = bind<TimerRingBuffer* (*)(DWORD)>(module, "AllocCircularBuffer");
        auto release = bind<void (*)(TimerRingBuffer*)>(module, "FreeCircularBuffer");
        auto full = bind<int (*)(TimerRingBuffer*)>(module, "IsBufFull");
        auto put = bind<void (*)(TimerRingBuffer*, const TimerEventRecord*)>(module, "PutEvent");
        auto empty = bind<int (*)(TimerRingBuffer*)>(module, "IsBufEmpty");
        auto start = bind<int (*)(VL_TIMER_PARAMS)>(module, "StartTimer");
        auto stop = bind<void (*)()>(module, "StopTimer");
        auto disable = bind<void (*)()>(module, "DisableSound");

        init(nullptr);
        UINT logDevice = numDevs();
        for (UINT i = 0; i < numDevs(); ++i) {
            MIDIOUTCAPSA c{};
            if (caps(i, &c, sizeof c) == MMSYSERR_NOERROR && std::strcmp(c.szPname, "Velmora MIDI log") == 0)
                logDevice = i;
        }
        if (logDevice >= 31) {
            state.SkipWithError("no MIDI log device");
            return;
        }
        const std::uint32_t port = logDevice + 1;
        message(0x87000000u | 1000u << 8, 0); // 1000 ticks per second: ticks are milliseconds

        // Note i sounds from i * 31.25 ms for 20 ms.
        std::vector<TimerEventRecord> records;
        for (int i = 0; i < kTimerLibrarySeconds * kTimerLibraryNotesPerSecond; ++i) {
            const std::int32_t on = i * 1000 / kTimerLibraryNotesPerSecond;
            const std::uint32_t note = 48 + std::uint32_t(i % 24);
            records.push_back({on, port << 24 | 0x00640090 | note << 8, 0, 0, 0});
            records.push_back({on + 20, port << 24 | 0x00000080 | note << 8, 0, 0, 0});
        }
        TimerRingBuffer* buffer = alloc(4000);
        size_t next = 0;
        while (next < records.size() && !full(buffer))
            put(buffer, &records[next++]);
        start(1, 0, 0, 0, 0, nullptr, buffer, 0, 1u << port);
        while (next < records.size()) {
            Sleep(5);
            while (next < records.size() && !full(buffer))
                put(buffer, &records[next++]);
        }
        while (!empty(buffer))
            Sleep(5);
        Sleep(100);
        stop();
        disable();
        release(buffer);
        unsetenv("VELMORA_MIDI_OUT_LOG");

        std::vector<vl::MidiLogLine> lines;
        vl::readMidiLog(path, lines);
        std::remove(path.c_str());
        const size_t n = std::min(lines.size(), records.size());
        std::vector<double> late;
        for (size_t k = 0; k < n; ++k) {
            const double due = double(records[k].time) * 1000.0;
            late.push_back(double(lines[k].timeUs) - due);
        }
        vl::bench::ReportLateness(state, std::move(late));
    }
}
BENCHMARK(BM_TimerLibraryLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
