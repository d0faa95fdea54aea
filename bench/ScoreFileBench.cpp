// Saving and loading the hundred-page score: one part of 20 staves and 400 systems, every measure
// filled with eight eighth notes (every other one a two-note chord) beamed in pairs, a slur over the
// first four of them, a text in every fourth measure, a clef and a key signature on every staff: about
// 64,000 stems, 96,000 note heads, 32,000 beams, 8,000 slurs and 2,000 texts. The score is written into
// memory and read back through the loader; each run also copies the same bytes once, the baseline of
// the ratios. A third benchmark opens the same score saved to disk through the document, as the user
// does, in a fresh start of this program each run: nothing is warm but the file system's cache.

#include "BenchApplication.h"
#include "BenchClock.h"
#include "BenchGrid.h"
#include "TimedLoad.h"
#include "app/Velmora4Doc.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/SlurChunkData.h"
#include "elements/TextChunk.h"
#include "platform/dlg/MessageBox.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"

#include <QApplication>
#include <QFontMetrics>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kScoreFileStaves = 20;
constexpr int kScoreFileSystems = 400;

// Fills the empty score, numbering its objects from 1; returns the next free id.
std::uint32_t fillGeneratedScore(CScore& score)
{
    std::uint32_t id = 1;
    CPart* part = vl::bench::addNotedPart(score, id, kScoreFileStaves, kScoreFileSystems);
    CSystemManager& grid = part->GetSystemManager();
    for (int y = 0; y < kScoreFileSystems; ++y)
        for (int s = 0; s < kScoreFileStaves; ++s)
            for (CVerticalEventChunk* event : grid.GetSystem(y)->GetMeasureAt(s)->GetVerticalEvents())
                if (event->GetPosition() % 8192 == 1)
                    if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(0)))
                        stem->AddNote(
                            new CNoteChunk(id++, 0x88004u + static_cast<std::uint32_t>((y + s) % 3), 0));
    for (int y = 0; y < kScoreFileSystems; ++y)
        for (int s = 0; s < kScoreFileStaves; ++s) {
            CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(s);
            const std::vector<CVerticalEventChunk*> events = measure->GetVerticalEvents();
            for (size_t e = 0; e + 1 < events.size(); e += 2) {
                auto* beam = new CBeamChunkData(id++);
                beam->SetStaff(grid.GetStaff(s));
                for (size_t k = e; k < e + 2; ++k)
                    if (auto* stem = dynamic_cast<CStemChunk*>(events[k]->GetVoiceElement(0)))
                        beam->AddStem(stem);
            }
            auto* slur = new CSlurChunkData(id++);
            slur->SetStaff(grid.GetStaff(s));
            for (auto [position, tag] : {std::pair{events.front()->GetPosition() - 1, vl::makeTag("slu[")},
                                         std::pair{events[3]->GetPosition() + 1, vl::makeTag("slu]")}}) {
                auto* anchor = new CLongChunkEnd(id++, tag);
                anchor->SetPosition(position);
                anchor->AttachToMeasure(measure);
                slur->AttachAnchor(anchor);
            }
            if ((y + s) % 4 == 0) {
                auto* text = new CTextChunk(id++);
                text->SetPosition(2048);
                text->SetText(CTextLines(CString("dolce e cantabile"), 0));
                measure->InsertChunk(text);
            }
        }
    for (int s = 0; s < kScoreFileStaves; ++s) {
        auto* clef = new CClefChunk(id++);
        clef->SetKind(CClefChunk::kTreble);
        grid.GetSystem(0)->GetMeasureAt(s)->InsertChunk(clef);
        auto* key = new CKeySignatureChunk(id++);
        key->SetKey(2, CKeySignatureChunk::kSharps, 0);
        key->AddMeasure(grid.GetSystem(0)->GetMeasureAt(s));
    }
    return id;
}

std::unique_ptr<CScore> generatedScore()
{
    auto score = std::make_unique<CScore>();
    fillGeneratedScore(*score);
    return score;
}

// The generated score saved as the program writes it: by a document, with the document's settings and
// palette state (a score without a document leaves them out), then opened and saved once more, since
// every load numbers the objects again in the order of their records.
bool saveGeneratedScore(const std::string& path)
{
    vl::bench::Application();
    {
        CVelmora4Doc document;
        *document.GetIdCounter() = fillGeneratedScore(*document.GetScore());
        if (!document.OnSaveDocument(path.c_str()))
            return false;
    }
    CVelmora4Doc reopened;
    return reopened.OnOpenDocument(path.c_str()) && reopened.OnSaveDocument(path.c_str());
}

double secondsToCopy(const BYTE* bytes, size_t size)
{
    std::vector<BYTE> copy(size);
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), bytes, size);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScoreFileSave(benchmark::State& state)
{
    const auto score = generatedScore();
    std::int64_t bytes = 0;
    double saveSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CScoreWriteStream out;
        if (!score->Write(out))
            state.SkipWithError("the score did not fit");
        saveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        copySeconds += secondsToCopy(out.GetBuffer(), static_cast<size_t>(out.GetLength()));
        state.ResumeTiming();
        bytes += out.GetLength();
    }
    state.SetBytesProcessed(bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / 1e6;
    state.counters["save_MB_per_s"] = static_cast<double>(bytes) / saveSeconds / 1e6;
    state.counters["copy_MB_per_s"] = static_cast<double>(bytes) / copySeconds / 1e6;
    state.counters["save_vs_copy"] = saveSeconds / copySeconds;
}
BENCHMARK(BM_ScoreFileSave)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScoreFileLoad(benchmark::State& state)
{
    CScoreWriteStream out;
    const auto made = generatedScore();
    made->Write(out);
    const std::vector<BYTE> file(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    // The file reads back whole: the first staff keeps its beams and slurs.
    {
        CScoreReadStream in(file, nullptr);
        CScore check;
        CString message;
        const auto spanners = [](const CScore& score) {
            return score.GetPart(0)->GetSystemManager().GetStaff(0)->GetSpanners().size();
        };
        if (!check.LoadFromStream(nullptr, in, message) || spanners(check) != spanners(*made))
            state.SkipWithError("the score did not read back whole");
    }
    double loadSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copySeconds += secondsToCopy(file.data(), file.size());
        state.ResumeTiming();
        auto score = vl::bench::loadTimed(file, state, loadSeconds);
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
    const double total = static_cast<double>(file.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["load_MB_per_s"] = total / loadSeconds / 1e6;
    state.counters["copy_MB_per_s"] = total / copySeconds / 1e6;
    state.counters["load_vs_copy"] = loadSeconds / copySeconds;
}
BENCHMARK(BM_ScoreFileLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The fresh start of this program opens the file named by kScoreFileOpenChild and writes its seconds
// (wall, then processor) to the file named by kScoreFileOpenResult, then the wall seconds of the song's
// build, which the open leaves until something first asks for the song, then the open's page faults: on
// a virtual machine each fault of fresh memory costs tens of microseconds, and their count repeats where
// the times do not.
constexpr const char* kScoreFileOpenChild = "VELMORA_BENCH_OPEN_SCORE";
constexpr const char* kScoreFileOpenResult = "VELMORA_BENCH_OPEN_RESULT";

double scoreFileProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long scoreFileProcessFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The child's part: the Qt application is made first and measures a text once (the program has both
// before any file opens: its main window's menus have been laid out), so the open does not pay for the
// font database's first loading. A message box the open shows (a missing or damaged file) has nobody to
// answer it: its text goes to the error output and the child ends without a result.
void openScoreFileInChild(benchmark::State& state, const char* path, const char* result)
{
    vl::bench::Application();
    benchmark::DoNotOptimize(QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Velmora")));
    vl::setMessageBoxHook([](const vl::MessageBoxRequest& request) {
        std::fprintf(stderr, "%s\n", request.text.c_str());
        return IDOK;
    });
    double wall = 0, cpu = 0, song = 0;
    long faults = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = scoreFileProcessSeconds();
        const long faultsStart = scoreFileProcessFaults();
        CVelmora4Doc document;
        if (!document.OnOpenDocument(path)) {
            std::fprintf(stderr, "the document did not open %s\n", path);
            state.SkipWithError("the document did not open the file");
            return;
        }
        cpu = scoreFileProcessSeconds() - cpuStart;
        wall = vl::bench::secondsSince(start);
        faults = scoreFileProcessFaults() - faultsStart;
        const auto songStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(document.GetMidi());
        song = vl::bench::secondsSince(songStart);
    }
    std::ofstream(result) << wall << ' ' << cpu << ' ' << song << ' ' << faults << '\n';
}

// One fresh start of this program running only this benchmark as the child; false when it failed.
bool spawnScoreFileOpen(const std::string& path, const std::string& result)
{
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--benchmark_filter=^BM_ScoreFileOpenInFreshProcess/";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), filter.data(), nullptr};
    std::vector<std::string> settings{std::string(kScoreFileOpenChild) + "=" + path,
                                      std::string(kScoreFileOpenResult) + "=" + result};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (std::string& setting : settings)
        envp.push_back(setting.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void BM_ScoreFileOpenInFreshProcess(benchmark::State& state)
{
    if (const char* path = std::getenv(kScoreFileOpenChild)) {
        openScoreFileInChild(state, path, std::getenv(kScoreFileOpenResult));
        return;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The process id keeps two runs at once (two build trees) off each other's files.
    const std::string stem = "velmora-bench-100-pages-" + std::to_string(getpid());
    const std::string path = (folder / (stem + ".zar")).string();
    const std::string result = (folder / (stem + ".txt")).string();
    if (!saveGeneratedScore(path)) {
        state.SkipWithError("the score was not saved");
        return;
    }
    double open = 0, openCpu = 0, song = 0, process = 0, faults = 0;
    for (auto _ : state) {
        std::filesystem::remove(result);
        const auto start = std::chrono::steady_clock::now();
        const bool spawned = spawnScoreFileOpen(path, result);
        process += vl::bench::secondsSince(start);
        double wall = 0, cpu = 0, build = 0, openFaults = 0;
        if (!spawned || !(std::ifstream(result) >> wall >> cpu >> build >> openFaults)) {
            state.SkipWithError("the fresh start did not open the file (its error output says why)");
            break;
        }
        open += wall;
        openCpu += cpu;
        song += build;
        faults += openFaults;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["open_s"] = open / runs;
    state.counters["open_cpu_s"] = openCpu / runs;
    state.counters["song_s"] = song / runs;
    state.counters["open_faults"] = faults / runs;
    state.counters["process_s"] = process / runs;
    std::filesystem::remove(path);
    std::filesystem::remove(result);
}
BENCHMARK(BM_ScoreFileOpenInFreshProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
