// The user presses Play and hears the score: songs played by the real timing library on its own timer,
// through the playback window and the MIDI log device chosen by name in the profile, while the test pumps
// the message loop. What the device received is compared with a table derived from the song.

#include "elements/OpScore.h"
#include "elements/TempoMarkChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "platform/midi/MidiLog.h"
#include "platform/midi/Synthesizer.h"
#include "platform/msg/MessageQueue.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayRun.h"
#include "playback/MidiPlayback.h"
#include "playback/PlaybackHints.h"
#include "score/records/DrumPattern.h"
#include "score/records/DrumStyleAssignments.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/host/settings/SettingsStoreFixture.h"
#include "tests/playback/AudioFileSupport.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/playback/RepeatScore.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace vl::test;

namespace {

// One note message as the device should hear it.
struct Heard
{
    int tick;
    bool on;
    int channel;
    int key;
    bool operator<(const Heard& o) const
    {
        // At one time note-offs go first, so that a repeated key sounds again.
        return std::tie(tick, on, channel, key) < std::tie(o.tick, o.on, o.channel, o.key);
    }
};

// Milliseconds of song ticks under the tempo events (tick -> microseconds per quarter) in force.
double ticksToMs(int tick, int ticksPerQuarter, const std::map<int, std::uint32_t>& tempi)
{
    double ms = 0;
    int at = 0;
    std::uint32_t tempo = tempi.empty() ? 500000 : tempi.begin()->second;
    for (const auto& [time, value] : tempi) {
        if (time >= tick)
            break;
        ms += double(time - at) * tempo / ticksPerQuarter / 1000.0;
        at = time;
        tempo = value;
    }
    return ms + double(tick - at) * tempo / ticksPerQuarter / 1000.0;
}

// The sounding notes of a song in plain order (each tie chain one note) and its tempo events.
void soundingNotes(CMidi& song, std::vector<Heard>& heard, std::map<int, std::uint32_t>& tempi)
{
    if (CMidiTempo* tempo = song.GetTempoEvent())
        tempi[0] = tempo->GetMicrosecondsPerQuarter();
    for (int p = 0; p < song.GetPartCount(); ++p)
        for (int t = 0; t < song.GetPart(p)->GetTrackCount(); ++t) {
            CMidiTrack* track = song.GetPart(p)->GetTrack(t);
            for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e)) {
                if (auto* tempo = dynamic_cast<CMidiTempo*>(e);
                    tempo && p == 0 && (t == 0 || track->GetStaff()))
                    tempi[e->GetAbsoluteTime()] = tempo->GetMicrosecondsPerQuarter();
                auto* note = dynamic_cast<CMidiNote*>(e);
                if (!note || note->GetTiePrev() || !note->IsPlayable(0))
                    continue;
                const CMidiNote* last = note->GetTieEnd();
                heard.push_back({note->GetAbsoluteTime(), true, note->GetChannel(), note->GetKey()});
                heard.push_back({last->GetAbsoluteTime() + last->GetDuration(), false, note->GetChannel(),
                                 note->GetKey()});
            }
        }
    std::sort(heard.begin(), heard.end());
}

class PlaybackEndToEnd : public SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        logPath = folder.file("heard.log");
        setenv("VELMORA_MIDI_OUT_LOG", logPath.c_str(), 1);
        store().WriteProfileString(CMidiChannelRouter::kProfileSection, CMidiChannelRouter::kOutputNames,
                                   outputNames());
        m_previousRouter = vl::midi::GetChannelRouter();
        playback = std::make_unique<CMidiPlayback>();
        ASSERT_TRUE(playback->CreateHidden(nullptr));
        ASSERT_TRUE(CTimerLibrary::Load(playback->GetSafeHwnd()));
        router = std::make_unique<CMidiChannelRouter>();
        playback->SetRouter(router.get());
        vl::midi::SetChannelRouter(router.get());
        if (!*outputNames())
            return;
        for (const CMidiDeviceEntry& device : router->GetOutputDevices())
            if (device.GetName() == "Velmora MIDI log")
                logPort = device.GetPort();
        ASSERT_GT(logPort, 0);
        // The profile's name selected the log device alone.
        ASSERT_EQ(router->GetOutputMask(), 1u << logPort);
    }
    // The profile's output device names; empty selects the mapper.
    virtual const char* outputNames() const { return "Velmora MIDI log\n"; }
    void TearDown() override
    {
        if (playback)
            playback->StopPlayback();
        // Songs go first: their runs free their buffers through the library.
        songs.clear();
        score.reset();
        playback.reset();
        vl::midi::SetChannelRouter(m_previousRouter);
        router.reset();
        CTimerLibrary::Unload();
        unsetenv("VELMORA_MIDI_OUT_LOG");
        SettingsStoreFixture::TearDown();
    }

    bool pumpUntil(const std::function<bool()>& done, int seconds)
    {
        return pumpPlaybackUntil(*playback, done, std::chrono::seconds(seconds));
    }

    // Every instrument the song uses on the log device (the mapper without one), on a channel of its own.
    void routeToLog(CMidi& song)
    {
        int channel = 0;
        for (CMidiInstrument* instrument : song.GetInstrumentList()->GetInstruments()) {
            instrument->SetPort(std::uint32_t(std::max(logPort, 0)));
            instrument->SetChannel(std::uint8_t(channel == 9 ? ++channel : channel));
            instrument->SetChannelFixed(true);
            ++channel;
        }
    }

    // Plays the song from its start to its end and reads what the device heard (the library is finished
    // so that the device closes and its log is complete).
    std::vector<vl::MidiLogLine> playToEnd(CMidi& song)
    {
        song.StartPlayback();
        EXPECT_TRUE(song.IsPlaying());
        EXPECT_TRUE(pumpUntil([&] { return !song.IsPlaying(); }, 60)) << "playback did not end";
        song.StopPlayback();
        song.DeletePlayRun();
        CTimerLibrary::Unload();
        std::vector<vl::MidiLogLine> lines, notes;
        if (logPort > 0) {
            EXPECT_TRUE(vl::readMidiLog(logPath, lines));
        }
        for (const vl::MidiLogLine& line : lines)
            if (line.length == 3 && ((line.bytes[0] & 0xF0) == 0x90 || (line.bytes[0] & 0xF0) == 0x80))
                notes.push_back(line);
        return notes;
    }

    // The heard notes against the song's table: the same messages in the same order (any order inside one
    // tick), each at its scheduled time after the first, late by a margin on a busy machine, never early.
    // `playOrder` maps the song's notes to the order they play in (by default, as written).
    void expectHeard(CMidi& song, const std::vector<vl::MidiLogLine>& lines,
                     const std::function<std::vector<Heard>(const std::vector<Heard>&)>& playOrder = {})
    {
        std::vector<Heard> expected;
        std::map<int, std::uint32_t> tempi;
        soundingNotes(song, expected, tempi);
        if (playOrder)
            expected = playOrder(expected);
        ASSERT_EQ(lines.size(), expected.size());
        std::vector<Heard> actual;
        for (const vl::MidiLogLine& line : lines) {
            const bool on = (line.bytes[0] & 0xF0) == 0x90 && line.bytes[2] != 0;
            actual.push_back({0, on, line.bytes[0] & 0x0F, line.bytes[1]});
        }
        // Messages of one tick may come in any order among themselves (but offs before ons).
        for (size_t begin = 0; begin < expected.size();) {
            size_t end = begin;
            while (end < expected.size() && expected[end].tick == expected[begin].tick)
                ++end;
            for (size_t i = begin; i < end; ++i)
                actual[i].tick = expected[begin].tick;
            std::sort(actual.begin() + long(begin), actual.begin() + long(end));
            begin = end;
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(std::tie(actual[i].on, actual[i].channel, actual[i].key),
                      std::tie(expected[i].on, expected[i].channel, expected[i].key))
                << "message " << i << " at tick " << expected[i].tick;
        }
        // Lateness from the earliest message: the log counts from the device's opening, a little before
        // the song clock starts.
        const int tpq = song.GetTicksPerQuarter();
        std::vector<double> offsets;
        for (size_t i = 0; i < expected.size(); ++i)
            offsets.push_back(double(lines[i].timeUs) / 1000.0 - ticksToMs(expected[i].tick, tpq, tempi));
        const double start = *std::min_element(offsets.begin(), offsets.end());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_LE(offsets[i] - start, 400.0) << "message " << i << " late";
        // Every note-on has its note-off.
        std::map<std::pair<int, int>, int> sounding;
        for (const Heard& h : actual)
            sounding[{h.channel, h.key}] += h.on ? 1 : -1;
        for (const auto& [key, count] : sounding)
            EXPECT_EQ(count, 0) << "channel " << key.first << " key " << key.second;
    }

    TempDir folder;
    std::string logPath;
    int logPort = -1;
    std::unique_ptr<CMidiPlayback> playback;
    std::unique_ptr<CMidiChannelRouter> router;
    std::unique_ptr<SpannerFixture> score;
    std::vector<std::unique_ptr<PlaySong>> songs;

private:
    IMidiChannelRouter* m_previousRouter = nullptr;
};

// Two staves over two systems: a chord, a tie, a tempo change; instruments fixed to channels of the log.
TEST_F(PlaybackEndToEnd, AScoreBuiltInCodeIsHeardNoteForNoteOnTime)
{
    score = std::make_unique<SpannerFixture>(2, 2);
    SpannerFixture& s = *score;
    const std::uint32_t line = SpannerFixture::kMiddleLine;
    CStemChunk* chord = s.AddStem(s.at(0, 0), 100, line, 0, 4);
    chord->AddNote(new CNoteChunk(s.nextId++, line + 2, 0));
    chord->AddNote(new CNoteChunk(s.nextId++, line + 4, 0));
    s.AddStem(s.at(0, 0), 200, line + 1, 0, 4);
    CStemChunk* tiedFrom = s.AddStem(s.at(0, 0), 300, line + 3, 0, 4);
    CStemChunk* tiedTo = s.AddStem(s.at(0, 0), 400, line + 3, 0, 4);
    s.AddTie(SpannerFixture::Head(tiedFrom), SpannerFixture::Head(tiedTo));
    s.AddStem(s.at(1, 0), 100, line - 4, 0, 3);
    s.AddStem(s.at(1, 0), 200, line - 3, 0, 3);
    s.AddStem(s.at(0, 1), 100, line, 0, 4);
    s.AddStem(s.at(0, 1), 200, line + 1, 0, 4);
    s.AddStem(s.at(0, 1), 300, line, 0, 3);
    s.AddStem(s.at(1, 1), 100, line - 4, 0, 2);
    CUndoTransaction& t = s.transaction();
    t.Begin(0);
    CTempoMarkChunk* fast = CTempoMarkChunk::Create(&t, s.at(0, 0), 100, 7000);
    CTempoMarkChunk* faster = CTempoMarkChunk::Create(&t, s.at(0, 1), 100, 7000);
    t.End();
    ASSERT_TRUE(fast && faster);
    fast->SetData(4, 0, 200, true);
    faster->SetData(4, 0, 300, true);
    for (int y = 0; y < 2; ++y)
        for (int staff = 0; staff < 2; ++staff)
            s.at(staff, y)->ComputeEventTimes();
    CMidi* song = s.document.GetMidi();
    song->SetDocument(&s.document);
    s.document.GetScore()->LinkMidi(song);
    routeToLog(*song);

    std::vector<Heard> expected;
    std::map<int, std::uint32_t> tempi;
    soundingNotes(*song, expected, tempi);
    // Three chord notes, two quarters and a tied half, two halves; then two quarters, a half and a whole.
    ASSERT_EQ(expected.size(), 2u * 11u);
    ASSERT_EQ(tempi.size(), 2u) << "two tempo marks";

    expectHeard(*song, playToEnd(*song));
}

// Nothing is fixed: the router gives every instrument a channel of its own on the selected log device
// when playback starts, and the device hears each note on its instrument's channel.
TEST_F(PlaybackEndToEnd, InstrumentsThatAreNotFixedPlayOnTheChannelsTheRouterGave)
{
    score = std::make_unique<SpannerFixture>(3, 1);
    SpannerFixture& s = *score;
    const std::uint32_t line = SpannerFixture::kMiddleLine;
    s.AddStem(s.at(0, 0), 100, line, 0, 4);
    s.AddStem(s.at(0, 0), 200, line + 2, 0, 4);
    // A second voice on the first staff: an instrument of its own.
    s.AddStem(s.at(0, 0), 100, line - 4, 1, 4);
    s.AddStem(s.at(1, 0), 100, line - 2, 0, 3);
    s.AddStem(s.at(2, 0), 300, line + 1, 0, 4);
    for (int staff = 0; staff < 3; ++staff)
        s.at(staff, 0)->ComputeEventTimes();
    CMidi* song = s.document.GetMidi();
    song->SetDocument(&s.document);
    s.document.GetScore()->LinkMidi(song);
    std::vector<CMidiInstrument*> used;
    for (CMidiInstrument* instrument : song->GetInstrumentList()->GetInstruments())
        if (instrument->GetNoteCount() > 0) {
            EXPECT_FALSE(instrument->IsChannelFixed());
            used.push_back(instrument);
        }
    ASSERT_EQ(used.size(), 4u);

    const std::vector<vl::MidiLogLine> heard = playToEnd(*song);
    std::set<int> channels;
    for (const CMidiInstrument* instrument : used) {
        EXPECT_EQ(int(instrument->GetPort()), logPort);
        EXPECT_FALSE(instrument->IsPercussion());
        channels.insert(instrument->GetChannel());
    }
    // No two melodic instruments share while channels remain, and none sits on the percussion channel.
    EXPECT_EQ(channels.size(), used.size());
    EXPECT_EQ(channels.count(9), 0u);
    expectHeard(*song, heard);
}

// A drum style assigned from the second measure: its notes are rendered into the song as one undo step,
// undo takes them away, and after redo the device hears the kick and snare on the percussion channel
// from that measure on, with the staff's notes.
TEST_F(PlaybackEndToEnd, AnAutomaticDrumTrackFromTheSecondMeasureIsHeardOnThePercussionChannel)
{
    // The style lives in a private user folder for this test alone.
    struct DataHome
    {
        std::string old;
        bool had;
        explicit DataHome(const std::string& path) : had(std::getenv("XDG_DATA_HOME") != nullptr)
        {
            if (had)
                old = std::getenv("XDG_DATA_HOME");
            setenv("XDG_DATA_HOME", path.c_str(), 1);
        }
        ~DataHome() { had ? (void)setenv("XDG_DATA_HOME", old.c_str(), 1) : (void)unsetenv("XDG_DATA_HOME"); }
    } home(folder.path());
    CDrumPattern beat;
    beat.SetName("Beat");
    beat.AddEvent({0, 0, 0, 36, 500, 100});
    beat.AddEvent({0, 2, 0, 38, 500, 90});
    ASSERT_TRUE(beat.Save());
    score = std::make_unique<SpannerFixture>(1, 3);
    SpannerFixture& s = *score;
    for (int y = 0; y < 3; ++y) {
        s.AddStem(s.at(0, y), 100, SpannerFixture::kMiddleLine, 0, 4);
        s.at(0, y)->ComputeEventTimes();
    }
    CMidi* song = s.document.GetMidi();
    song->SetDocument(&s.document);
    s.document.GetScore()->LinkMidi(song);
    CMidiPart* part = song->GetPart(0);
    const int tracks = part->GetTrackCount();

    CDrumStyleAssignments plan;
    plan.Clear();
    plan.AddOpenEnded("Beat", 1);
    CUndoTransaction& t = s.transaction();
    t.Begin(0);
    t.Execute(new COpScoreDrumTrack(s.document.GetScore(), &plan, s.part));
    t.End();
    CMidiTrack* drums = part->GetExistingAutoDrumTrack();
    ASSERT_NE(drums, nullptr);
    const auto drumNotes = [&](const CMidiTrack* track) {
        std::vector<std::pair<int, int>> notes; // measure, key
        int index = 0;
        for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext(), ++index)
            for (CMidiTrackEvent* e : m->GetEvents())
                if (auto* note = dynamic_cast<CMidiNote*>(e))
                    notes.emplace_back(index, note->GetKey());
        return notes;
    };
    const std::vector<std::pair<int, int>> rendered = {{1, 36}, {1, 38}, {2, 36}, {2, 38}};
    EXPECT_EQ(drumNotes(drums), rendered);
    ASSERT_TRUE(s.undo().Undo());
    EXPECT_EQ(part->GetExistingAutoDrumTrack(), nullptr);
    EXPECT_EQ(part->GetTrackCount(), tracks);
    ASSERT_TRUE(s.undo().Redo());
    drums = part->GetExistingAutoDrumTrack();
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drumNotes(drums), rendered);

    const std::vector<vl::MidiLogLine> heard = playToEnd(*song);
    CMidiInstrument* percussion = song->GetInstrumentList()->GetPercussionInstrument();
    ASSERT_NE(percussion, nullptr);
    EXPECT_EQ(int(percussion->GetPort()), logPort);
    EXPECT_EQ(percussion->GetChannel(), 9);
    std::vector<int> drumKeys;
    for (const vl::MidiLogLine& line : heard)
        if ((line.bytes[0] & 0xF0) == 0x90 && line.bytes[2] != 0 && (line.bytes[0] & 0x0F) == 9)
            drumKeys.push_back(line.bytes[1]);
    EXPECT_EQ(drumKeys, (std::vector<int>{36, 38, 36, 38}));
    // The first of them after the first staff note: the drums start in the second measure.
    const auto firstOn = std::find_if(heard.begin(), heard.end(), [](const vl::MidiLogLine& line) {
        return (line.bytes[0] & 0xF0) == 0x90 && line.bytes[2] != 0;
    });
    ASSERT_NE(firstOn, heard.end());
    EXPECT_NE(firstOn->bytes[0] & 0x0F, 9);
    expectHeard(*song, heard);
}

// Moving a sounding instrument silences it on its old channel before it starts on the new one.
TEST_F(PlaybackEndToEnd, MovingASoundingInstrumentSilencesItsOldChannelOnTheDevice)
{
    songs.push_back(std::make_unique<PlaySong>(1));
    CMidiInstrument* piano = songs.back()->instrument(logPort, 2);
    piano->SetProgram(7);
    ASSERT_TRUE(router->AddInstrument(piano));
    ASSERT_TRUE(router->MoveInstrument(piano, logPort, 5));
    EXPECT_EQ(piano->GetChannel(), 5);
    EXPECT_EQ(router->GetOccupants().count({logPort, 5}), 1u);
    router->RemoveInstrument(piano);
    // Finishing the library closes the device, so that its log is complete.
    CTimerLibrary::Unload();
    std::vector<vl::MidiLogLine> lines;
    ASSERT_TRUE(vl::readMidiLog(logPath, lines));
    auto find = [&lines](BYTE status, int data1) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].bytes[0] == status && (data1 < 0 || lines[i].bytes[1] == data1))
                return int(i);
        return -1;
    };
    const int programOnOld = find(0xC2, 7);
    const int notesOffOnOld = find(0xB2, 123);
    const int programOnNew = find(0xC5, 7);
    ASSERT_GE(programOnOld, 0);
    ASSERT_GE(notesOffOnOld, 0) << "all notes off on the old channel";
    ASSERT_GE(programOnNew, 0);
    EXPECT_LT(programOnOld, notesOffOnOld);
    EXPECT_LT(notesOffOnOld, programOnNew);
}

// A closing repeat after the first system, played by the library's own timer: the device hears the first
// system twice, the second pass and everything after it a system later.
TEST_F(PlaybackEndToEnd, ARepeatedSystemIsHeardTwice)
{
    RepeatScore s;
    const std::uint32_t line = SpannerFixture::kMiddleLine;
    s.AddStem(s.at(0, 0), 100, line, 0, 3);
    s.AddStem(s.at(0, 0), 200, line + 2, 0, 3);
    s.AddStem(s.at(0, 1), 100, line + 4, 0, 3);
    s.AddStem(s.at(0, 2), 100, line + 6, 0, 2);
    CMidi* song = s.build();
    routeToLog(*song);
    constexpr int kSystem = 480;
    auto twice = [](const std::vector<Heard>& written) {
        std::vector<Heard> played;
        for (const Heard& h : written) {
            // A note-off at the end of the first system belongs to it.
            if (h.on ? h.tick < kSystem : h.tick <= kSystem)
                played.push_back(h);
            played.push_back({h.tick + kSystem, h.on, h.channel, h.key});
        }
        std::sort(played.begin(), played.end());
        return played;
    };
    std::vector<Heard> written;
    std::map<int, std::uint32_t> tempi;
    soundingNotes(*song, written, tempi);
    ASSERT_EQ(written.size(), 8u);
    ASSERT_EQ(twice(written).size(), 12u);
    const std::vector<vl::MidiLogLine> heard = playToEnd(*song);
    expectHeard(*song, heard, twice);
}

// A Standard MIDI File engraved by LilyPond, read and played as it stands.
TEST_F(PlaybackEndToEnd, AMidiFileIsHeardNoteForNoteOnTime)
{
    songs.push_back(std::make_unique<PlaySong>(0));
    CMidi& song = songs.back()->song;
    song.SetDocument(&songs.back()->host);
    CMidiFileReader reader{CString((vl::test::sourceDir() + "/tests/data/midi/lilypond-melody.mid").c_str())};
    ASSERT_TRUE(reader.Read(&song));
    routeToLog(song);
    std::vector<Heard> expected;
    std::map<int, std::uint32_t> tempi;
    soundingNotes(song, expected, tempi);
    ASSERT_GT(expected.size(), 10u);
    expectHeard(song, playToEnd(song));
}

// The default desktop: an empty profile selects the mapper, which plays through the built-in synthesizer;
// its sound goes to the audio file.
class AudiblePlayback : public PlaybackEndToEnd
{
protected:
    const char* outputNames() const override { return ""; }
};

TEST_F(AudiblePlayback, TheMapperSoundsEveryNoteNearItsTime)
{
    if (vl::Synthesizer::soundFontPath().empty())
        GTEST_SKIP() << "no General MIDI sound font installed";
    const std::string wavPath = folder.file("heard.wav");
    setenv("VELMORA_AUDIO_FILE", wavPath.c_str(), 1);
    ASSERT_EQ(router->GetOutputMask(), 1u);
    // Four short notes a second apart (120 a quarter at 480 ticks), each an eighth long.
    songs.push_back(std::make_unique<PlaySong>(2));
    PlaySong& f = *songs.back();
    CMidiInstrument* piano = f.instrument(0, 0);
    for (int i = 0; i < 4; ++i)
        f.note(i * 960, 240, 60 + 4 * i, piano);
    playToEnd(f.song);
    unsetenv("VELMORA_AUDIO_FILE");

    const Wave w = readWave(wavPath);
    ASSERT_GT(w.rate, 0u);
    // The first onset: the first 10 ms that sound.
    double first = -1;
    for (double at = 0; at + 0.01 < double(w.samples.size()) / w.channels / w.rate; at += 0.005)
        if (rms(w, at, at + 0.01) > 0.01) {
            first = at;
            break;
        }
    ASSERT_GE(first, 0.0) << "the file is silent";
    // Each later note starts near its time after the first: quiet just before, sounding just after.
    for (int i = 1; i < 4; ++i) {
        const double onset = first + i * 1.0;
        const double before = rms(w, onset - 0.3, onset - 0.1);
        const double after = rms(w, onset + 0.01, onset + 0.12);
        EXPECT_GT(after, 0.01) << "note " << i;
        EXPECT_LT(before, after / 2) << "note " << i;
    }
}

} // namespace
