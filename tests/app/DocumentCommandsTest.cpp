// The score document's commands of its song: which are offered in which document, Swing toggled twice,
// the default tempo as one undo step, the recording options, the overview of a one- and a two-part song,
// and the console command that opens and closes the console.

#include "app/DocumentCommands.h"
#include "dialogs/TempoDlg.h"
#include "elements/UndoList.h"
#include "midi/Midi.h"
#include "midi/MidiStyles.h"
#include "midiedit/MidiNewView.h"
#include "midiedit/console/MidiConsole.h"
#include "platform/msg/CmdUI.h"
#include "playback/RecordingSettings.h"
#include "tests/app/DocumentCommandsFixture.h"
#include "tests/app/ModalTestSupport.h"

using namespace vl::test;

namespace {

class DocumentCommands : public DocumentCommandsFixture
{
protected:
    static int viewCount(CVelmora4Doc& doc)
    {
        int n = 0;
        // GetNextView moves pos on and sets it to null after the last view, which ends the loop;
        // the view it returns isn't needed.
        for (POSITION pos = doc.GetFirstViewPosition(); pos; doc.GetNextView(pos))
            ++n;
        return n;
    }
};

TEST_F(DocumentCommands, OfferTheirCommandsByWhatTheDocumentHolds)
{
    ASSERT_TRUE(start());
    CVelmora4Doc* score = newScore();
    CVelmora4Doc* midi = newMidi();
    ASSERT_NE(score, nullptr);
    ASSERT_NE(midi, nullptr);
    // A document whose song is not its own.
    CVelmora4Doc bare;
    struct Case
    {
        UINT command;
        bool score, midi, bare;
    };
    // The columns are the expected enabled state in the score, MIDI and bare document. Record is
    // expected to be off in all three, as no recording has been set up.
    const Case cases[] = {
        {CDocumentCommands::kSwing, true, false, false},
        {CDocumentCommands::kRandomizer, true, false, false},
        {CDocumentCommands::kRecord, false, false, false},
        {CDocumentCommands::kConsole, true, true, true},
        {CDocumentCommands::kOverview, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bool(state(*score, c.command).m_bEnabled), c.score) << c.command;
        EXPECT_EQ(bool(state(*midi, c.command).m_bEnabled), c.midi) << c.command;
        EXPECT_EQ(bool(state(bare, c.command).m_bEnabled), c.bare) << c.command;
    }
}

// Swing lives in two places, the document's preference and a style in the song's styles group.
// Both must change together, and the menu tick must follow.
TEST_F(DocumentCommands, SwingTwiceLeavesTheSongWithoutSwing)
{
    ASSERT_TRUE(start());
    CVelmora4Doc* doc = newScore();
    ASSERT_NE(doc, nullptr);
    const bool before = doc->GetPrefBool(CDocumentCommands::kPrefSwing);
    // The toggle's direction depends on the starting state: from off, the first run adds the style
    // and the second removes it.
    ASSERT_FALSE(before);
    // Searches the styles group anew at each call, so the same check serves before and after the
    // style is removed.
    const auto swing = [&] { return doc->GetMidi()->GetStylesGroup().FindStyle(CStyleSwing::kOrderKey) != nullptr; };
    command(*doc, CDocumentCommands::kSwing);
    EXPECT_TRUE(doc->GetPrefBool(CDocumentCommands::kPrefSwing));
    EXPECT_TRUE(swing());
    EXPECT_EQ(state(*doc, CDocumentCommands::kSwing).m_nCheck, 1);
    command(*doc, CDocumentCommands::kSwing);
    EXPECT_FALSE(doc->GetPrefBool(CDocumentCommands::kPrefSwing));
    EXPECT_FALSE(swing());
    EXPECT_EQ(state(*doc, CDocumentCommands::kSwing).m_nCheck, 0);
}

TEST_F(DocumentCommands, DefaultTempoIsOneUndoStep)
{
    ASSERT_TRUE(start());
    CVelmora4Doc* doc = newScore();
    ASSERT_NE(doc, nullptr);
    std::uint16_t beat = 0, bpm = 0;
    std::uint8_t dots = 0;
    doc->GetScore()->GetDefaultTempo(beat, dots, bpm);
    // If the tempo were 90 already, the check after the dialog would pass without any change
    // having been made.
    ASSERT_NE(bpm, 90);
    // Registered before the command, which doesn't return until the dialog has closed. Sending
    // IDOK does what pressing OK would do.
    whenDialogShown([](CDialog& d) {
        ASSERT_NE(dynamic_cast<CTempoDlg*>(&d), nullptr);
        d.SetDlgItemText(1002, "90");
        d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    command(*doc, CDocumentCommands::kDefaultTempo);
    std::uint16_t newBeat = 0, newBpm = 0;
    std::uint8_t newDots = 0;
    doc->GetScore()->GetDefaultTempo(newBeat, newDots, newBpm);
    EXPECT_EQ(newBpm, 90);
    // A single Undo must bring the old tempo back; if the command had recorded several steps, 90
    // could still be there.
    ASSERT_TRUE(doc->GetUndoList().Undo());
    doc->GetScore()->GetDefaultTempo(newBeat, newDots, newBpm);
    EXPECT_EQ(newBpm, bpm);
}

TEST_F(DocumentCommands, RecordingOptionsToggleAndShowTheirState)
{
    struct Case
    {
        UINT command;
        // A pointer to the static getter, so each call reads the setting as it is now.
        bool (*get)();
    };
    const Case cases[] = {{CDocumentCommands::kExternalTimer, CRecordingSettings::GetExternalClock},
                          {CDocumentCommands::kSynchroStart, CRecordingSettings::GetSynchroStart},
                          {CDocumentCommands::kRecordMetronome, CRecordingSettings::GetMetronome}};
    ASSERT_TRUE(start());
    CVelmora4Doc* doc = newMidi();
    ASSERT_NE(doc, nullptr);
    for (const Case& c : cases) {
        // The starting value isn't assumed. If it is true, the tick goes from 1 to 0 and the
        // second run restores true, so the setting is left as it was found.
        const bool before = c.get();
        EXPECT_EQ(state(*doc, c.command).m_nCheck, before ? 1 : 0) << c.command;
        command(*doc, c.command);
        EXPECT_EQ(c.get(), !before) << c.command;
        EXPECT_EQ(state(*doc, c.command).m_nCheck, before ? 0 : 1) << c.command;
        command(*doc, c.command);
        EXPECT_EQ(c.get(), before) << c.command;
    }
}

TEST_F(DocumentCommands, OverviewOpensAtOnceForOnePartAndAsksForTwo)
{
    ASSERT_TRUE(start());
    CVelmora4Doc* doc = newMidi();
    ASSERT_NE(doc, nullptr);
    // The count decides the path: with one part the overview opens without a question, with two a
    // dialog comes first.
    ASSERT_EQ(doc->GetMidi()->GetPartCount(), 1);
    const int views = viewCount(*doc);
    command(*doc, CDocumentCommands::kOverview);
    EXPECT_EQ(viewCount(*doc), views + 1);

    ASSERT_NE(doc->GetMidi()->CreatePart(1), nullptr);
    // Stays false if no dialog comes up or if it is another one than CMidiNewView.
    bool asked = false;
    whenDialogShown([&](CDialog& d) {
        asked = dynamic_cast<CMidiNewView*>(&d) != nullptr;
        d.EndDialog(IDCANCEL);
    });
    command(*doc, CDocumentCommands::kOverview);
    EXPECT_TRUE(asked);
    // The extra view is the overview opened earlier for one part; the cancelled dialog must add
    // none.
    EXPECT_EQ(viewCount(*doc), views + 1);
}

TEST_F(DocumentCommands, TheConsoleCommandOpensAndClosesTheConsole)
{
    ASSERT_TRUE(start());
    CVelmora4Doc* doc = newScore();
    ASSERT_NE(doc, nullptr);
    command(*doc, CDocumentCommands::kConsole);
    CMidiConsole* console = CMidiConsole::GetConsole();
    ASSERT_NE(console, nullptr);
    // The console is reached through a static getter, so this checks that it was opened on this
    // document's song.
    EXPECT_EQ(console->GetSong(), doc->GetMidi());
    EXPECT_EQ(state(*doc, CDocumentCommands::kConsole).m_nCheck, 1);
    command(*doc, CDocumentCommands::kConsole);
    // The console may outlive the command that closes it, so wait until it is gone before reading
    // the tick.
    spinUntil([] { return CMidiConsole::GetConsole() == nullptr; });
    EXPECT_EQ(CMidiConsole::GetConsole(), nullptr);
    EXPECT_EQ(state(*doc, CDocumentCommands::kConsole).m_nCheck, 0);
}

} // namespace
