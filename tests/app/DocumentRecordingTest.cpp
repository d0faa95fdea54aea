// The document's recording set-up in the program: which set-up commands are offered and ticked, Record
// New Track as one undo step, takes played by the replay input device through the timing library that Stop
// quantizes to the record view's grid (and in a score writes as notation), and a record view closed while
// armed. The program has no per-track view class: a stand-in view of one track takes its template's place.

#include "app/ChildFrame.h"
#include "app/DocumentCommands.h"
#include "app/DocumentRecording.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "dialogs/midi/MidiNewTrackDialog.h"
#include "elements/UndoList.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midiedit/MidiPerTrackView.h"
#include "midiedit/MidiView.h"
#include "midiedit/MidiViewBase.h"
#include "midiedit/MidiViewOpener.h"
#include "platform/msg/CmdUI.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayback.h"
#include "playback/RecordingSettings.h"
#include "tests/app/DocumentCommandsFixture.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/playback/PlaybackTestSupport.h"

#include <QWidget>

#include <fstream>

using namespace vl::test;

namespace {

// A per-track view as recording needs one: it shows a track and quantizes to a quarter.
class StandInTrackView : public CView, public CMidiView, public CMidiPerTrackView
{
    DECLARE_DYNCREATE(StandInTrackView)
public:
    static constexpr int kGrid = 120;
    CMidi* GetMidi() const override
    {
        auto* doc = dynamic_cast<CVelmora4Doc*>(GetDocument());
        return doc ? doc->GetMidi() : nullptr;
    }
    void UpdateView(CView*, LPARAM, CObject*) override {}
    CMidiTrack* GetTrack() const override { return m_track; }
    void SetTrack(CMidiTrack* track) override { m_track = track; }
    int GetQuantizeGrid() const override { return kGrid; }
    void OnDraw(CDC*) override {}

private:
    CMidiTrack* m_track = nullptr;
};
IMPLEMENT_DYNCREATE(StandInTrackView, CView)

// The notes of a track as "n60@120+120" and whether each is written in the score.
std::vector<std::string> notesOf(const CMidiTrack* track, bool withPeer = false)
{
    std::vector<std::string> out;
    for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e))
        if (auto* note = dynamic_cast<CMidiNote*>(e))
            out.push_back("n" + std::to_string(note->GetKey()) + "@" + std::to_string(note->GetAbsoluteTime()) +
                          "+" + std::to_string(note->GetDuration()) +
                          (withPeer && note->GetPeer() ? " written" : ""));
    return out;
}

class DocumentRecording : public DocumentCommandsFixture
{
protected:
    void SetUp() override
    {
        DocumentCommandsFixture::SetUp();
        // Middle C from 0.3 s to 0.6 s: 72 ticks in and 72 long at 120 a minute and 120 ticks a quarter.
        const std::string replay = dir.file("played.log");
        std::ofstream(replay) << "300000 90 3C 64\n600000 80 3C 00\n";
        setenv("VELMORA_MIDI_IN_REPLAY", replay.c_str(), 1);
        store().WriteProfileString(CMidiChannelRouter::kProfileSection, CMidiChannelRouter::kInputNames,
                                   "Velmora MIDI replay\n");
    }
    void TearDown() override
    {
        CMidiViewOpener::SetViewTemplate(CMidiViewOpener::kPianoRoll, nullptr);
        DocumentCommandsFixture::TearDown();
        m_trackViews.reset();
        unsetenv("VELMORA_MIDI_IN_REPLAY");
    }
    // The program with a template for per-track views; recordings without count-in or clicks.
    bool startWithTrackViews()
    {
        if (!start())
            return false;
        m_trackViews = std::make_unique<CMultiDocTemplate>(midiTemplate()->m_nIDResource, RUNTIME_CLASS(CVelmora4Doc),
                                                           RUNTIME_CLASS(CChildFrame),
                                                           RUNTIME_CLASS(StandInTrackView));
        CMidiViewOpener::SetViewTemplate(CMidiViewOpener::kPianoRoll, m_trackViews.get());
        CRecordingSettings::SetCountInBars(*app, 0);
        CRecordingSettings::SetMetronome(*app, false);
        return true;
    }
    static CMidiTrack* recordTrack(CVelmora4Doc& doc)
    {
        auto* view = dynamic_cast<StandInTrackView*>(doc.GetRecording().GetFirstView());
        return view ? view->GetTrack() : nullptr;
    }
    // Play records what the replay device plays; Stop finishes the take.
    static void recordTake(CVelmora4Doc& doc)
    {
        doc.OnCmdMsg(CVelmora4Doc::kCommandPlayPause, CN_COMMAND, nullptr, nullptr);
        ASSERT_TRUE(doc.GetMidi()->IsRecording());
        EXPECT_TRUE(pumpPlaybackUntil(
            *CMidiPlayback::Instance(), [&] { return notesOf(recordTrack(doc)).size() == 1; },
            std::chrono::seconds(10)));
        doc.OnCmdMsg(CVelmora4Doc::kCommandStop, CN_COMMAND, nullptr, nullptr);
        EXPECT_FALSE(doc.GetMidi()->IsRecording());
    }

    std::unique_ptr<CMultiDocTemplate> m_trackViews;
};

TEST_F(DocumentRecording, SetUpCommandsAreOfferedByTheDocumentAndTheInputsAndTickedByTheSetUp)
{
    ASSERT_TRUE(startWithTrackViews());
    ASSERT_TRUE(CDocumentRecording::IsMidiInputAvailable());
    CVelmora4Doc* score = newScore();
    CVelmora4Doc* midi = newMidi();
    ASSERT_NE(score, nullptr);
    ASSERT_NE(midi, nullptr);
    struct Case
    {
        const char* state;
        CVelmora4Doc* doc;
        UINT command;
        bool enabled;
        int check;
    };
    const auto run = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const CCmdUI ui = state(*c.doc, c.command);
            EXPECT_EQ(bool(ui.m_bEnabled), c.enabled) << c.state << " " << c.command;
            EXPECT_EQ(ui.m_nCheck, c.check) << c.state << " " << c.command;
        }
    };
    run({{"MIDI document", midi, CDocumentCommands::kRecordDrumKit, true, 0},
         {"MIDI document", midi, CDocumentCommands::kRecordNewTrack, true, 0},
         {"MIDI document", midi, CDocumentCommands::kStepTimeRecording, true, 0},
         {"MIDI document", midi, CDocumentCommands::kRecord, false, 0},
         {"score document", score, CDocumentCommands::kRecordDrumKit, false, 0},
         {"score document", score, CDocumentCommands::kRecordNewTrack, true, 0},
         {"score document", score, CDocumentCommands::kStepTimeRecording, true, 0}});

    // The drum kit armed on the track chosen in the new-track dialog; step time is not offered then.
    whenDialogShown([](CDialog& d) { d.SendMessage(WM_COMMAND, IDOK, 0); });
    command(*midi, CDocumentCommands::kRecordDrumKit);
    ASSERT_NE(recordTrack(*midi), nullptr);
    run({{"drum kit armed", midi, CDocumentCommands::kRecordDrumKit, true, 1},
         {"drum kit armed", midi, CDocumentCommands::kRecordNewTrack, true, 0},
         {"drum kit armed", midi, CDocumentCommands::kStepTimeRecording, false, 0}});
    // Armed, the command switches the drum kit.
    command(*midi, CDocumentCommands::kRecordDrumKit);
    EXPECT_TRUE(midi->HasRecordTarget());
    run({{"drum kit off", midi, CDocumentCommands::kRecordDrumKit, true, 0},
         {"drum kit off", midi, CDocumentCommands::kStepTimeRecording, true, 0}});

    // Without an input device only the drum kit can record.
    GetMidiChannelRouter()->SetDevices({CMidiDeviceEntry::Mapper()}, 1, {}, 0);
    run({{"no input", midi, CDocumentCommands::kRecordDrumKit, true, 0},
         {"no input", midi, CDocumentCommands::kRecordNewTrack, false, 0},
         {"no input", midi, CDocumentCommands::kStepTimeRecording, false, 0}});
}

TEST_F(DocumentRecording, RecordNewTrackIsOneUndoStepAndArmsAViewOnTheTrack)
{
    ASSERT_TRUE(startWithTrackViews());
    CVelmora4Doc* midi = newMidi();
    ASSERT_NE(midi, nullptr);
    CMidiPart* part = midi->GetMidi()->GetPart(0);
    const int tracks = part->GetTrackCount();
    const int steps = midi->GetUndoList().GetUndoCount();
    command(*midi, CDocumentCommands::kRecordNewTrack);
    EXPECT_EQ(part->GetTrackCount(), tracks + 1);
    EXPECT_EQ(midi->GetUndoList().GetUndoCount(), steps + 1);
    ASSERT_NE(recordTrack(*midi), nullptr);
    EXPECT_EQ(recordTrack(*midi), part->GetTrack(tracks));
    CString name;
    recordTrack(*midi)->GetName(&name);
    EXPECT_EQ(name, CString("new track"));
    EXPECT_EQ(state(*midi, CDocumentCommands::kRecordNewTrack).m_nCheck, 1);
    EXPECT_EQ(frame()->GetMiniConsole().GetButton(3)->IsChecked(), true);

    // Again: the set-up goes off, the track stays.
    command(*midi, CDocumentCommands::kRecordNewTrack);
    EXPECT_FALSE(midi->HasRecordTarget());
    EXPECT_EQ(state(*midi, CDocumentCommands::kRecordNewTrack).m_nCheck, 0);
    EXPECT_EQ(frame()->GetMiniConsole().GetButton(3)->IsChecked(), false);
    EXPECT_EQ(part->GetTrackCount(), tracks + 1);
}

TEST_F(DocumentRecording, RecordingTwoTracksFromTheInputsTilesTheirWindowsSecondAbove)
{
    ASSERT_TRUE(startWithTrackViews());
    CVelmora4Doc* midi = newMidi();
    ASSERT_NE(midi, nullptr);
    whenDialogShown([](CDialog& d) {
        d.CheckDlgButton(CMidiNewTrackDialog::kSecondSwitch, BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CMidiNewTrackDialog::kSecondSwitch, BN_CLICKED),
                      reinterpret_cast<LPARAM>(d.GetDlgItem(CMidiNewTrackDialog::kSecondSwitch)->m_hWnd));
        d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // The mini console's Record button.
    frame()->GetMiniConsole().OnRecord();
    CDocumentRecording& recording = midi->GetRecording();
    ASSERT_NE(recording.GetFirstView(), nullptr);
    ASSERT_NE(recording.GetSecondView(), nullptr);
    EXPECT_EQ(recording.GetRecordValue(), 60);
    EXPECT_FALSE(recording.IsDrumKit());
    const CRect area = frame()->GetMDIClientRect();
    const QRect upper = recording.GetSecondView()->GetParentFrame()->widget()->geometry();
    const QRect lower = recording.GetFirstView()->GetParentFrame()->widget()->geometry();
    EXPECT_EQ(upper, QRect(0, 0, area.Width(), area.Height() / 2));
    EXPECT_EQ(lower, QRect(0, area.Height() / 2, area.Width(), area.Height() / 2));
    // Record again: off.
    frame()->GetMiniConsole().OnRecord();
    EXPECT_FALSE(midi->HasRecordTarget());
}

TEST_F(DocumentRecording, ATakeInASongIsQuantizedToTheViewsGridWhenStopped)
{
    ASSERT_TRUE(startWithTrackViews());
    CVelmora4Doc* midi = newMidi();
    ASSERT_NE(midi, nullptr);
    ASSERT_EQ(midi->GetMidi()->GetTicksPerQuarter(), 120);
    CMidiViewBase::SetShuttle(true);
    command(*midi, CDocumentCommands::kRecordNewTrack);
    CMidiTrack* track = recordTrack(*midi);
    ASSERT_NE(track, nullptr);
    const int steps = midi->GetUndoList().GetUndoCount();
    recordTake(*midi);
    // Play switched the shuttle off; played 72 in and 72 long, lengthened onto quarters.
    EXPECT_FALSE(CMidiViewBase::IsShuttleOn());
    EXPECT_EQ(notesOf(track), std::vector<std::string>{"n60@120+120"});
    // The take, then its quantizing; the set-up is off.
    EXPECT_EQ(midi->GetUndoList().GetUndoCount(), steps + 2);
    EXPECT_FALSE(midi->HasRecordTarget());
    ASSERT_TRUE(midi->GetUndoList().Undo());
    EXPECT_EQ(notesOf(track).size(), 1u);
    EXPECT_NE(notesOf(track), std::vector<std::string>{"n60@120+120"});
}

TEST_F(DocumentRecording, ATakeInAScoreIsWrittenAsNotationWhenStopped)
{
    ASSERT_TRUE(startWithTrackViews());
    CVelmora4Doc* score = newScore();
    ASSERT_NE(score, nullptr);
    command(*score, CDocumentCommands::kRecordNewTrack);
    CMidiTrack* track = recordTrack(*score);
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->GetStaff(), nullptr);
    const int steps = score->GetUndoList().GetUndoCount();
    recordTake(*score);
    const std::vector<std::string> notes = notesOf(track, true);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(" written"), std::string::npos) << notes[0];
    EXPECT_EQ(score->GetUndoList().GetUndoCount(), steps + 2);
    EXPECT_FALSE(score->HasRecordTarget());
}

TEST_F(DocumentRecording, ClosingAnArmedViewTakesTheSetUpWithIt)
{
    ASSERT_TRUE(startWithTrackViews());
    CVelmora4Doc* midi = newMidi();
    ASSERT_NE(midi, nullptr);
    command(*midi, CDocumentCommands::kRecordNewTrack);
    CView* view = midi->GetRecording().GetFirstView();
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->SendMessage(WM_CLOSE);
    QCoreApplication::processEvents();
    EXPECT_FALSE(midi->HasRecordTarget());
    EXPECT_EQ(frame()->GetMiniConsole().GetButton(3)->IsChecked(), false);
    // Play then plays the song instead of recording into the closed view.
    midi->Play();
    EXPECT_FALSE(midi->GetMidi()->IsRecording());
    midi->OnMidiStop();
}

} // namespace
