// The playback console in the running program, over a score or a MIDI file, with the MIDI log device as
// the only output device: what it shows, what its controls do to the song and to playback, and its rows.
#include "midiedit/console/MidiConsole.h"

#include "dialogs/EMFFrame.h"
#include "dialogs/Midi2ScoreDialog.h"
#include "dialogs/TempoDlg.h"
#include "midi/InstrumentNames.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "midiedit/MidiBaseFrame.h"
#include "midiedit/MidiConsoleViewProxy.h"
#include "midiedit/MidiViewBase.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/MDIFrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/midi/MidiLog.h"
#include "platform/wnd/SystemMetrics.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayRun.h"
#include "playback/PlaybackConsole.h"
#include "playback/PlaybackScheduler.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/records/InstrumentTemplateTable.h"
#include "tests/app/AppFixture.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/support/LeftDrag.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <tuple>

using namespace vl::test;

namespace {

const std::string kPiano = sourceDir() + "/tests/data/musicxml/piano.xml";

class ConsoleInProgram : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        logPath = dir.file("heard.log");
        setenv("VELMORA_MIDI_OUT_LOG", logPath.c_str(), 1);
        store().WriteProfileString(CMidiChannelRouter::kProfileSection, CMidiChannelRouter::kOutputNames,
                                   "Velmora MIDI log\n");
        ASSERT_TRUE(start());
    }
    void TearDown() override
    {
        if (CMidiConsole* console = CMidiConsole::GetConsole()) {
            console->SetConvertOnClose(false);
            console->Close();
        }
        AppFixture::TearDown();
        unsetenv("VELMORA_MIDI_OUT_LOG");
    }
    CVelmora4Doc* open(const std::string& source)
    {
        const std::string path = dir.file(std::filesystem::path(source).filename().string());
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        return dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(path.c_str()));
    }
    // The console on the document's song, opened unless it shows that song already.
    CMidiConsole* console(CVelmora4Doc* doc)
    {
        if (CMidiConsole* shown = CMidiConsole::GetConsole(); !shown || shown->GetSong() != doc->GetMidi())
            doc->OpenMidiConsole();
        return CMidiConsole::GetConsole();
    }
    static bool visible(CWnd& dialog, UINT id)
    {
        CWnd* control = dialog.GetDlgItem(static_cast<int>(id));
        return control && control->IsWindowVisible();
    }
    // Control changes (status Bx) of a controller the log device received.
    int controllerMessages(int controller) const
    {
        std::vector<vl::MidiLogLine> lines;
        vl::readMidiLog(logPath, lines);
        int count = 0;
        for (const vl::MidiLogLine& line : lines)
            if (line.length == 3 && (line.bytes[0] & 0xF0) == 0xB0 && line.bytes[1] == controller)
                ++count;
        return count;
    }
    // One note from tick 0 to tick 80000 at 120 ticks a quarter: a song of about eleven minutes.
    CVelmora4Doc* openLongSong()
    {
        static const unsigned char bytes[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0, 0,    0,    1,
                                              0,    0x78, 'M',  'T',  'r',  'k',  0,    0,    0, 14,   0,    0x90,
                                              0x3C, 0x40, 0x84, 0xF1, 0x00, 0x80, 0x3C, 0x40, 0, 0xFF, 0x2F, 0};
        const std::string path = dir.file("long.mid");
        writeFile(path, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
        return dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(path.c_str()));
    }
    // The piano's first row (its track has a staff), its score holding the program's templates as a
    // score made in the program does; null when any of it is missing.
    CTrackPlayRow* pianoRowWithTemplates(CVelmora4Doc*& doc, CMidiConsole*& c)
    {
        doc = open(kPiano);
        c = doc ? console(doc) : nullptr;
        CTrackPlayRow* row = c ? c->Rows().GetRow(0) : nullptr;
        if (!row || !row->GetTrack()->GetStaff())
            return nullptr;
        doc->GetScore()->GetInstrumentTemplates() =
            CInstrumentTemplateTable(CInstrumentTemplateTable::LoadDefaults{});
        return row;
    }
    // A small MIDI file's first row, with its document and console; null when any is missing.
    CTrackPlayRow* midiFileRow(CVelmora4Doc*& doc, CMidiConsole*& c)
    {
        doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(writeMidiFile("one.mid").c_str()));
        c = doc ? console(doc) : nullptr;
        return c ? c->Rows().GetRow(0) : nullptr;
    }
    static void click(CWnd& control)
    {
        control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        control.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }

    std::string logPath;
};


} // namespace

TEST_F(ConsoleInProgram, AScoreShowsItsOneDeviceLockAndTheDefaultTempoButton)
{
    CVelmora4Doc* doc = open(kPiano);
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsWindowVisible());
    // One enabled device: no "All devices" entry.
    ASSERT_EQ(c->DeviceCombo().GetCount(), 1);
    EXPECT_NE(static_cast<int>(c->DeviceCombo().GetItemData(0)), CMidiConsole::kAllDevices);
    // The log device has no separate sides: both on, neither to be changed.
    EXPECT_TRUE(c->IsLeftOn());
    EXPECT_TRUE(c->IsRightOn());
    EXPECT_FALSE(c->GetDlgItem(CMidiConsole::kLeft)->IsWindowEnabled());
    c->SendMessage(WM_COMMAND, MAKEWPARAM(CMidiConsole::kLeft, BN_CLICKED));
    EXPECT_TRUE(c->IsLeftOn());
    // The tempo of a score changes only through its dialog.
    EXPECT_FALSE(c->TempoBar().IsWindowVisible());
    EXPECT_TRUE(visible(*c, CMidiConsole::kDefaultTempo));
    EXPECT_TRUE(visible(*c, CMidiConsole::kLock));
    EXPECT_TRUE(visible(*c, CMidiConsole::kPartNameScore));
    EXPECT_FALSE(visible(*c, CMidiConsole::kPartNameMidi));
    EXPECT_GE(c->Rows().GetRowCount(), 2);
    // Opening it again for the same song closes it.
    doc->OpenMidiConsole();
    EXPECT_EQ(CMidiConsole::GetConsole(), nullptr);
}

TEST_F(ConsoleInProgram, AMidiFileShowsTheTempoBarAndClosingOffersItsConversion)
{
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(writeMidiFile("one.mid").c_str()));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetScore(), nullptr);
    // A MIDI file opens with its console.
    ASSERT_NE(CMidiConsole::GetConsole(), nullptr);
    EXPECT_EQ(CMidiConsole::GetConsole()->GetSong(), doc->GetMidi());
    EXPECT_TRUE(CMidiConsole::GetConsole()->IsWindowVisible());
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetProxy()->GetDocument(), doc);
    EXPECT_TRUE(c->TempoBar().IsWindowVisible());
    EXPECT_FALSE(visible(*c, CMidiConsole::kDefaultTempo));
    EXPECT_FALSE(visible(*c, CMidiConsole::kLock));
    EXPECT_TRUE(visible(*c, CMidiConsole::kPartNameMidi));
    EXPECT_FALSE(visible(*c, CMidiConsole::kPartNameScore));

    bool offered = false;
    runSteps({{whenShown<CMidi2ScoreDialog>(), [&offered] {
                   offered = true;
                   postClick(*shown<CMidi2ScoreDialog>(), IDCANCEL);
               }}});
    c->Close();
    EXPECT_TRUE(offered);
    EXPECT_EQ(CMidiConsole::GetConsole(), nullptr);

    // Closed on the way to another document's song (or by the devices dialog): no conversion.
    c = console(doc);
    ASSERT_NE(c, nullptr);
    c->SetConvertOnClose(false);
    c->Close();
    EXPECT_EQ(CMidiConsole::GetConsole(), nullptr);
    EXPECT_EQ(doc->GetScore(), nullptr);
}

TEST_F(ConsoleInProgram, TheConsoleFollowsTheActiveDocumentAndLetsGoOfOneThatCloses)
{
    auto* first = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(writeMidiFile("one.mid").c_str()));
    auto* second = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(writeMidiFile("two.mid").c_str()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto frameOf = [](CVelmora4Doc* doc) {
        POSITION pos = doc->GetFirstViewPosition();
        CView* view = pos ? doc->GetNextView(pos) : nullptr;
        return view ? view->GetParentFrame() : nullptr;
    };
    CFrameWnd* firstFrame = frameOf(first);
    CFrameWnd* secondFrame = frameOf(second);
    ASSERT_NE(firstFrame, nullptr);
    ASSERT_NE(secondFrame, nullptr);
    CMidiConsole* c = console(first);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetProxy()->GetDocument(), first);

    // Another document's MIDI window becomes active: the console moves there without offering to convert
    // the song it leaves (a dialog would stop the test).
    CMidiBaseFrame::FollowActivation(secondFrame, TRUE, firstFrame);
    c = CMidiConsole::GetConsole();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetSong(), second->GetMidi());
    EXPECT_EQ(c->GetProxy()->GetDocument(), second);
    // Back and forth between windows of one document changes nothing.
    CMidiBaseFrame::FollowActivation(secondFrame, TRUE, secondFrame);
    EXPECT_EQ(CMidiConsole::GetConsole(), c);

    // The document whose song the console shows closes: the console goes with it.
    second->OnCloseDocument();
    EXPECT_EQ(CMidiConsole::GetConsole(), nullptr);

    // A document whose last window closes while the console shows its song closes with the console: the
    // proxy alone keeps nothing open.
    c = console(first);
    ASSERT_NE(c, nullptr);
    firstFrame->DestroyWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(CMidiConsole::GetConsole(), nullptr);
    bool stillOpen = false;
    for (POSITION t = app->GetFirstDocTemplatePosition(); t;)
        if (CDocTemplate* docTemplate = app->GetNextDocTemplate(t))
            for (POSITION d = docTemplate->GetFirstDocPosition(); d;)
                stillOpen = stillOpen || docTemplate->GetNextDoc(d) == first;
    EXPECT_FALSE(stillOpen);
}

// Score windows (their frames are the image-and-score frames) move the console as MIDI windows do: each
// switch to another document's window reopens it once for that document (a second opening would close it).
TEST_F(ConsoleInProgram, SwitchingBetweenScoreWindowsMovesTheConsoleOncePerSwitch)
{
    CVelmora4Doc* first = open(kPiano);
    CVelmora4Doc* second = open(sourceDir() + "/tests/data/musicxml/musescore/dev-l3-002.xml");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* firstFrame = dynamic_cast<CEMFFrame*>(frameOf(first));
    auto* secondFrame = dynamic_cast<CEMFFrame*>(frameOf(second));
    ASSERT_NE(firstFrame, nullptr);
    ASSERT_NE(secondFrame, nullptr);
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    ASSERT_NE(main, nullptr);
    main->MDIActivate(secondFrame);
    QCoreApplication::processEvents();
    CMidiConsole* c = console(second);
    ASSERT_NE(c, nullptr);
    const std::pair<CEMFFrame*, CVelmora4Doc*> switches[] = {
        {firstFrame, first}, {secondFrame, second}, {firstFrame, first}};
    for (const auto& [frame, doc] : switches) {
        main->MDIActivate(frame);
        QCoreApplication::processEvents();
        CMidiConsole* now = CMidiConsole::GetConsole();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->GetSong(), doc->GetMidi());
        EXPECT_TRUE(now->IsWindowVisible());
    }
    // The same window activated again leaves it where it is.
    c = CMidiConsole::GetConsole();
    main->MDIActivate(firstFrame);
    QCoreApplication::processEvents();
    EXPECT_EQ(CMidiConsole::GetConsole(), c);
}

TEST_F(ConsoleInProgram, DraggingThePositionSeeksOnlyOnReleaseAndSkipsTwoRefreshes)
{
    CVelmora4Doc* doc = open(kPiano);
    ASSERT_NE(doc, nullptr);
    CMidi* song = doc->GetMidi();
    auto* run = dynamic_cast<CMidiPlayRun*>(song->GetPlayRun());
    ASSERT_NE(run, nullptr);
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    CLScroll& bar = c->PositionBar();
    int lo = 0, hi = 0;
    bar.GetRange(&lo, &hi);
    ASSERT_GT(hi, lo);
    const CRect thumb = bar.GetThumbRect();
    const int y = thumb.CenterPoint().y;
    const int before = run->GetCurrentTime();
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(thumb.left + 1, y));
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(thumb.left + 61, y));
    EXPECT_TRUE(c->IsDragging());
    EXPECT_EQ(run->GetCurrentTime(), before);
    c->RefreshPosition();
    EXPECT_EQ(c->GetSkipCount(), 2);
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(thumb.left + 61, y));
    EXPECT_FALSE(c->IsDragging());
    const int released = bar.GetPos();
    EXPECT_GT(released, lo);
    c->RefreshPosition();
    c->RefreshPosition();
    EXPECT_EQ(c->GetSkipCount(), 0);
    EXPECT_EQ(bar.GetPos(), released);
}

TEST_F(ConsoleInProgram, APositionBeyondSixteenBitsIsSoughtInFull)
{
    CVelmora4Doc* doc = openLongSong();
    ASSERT_NE(doc, nullptr);
    auto* run = dynamic_cast<CMidiPlayRun*>(doc->GetMidi()->GetPlayRun());
    ASSERT_NE(run, nullptr);
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    CLScroll& bar = c->PositionBar();
    int lo = 0, hi = 0;
    bar.GetRange(&lo, &hi);
    ASSERT_GT(hi, 70000);
    const CRect start = bar.GetThumbRect();
    const int y = start.CenterPoint().y;
    const int travel = bar.GetTrackRect().Width() - start.Width();
    const int to = start.left + travel * 9 / 10;
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.left + 1, y));
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to + 1, y));
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to + 1, y));
    EXPECT_GT(bar.GetTrackPos(), 65535);
    EXPECT_EQ(bar.GetPos(), bar.GetTrackPos());
    EXPECT_GT(run->GetCurrentTime(), 65535);
    c->SetConvertOnClose(false);
}

// Shuttle mode in the overview while the song plays: the press restarts playback in plain order at the
// pressed time, a move sends the running playback's scheduler to the new time, and the release stops
// playback where it is. (The library's clock is not waited for: tests running side by side share it.)
TEST_F(ConsoleInProgram, AShuttleSeekMovesTheRunningPlaybackAndStopsWhereReleased)
{
    CVelmora4Doc* doc = openLongSong();
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CMidiViewBase*>(doc->OpenMidiView(2, nullptr, nullptr));
    ASSERT_NE(view, nullptr);
    CMidi* song = doc->GetMidi();
    auto* run = dynamic_cast<CMidiPlayRun*>(song->GetPlayRun());
    ASSERT_NE(run, nullptr);
    doc->Play();
    ASSERT_TRUE(song->IsPlaying());
    ASSERT_FALSE(song->CanSeekWhilePlaying());
    CMidiViewBase::SetShuttle(true);
    // About 50 ticks a pixel: the two places lie seconds of music apart.
    view->SetZoomX(0.02);
    const int y = view->GetRulerHeight() + 20;
    const CPoint press(view->GetHeaderWidth() + 40, y), moved(view->GetHeaderWidth() + 240, y);
    const int pressTick = view->ClientToLogical(press.x, press.y).x;
    const int movedTick = view->ClientToLogical(moved.x, moved.y).x;
    // 240 ticks a second: the run may move on by a second or two between the steps.
    constexpr int kSlack = 480;
    ASSERT_GT(movedTick - pressTick, 4 * kSlack);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    EXPECT_TRUE(song->IsPlaying());
    EXPECT_TRUE(song->CanSeekWhilePlaying());
    EXPECT_NEAR(run->GetCurrentTime(), pressTick, kSlack);
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(moved.x, moved.y));
    ASSERT_NE(run->GetScheduler(), nullptr);
    EXPECT_EQ(run->GetScheduler()->GetPosition(), movedTick);
    EXPECT_TRUE(song->IsPlaying());
    const int where = run->GetPosition();
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(moved.x, moved.y));
    EXPECT_FALSE(song->IsPlaying());
    EXPECT_EQ(run->GetPosition(), where);
    CMidiViewBase::SetShuttle(false);
    if (CMidiConsole* c = CMidiConsole::GetConsole())
        c->SetConvertOnClose(false);
}

TEST_F(ConsoleInProgram, DefaultWhilePlayingSendsTheSettingsAgainAndPlaysOn)
{
    CVelmora4Doc* doc = open(kPiano);
    ASSERT_NE(doc, nullptr);
    CMidi* song = doc->GetMidi();
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    doc->Play();
    ASSERT_TRUE(song->IsPlaying());
    spinUntil([&] { return controllerMessages(7) > 0; }, 3000);
    const int volumesBefore = controllerMessages(7);
    c->SendMessage(WM_COMMAND, MAKEWPARAM(CMidiConsole::kDefault, BN_CLICKED));
    EXPECT_TRUE(song->IsPlaying());
    EXPECT_TRUE(spinUntil([&] { return controllerMessages(7) > volumesBefore; }, 3000));
    doc->OnMidiStop();
    ASSERT_FALSE(song->IsPlaying());
    c->SendMessage(WM_COMMAND, MAKEWPARAM(CMidiConsole::kDefault, BN_CLICKED));
    EXPECT_FALSE(song->IsPlaying());
}

TEST_F(ConsoleInProgram, MutingWhileAnotherIsSoloedTurnsTheSoloIntoMutes)
{
    CVelmora4Doc* doc = open(sourceDir() + "/tests/data/musicxml/musescore/dev-l4-006.xml");
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    CTrPlDlg& rows = c->Rows();
    ASSERT_GE(rows.GetRowCount(), 3);
    CTrackPlayRow* clicked = rows.GetRow(0);
    CTrackPlayRow* solo = rows.GetRow(1);
    click(solo->Check(CTrackPlayRow::kSolo));
    ASSERT_TRUE(solo->GetInstrument()->IsSoloed());
    // The solo shows every other channel muted, the clicked one too; the click takes its mute away.
    ASSERT_EQ(clicked->Check(CTrackPlayRow::kMute).GetCheck(), 1);
    click(clicked->Check(CTrackPlayRow::kMute));
    EXPECT_FALSE(solo->GetInstrument()->IsSoloed());
    EXPECT_EQ(solo->Check(CTrackPlayRow::kSolo).GetCheck(), 0);
    for (int r = 0; r < rows.GetRowCount(); ++r) {
        CMidiInstrument* in = rows.GetRow(r)->GetInstrument();
        const bool sounds = in->SharesChannelWith(solo->GetInstrument()) || in == clicked->GetInstrument();
        EXPECT_EQ(in->IsMuted(), !sounds) << r;
        EXPECT_EQ(rows.GetRow(r)->Check(CTrackPlayRow::kMute).GetCheck(), sounds ? 0 : 1) << r;
    }
}

TEST_F(ConsoleInProgram, AVolumeStepWhileStoppedIsWrittenAtTheStartInOneUndoStep)
{
    CVelmora4Doc* doc = open(kPiano);
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    CTrackPlayRow* row = c->Rows().GetRow(0);
    ASSERT_NE(row, nullptr);
    CMidiInstrument* in = row->GetInstrument();
    const int volume = in->GetVolume();
    const int steps = doc->GetUndoList().GetUndoCount();
    CMCScrollBar& bar = row->Bar(CTrackPlayRow::kVolume);
    c->Rows().SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(bar.GetSafeHwnd()));
    EXPECT_EQ(in->GetVolume(), volume - 1);
    EXPECT_EQ(doc->GetUndoList().GetUndoCount(), steps + 1);
    const std::vector<CString> names = doc->GetUndoList().GetStepNames(ID_EDIT_UNDO);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), CString("Change controller value"));
    auto* event =
        dynamic_cast<CMidiControlEvent*>(row->GetTrack()->FindLastEventBefore(1, vl::midi::kController, 7));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetAbsoluteTime(), 0);
    EXPECT_EQ(event->GetValue(), (volume - 1) * 128);
    // A page step while stopped only moves the bar.
    c->Rows().SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGEUP, 0), reinterpret_cast<LPARAM>(bar.GetSafeHwnd()));
    EXPECT_EQ(in->GetVolume(), volume - 1);
    EXPECT_EQ(bar.GetPos(), volume - 11);
}

// Default Tempo runs the score's tempo dialog; OK changes the default tempo in one undo step.
TEST_F(ConsoleInProgram, DefaultTempoChangesTheScoresTempoInOneUndoStep)
{
    CVelmora4Doc* doc = open(kPiano);
    ASSERT_NE(doc, nullptr);
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    const int steps = doc->GetUndoList().GetUndoCount();
    int startTempo = 0;
    runSteps({{whenShown<CTempoDlg>(), [&startTempo] {
                   CTempoDlg& dialog = *shown<CTempoDlg>();
                   startTempo = dialog.m_tempo;
                   dialog.SetDlgItemText(1002, "90");
                   postClick(dialog, IDOK);
               }}});
    c->SendMessage(WM_COMMAND, MAKEWPARAM(CMidiConsole::kDefaultTempo, BN_CLICKED));
    EXPECT_EQ(startTempo, 120);
    std::uint16_t beat = 0, bpm = 0;
    std::uint8_t dots = 0;
    doc->GetScore()->GetDefaultTempo(beat, dots, bpm);
    EXPECT_EQ(std::make_tuple(int(beat), int(dots), int(bpm)), std::make_tuple(4, 0, 90));
    EXPECT_EQ(doc->GetUndoList().GetUndoCount(), steps + 1);
    // Stopped, the console shows the tempo the song now starts with, and the song plays it.
    ASSERT_FALSE(doc->GetMidi()->IsPlaying());
    EXPECT_NEAR(c->GetTempoShown(), 90, 0.5);
    EXPECT_EQ(doc->GetMidi()->GetTempoEvent()->GetBeatsPerMinute(), 90);
    doc->Play();
    auto* run = dynamic_cast<CMidiPlayRun*>(doc->GetMidi()->FindPlayRun());
    ASSERT_NE(run, nullptr);
    EXPECT_NEAR(60000000.0 / run->GetTempo(), 90, 0.5);
    doc->OnMidiStop();
    // Undone, the song and the console's text (told by the document's refresh) go back to 120.
    ASSERT_TRUE(doc->GetUndoList().Undo());
    EXPECT_EQ(doc->GetMidi()->GetTempoEvent()->GetBeatsPerMinute(), 120);
    doc->UpdateAllViews(nullptr);
    EXPECT_NEAR(c->GetTempoShown(), 120, 0.5);
    ASSERT_TRUE(doc->GetUndoList().Redo());

    // Cancel changes nothing.
    runSteps({{whenShown<CTempoDlg>(), [] { postClick(*shown<CTempoDlg>(), IDCANCEL); }}});
    c->SendMessage(WM_COMMAND, MAKEWPARAM(CMidiConsole::kDefaultTempo, BN_CLICKED));
    EXPECT_EQ(doc->GetUndoList().GetUndoCount(), steps + 1);
}

// A template's name typed into column 4 gives the row's staff that template's program on every voice and
// names the track, in one undo step "Change staff name".
TEST_F(ConsoleInProgram, AnInstrumentTemplateNamedInColumnFourIsApplied)
{
    CVelmora4Doc* doc = nullptr;
    CMidiConsole* c = nullptr;
    CTrackPlayRow* row = pianoRowWithTemplates(doc, c);
    ASSERT_NE(row, nullptr);
    CStaff* staff = row->GetTrack()->GetStaff();
    const CInstrumentTemplateTable& table = doc->GetScore()->GetInstrumentTemplates();
    ASSERT_GT(table.GetCount(), 1);
    int chosen = -1;
    for (int i = 0; i < table.GetCount() && chosen < 0; ++i)
        if (table.GetAt(i).program != staff->GetVoiceProgram(0) && !table.GetName(i).IsEmpty())
            chosen = i;
    ASSERT_GE(chosen, 0);
    CString typed = table.GetName(chosen);
    typed.MakeUpper();
    const int steps = doc->GetUndoList().GetUndoCount();
    row->Combo(CTrackPlayRow::kInstrument).SetWindowText(typed);
    c->Rows().OnRowEdit(0, CTrackPlayRow::kInstrument, CMCComboBox::kEditChange);
    for (int voice = 0; voice < 4; ++voice)
        EXPECT_EQ(staff->GetVoiceProgram(voice), table.GetAt(chosen).program & 0x7F) << voice;
    CString name;
    row->GetTrack()->GetName(&name);
    EXPECT_EQ(name, typed);
    EXPECT_EQ(doc->GetUndoList().GetUndoCount(), steps + 1);
    const std::vector<CString> names = doc->GetUndoList().GetStepNames(ID_EDIT_UNDO);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), CString("Change staff name"));
    // Undo gives the staff its name and programs back.
    const std::uint8_t before = table.GetAt(chosen).program & 0x7F;
    ASSERT_TRUE(doc->GetUndoList().Undo());
    EXPECT_EQ(staff->GetName(), CString("Piano"));
    EXPECT_NE(staff->GetVoiceProgram(0), before);
}

// A row that changes the song has the document's MIDI views drawn again.
TEST_F(ConsoleInProgram, ARowEditRedrawsTheMidiViews)
{
    CVelmora4Doc* doc = open(kPiano);
    ASSERT_NE(doc, nullptr);
    CView* overview = doc->OpenMidiView(2, nullptr, nullptr);
    ASSERT_NE(overview, nullptr);
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    CTrackPlayRow* row = c->Rows().GetRow(0);
    ASSERT_NE(row, nullptr);
    CRect dirty;
    const struct
    {
        const char* edit;
        std::function<void()> act;
    } cases[] = {
        {"program",
         [&] {
             row->Combo(CTrackPlayRow::kProgram).SetCurSel(row->GetInstrument()->GetProgram() == 40 ? 41 : 40);
             c->Rows().OnRowEdit(0, CTrackPlayRow::kProgram, CMCComboBox::kSelChange);
         }},
        {"volume step",
         [&] {
             c->Rows().SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEUP, 0),
                                   reinterpret_cast<LPARAM>(row->Bar(CTrackPlayRow::kVolume).GetSafeHwnd()));
         }},
        {"channel",
         [&] {
             row->Combo(CTrackPlayRow::kChannel).SetCurSel(row->GetInstrument()->GetChannel() == 5 ? 6 : 5);
             c->Rows().OnRowEdit(0, CTrackPlayRow::kChannel, CMCComboBox::kSelChange);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.edit);
        overview->ValidateRect(nullptr);
        ASSERT_FALSE(overview->GetUpdateRect(&dirty));
        k.act();
        EXPECT_TRUE(overview->GetUpdateRect(&dirty));
        row = c->Rows().GetRow(0);
        ASSERT_NE(row, nullptr);
    }
}

// A device with separate sides: L and R pick the sides the volume bar sets; both off is never left, and a
// double click keeps one side alone.
TEST_F(ConsoleInProgram, LeftAndRightChooseTheSidesOfADeviceThatHasThem)
{
    CVelmora4Doc* doc = open(kPiano);
    ASSERT_NE(doc, nullptr);
    CMidiChannelRouter* router = GetMidiChannelRouter();
    ASSERT_NE(router, nullptr);
    std::vector<CMidiDeviceEntry> outputs = router->GetOutputDevices();
    ASSERT_FALSE(outputs.empty());
    for (CMidiDeviceEntry& device : outputs) {
        device.caps.wTechnology = MOD_SYNTH;
        device.caps.dwSupport |= MIDICAPS_LRVOLUME;
    }
    router->SetDevices(outputs, router->GetOutputMask(), router->GetInputDevices(), router->GetInputDeviceMask());
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->DeviceCombo().GetCount(), 1);
    EXPECT_TRUE(c->GetDlgItem(CMidiConsole::kLeft)->IsWindowEnabled());
    EXPECT_TRUE(c->GetDlgItem(CMidiConsole::kRight)->IsWindowEnabled());
    // The song keeps its volumes by the router's ports (the mapper is port 0).
    const int device = static_cast<int>(c->DeviceCombo().GetItemData(0));
    CMidi* song = doc->GetMidi();
    const auto press = [c](UINT id, UINT code) { c->SendMessage(WM_COMMAND, MAKEWPARAM(id, code)); };
    const struct
    {
        const char* step;
        UINT id, code;
        bool left, right;
    } cases[] = {
        {"L off", CMidiConsole::kLeft, BN_CLICKED, false, true},
        {"R off too brings L back", CMidiConsole::kRight, BN_CLICKED, true, false},
        {"R on", CMidiConsole::kRight, BN_CLICKED, true, true},
        {"R alone", CMidiConsole::kRight, BN_DOUBLECLICKED, false, true},
        {"L alone", CMidiConsole::kLeft, BN_DOUBLECLICKED, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.step);
        press(k.id, k.code);
        EXPECT_EQ(c->IsLeftOn(), k.left);
        EXPECT_EQ(c->IsRightOn(), k.right);
    }
    // With the left side alone, the bar sets the left side only.
    const DWORD right = song->GetDeviceVolumeRight(device);
    const int shown = static_cast<int>(std::lround(c->GetVolumeShown()));
    ASSERT_GE(shown, 10);
    c->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGEUP, 0), reinterpret_cast<LPARAM>(c->VolumeBar().GetSafeHwnd()));
    EXPECT_EQ(song->GetDeviceVolumeLeft(device), DWORD(shown - 10) * 65535u / 100u);
    EXPECT_EQ(song->GetDeviceVolumeRight(device), right);
    EXPECT_NEAR(c->GetVolumeShown(), shown - 10, 0.5);
}

// The console's own controls reach the song: the tempo bar of a MIDI file sets the playing run's tempo,
// the transposition list the song's transposition, Lock the channel lock, and both instrument buttons open
// the instrument settings.
TEST_F(ConsoleInProgram, TempoTranspositionLockAndInstrumentButtonsReachTheSong)
{
    auto* midiDoc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(writeMidiFile("one.mid").c_str()));
    ASSERT_NE(midiDoc, nullptr);
    CMidiConsole* c = console(midiDoc);
    ASSERT_NE(c, nullptr);
    midiDoc->Play();
    ASSERT_TRUE(midiDoc->GetMidi()->IsPlaying());
    auto* run = dynamic_cast<CMidiPlayRun*>(midiDoc->GetMidi()->FindPlayRun());
    ASSERT_NE(run, nullptr);
    const double tempo = c->GetTempoShown();
    const auto tempoBar = reinterpret_cast<LPARAM>(c->TempoBar().GetSafeHwnd());
    c->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), tempoBar);
    EXPECT_NEAR(c->GetTempoShown(), tempo + 1, 0.5);
    EXPECT_NEAR(60000000.0 / run->GetTempo(), tempo + 1, 0.5);
    c->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGEUP, 0), tempoBar);
    EXPECT_NEAR(60000000.0 / run->GetTempo(), tempo - 9, 0.5);
    midiDoc->OnMidiStop();
    c->SetConvertOnClose(false);

    CVelmora4Doc* doc = open(kPiano);
    ASSERT_NE(doc, nullptr);
    c = console(doc);
    ASSERT_NE(c, nullptr);
    CMidi* song = doc->GetMidi();
    // The list runs from +24 down to -24.
    c->TranspositionCombo().SetCurSel(24 - 3);
    c->SendMessage(WM_COMMAND, MAKEWPARAM(CMidiConsole::kTransposition, CMCComboBox::kSelChange));
    EXPECT_EQ(song->GetTransposition(), 3);
    c->TranspositionCombo().SetCurSel(24 + 12);
    c->SendMessage(WM_COMMAND, MAKEWPARAM(CMidiConsole::kTransposition, CMCComboBox::kSelChange));
    EXPECT_EQ(song->GetTransposition(), -12);

    for (bool lock : {true, false}) {
        c->CheckDlgButton(CMidiConsole::kLock, lock ? BST_CHECKED : BST_UNCHECKED);
        c->SendMessage(WM_COMMAND, MAKEWPARAM(CMidiConsole::kLock, BN_CLICKED));
        EXPECT_EQ(song->AreChannelsLocked(), lock);
    }

    for (UINT button : {CMidiConsole::kInstrument, CMidiConsole::kSetInstrument}) {
        SCOPED_TRACE(button);
        bool opened = false;
        runSteps({{[] { return shownModalDialog() != nullptr; }, [&opened] {
                       opened = true;
                       postClick(*shownModalDialog(), IDCANCEL);
                   }}});
        c->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED));
        EXPECT_TRUE(opened);
        EXPECT_EQ(CMidiConsole::GetConsole(), c);
    }
}

// Column 3 of a MIDI file's row renames its track (which has no staff) in one undo step.
TEST_F(ConsoleInProgram, RenamingATrackWithoutAStaffIsOneUndoStep)
{
    CVelmora4Doc* doc = nullptr;
    CMidiConsole* c = nullptr;
    CTrackPlayRow* row = midiFileRow(doc, c);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetTrack()->GetStaff(), nullptr);
    CString before;
    row->GetTrack()->GetName(&before);
    const int steps = doc->GetUndoList().GetUndoCount();
    // The edit holds the name itself: leaving it untouched renames nothing.
    CString shown;
    row->GetControl(CTrackPlayRow::kNameEdit)->GetWindowText(shown);
    EXPECT_EQ(shown, before);
    c->Rows().OnRowEdit(0, CTrackPlayRow::kNameEdit, EN_KILLFOCUS);
    EXPECT_EQ(doc->GetUndoList().GetUndoCount(), steps);
    row->GetControl(CTrackPlayRow::kNameEdit)->SetWindowText("Melody");
    c->Rows().OnRowEdit(0, CTrackPlayRow::kNameEdit, EN_KILLFOCUS);
    CString name;
    row->GetTrack()->GetName(&name);
    EXPECT_EQ(name, CString("Melody"));
    EXPECT_EQ(doc->GetUndoList().GetUndoCount(), steps + 1);
    const std::vector<CString> names = doc->GetUndoList().GetStepNames(ID_EDIT_UNDO);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), CString("Change staff name"));
    // The same text again opens no step.
    c->Rows().OnRowEdit(0, CTrackPlayRow::kNameEdit, EN_KILLFOCUS);
    EXPECT_EQ(doc->GetUndoList().GetUndoCount(), steps + 1);
    ASSERT_TRUE(doc->GetUndoList().Undo());
    row->GetTrack()->GetName(&name);
    EXPECT_EQ(name, before);
    c->SetConvertOnClose(false);
}

// In the Color by Part mode the channel box opens the colour dialog; a new colour becomes the colour of the
// staff's instrument template, in one undo step, and the box shows it.
TEST_F(ConsoleInProgram, TheChannelBoxChangesThePartColourInOneStep)
{
    constexpr UINT kColouring = 160;
    constexpr int kByPart = 2;
    app->SetSettingDword(kColouring, kByPart);
    CVelmora4Doc* doc = nullptr;
    CMidiConsole* c = nullptr;
    CTrackPlayRow* row = pianoRowWithTemplates(doc, c);
    ASSERT_NE(row, nullptr);
    CStaff* staff = row->GetInstrument()->GetStaff();
    ASSERT_NE(staff, nullptr);
    staff->SetTemplateIndex(0);
    ASSERT_NE(staff->GetInstrumentTemplate(), nullptr);
    const COLORREF before = staff->GetInstrumentTemplate()->colour;
    const COLORREF chosen = before == RGB(0, 128, 255) ? RGB(200, 30, 40) : RGB(0, 128, 255);
    const int steps = doc->GetUndoList().GetUndoCount();
    vl::setCommonDialogHook([chosen](QDialog& d) {
        auto& colours = static_cast<QColorDialog&>(d);
        colours.setCurrentColor(QColor(GetRValue(chosen), GetGValue(chosen), GetBValue(chosen)));
        return true;
    });
    c->Rows().OnRowEdit(0, CTrackPlayRow::kChannelBox, CMCStatic::kClicked);
    vl::setCommonDialogHook(nullptr);
    EXPECT_EQ(staff->GetInstrumentTemplate()->colour, chosen);
    EXPECT_EQ(static_cast<CChanBox*>(row->GetControl(CTrackPlayRow::kChannelBox))->GetColor(), chosen);
    EXPECT_EQ(doc->GetUndoList().GetUndoCount(), steps + 1);
    ASSERT_TRUE(doc->GetUndoList().Undo());
    EXPECT_EQ(staff->GetInstrumentTemplate()->colour, before);
    // The same colour chosen again changes nothing.
    vl::setCommonDialogHook([before](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(
            QColor(GetRValue(before), GetGValue(before), GetBValue(before)));
        return true;
    });
    c->Rows().OnRowEdit(0, CTrackPlayRow::kChannelBox, CMCStatic::kClicked);
    vl::setCommonDialogHook(nullptr);
    EXPECT_EQ(doc->GetUndoList().GetUndoCount(), steps);
}

// Space plays the song from anywhere in the rows but the name and instrument fields, which take it as text.
TEST_F(ConsoleInProgram, SpaceInTheRowsPlaysUnlessANameIsTyped)
{
    CVelmora4Doc* doc = nullptr;
    CMidiConsole* c = nullptr;
    CTrackPlayRow* row = midiFileRow(doc, c);
    ASSERT_NE(row, nullptr);
    const auto space = [c](CWnd* target) {
        MSG msg{target->GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 1, 0, {0, 0}};
        return c->Rows().PreTranslateMessage(&msg);
    };
    EXPECT_FALSE(space(row->GetControl(CTrackPlayRow::kNameEdit)));
    EXPECT_FALSE(doc->GetMidi()->IsPlaying());
    EXPECT_TRUE(space(row->GetControl(CTrackPlayRow::kMute)));
    EXPECT_TRUE(doc->GetMidi()->IsPlaying());
    doc->OnMidiStop();
    c->SetConvertOnClose(false);
}

// A panel narrower than its rows scrolls across by tens; the column headers move with the rows and come
// back when the rows are built again, the panel again filling the console.
TEST_F(ConsoleInProgram, ScrollingTheRowsAcrossMovesTheHeaders)
{
    CMidiConsole* c = console(open(kPiano));
    ASSERT_NE(c, nullptr);
    CTrPlDlg& rows = c->Rows();
    CRect panel;
    rows.GetWindowRect(&panel);
    c->ScreenToClient(&panel);
    // The console's own pending resize first: it stretches the panel over its width.
    QCoreApplication::processEvents();
    rows.MoveWindow(panel.left, panel.top, 200, panel.Height());
    const auto leftOf = [](CWnd* control, CWnd* parent) {
        CRect place;
        control->GetWindowRect(&place);
        parent->ScreenToClient(&place);
        return place.left;
    };
    CWnd* number = rows.GetRow(0)->GetControl(CTrackPlayRow::kNumber);
    CWnd* header = c->GetDlgItem(1129);
    ASSERT_NE(header, nullptr);
    const int numberAt = leftOf(number, &rows), headerAt = leftOf(header, c);
    const struct
    {
        UINT code;
        UINT pos;
        int offset;
    } cases[] = {{SB_LINEDOWN, 0, 10}, {SB_PAGEDOWN, 0, 110}, {SB_THUMBTRACK, 57, 50}, {SB_LINEUP, 0, 40},
                 {SB_TOP, 0, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        rows.SendMessage(WM_HSCROLL, MAKEWPARAM(k.code, k.pos), 0);
        EXPECT_EQ(leftOf(number, &rows), numberAt - k.offset);
        EXPECT_EQ(leftOf(header, c), headerAt - k.offset);
    }
    rows.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    ASSERT_NE(leftOf(header, c), headerAt);
    c->Reinitialize();
    EXPECT_EQ(leftOf(header, c), headerAt);
    // The panel fills the console's client area below the headers, whatever its template's height.
    QCoreApplication::processEvents();
    CRect client, filled;
    c->GetClientRect(&client);
    c->Rows().GetWindowRect(&filled);
    c->ScreenToClient(&filled);
    EXPECT_EQ(filled.bottom, client.bottom);
    EXPECT_EQ(filled.Width(), client.Width());
}

// A panel lower than its rows scrolls down a row a line and five rows a page, never past the last row, the
// column headers staying where they are; grown to hold every row, it brings the rows back to the top.
TEST_F(ConsoleInProgram, ScrollingTheRowsDownMovesThemByRows)
{
    CMidiConsole* c = console(open(sourceDir() + "/tests/data/musicxml/musescore/dev-l3-004.xml"));
    ASSERT_NE(c, nullptr);
    CTrPlDlg& rows = c->Rows();
    ASSERT_GE(rows.GetRowCount(), 3);
    // The console's own pending resize first: it stretches the panel over its client area.
    QCoreApplication::processEvents();
    CRect panel;
    rows.GetWindowRect(&panel);
    c->ScreenToClient(&panel);
    const int line = rows.GetRowHeight();
    const int firstTop = rows.GetRow(0)->GetRect().top;
    const int rowsBottom = rows.GetRow(rows.GetRowCount() - 1)->GetRect().bottom;
    rows.MoveWindow(panel.left, panel.top, panel.Width(), firstTop + line);
    CRect client;
    rows.GetClientRect(&client);
    const int limit = rowsBottom - client.Height();
    ASSERT_GT(limit, line);
    CWnd* header = c->GetDlgItem(1129);
    ASSERT_NE(header, nullptr);
    CRect headerAt;
    header->GetWindowRect(&headerAt);
    const struct
    {
        UINT code;
        UINT pos;
        int offset;
    } cases[] = {{SB_LINEDOWN, 0, line},
                 {SB_PAGEDOWN, 0, std::min(6 * line, limit)},
                 {SB_THUMBTRACK, 7, 7},
                 {SB_LINEUP, 0, 0},
                 {SB_BOTTOM, 0, limit},
                 {SB_LINEDOWN, 0, limit},
                 {SB_PAGEUP, 0, std::max(0, limit - 5 * line)},
                 {SB_TOP, 0, 0},
                 {SB_LINEUP, 0, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.code << " " << k.pos);
        rows.SendMessage(WM_VSCROLL, MAKEWPARAM(k.code, k.pos), 0);
        EXPECT_EQ(rows.GetRow(0)->GetRect().top, firstTop - k.offset);
        CRect number;
        rows.GetRow(0)->GetControl(CTrackPlayRow::kNumber)->GetWindowRect(&number);
        rows.ScreenToClient(&number);
        EXPECT_EQ(number.top, firstTop - k.offset + (line - number.Height()) / 2);
        EXPECT_EQ(rows.GetScrollPos(SB_VERT), k.offset);
        CRect headerNow;
        header->GetWindowRect(&headerNow);
        EXPECT_EQ(headerNow, headerAt);
    }
    rows.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    ASSERT_EQ(rows.GetRow(0)->GetRect().top, firstTop - limit);
    rows.MoveWindow(panel.left, panel.top, panel.Width(), rowsBottom + 2 * line);
    EXPECT_EQ(rows.GetRow(0)->GetRect().top, firstTop);
}

// The console has no caption: its background and the texts lying on it move it with the mouse, and the new
// place is kept for the next time; its buttons and its rows panel do not move it.
TEST_F(ConsoleInProgram, TheBackgroundMovesTheConsole)
{
    CMidiConsole* c = console(open(kPiano));
    ASSERT_NE(c, nullptr);
    QCoreApplication::processEvents();
    // A place of the widget that none of its children covers.
    const auto bare = [](QWidget* widget) {
        for (int y = 2; y < widget->height(); y += 3)
            for (int x = 2; x < widget->width(); x += 3)
                if (!widget->childAt(x, y))
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    const struct
    {
        const char* where;
        QWidget* widget;
        QPoint at;
        bool moves;
    } cases[] = {
        {"background", c->widget(), bare(c->widget()), true},
        {"column header", c->GetDlgItem(1129)->widget(), QPoint(2, 2), true},
        {"Close button", c->GetDlgItem(CMidiConsole::kClose)->widget(), QPoint(3, 3), false},
        {"rows panel", c->Rows().widget(), bare(c->Rows().widget()), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.where);
        ASSERT_GE(k.at.x(), 0);
        CRect before;
        c->GetWindowRect(&before);
        vl::test::leftDrag(k.widget, k.widget->mapToGlobal(k.at), QPoint(30, 20));
        QCoreApplication::processEvents();
        CRect after;
        c->GetWindowRect(&after);
        EXPECT_EQ(after.TopLeft(), k.moves ? before.TopLeft() + CPoint(30, 20) : before.TopLeft());
        EXPECT_EQ(app->GetSettingInt(CMidiConsole::kLeftSetting), after.left);
        EXPECT_EQ(app->GetSettingInt(CMidiConsole::kTopSetting), after.top);
    }
}

// The console is sized only downwards: its width stays that of its layout and its controls stay in view;
// a taller console gives the rows panel the room.
TEST_F(ConsoleInProgram, SizingKeepsTheWidthAndAMinimumHeight)
{
    CMidiConsole* c = console(open(kPiano));
    ASSERT_NE(c, nullptr);
    CRect initial, rows;
    c->GetWindowRect(&initial);
    c->Rows().GetWindowRect(&rows);
    const int minimum = rows.top - initial.top;
    const struct
    {
        const char* what;
        int width, height;
        int expectHeight;
    } cases[] = {
        {"wider and taller", initial.Width() + 80, initial.Height() + 120, initial.Height() + 120},
        {"narrower", initial.Width() - 60, initial.Height(), initial.Height()},
        {"below the controls", initial.Width(), 10, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        c->MoveWindow(initial.left, initial.top, k.width, k.height);
        QCoreApplication::processEvents();
        CRect now, client, panel;
        c->GetWindowRect(&now);
        EXPECT_EQ(now.Width(), initial.Width());
        if (k.expectHeight > 0) {
            EXPECT_EQ(now.Height(), k.expectHeight);
        } else {
            // No lower than the top of the rows panel, and well below the first layout.
            EXPECT_GE(now.Height(), minimum);
            EXPECT_LE(now.Height(), minimum + 4);
        }
        c->GetClientRect(&client);
        c->Rows().GetWindowRect(&panel);
        c->ScreenToClient(&panel);
        EXPECT_EQ(panel.bottom, client.bottom);
    }
}

// A scroll bar held down on its track steps on until the button comes up. Another window coming forward
// stops it as well (nobody holds the button for the console then): the console's own bars and the rows'.
TEST_F(ConsoleInProgram, AnotherWindowComingForwardStopsARepeatingBar)
{
    CMidiConsole* c = console(open(kPiano));
    ASSERT_NE(c, nullptr);
    CTrackPlayRow* row = c->Rows().GetRow(0);
    ASSERT_NE(row, nullptr);
    for (CMCScrollBar* bar :
         {static_cast<CMCScrollBar*>(&c->VolumeBar()), &row->Bar(CTrackPlayRow::kVolume)}) {
        SCOPED_TRACE(bar->GetDlgCtrlID());
        c->widget()->activateWindow();
        ASSERT_TRUE(spinUntil([c] { return c->widget()->isActiveWindow(); }));
        // The track beside the thumb, on its longer side.
        CRect client;
        bar->GetClientRect(&client);
        const CRect thumb = bar->GetThumbRect();
        const CPoint press = bar->IsHorizontal()
                                 ? CPoint(thumb.left > client.right - thumb.right ? 1 : client.right - 1,
                                          client.CenterPoint().y)
                                 : CPoint(client.CenterPoint().x,
                                          thumb.top > client.bottom - thumb.bottom ? 1 : client.bottom - 1);
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
        ASSERT_TRUE(bar->IsRepeating());
        ASSERT_EQ(CWnd::GetCapture(), bar);
        frame()->widget()->activateWindow();
        EXPECT_TRUE(spinUntil([bar] { return !bar->IsRepeating(); }));
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
    }
}

// The hand shows over the console's background and its texts; the controls and the rows keep the arrow.
// The rows' volume and pan values are drawn in the console's lighter text colour.
TEST_F(ConsoleInProgram, TheBackgroundShowsTheHandAndTheValuesTheirColour)
{
    CMidiConsole* c = console(open(kPiano));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->widget()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(c->TransportButton(CMidiConsole::kPlay).widget()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(c->Rows().widget()->cursor().shape(), Qt::ArrowCursor);
    CTrackPlayRow* row = c->Rows().GetRow(0);
    ASSERT_NE(row, nullptr);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const auto lighter = [](int value) { return std::min(value + 75, 255); };
    const COLORREF expected = RGB(lighter(GetRValue(text)), lighter(GetGValue(text)), lighter(GetBValue(text)));
    for (int column : {CTrackPlayRow::kVolumeText, CTrackPlayRow::kPanText}) {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_NE(c->Rows().SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&dc),
                                        reinterpret_cast<LPARAM>(row->GetControl(column)->GetSafeHwnd())),
                  0);
        EXPECT_EQ(dc.GetTextColor(), expected) << column;
    }
}

// A job's worker that changes the song (a conversion splitting tracks) tells the console through the main
// thread's queue: nothing of the console's windows is built on the worker.
TEST_F(ConsoleInProgram, AChangeToldFromAWorkerReachesTheConsoleThroughTheQueue)
{
    CMidiConsole* c = console(open(kPiano));
    ASSERT_NE(c, nullptr);
    const CTrackPlayRow* before = c->Rows().GetRow(0);
    ASSERT_NE(before, nullptr);
    std::thread([] { NotifyPlaybackConsole(nullptr, 9, 0); }).join();
    EXPECT_EQ(c->Rows().GetRow(0), before);
    EXPECT_TRUE(spinUntil([&] { return c->Rows().GetRow(0) != before; }, 3000));
    EXPECT_NE(c->Rows().GetRow(0), nullptr);
}

TEST_F(ConsoleInProgram, AMoveToAPercussionChannelListsDrumNames)
{
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(writeMidiFile("one.mid").c_str()));
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    CTrackPlayRow* row = c->Rows().GetRow(0);
    ASSERT_NE(row, nullptr);
    CString name;
    row->Combo(CTrackPlayRow::kProgram).GetLBText(35, name);
    EXPECT_EQ(name, GetInstrumentName(35, 0));
    row->Combo(CTrackPlayRow::kChannel).SetCurSel(9);
    c->Rows().OnRowEdit(0, CTrackPlayRow::kChannel, CMCComboBox::kSelChange);
    ASSERT_EQ(row->GetInstrument()->GetChannel(), 9);
    ASSERT_TRUE(row->GetInstrument()->IsPercussion());
    row->Combo(CTrackPlayRow::kProgram).GetLBText(35, name);
    EXPECT_NE(name, GetInstrumentName(35, 0));
    // A command beyond the rows changes nothing.
    c->Rows().OnRowEdit(c->Rows().GetRowCount(), CTrackPlayRow::kMute, BN_CLICKED);
    c->SetConvertOnClose(false);
}

TEST_F(ConsoleInProgram, ASavedPlaceOffTheDesktopComesBackInside)
{
    app->SetSettingInt(CMidiConsole::kLeftSetting, -5000);
    app->SetSettingInt(CMidiConsole::kTopSetting, 99999);
    CMidiConsole* c = console(open(kPiano));
    ASSERT_NE(c, nullptr);
    // Its client area's corner (the frame may reach a pixel or two beyond) lies on the desktop.
    CPoint corner(0, 0);
    c->ClientToScreen(&corner);
    const CRect work = CMCPopUnrollWnd::WorkArea();
    EXPECT_TRUE(work.PtInRect(corner)) << corner.x << "," << corner.y;
}

TEST_F(ConsoleInProgram, AnInstrumentOnAPortBeyondTheDevicesNamesItsProgramsFromTheFirstSet)
{
    CMidiConsole* c = console(open(kPiano));
    ASSERT_NE(c, nullptr);
    CTrackPlayRow* row = c->Rows().GetRow(0);
    ASSERT_NE(row, nullptr);
    row->GetInstrument()->SetPort(99);
    row->FillProgramList();
    ASSERT_EQ(row->Combo(CTrackPlayRow::kProgram).GetCount(), 128);
    for (int program : {0, 40, 127}) {
        CString name;
        row->Combo(CTrackPlayRow::kProgram).GetLBText(program, name);
        EXPECT_EQ(name, GetInstrumentName(program, 0)) << program;
    }
}

TEST_F(ConsoleInProgram, TrackNumbersCarryThePartFromThreePartsOn)
{
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(writeMidiFile("one.mid").c_str()));
    ASSERT_NE(doc, nullptr);
    CMidi* song = doc->GetMidi();
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    CTrackPlayRow* row = c->Rows().GetRow(0);
    ASSERT_NE(row, nullptr);
    const int index = row->GetTrack()->GetIndex();
    const struct
    {
        int parts;
        CString text;
    } cases[] = {{1, CString(std::to_string(index).c_str())},
                 {2, CString(std::to_string(index).c_str())},
                 {3, CString(("1:" + std::to_string(index)).c_str())}};
    for (const auto& k : cases) {
        while (song->GetPartCount() < k.parts)
            ASSERT_NE(song->CreatePart(song->GetPartCount()), nullptr);
        // A new part may have rebuilt the rows.
        row = c->Rows().GetRow(0);
        ASSERT_NE(row, nullptr);
        row->Refresh(CTrackPlayRow::kNumber, CTrackPlayRow::kNumber);
        CString text;
        row->GetControl(CTrackPlayRow::kNumber)->GetWindowText(text);
        EXPECT_EQ(text, k.text) << k.parts;
    }
    c->SetConvertOnClose(false);
}

TEST_F(ConsoleInProgram, TheRowsOfOneTrackShareItsBand)
{
    // A page whose staves have a second voice: a track then uses two instruments.
    CVelmora4Doc* doc = open(sourceDir() + "/tests/data/musicxml/musescore/dev-l3-004.xml");
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    CTrPlDlg& rows = c->Rows();
    int shared = 0;
    for (int r = 1; r < rows.GetRowCount(); ++r) {
        const bool sameTrack = rows.GetRow(r)->GetTrack() == rows.GetRow(r - 1)->GetTrack();
        shared += sameTrack;
        EXPECT_EQ(rows.GetBand(r) == rows.GetBand(r - 1), sameTrack) << r;
    }
    EXPECT_GT(shared, 0);
}

// Pictures of the console over a two-part score, and with the transposition list unrolled, written to
// the folder named by VELMORA_SCREENSHOTS for a person to look at.
TEST_F(ConsoleInProgram, PicturesOfTheConsole)
{
    const char* folder = std::getenv("VELMORA_SCREENSHOTS");
    if (!folder)
        GTEST_SKIP() << "VELMORA_SCREENSHOTS names no folder";
    CVelmora4Doc* doc = open(sourceDir() + "/tests/data/musicxml/musescore/dev-l3-002.xml");
    CMidiConsole* c = console(doc);
    ASSERT_NE(c, nullptr);
    QCoreApplication::processEvents();
    QImage picture = c->widget()->grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + "/console.png"));
    c->TranspositionCombo().ShowPopUp();
    QCoreApplication::processEvents();
    CMCPopUnrollWnd* popup = c->TranspositionCombo().PopUp();
    ASSERT_TRUE(popup->IsWindowVisible());
    CRect where, console;
    popup->GetWindowRect(&where);
    c->GetWindowRect(&console);
    {
        QPainter painter(&picture);
        painter.drawImage(QPoint(where.left - console.left, where.top - console.top),
                          popup->widget()->grab().toImage());
    }
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + "/console-popup.png"));
    popup->Hide(true);
}

// A document destroyed without being closed (a failed open, a copy made for a job) takes the console off
// its song first: the console must not go on showing a song that is gone.
TEST(MidiConsoleSong, ADocumentDestroyedUnclosedTakesTheConsoleOffItsSong)
{
    {
        CVelmora4Doc doc;
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.OnOpenDocument((vl::test::sourceDir() + "/tests/data/midi/lilypond-oboe.mid").c_str()));
        ASSERT_NE(CMidiConsole::GetConsole(), nullptr);
        EXPECT_EQ(CMidiConsole::GetConsole()->GetSong(), doc.GetMidi());
    }
    EXPECT_EQ(CMidiConsole::GetConsole(), nullptr);
}
