// Lateness of playback through the program: a song of dense notes (16 per beat at 120 bpm, note-on and
// note-off) scheduled by the play run into the timing library's buffer, refilled on the library's
// messages through the playback window while this thread pumps them, and heard by the MIDI log device.
// Each logged message's time against its score time (median, p99, maximum, in microseconds), measured
// from the earliest message as BM_TimerLibraryLateness measures the library alone with the same events.

#include "bench/BenchApplication.h"
#include "bench/LatenessReport.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSongHost.h"
#include "midi/MidiSystem.h"
#include "platform/midi/MidiLog.h"
#include "platform/msg/MessageQueue.h"
#include "platform/settings/ProfileStore.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayback.h"
#include "playback/TimerLibrary.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Each iteration sets up a private log and settings folder, a playback window, a router and a
// one-instrument song, plays it to the end and only then reads the log back. While notes are
// added, their due times are collected in microseconds, and the logged note messages are later
// paired with these by position. Playback depends on this thread pumping messages throughout. The
// parts are torn down in a fixed order before the log is read.
constexpr int kPlaybackSeconds = 60;
constexpr int kNotesPerSecond = 32;

// The least a song needs from its host: change notices are dropped, there is no undo transaction,
// recording is off, and the id counter and instrument list live in the host. The host is therefore
// declared before the song and outlives it.
class BenchHost : public IMidiSongHost
{
public:
    void NotifyMidiViews(void*, DWORD, CHint*) override {}
    CUndoTransaction* GetUndoTransaction() override { return nullptr; }
    std::uint32_t* GetNextIdCounter() override { return &m_counter; }
    bool IsRecordArmed() const override { return false; }
    CMidiInstrumentList* GetInstrumentList() override { return &m_instruments; }

private:
    std::uint32_t m_counter = 1;
    CMidiInstrumentList m_instruments{this};
};

void BM_PlaybackLateness(benchmark::State& state)
{
    vl::bench::Application();
    for (auto _ : state) {
        const std::string path = "/tmp/velmora-playback-bench-" + std::to_string(getpid()) + ".log";
        const std::string config = "/tmp/velmora-playback-bench-" + std::to_string(getpid());
        // Both variables are set before the profile store, the playback window and the router are
        // used, so that the log and the settings go to this run's own paths.
        setenv("VELMORA_MIDI_OUT_LOG", path.c_str(), 1);
        setenv("VELMORA_CONFIG_DIR", config.c_str(), 1);
        vl::ProfileStore::setApplicationKey("Corvane", "Velmora");
        // The device name written here has to match the one the port search below compares
        // against, otherwise the port stays -1 and the benchmark is skipped.
        vl::ProfileStore::application().WriteProfileString(
            CMidiChannelRouter::kProfileSection, CMidiChannelRouter::kOutputNames, "Velmora MIDI log\n");
        // The window has to exist first, because its handle is what the timing library is loaded
        // with.
        auto playback = std::make_unique<CMidiPlayback>();
        playback->CreateHidden(nullptr);
        if (!CTimerLibrary::Load(playback->GetSafeHwnd())) {
            state.SkipWithError("vl5Timer.dll not found");
            return;
        }
        auto router = std::make_unique<CMidiChannelRouter>();
        playback->SetRouter(router.get());
        int port = -1;
        for (const CMidiDeviceEntry& device : router->GetOutputDevices())
            if (device.GetName() == "Velmora MIDI log")
                port = device.GetPort();
        if (port < 0) {
            state.SkipWithError("no MIDI log device");
            return;
        }

        // 120 bpm at 480 ticks a quarter: a note every 30 ticks (31.25 ms) for 19 ticks.
        auto host = std::make_unique<BenchHost>();
        auto song = std::make_unique<CMidi>();
        song->SetDocument(host.get());
        song->ApplyTicksPerQuarter(480);
        CMidiPart* part = song->CreatePart(0);
        // At 960 ticks a second, 60 seconds are 57,600 ticks, so each of the 30 systems has to
        // hold 1,920, which is four quarters.
        for (int s = 0; s < kPlaybackSeconds / 2; ++s)
            part->AppendSystem(true);
        CMidiInstrument* piano = host->GetInstrumentList()->CreateInstrument();
        piano->SetPort(std::uint32_t(port));
        piano->SetChannelFixed(true);
        std::vector<double> due;
        for (int i = 0; i < kPlaybackSeconds * kNotesPerSecond; ++i) {
            const int tick = i * 30;
            // A note's position is stored relative to its system: tick 1950 in a system starting
            // at 1920 becomes 30.
            CMidiSystem* system = part->FindSystemAt(tick, false);
            auto* note =
                new CMidiNote(song->AllocateObjectId(), 48 + i % 24, 100, tick - system->GetStartTick(), 19);
            system->GetMeasure(part->GetFirstTrack())->AddEvent(note);
            note->SetInstrument(piano);
            // Ticks become microseconds at 960 a second: the note at tick 30 is due at 31,250 and
            // its note-off, at tick 49, at about 51,042.
            due.push_back(tick * 1000000.0 / 960.0);
            due.push_back((tick + 19) * 1000000.0 / 960.0);
        }
        // With 19-tick notes 30 ticks apart the list is already ascending; sorting keeps the
        // pairing right if notes are made long enough to overlap.
        std::sort(due.begin(), due.end());

        song->StartPlayback();
        // Bounds the wait at 30 seconds beyond the music, so a song that does not finish cannot
        // hang the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPlaybackSeconds + 30);
        while (song->IsPlaying() && std::chrono::steady_clock::now() < deadline) {
            MSG msg;
            // The queue is emptied on each pass before the short sleep, because the refills depend
            // on these messages; whatever playback does not take is dispatched normally.
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                if (!playback->HandleTimerMessage(msg))
                    DispatchMessage(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        song->StopPlayback();
        // The playback object was given a raw pointer to the router, so it goes before the router;
        // the timing library, loaded with the playback window's handle, is unloaded last.
        song.reset();
        playback.reset();
        router.reset();
        CTimerLibrary::Unload();
        unsetenv("VELMORA_MIDI_OUT_LOG");

        std::vector<vl::MidiLogLine> lines, notes;
        vl::readMidiLog(path, lines);
        std::remove(path.c_str());
        // The mask keeps status bytes 0x80 to 0x9F, which are note-off and note-on on the sixteen
        // channels: 0x92 & 0xE0 is 0x80, while a controller's 0xB0 gives 0xA0 and is dropped.
        for (const vl::MidiLogLine& line : lines)
            if (line.length == 3 && ((line.bytes[0] & 0xE0) == 0x80))
                notes.push_back(line);
        const size_t n = std::min(notes.size(), due.size());
        std::vector<double> late;
        // The k-th logged message is compared with the k-th due time, so a lost message shifts the
        // pairs after it and shows up as lateness.
        for (size_t k = 0; k < n; ++k)
            late.push_back(double(notes[k].timeUs) - due[k]);
        vl::bench::ReportLateness(state, std::move(late));
    }
}
BENCHMARK(BM_PlaybackLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
