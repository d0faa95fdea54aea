/*
 * Checks the two-way link between score objects and their MIDI twins, then undo of a resolution
 * change. Linking either side sets both pointers, and an object has one peer at a time, so each
 * new link must also clear the pointer of the twin it displaces.
 */
#include "elements/OpMidiDivisionChg.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

using vl::test::FakeSongHost;

TEST(ScoreMidiLink, TwinsFindEachOtherAndRelinkingMovesThePair)
{
    CMeasure score(1);
    CMidiMeasure first(2), second(3);
    first.LinkPeer(&score);
    EXPECT_EQ(first.GetScoreMeasure(), &score);
    EXPECT_EQ(score.GetPeer(), &first);

    // Linking the score measure to another twin clears the old twin's pointer.
    score.LinkPeer(&second);
    EXPECT_EQ(first.GetScoreMeasure(), nullptr);
    EXPECT_EQ(second.GetScoreMeasure(), &score);

    // A twin of the wrong kind is no score measure.
    CStaff staff(4);
    CMidiTrack track(5, nullptr, false);
    track.LinkPeer(&staff);
    EXPECT_EQ(track.GetStaff(), &staff);
    CMidiMeasure odd(6);
    odd.LinkPeer(&staff);
    // The link itself is made, but the typed getter answers null for a staff. Taking the staff
    // also strips it from the track.
    EXPECT_EQ(odd.GetScoreMeasure(), nullptr);
    EXPECT_EQ(track.GetStaff(), nullptr);

    // Unlinking one side leaves a relinked peer alone.
    CMidiMeasure third(7);
    third.LinkPeer(&score);
    // The score measure already belongs to the third twin, so this late unlink must not clear its
    // pointer.
    second.UnlinkPeer();
    EXPECT_EQ(score.GetPeer(), &third);
}

TEST(ScoreMidiLink, DestroyingEitherTwinUnlinksBoth)
{
    CMeasure score(1);
    {
        // The inner scope destroys the song, and the measure with it, while the score measure
        // lives on to be checked.
        FakeSongHost host;
        CMidi song;
        song.SetDocument(&host);
        CMidiPart* part = song.CreatePart(0);
        part->AppendSystem(true);
        CMidiMeasure* measure = part->GetFirstSystem()->GetFirstMeasure();
        measure->LinkPeer(&score);
        EXPECT_EQ(score.GetPeer(), measure);
    }
    EXPECT_EQ(score.GetPeer(), nullptr);

    auto* staff = new CStaff(2);
    CMidiTrack track(3, nullptr, false);
    track.LinkPeer(staff);
    delete staff;
    EXPECT_EQ(track.GetStaff(), nullptr);
    EXPECT_EQ(track.GetPeer(), nullptr);
}

TEST(COpMidiDivisionChg, ResolutionChangeIsOneUndoStep)
{
    FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiPart* part = song.CreatePart(0);
    part->AppendSystem(true);
    part->AppendSystem(true);

    CUndoList history;
    std::uint32_t ids = 0;
    CUndoTransaction transaction(nullptr, &history, &ids);
    song.SetTicksPerQuarter(&transaction, 480);
    EXPECT_EQ(song.GetTicksPerQuarter(), 480);
    // The second system starts one 4/4 measure in: 4 * 480 = 1920 ticks, and 4 * 120 = 480 after
    // the undo.
    EXPECT_EQ(part->GetSystem(1)->GetStartTick(), 1920);
    EXPECT_EQ(history.GetUndoCount(), 1);

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(song.GetTicksPerQuarter(), 120);
    EXPECT_EQ(part->GetSystem(1)->GetStartTick(), 480);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(song.GetTicksPerQuarter(), 480);
}
