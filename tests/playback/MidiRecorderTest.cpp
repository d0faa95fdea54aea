// Recording: input words turned into the song's events (real time, drum kit and step time), each take one
// undo step; the transport's record start against the stand-in library; a take through the real library
// from the replay input device; the virtual drum kit from key messages of a real window.

#include "playback/MidiRecorder.h"

#include "app/settings/ProgramCatalogue.h"
#include "dialogs/StepKeypad.h"
#include "dialogs/StepRecWnd.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasureRebuild.h"
#include "midi/QuantizeParams.h"
#include "platform/dl/Module.h"
#include "platform/midi/MidiLog.h"
#include "platform/msg/KeyState.h"
#include "platform/msg/MessageQueue.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayRun.h"
#include "playback/MidiPlayback.h"
#include "playback/RecordingSettings.h"
#include "playback/VirtualDrumKit.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/host/settings/SettingsStoreFixture.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vl::test;

namespace {

// A song whose document's edits go through one transaction into one undo list.
struct RecordSong : PlaySong
{
    CUndoList undo;
    CUndoTransaction transaction{nullptr, &undo, &host.counter};
    explicit RecordSong(int systems, int tracks = 1) : PlaySong(systems, tracks)
    {
        host.transaction = &transaction;
    }
    CMidiTrack* track() const { return part->GetTrack(0); }
};

DWORD word(int status, int d1, int d2, int channel = 0, int device = 0)
{
    return DWORD(status | channel) | DWORD(d1) << 8 | DWORD(d2) << 16 | DWORD(device) << 24;
}

// The track's notes and controllers as "n60@0+480 v100" and "c7=12864@100"; "drum" marks the song's
// percussion instrument.
std::vector<std::string> eventsOf(CMidi& song, const CMidiTrack* track)
{
    std::vector<std::string> out;
    char text[80];
    for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e)) {
        if (auto* note = dynamic_cast<CMidiNote*>(e)) {
            const bool drum = song.GetInstrumentList()->HasPercussionInstrument() &&
                              note->GetInstrument() == song.GetInstrumentList()->GetPercussionInstrument();
            std::snprintf(text, sizeof text, "n%d@%d+%d v%d%s", note->GetKey(), note->GetAbsoluteTime(),
                          note->GetDuration(), note->GetVelocity(), drum ? " drum" : "");
            out.push_back(text);
        } else if (auto* bend = dynamic_cast<CMidiPitchBend*>(e)) {
            std::snprintf(text, sizeof text, "bend%d@%d", bend->GetBend(), bend->GetAbsoluteTime());
            out.push_back(text);
        } else if (auto* pressure = dynamic_cast<CMidiChannelPressure*>(e)) {
            const auto* key = dynamic_cast<CMidiKeyPressure*>(e);
            std::snprintf(text, sizeof text, "pressure%d=%d@%d", key ? key->GetKey() : -1,
                          pressure->GetValue(), pressure->GetAbsoluteTime());
            out.push_back(text);
        } else if (auto* program = dynamic_cast<CMidiProgramChange*>(e)) {
            std::snprintf(text, sizeof text, "program%d@%d", program->GetProgram(),
                          program->GetAbsoluteTime());
            out.push_back(text);
        } else if (auto* control = dynamic_cast<CMidiControlEvent*>(e)) {
            std::snprintf(text, sizeof text, "c%d=%d@%d", control->GetController(), control->GetValue(),
                          control->GetAbsoluteTime());
            out.push_back(text);
        }
    }
    return out;
}

// The playback window without a library (nothing is sent), a router with two input devices and the
// program's settings.
class Recording : public SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        BuildProgramSettings(program, "");
        IPropertiesOwner::SetProgramSettings(&program);
        playback = std::make_unique<CMidiPlayback>();
        ASSERT_TRUE(playback->CreateHidden(nullptr));
        std::vector<CMidiInputDeviceEntry> inputs(2);
        inputs[1].index = 1;
        router.SetDevices({CMidiDeviceEntry::Mapper()}, 1, inputs, 0b110);
        playback->SetRouter(&router);
    }
    void TearDown() override
    {
        playback.reset();
        IPropertiesOwner::SetProgramSettings(nullptr);
        SettingsStoreFixture::TearDown();
    }
    static CMidiPlayRun* runOf(RecordSong& f) { return dynamic_cast<CMidiPlayRun*>(f.song.GetPlayRun()); }
    // A recorder begun without the transport: its run keeps plain time, as a recording run does.
    static CMidiRecorder* recorderOf(RecordSong& f, int mode)
    {
        runOf(f)->SetLinearOrder(true);
        CMidiRecorder* recorder = runOf(f)->EnsureRecorder();
        recorder->SetSingleTarget(f.track());
        recorder->Begin(mode);
        return recorder;
    }

    IPropertiesOwner program;
    CMidiChannelRouter router;
    std::unique_ptr<CMidiPlayback> playback;
};

TEST_F(Recording, InputWordsBecomeTheTakesEvents)
{
    struct Act
    {
        int time;
        DWORD word;
        UINT command = 0;
    };
    auto on = [](int key, int time, int velocity = 100, int channel = 0) {
        return Act{time, word(0x90, key, velocity, channel)};
    };
    auto off = [](int key, int time, int channel = 0) { return Act{time, word(0x80, key, 0, channel)}; };
    auto command = [](UINT id) { return Act{0, 0, id}; };
    const struct
    {
        const char* name;
        int mode;
        std::vector<Act> acts;
        std::vector<std::string> events;
        int position; // the step position afterwards; -1 unchecked
    } cases[] = {
        {"two note-ons before one note-off: the note-off ends the later one",
         0,
         {on(60, 0), on(60, 100, 90), off(60, 300), off(60, 500)},
         {"n60@0+500 v100", "n60@100+200 v90"},
         -1},
        {"a note-on of velocity 0 ends the note", 0, {on(64, 10), on(64, 250, 0)}, {"n64@10+240 v100"}, -1},
        {"step time 3/2 at 480 a quarter: 720 ticks, the position moves by 720",
         2,
         {command(314), on(60, 5), off(60, 9)},
         {"n60@0+720 v100"},
         720},
        {"a chord of three keys in step time moves the position once",
         2,
         {on(60, 0), on(64, 0), on(67, 0), off(60, 0), off(64, 0), off(67, 0)},
         {"n60@0+480 v100", "n64@0+480 v100", "n67@0+480 v100"},
         480},
        {"a key held across a one-beat move spans the move without the note value",
         2,
         {command(319), on(60, 0), command(325), off(60, 0)},
         {"n60@0+480 v100"},
         480},
        {"controller 7 then 39 at one time: one event with both bytes",
         0,
         {{100, word(0xB0, 7, 100)}, {100, word(0xB0, 39, 64)}},
         {"c7=12864@100"},
         -1},
        {"a fine value at another time is a controller of its own",
         0,
         {{100, word(0xB0, 7, 100)}, {101, word(0xB0, 39, 64)}, {200, word(0xB0, 64, 127)}},
         {"c7=12800@100", "c39=64@101", "c64=127@200"},
         -1},
        {"pitch bend, key and channel pressure and a program change on a track without staff",
         0,
         {{10, word(0xE0, 0, 64)},
          {20, word(0xE0, 127, 127)},
          {30, word(0xA0, 60, 33)},
          {40, word(0xD0, 44, 0)},
          {50, word(0xC0, 19, 0)}},
         {"bend0@10", "bend8191@20", "pressure60=33@30", "pressure-1=44@40", "program19@50"},
         -1},
        {"in drum-kit mode every note sounds the percussion instrument",
         1,
         {on(36, 0, 100, 9), on(42, 0, 100, 3), off(36, 240, 9), off(42, 120, 3)},
         {"n36@0+240 v100 drum", "n42@0+120 v100 drum"},
         -1},
        {"input during the count-in is dropped",
         0,
         {on(60, -100), off(60, 50), on(62, 60), off(62, 70)},
         {"n62@60+10 v100"},
         -1},
        {"a note-off without a note-on is ignored", 0, {off(60, 100)}, {}, -1},
        {"a device the router does not list, statuses below 0x80 and system messages are dropped",
         0,
         {{0, word(0x90, 60, 100, 0, 5)}, {0, 0x00003C10}, {0, 0x000000F8}, {0, 0x000000FC}},
         {},
         -1},
        {"drum keys in step time: only notes are taken",
         2,
         {{0, word(0xB0, 7, 100)}, on(60, 0), off(60, 0)},
         {"n60@0+480 v100"},
         480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordSong f(2);
        CMidiRecorder* recorder = recorderOf(f, c.mode);
        for (const Act& act : c.acts) {
            if (act.command)
                recorder->OnStepCommand(act.command);
            else
                recorder->ProcessInput(act.time, act.word);
        }
        EXPECT_EQ(eventsOf(f.song, f.track()), c.events);
        if (c.position >= 0) {
            EXPECT_EQ(runOf(f)->GetCurrentTime(), c.position);
        }
        recorder->End();
    }
}

TEST_F(Recording, NotesGoToTheTargetOfTheirRangeAndNowhereWithoutOne)
{
    RecordSong f(1, 2);
    CMidiTrack* low = f.part->GetTrack(0);
    CMidiTrack* high = f.part->GetTrack(1);
    CMidiRecorder* recorder = recorderOf(f, CMidiRecorder::kRealTime);
    recorder->SetTargets({low, high}, {59, 128});
    for (int key : {50, 59, 60, 127}) {
        recorder->ProcessInput(0, word(0x90, key, 100));
        recorder->ProcessInput(10, word(0x80, key, 0));
    }
    EXPECT_EQ(eventsOf(f.song, low), (std::vector<std::string>{"n50@0+10 v100", "n59@0+10 v100"}));
    EXPECT_EQ(eventsOf(f.song, high), (std::vector<std::string>{"n60@0+10 v100", "n127@0+10 v100"}));
    // The last target gone, input goes nowhere.
    recorder->RemoveTarget(low);
    recorder->RemoveTarget(high);
    EXPECT_FALSE(recorder->HasTarget());
    recorder->ProcessInput(20, word(0x90, 40, 100));
    recorder->ProcessInput(30, word(0x80, 40, 0));
    EXPECT_EQ(eventsOf(f.song, low).size(), 2u);
    recorder->End();
}

TEST_F(Recording, ATakeIsOneUndoStepAndAStepIsTakenBackOnTheKeypad)
{
    RecordSong f(2);
    f.note(0, 480, 72);
    const std::vector<std::string> before = eventsOf(f.song, f.track());
    CMidiRecorder* recorder = recorderOf(f, CMidiRecorder::kRealTime);
    recorder->ProcessInput(100, word(0x90, 60, 100));
    recorder->ProcessInput(200, word(0xB0, 1, 30));
    recorder->ProcessInput(2500, word(0x80, 60, 0));
    recorder->End();
    EXPECT_EQ(eventsOf(f.song, f.track()),
              (std::vector<std::string>{"n72@0+480 v100", "n60@100+2400 v100", "c1=3840@200"}));
    ASSERT_EQ(f.undo.GetUndoCount(), 1);
    EXPECT_EQ(f.undo.GetStepNames(CUndoList::kUndoCommand).front(), "Record midi");
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(eventsOf(f.song, f.track()), before);

    // Step time: two steps, then the keypad's undo takes back the second and steps back.
    recorder = recorderOf(f, CMidiRecorder::kStepTime);
    for (int key : {60, 62}) {
        recorder->ProcessInput(0, word(0x90, key, 90));
        recorder->ProcessInput(0, word(0x80, key, 0));
    }
    EXPECT_EQ(recorder->GetCompletedSteps(), 2);
    EXPECT_EQ(runOf(f)->GetCurrentTime(), 960);
    recorder->OnStepCommand(CMidiRecorder::kStepUndo);
    EXPECT_EQ(recorder->GetCompletedSteps(), 1);
    EXPECT_EQ(runOf(f)->GetCurrentTime(), 480);
    EXPECT_EQ(eventsOf(f.song, f.track()), (std::vector<std::string>{"n72@0+480 v100", "n60@0+480 v90"}));
    recorder->End();
    // The steps never reached the document's list.
    EXPECT_EQ(f.undo.GetUndoCount(), 0);
}

namespace {

// A score of one staff whose song is linked to it, recorded in real time into the staff's track.
struct ScoreTake
{
    vl::test::ScoreGrid score;
    CMidi* song = nullptr;
    CMidiPart* part = nullptr;
    CMidiTrack* track = nullptr;
    CMidiRecorder* recorder = nullptr;
    int bar = 0;
    int quarter = 0;

    explicit ScoreTake(int systems) : score(1, systems)
    {
        song = score.document.GetMidi();
        song->SetDocument(&score.document);
        score.document.GetScore()->LinkMidi(song);
        song->RenderAllParts();
        part = song->GetPart(0);
        for (int k = 0; k < part->GetTrackCount() && !track; ++k)
            if (part->GetTrack(k)->GetStaff() == score.staff(0))
                track = part->GetTrack(k);
        bar = part->GetSystem(0)->GetMeasureLength();
        quarter = song->GetTicksPerQuarter();
        auto* run = dynamic_cast<CMidiPlayRun*>(song->GetPlayRun());
        if (!track || !run)
            return;
        run->SetLinearOrder(true);
        recorder = run->EnsureRecorder();
        recorder->SetSingleTarget(track);
        recorder->Begin(CMidiRecorder::kRealTime);
    }
    // A key held from one tick to another.
    void play(int key, int from, int to) const
    {
        recorder->ProcessInput(from, word(0x90, key, 100));
        recorder->ProcessInput(to, word(0x80, key, 0));
    }
    // Stop writes the take as the document's recording does: quantized to quarters, then as notation.
    void write()
    {
        CUndoTransaction& transaction = score.transaction();
        CQuantizeParams params;
        params.transaction = &transaction;
        params.tolerance = quarter / 3;
        transaction.Begin(0);
        QuantizeTrackOnDuration(params, track, quarter, quarter);
        ConvertTrackToScore(track, transaction);
        transaction.End();
    }
    // (bar, key) of every head written in the score, "~" after the key of a head tied to the next.
    std::vector<std::pair<int, std::string>> written()
    {
        std::vector<std::pair<int, std::string>> heads;
        for (int y = 0; y < score.grid().GetSystemCount(); ++y)
            for (CVerticalEventChunk* column : score.at(0, y)->GetVerticalEvents())
                if (const auto* stem = dynamic_cast<const CStemChunk*>(column->GetVoiceElement(0)))
                    for (const CNoteChunk* head : stem->GetNotes())
                        heads.emplace_back(y, std::to_string(head->GetMidiPitch(false)) +
                                                  (head->GetOutgoingTieEnd() ? "~" : ""));
        return heads;
    }
};

} // namespace

// A take played past a score's last column: the score grows by columns whose measures take the notes (a
// song of its own grows by MIDI systems alone), the notation is written there when the take stops, and
// undoing the notation and the take leaves the score as it was.
TEST_F(Recording, ATakePastAScoresLastColumnGrowsTheScoreAndIsWrittenThere)
{
    ScoreTake f(1);
    ASSERT_NE(f.recorder, nullptr);
    const int bar = f.bar, quarter = f.quarter;
    ASSERT_EQ(bar, 4 * quarter);
    // A quarter in the second bar, one on the third bar's last beat and one in the fourth bar.
    f.play(67, bar + quarter, bar + 2 * quarter);
    f.play(72, 3 * bar - quarter, 3 * bar);
    f.play(74, 3 * bar + quarter, 3 * bar + 2 * quarter);
    f.recorder->End();
    EXPECT_EQ(f.score.grid().GetSystemCount(), 4);
    EXPECT_EQ(f.part->GetSystemCount(), 4);

    f.write();
    const std::vector<std::pair<int, std::string>> expected = {{1, "67"}, {2, "72"}, {3, "74"}};
    EXPECT_EQ(f.written(), expected);

    ASSERT_TRUE(f.score.undo().Undo());
    ASSERT_TRUE(f.score.undo().Undo());
    EXPECT_EQ(f.score.grid().GetSystemCount(), 1);
    EXPECT_EQ(f.part->GetSystemCount(), 1);
}

// A key held over the last barline of the take: whether the next bar was there before the take or grew for
// it, the note is written as a head on the last beat tied to a head on the next bar's first beat, and undo
// takes the take back whole.
TEST_F(Recording, AKeyHeldOverTheLastBarlineIsWrittenTiedIntoTheNextBar)
{
    for (int systems : {1, 2}) {
        SCOPED_TRACE(systems);
        ScoreTake f(systems);
        ASSERT_NE(f.recorder, nullptr);
        f.play(72, f.bar - f.quarter, f.bar + f.quarter);
        f.recorder->End();
        EXPECT_EQ(f.score.grid().GetSystemCount(), 2);
        f.write();
        const std::vector<std::pair<int, std::string>> expected = {{0, "72~"}, {1, "72"}};
        EXPECT_EQ(f.written(), expected);
        // Undoing the notation and the take leaves the score and its song as they were.
        ASSERT_TRUE(f.score.undo().Undo());
        ASSERT_TRUE(f.score.undo().Undo());
        EXPECT_TRUE(f.written().empty());
        EXPECT_EQ(f.score.grid().GetSystemCount(), systems);
        EXPECT_TRUE(eventsOf(*f.song, f.track).empty());
    }
}

TEST_F(Recording, StepMovesGoByBeatsBarsAndSystemsAndNeverDivideByZero)
{
    RecordSong f(2);
    CMidiRecorder* recorder = recorderOf(f, CMidiRecorder::kStepTime);
    const struct
    {
        UINT command;
        int position;
    } moves[] = {{324, 0}, {325, 480},  {327, 1920}, {325, 2400}, {326, 0},
                 {326, 0}, {327, 1920}, {327, 3840}, {327, 5760}, {324, 5280}};
    for (const auto& m : moves) {
        recorder->OnStepCommand(m.command);
        EXPECT_EQ(runOf(f)->GetCurrentTime(), m.position) << m.command;
    }
    recorder->End();

    // A 1/8 bar at one tick a quarter is 0 ticks long, and so is its beat: no move changes the position.
    RecordSong tiny(1);
    tiny.song.ApplyTicksPerQuarter(1);
    tiny.part->GetFirstSystem()->SetTimeSignature(1, 8, 24, 8);
    ASSERT_EQ(tiny.part->GetFirstSystem()->GetMeasureLength(), 0);
    ASSERT_EQ(tiny.part->GetFirstSystem()->GetTicksPerBeat(), 0);
    recorder = recorderOf(tiny, CMidiRecorder::kStepTime);
    for (UINT command : {324u, 325u, 326u, 327u}) {
        recorder->OnStepCommand(command);
        EXPECT_EQ(runOf(tiny)->GetCurrentTime(), 0) << command;
    }
    recorder->End();
}

// The transport's record start, against the stand-in library that keeps the timer and record parameters.
class StandInRecording : public Recording
{
protected:
    void SetUp() override
    {
        Recording::SetUp();
        ASSERT_TRUE(standIn.bind(playback->GetSafeHwnd()));
    }
    void TearDown() override
    {
        songs.clear();
        playback.reset();
        standIn.unbind();
        Recording::TearDown();
    }
    RecordSong& song()
    {
        songs.push_back(std::make_unique<RecordSong>(2));
        runOf(*songs.back())->EnsureRecorder()->SetSingleTarget(songs.back()->track());
        return *songs.back();
    }

    TimerStandIn standIn;
    std::vector<std::unique_ptr<RecordSong>> songs;
};

TEST_F(StandInRecording, StepTimeRunsNoTimerAndRecordingNeedsAnInputDeviceButTheDrumKit)
{
    UINT period = 0;
    WORD flags = 0;
    DWORD devices = 0;

    // Step time: period 0 and no clicks although the metronome is on.
    ASSERT_TRUE(CRecordingSettings::GetMetronome());
    RecordSong& step = song();
    EXPECT_TRUE(step.song.StartRecording(CMidiRecorder::kStepTime));
    standIn.timerData(&period, &flags, &devices);
    EXPECT_EQ(period, 0u);
    EXPECT_EQ(flags & (kTimerAccentClicks | kTimerBeatClicks), 0);
    EXPECT_EQ(devices, 0b11u); // router bits 1 and 2 are input devices 0 and 1
    playback->StopPlayback();

    // Real time: the clicks, the metronome's settings as commands, then the record start.
    standIn.clear();
    RecordSong& take = song();
    EXPECT_TRUE(take.song.StartRecording(CMidiRecorder::kRealTime));
    standIn.timerData(&period, &flags, &devices);
    EXPECT_EQ(period, 1u);
    EXPECT_EQ(flags, kTimerAccentClicks | kTimerBeatClicks);
    std::vector<DWORD> metronome;
    for (DWORD w : standIn.words())
        if (w >> 24 >= 138 && w >> 24 <= 144)
            metronome.push_back(w);
    EXPECT_EQ(metronome,
              (std::vector<DWORD>{PackCommand16(138, 0), PackCommand16(139, 9), PackCommand16(142, 42),
                                  PackCommand16(140, 120), PackCommand16(143, 42), PackCommand16(141, 90),
                                  PackCommand16(144, 2)}));
    // Two bars of count-in before the song's start.
    EXPECT_EQ(runOf(take)->GetOffset(), -2 * 1920);
    playback->StopPlayback();

    // Without an input device: real time fails with both flags off; the drum kit still starts.
    std::vector<CMidiInputDeviceEntry> none;
    router.SetDevices({CMidiDeviceEntry::Mapper()}, 1, none, 1);
    RecordSong& dead = song();
    EXPECT_FALSE(dead.song.StartRecording(CMidiRecorder::kRealTime));
    EXPECT_FALSE(playback->IsRecording());
    EXPECT_FALSE(playback->IsPlaying());
    EXPECT_TRUE(dead.song.StartRecording(CMidiRecorder::kDrumKit));
    EXPECT_TRUE(playback->IsRecording());
    standIn.timerData(&period, &flags, &devices);
    EXPECT_EQ(devices, 0u);
    playback->StopPlayback();
}

TEST_F(StandInRecording, TheDrumKitSendsCommand158OnChannel10OnceForAHeldKey)
{
    CVirtualDrumKit* kit = GetVirtualDrumKit();
    kit->LoadKeys();
    ASSERT_EQ(kit->FindNote('Z'), 35);
    ASSERT_EQ(kit->FindNote(CVirtualDrumKit::kShiftBit | 'Z'), -1);

    // A real window takes Z pressed, auto-repeated three times and let go, then Shift+Z and Space; the kit
    // pre-translates each key message as it comes, with the modifier state of its time. No output device
    // is selected: the kit still plays.
    router.SetOutputMask(0);
    kit->Start(CVirtualDrumKit::kInjectAsInput);
    struct KeyWindow : CWnd
    {
        CVirtualDrumKit* kit = nullptr;
        std::vector<bool> taken;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == WM_KEYDOWN || m == WM_KEYUP)
                taken.push_back(kit->PreTranslate(MSG{m_hWnd, m, w, l, 0, {}}));
            return CWnd::WindowProc(m, w, l);
        }
    } window;
    window.kit = kit;
    ASSERT_TRUE(
        window.Create(nullptr, "keys", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    auto send = [&](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat) {
        QKeyEvent e(type, key, modifiers, key == Qt::Key_Z ? "z" : " ", repeat);
        QApplication::sendEvent(window.widget(), &e);
    };
    send(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, false);
    for (int i = 0; i < 3; ++i) {
        send(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, true);
        send(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, true);
    }
    send(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, false);
    send(QEvent::KeyPress, Qt::Key_Z, Qt::ShiftModifier, false);
    send(QEvent::KeyRelease, Qt::Key_Z, Qt::ShiftModifier, false);
    send(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, false);
    kit->Stop();
    window.DestroyWindow();

    // Press, three repeats (key-downs only), release; Shift+Z down and up; Space.
    EXPECT_EQ(window.taken, (std::vector<bool>{true, true, true, true, true, true, true, false}));
    const DWORD noteOn = DWORD(158) << 24 | 85 << 16 | 35 << 8 | 0x99;
    const DWORD noteOff = DWORD(158) << 24 | 85 << 16 | 35 << 8 | 0x89;
    EXPECT_EQ(standIn.words(), (std::vector<DWORD>{noteOn, noteOff}));
}

} // namespace

namespace {

// A take through the real library: the replay device plays known notes, the library stamps and buffers
// them, the playback window drains them into the song; the metronome clicks into the MIDI log device.
class LiveRecording : public SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        replayPath = folder.file("played.log");
        logPath = folder.file("heard.log");
        // Middle C for half a second, then D from one second to 1.25 s.
        std::ofstream(replayPath) << "0 90 3C 64\n500000 80 3C 00\n1000000 90 3E 50\n1250000 80 3E 00\n";
        setenv("VELMORA_MIDI_IN_REPLAY", replayPath.c_str(), 1);
        setenv("VELMORA_MIDI_OUT_LOG", logPath.c_str(), 1);
        store().WriteProfileString(CMidiChannelRouter::kProfileSection, CMidiChannelRouter::kOutputNames,
                                   "Velmora MIDI log\n");
        store().WriteProfileString(CMidiChannelRouter::kProfileSection, CMidiChannelRouter::kInputNames,
                                   "Velmora MIDI replay\n");
        BuildProgramSettings(program, "");
        IPropertiesOwner::SetProgramSettings(&program);
        playback = std::make_unique<CMidiPlayback>();
        ASSERT_TRUE(playback->CreateHidden(nullptr));
        ASSERT_TRUE(CTimerLibrary::Load(playback->GetSafeHwnd()));
        router = std::make_unique<CMidiChannelRouter>();
        playback->SetRouter(router.get());
        for (const CMidiDeviceEntry& device : router->GetOutputDevices())
            if (device.GetName() == "Velmora MIDI log")
                logPort = device.GetPort();
        ASSERT_GT(logPort, 0);
        ASSERT_GE(router->GetInputDeviceMask(), 2u);
    }
    void TearDown() override
    {
        if (playback)
            playback->StopPlayback();
        song.reset();
        playback.reset();
        router.reset();
        CTimerLibrary::Unload();
        IPropertiesOwner::SetProgramSettings(nullptr);
        unsetenv("VELMORA_MIDI_IN_REPLAY");
        unsetenv("VELMORA_MIDI_OUT_LOG");
        SettingsStoreFixture::TearDown();
    }
    bool pumpUntil(const std::function<bool()>& done, int milliseconds)
    {
        return pumpPlaybackUntil(*playback, done, std::chrono::milliseconds(milliseconds));
    }

    TempDir folder;
    std::string replayPath, logPath;
    int logPort = -1;
    IPropertiesOwner program;
    std::unique_ptr<CMidiPlayback> playback;
    std::unique_ptr<CMidiChannelRouter> router;
    std::unique_ptr<RecordSong> song;
};

TEST_F(LiveRecording, ReplayedNotesLandAtTheirTimesAndTheMetronomeClicksIntoTheLog)
{
    CRecordingSettings::SetCountInBars(program, 0);
    CRecordingSettings::SetMetronomePort(program, logPort);
    ASSERT_EQ(CRecordingSettings::GetMetronomeChannel(), 9);
    song = std::make_unique<RecordSong>(4); // 4/4 at 120 a minute: a bar is two seconds
    auto* run = dynamic_cast<CMidiPlayRun*>(song->song.GetPlayRun());
    run->EnsureRecorder()->SetSingleTarget(song->track());
    ASSERT_TRUE(song->song.StartRecording(CMidiRecorder::kRealTime));
    EXPECT_EQ(run->GetOffset(), 0);

    // Two notes, then past the second bar's first beat for its accent.
    EXPECT_TRUE(pumpUntil([&] { return eventsOf(song->song, song->track()).size() == 2; }, 10000));
    pumpUntil([] { return false; }, 1300);
    playback->StopPlayback();
    EXPECT_FALSE(song->song.IsRecording());
    // The replay's stamps at 480 ticks a quarter and half a second a quarter.
    EXPECT_EQ(eventsOf(song->song, song->track()),
              (std::vector<std::string>{"n60@0+480 v100", "n62@960+240 v80"}));
    ASSERT_EQ(song->undo.GetUndoCount(), 1);

    // The clicks: accent 42/120 on the bar starts, 42/90 on the other beats, on channel 10, half a second
    // apart (late by a margin on a busy machine).
    CTimerLibrary::Unload();
    std::vector<vl::MidiLogLine> lines;
    ASSERT_TRUE(vl::readMidiLog(logPath, lines));
    std::vector<std::pair<int, int>> clicks; // (velocity, ms)
    for (const vl::MidiLogLine& line : lines)
        if (line.length == 3 && line.bytes[0] == 0x99 && line.bytes[2] != 0) {
            EXPECT_EQ(line.bytes[1], 42);
            clicks.emplace_back(line.bytes[2], int(line.timeUs / 1000));
        }
    ASSERT_GE(clicks.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(clicks[i].first, i % 4 == 0 ? 120 : 90) << "click " << i;
        EXPECT_NEAR(clicks[i].second - clicks[0].second, 500 * int(i), 150) << "click " << i;
    }
}

} // namespace

namespace {

MSG key(UINT message, WPARAM code)
{
    return MSG{nullptr, message, code, message == WM_KEYUP ? LPARAM(0xC0000001) : LPARAM(1), 0, {}};
}

TEST_F(Recording, TheStepKeyboardSizesToItsKeypadAndTurnsKeyPressesIntoOneCommandEach)
{
    RecordSong f(4);
    CMidiPlayRun* run = runOf(f);
    playback->AttachPlayRun(run);
    CMidiRecorder* recorder = recorderOf(f, CMidiRecorder::kStepTime);
    CStepRecWnd* window = recorder->GetStepKeyboard();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsWindowVisible());
    CString title;
    window->GetWindowText(title);
    EXPECT_EQ(title, "Step Time Recording Keyboard");

    // The keypad control is the picture's size; the check box and Close sit below it, inside the window.
    CRect pad, check, close, client;
    window->GetBitmapControl().GetWindowRect(&pad);
    window->GetDlgItem(CCheckedWindow::kCheckBox)->GetWindowRect(&check);
    window->GetDlgItem(IDCANCEL)->GetWindowRect(&close);
    window->GetClientRect(&client);
    EXPECT_EQ(pad.Size(), CSize(vl::stepkeypad::kWidth, vl::stepkeypad::kHeight));
    EXPECT_GT(check.top, pad.bottom);
    EXPECT_GE(close.top, pad.bottom);
    EXPECT_LE(close.right - pad.left, client.Width());
    EXPECT_EQ(window->GetBitmapControl().GetSelected(), 10);

    const struct
    {
        const char* name;
        bool ctrl;
        std::vector<MSG> messages;
        std::vector<bool> handled;
        int position; // the step position afterwards
        int selected; // the latched keypad key afterwards
    } cases[] = {
        {"Enter and its character: one beat",
         false,
         {key(WM_KEYDOWN, 13), key(WM_CHAR, 13), key(WM_KEYUP, 13)},
         {true, true, true},
         480,
         10},
        {"Right alone: one beat",
         false,
         {key(WM_KEYDOWN, VK_RIGHT), key(WM_KEYUP, VK_RIGHT)},
         {true, true},
         960,
         10},
        {"Ctrl+Right: one bar",
         true,
         {key(WM_KEYDOWN, VK_RIGHT), key(WM_KEYUP, VK_RIGHT)},
         {true, true},
         1920,
         10},
        {"keypad 5 latches area 7 and sets 1/8, its character is swallowed",
         false,
         {key(WM_KEYDOWN, 101), key(WM_CHAR, '5'), key(WM_KEYUP, 101)},
         {true, true, true},
         1920,
         7},
        {"\"dance\" typed elsewhere passes whole: letters are no keypad keys",
         false,
         {key(WM_KEYDOWN, 'D'), key(WM_CHAR, 'd'), key(WM_KEYDOWN, 'A'), key(WM_CHAR, 'a'),
          key(WM_KEYDOWN, 'N'), key(WM_CHAR, 'n'), key(WM_KEYDOWN, 'C'), key(WM_CHAR, 'c'),
          key(WM_KEYDOWN, 'E'), key(WM_CHAR, 'e')},
         {false, false, false, false, false, false, false, false, false, false},
         1920,
         7},
        {"keypad decimal undoes (no step yet) and keeps the latch",
         false,
         {key(WM_KEYDOWN, VK_DECIMAL), key(WM_CHAR, '.')},
         {true, true},
         1920,
         7},
        {"a command message", false, {MSG{nullptr, WM_COMMAND, 324, 0, 0, {}}}, {true}, 1440, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vl::setKeyDown(VK_CONTROL, c.ctrl);
        std::vector<bool> handled;
        for (const MSG& m : c.messages)
            handled.push_back(TranslateStepKey(m));
        vl::setKeyDown(VK_CONTROL, false);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(run->GetCurrentTime(), c.position);
        EXPECT_EQ(window->GetBitmapControl().GetSelected(), c.selected);
    }
    EXPECT_EQ(recorder->GetNoteNumerator(), 1);
    EXPECT_EQ(recorder->GetNoteDenominator(), 8);

    // A keypad click reaches the recorder too.
    NMHDR click{window->GetBitmapControl().GetSafeHwnd(), CCheckedWindow::kBitmapControl, 313};
    LRESULT result = 0;
    window->OnNotify(CCheckedWindow::kBitmapControl, reinterpret_cast<LPARAM>(&click), &result);
    EXPECT_EQ(recorder->GetNoteNumerator(), 3);

    // The picture as the user sees it.
    window->GetBitmapControl().PressByKey(VK_RIGHT, 1, TRUE);
    QCoreApplication::processEvents();
    // VELMORA_TEST_PICTURES names a folder that keeps the picture for a look.
    if (const char* folder = std::getenv("VELMORA_TEST_PICTURES"))
        window->widget()->grab().save(QString(folder) + "/step-keyboard.png");
    window->GetBitmapControl().PressByKey(VK_RIGHT, 1, FALSE);

    // Esc hides the window; the recorder still owns it and its keys still work.
    window->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(recorder->GetStepKeyboard(), window);
    EXPECT_TRUE(TranslateStepKey(key(WM_KEYDOWN, 98)));
    recorder->End();
    EXPECT_EQ(recorder->GetStepKeyboard(), nullptr);

    // No owner: keys pass.
    EXPECT_FALSE(TranslateStepKey(key(WM_KEYDOWN, 101)));
    EXPECT_FALSE(TranslateStepKey(key(WM_CHAR, '5')));
    playback->AttachPlayRun(nullptr);
}

TEST_F(LiveRecording, TheEndMarkerStopsOnlyOnceTheRecordBufferIsDrained)
{
    CRecordingSettings::SetCountInBars(program, 0);
    CRecordingSettings::SetMetronome(program, false);
    song = std::make_unique<RecordSong>(2);
    auto* run = dynamic_cast<CMidiPlayRun*>(song->song.GetPlayRun());
    CMidiRecorder* recorder = run->EnsureRecorder();
    recorder->SetSingleTarget(song->track());
    ASSERT_TRUE(song->song.StartRecording(CMidiRecorder::kDrumKit));
    // Whatever the input thread had put before the marker, and after it, is taken before the take ends.
    CTimerLibrary::StopRecord();
    const TimerEventRecord records[] = {{0, 0xFF643890, 0xFF643890, 0, 0},
                                        {100, 0xFF0000FC, 0xFF0000FC, 0, 0},
                                        {240, 0xFF003880, 0xFF003880, 0, 0}};
    for (const TimerEventRecord& r : records)
        CTimerLibrary::PutEvent(recorder->GetRecordBuffer(), &r);
    run->OnInputEvent();
    EXPECT_FALSE(playback->IsRecording());
    EXPECT_EQ(eventsOf(song->song, song->track()), (std::vector<std::string>{"n56@0+240 v100 drum"}));
    EXPECT_EQ(song->undo.GetUndoCount(), 1);
}

TEST_F(LiveRecording, DrumKeysAreRecordedThroughTheLibraryOnThePercussionInstrument)
{
    CRecordingSettings::SetCountInBars(program, 0);
    CRecordingSettings::SetMetronome(program, false);
    song = std::make_unique<RecordSong>(2);
    auto* run = dynamic_cast<CMidiPlayRun*>(song->song.GetPlayRun());
    run->EnsureRecorder()->SetSingleTarget(song->track());
    CVirtualDrumKit* kit = GetVirtualDrumKit();
    kit->LoadKeys();
    ASSERT_TRUE(song->song.StartRecording(CMidiRecorder::kDrumKit));
    ASSERT_TRUE(kit->IsActive());
    vl::setKeyDown(VK_SHIFT, false);
    vl::setKeyDown(VK_CONTROL, false);
    kit->KeyDown('X', 0);
    pumpUntil([] { return false; }, 300);
    kit->KeyUp('X', 0xC000);
    EXPECT_TRUE(pumpUntil([&] { return !eventsOf(song->song, song->track()).empty(); }, 5000));
    playback->StopPlayback();
    EXPECT_FALSE(kit->IsActive());
    const std::vector<std::string> events = eventsOf(song->song, song->track());
    ASSERT_EQ(events.size(), 1u);
    int key = 0, start = 0, duration = 0, velocity = 0;
    char drum[8] = {};
    ASSERT_EQ(std::sscanf(events[0].c_str(), "n%d@%d+%d v%d %7s", &key, &start, &duration, &velocity, drum),
              5);
    EXPECT_EQ(key, 36);
    EXPECT_EQ(velocity, CVirtualDrumKit::kVelocity);
    EXPECT_STREQ(drum, "drum");
    // Held for 300 ms at 480 ticks a half second, late by a margin on a busy machine.
    EXPECT_GE(duration, 280);
    EXPECT_LE(duration, 480);
}

} // namespace
