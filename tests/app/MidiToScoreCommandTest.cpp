// The document's "Convert MIDI to &ZAR..." command on a MIDI file's document: OK converts the song into a
// new score document in one undo step; Cancel leaves the song and its document as they were.
#include "tests/app/AppFixture.h"

#include "dialogs/Midi2ScoreDialog.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include <gtest/gtest.h>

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

    runSteps({{whenShown<CMidi2ScoreDialog>(),
               [] { postClick(*shown<CMidi2ScoreDialog>(), IDCANCEL); }}});
    doc->OnConvertMidiToScore();
    EXPECT_EQ(scoreDocuments(scoreTemplate()), scoresBefore);
    EXPECT_EQ(song->GetPart(0)->GetTrackCount(), tracks);
    EXPECT_FALSE(doc->GetUndoList().CanUndo());
    EXPECT_EQ(app->GetActionFlags(), 0u);

    runSteps({{whenShown<CMidi2ScoreDialog>(), [] {
                   CMidi2ScoreDialog& d = *shown<CMidi2ScoreDialog>();
                   ASSERT_TRUE(choose(d, CMidi2ScoreDialog::kMeasuresPerSystem, "2"));
                   postClick(d, IDOK);
               }}});
    doc->OnConvertMidiToScore();
    EXPECT_EQ(app->GetActionFlags(), 0u);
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

} // namespace
