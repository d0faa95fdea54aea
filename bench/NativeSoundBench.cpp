// The native sound engine under load: the Kars synthesizer into the MaFreeverb reverb, rendered by the
// engine's own timer and render thread for 10 s (VELMORA_NATIVE_BENCH_SECONDS says otherwise) while this
// thread sends dense MIDI (a chord of four notes every 62.5 ms, 64 messages a second). Reported: the render
// time per 20 ms block as a fraction of the block (mean and longest), and the blocks that were dropped
// (signals that found the render busy, blocks the wave output could not take). The same counters for Kars
// alone give the baseline of the run.

#include "host/settings/PropertiesOwner.h"
#include "playback/native/NativeSoundsPlayer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";
constexpr const char* kReverb = "/usr/lib/vst/MaFreeverb-vst.so";

int benchSeconds()
{
    const char* text = std::getenv("VELMORA_NATIVE_BENCH_SECONDS");
    // Dropped blocks are a real-time figure: the run cannot go faster than the music. 500 blocks of 20 ms
    // show them; a longer run only makes the report of every benchmark wait.
    constexpr int kNativeBenchDefaultSeconds = 10;
    const int seconds = text ? std::atoi(text) : kNativeBenchDefaultSeconds;
    return seconds > 0 ? seconds : kNativeBenchDefaultSeconds;
}

void renderUnderLoad(benchmark::State& state, const std::string& chain)
{
    struct stat st
    {
    };
    if (::stat(kSynth, &st) != 0 || ::stat(kReverb, &st) != 0) {
        state.SkipWithError("dpf-plugins-vst is not installed (tools/install-deps)");
        return;
    }
    IPropertiesOwner program;
    program.CreateSettingsSet(0);
    program.GetBuilder().AddString(CNativeSoundsPlayer::kPluginPathsSetting, 0, chain.c_str());
    IPropertiesOwner::SetProgramSettings(&program);
    const std::string wave = "/tmp/velmora-native-bench-" + std::to_string(getpid()) + ".wav";
    setenv("VELMORA_WAVE_FILE", wave.c_str(), 1);
    const int seconds = benchSeconds();
    for (auto _ : state) {
        std::uint64_t handle = 0;
        if (NativeMidiOutOpen(&handle, 0, 0, 0, 0) != MMSYSERR_NOERROR) {
            state.SkipWithError("the native sound device did not open");
            break;
        }
        CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer();
        const auto start = std::chrono::steady_clock::now();
        int step = 0;
        int sounding = -1; // the root of the chord that sounds
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
            const int root = 48 + (step * 5) % 24;
            for (int k = 0; k < 4; ++k) {
                if (sounding >= 0)
                    NativeMidiOutShortMsg(handle, DWORD(0x80 | (sounding + k * 4) << 8));
                NativeMidiOutShortMsg(handle, DWORD(0x90 | (root + k * 4) << 8 | (70 + k * 10) << 16));
            }
            sounding = root;
            ++step;
            std::this_thread::sleep_until(start + std::chrono::microseconds(62500) * step);
        }
        NativeMidiOutShortMsg(handle, 0x7BB0); // all notes off
        const CPlayerEngine::Stats stats = player->GetEngine().GetStats();
        NativeMidiOutClose(handle);
        const double blocks = double(std::max<std::uint64_t>(stats.rendered, 1));
        state.counters["blocks"] = double(stats.rendered);
        state.counters["mean_fraction"] = double(stats.renderMicros) / blocks / 20000.0;
        state.counters["max_fraction"] = double(stats.maxRenderMicros) / 20000.0;
        state.counters["dropped_signals"] = double(stats.droppedSignals);
        state.counters["dropped_writes"] = double(stats.droppedWrites);
    }
    unsetenv("VELMORA_WAVE_FILE");
    std::remove(wave.c_str());
    IPropertiesOwner::SetProgramSettings(nullptr);
}

void BM_NativeSoundSynthAlone(benchmark::State& state)
{
    renderUnderLoad(state, std::string(kSynth) + "\n");
}

void BM_NativeSoundSynthIntoReverb(benchmark::State& state)
{
    renderUnderLoad(state, std::string(kSynth) + "\n" + kReverb + "\n");
}

} // namespace

BENCHMARK(BM_NativeSoundSynthAlone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NativeSoundSynthIntoReverb)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
