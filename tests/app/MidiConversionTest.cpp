// A MIDI file converted into a new document's score under the progress dialog: the conversion job runs on
// its worker and is one undo step of the document; undo empties the score and redo brings its notation
// back.
#include "tests/app/AppFixture.h"

#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiToScoreConverter.h"
#include "score/Part.h"
#include "score/ScoreWriteStream.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/midi/MeasureDescription.h"
#include "tests/midi/MidiTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vl::test;

namespace {

class MidiConversion : public AppFixture
{
};

std::vector<BYTE> scoreBytes(const CScore& score)
{
    CScoreWriteStream out;
    EXPECT_TRUE(score.Write(out));
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

// Every measure of the first part as text, staff by staff.
std::string notation(const CScore& score)
{
    std::string out;
    const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            out += describe(grid.GetSystem(y)->GetMeasureAt(s)) + " |";
    return out;
}

} // namespace

TEST_F(MidiConversion, AFileConvertsUnderTheProgressDialogInOneUndoStep)
{
    ASSERT_TRUE(start());
    FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiFileReader reader{CString(sourceDir() + "/tests/data/midi/convert-two-staves.mid")};
    ASSERT_TRUE(reader.Read(&song));

    CVelmora4Doc document;
    MidiConversionOptions options;
    options.measuresPerSystem = 2;
    ASSERT_TRUE(document.RunMidiConversion(&song, options));
    CScore* score = document.GetScore();
    ASSERT_EQ(score->GetPartCount(), 1);
    // The tempo track and the two staves of the file; three bars and the bar the end of the tracks opens.
    const CSystemManager& grid = score->GetPart(0)->GetSystemManager();
    EXPECT_EQ(grid.GetStaffCount(), 3);
    EXPECT_EQ(grid.GetSystemCount(), 4);
    const std::vector<BYTE> converted = scoreBytes(*score);
    const std::string written = notation(*score);
    EXPECT_NE(written.find("N2[76~] 512:0:N4[76]"), std::string::npos);

    ASSERT_TRUE(document.GetUndoList().Undo());
    EXPECT_EQ(score->GetPartCount(), 0);
    ASSERT_TRUE(document.GetUndoList().Redo());
    // The notation comes back measure by measure. (The stored bytes differ in the shape of a tie, which
    // the redone step arranges anew.)
    EXPECT_EQ(notation(*score), written);
    EXPECT_EQ(scoreBytes(*score).size(), converted.size());
}
