// What the music font check and the cursor pack add to start-up: the check of the font file the music
// face is built on and the pack's hot-spot table with the first tool cursor, which start-up pays once.
// The aim is under 50 ms together.

#include "app/CursorLibrary.h"
#include "app/MusicFontCheck.h"
#include "bench/BenchApplication.h"
#include "platform/music_font/MusicFont.h"

#include <benchmark/benchmark.h>

namespace {

void BM_StartupMusicFontCheck(benchmark::State& state)
{
    vl::bench::Application();
    const std::string font = vl::MusicFont::locateFontFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckMusicFont(font));
}
BENCHMARK(BM_StartupMusicFontCheck)->Unit(benchmark::kMillisecond);

void BM_StartupCursorPack(benchmark::State& state)
{
    vl::bench::Application();
    for (auto _ : state) {
        CCursorLibrary library;
        benchmark::DoNotOptimize(library.Load(CCursorLibrary::DefaultFolder()));
        benchmark::DoNotOptimize(library.Cursor(16403));
    }
}
BENCHMARK(BM_StartupCursorPack)->Unit(benchmark::kMillisecond);

} // namespace
