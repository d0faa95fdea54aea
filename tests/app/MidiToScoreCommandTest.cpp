// The document's "Convert MIDI to &ZAR..." command on a MIDI file's document: OK converts the song into a
// new score document in one undo step; Cancel leaves the song and its document as they were.
#include "tests/app/AppFixture.h"

#include "app/AppIds.h"
#include "dialogs/Midi2ScoreDialog.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace vl::test;

namespace {

using MidiToScoreCommand = AppFixture;

int scoreDocuments(CDocTemplate* scores)
{
    int count = 0;
    for (POSITION pos = scores->GetFirstDocPosition(); pos; scores->GetNextDoc(pos))
        ++count;
    return count;
}

TEST_F(MidiToScoreCommand, OkConvertsIntoANewScoreAndCancelLeavesTheSong)
{
    ASSERT_TRUE(start());
    const std::string source = dir.file("two-staves.mid");
    std::filesystem::copy_file(sourceDir() + "/tests/data/midi/convert-two-staves.mid", source);
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(source.c_str()));
    ASSERT_NE(doc, nullptr);
    CMidi* song = doc->GetMidi();
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(doc->GetScore(), nullptr);
    const int tracks = song->GetPart(0)->GetTrackCount();
    const int scoresBefore = scoreDocuments(scoreTemplate());
    const int conversions = std::max(0, app->GetSettingInt(SETTING_MIDI_CONVERSION_COUNT));

    runSteps({{whenShown<CMidi2ScoreDialog>(), [] { postClick(*shown<CMidi2ScoreDialog>(), IDCANCEL); }}});
    doc->OnConvertMidiToScore();
    EXPECT_EQ(scoreDocuments(scoreTemplate()), scoresBefore);
    EXPECT_EQ(song->GetPart(0)->GetTrackCount(), tracks);
    EXPECT_FALSE(doc->GetUndoList().CanUndo());
    EXPECT_EQ(app->GetActionFlags(), 0u);
    EXPECT_EQ(std::max(0, app->GetSettingInt(SETTING_MIDI_CONVERSION_COUNT)), conversions);

    runSteps({{whenShown<CMidi2ScoreDialog>(), [] {
                   CMidi2ScoreDialog& d = *shown<CMidi2ScoreDialog>();
                   ASSERT_TRUE(choose(d, CMidi2ScoreDialog::kMeasuresPerSystem, "2"));
                   postClick(d, IDOK);
               }}});
    doc->OnConvertMidiToScore();
    EXPECT_EQ(app->GetActionFlags(), 0u);
    // The about box counts the conversions made.
    EXPECT_EQ(app->GetSettingInt(SETTING_MIDI_CONVERSION_COUNT), conversions + 1);
    ASSERT_EQ(scoreDocuments(scoreTemplate()), scoresBefore + 1);
    CVelmora4Doc* converted = nullptr;
    for (POSITION pos = scoreTemplate()->GetFirstDocPosition(); pos;)
        converted = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->GetNextDoc(pos));
    ASSERT_NE(converted, nullptr);
    ASSERT_NE(converted, doc);
    CScore* score = converted->GetScore();
    ASSERT_NE(score, nullptr);
    ASSERT_EQ(score->GetPartCount(), 1);
    // The tempo track and the two staves; three bars and the one the end of the tracks opens.
    const CSystemManager& grid = score->GetPart(0)->GetSystemManager();
    EXPECT_EQ(grid.GetStaffCount(), 3);
    EXPECT_EQ(grid.GetSystemCount(), 4);
    ASSERT_TRUE(converted->GetUndoList().Undo());
    EXPECT_EQ(score->GetPartCount(), 0);
    EXPECT_FALSE(converted->GetUndoList().CanUndo());
    converted->OnCloseDocument();
    doc->OnCloseDocument();
}

// The last score document of the template: the one a conversion made.
CVelmora4Doc* newestScore(CDocTemplate* scores)
{
    CVelmora4Doc* newest = nullptr;
    for (POSITION pos = scores->GetFirstDocPosition(); pos;)
        newest = dynamic_cast<CVelmora4Doc*>(scores->GetNextDoc(pos));
    return newest;
}

// A format-0 file holds both staves in one track on two channels: By MIDI Channel (set by default for a
// song whose tracks are not split) gives each channel its staff.
TEST_F(MidiToScoreCommand, AFormatZeroFileIsSplitByChannelIntoItsStaves)
{
    ASSERT_TRUE(start());
    const std::string source = dir.file("format0.mid");
    std::filesystem::copy_file(sourceDir() + "/tests/data/midi/convert-format0.mid", source);
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(source.c_str()));
    ASSERT_NE(doc, nullptr);
    CMidi* song = doc->GetMidi();
    ASSERT_NE(song, nullptr);
    EXPECT_FALSE(song->AreTracksSplit());
    ASSERT_EQ(song->GetPart(0)->GetTrackCount(), 1);

    runSteps({{whenShown<CMidi2ScoreDialog>(), [] {
                   CMidi2ScoreDialog& d = *shown<CMidi2ScoreDialog>();
                   EXPECT_TRUE(d.IsDlgButtonChecked(CMidi2ScoreDialog::kByChannel));
                   postClick(d, IDOK);
               }}});
    doc->OnConvertMidiToScore();
    // The file's track keeps its tempo and signatures; each channel has a track of its own.
    EXPECT_TRUE(song->AreTracksSplit());
    EXPECT_EQ(song->GetPart(0)->GetTrackCount(), 3);
    CVelmora4Doc* converted = newestScore(scoreTemplate());
    ASSERT_NE(converted, nullptr);
    ASSERT_NE(converted->GetScore(), nullptr);
    ASSERT_EQ(converted->GetScore()->GetPartCount(), 1);
    const CSystemManager& grid = converted->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 3);
    // The staves of notes are shown, the one of the tempo track hidden.
    EXPECT_FALSE(grid.GetSystem(0)->GetMeasureAt(0)->IsShown());
    EXPECT_TRUE(grid.GetSystem(0)->GetMeasureAt(1)->IsShown());
    EXPECT_TRUE(grid.GetSystem(0)->GetMeasureAt(2)->IsShown());
    converted->OnCloseDocument();
    doc->OnCloseDocument();
}

// File Open for conversion (63530): the song's overview asks for the conversion once it is shown, once.
TEST_F(MidiToScoreCommand, AFileOpenedForConversionAsksForItOnce)
{
    ASSERT_TRUE(start());
    const std::string source = dir.file("two-staves.mid");
    std::filesystem::copy_file(sourceDir() + "/tests/data/midi/convert-two-staves.mid", source);
    int asked = 0;
    runSteps({{whenShown<CMidi2ScoreDialog>(), [&asked] {
                   ++asked;
                   postClick(*shown<CMidi2ScoreDialog>(), IDCANCEL);
               }}});
    app->SetActionFlag(ACTION_MIDI_TO_SCORE_AFTER_OPEN);
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(source.c_str()));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(app->GetActionFlags() & ACTION_MIDI_TO_SCORE_AFTER_OPEN, 0u);
    EXPECT_TRUE(spinUntil([&asked] { return asked == 1 && !shown<CMidi2ScoreDialog>(); }));
    doc->OnCloseDocument();

    // Opened plainly, the file asks nothing.
    doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(source.c_str()));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(spinUntil([] { return shown<CMidi2ScoreDialog>() != nullptr; }, 300));
    EXPECT_EQ(asked, 1);
    doc->OnCloseDocument();
}

} // namespace
