/*
 * Checks that playback follows key and meter edits made in the score. Three playback systems are
 * linked to those of a one-staff grid, and the first measure of each to the grid's measure there.
 * Signatures are then created in two undo steps and read back from the playback side, and a single
 * undo must bring back the state after the first step.
 */
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/TrackEvent.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(SignatureMidiTwins, PlaybackHearsTheKeyAndTheMeter)
{
    vl::test::FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiPart* midiPart = song.CreatePart(0);
    vl::test::ScoreGrid score(1, 3);
    std::vector<CMidiSystem*> twins;
    for (int y = 0; y < 3; ++y) {
        twins.push_back(midiPart->AppendSystem(true));
        twins.back()->LinkPeer(score.system(y));
        twins.back()->GetFirstMeasure()->LinkPeer(score.at(0, y));
    }
    // Flats count as negative, so three flats read -3. A missing event gives 99, outside the -7 to
    // 7 of real keys, so it can match no expected value.
    auto keyOf = [&](int y) {
        CMidiMetaKeySignature* event = twins[static_cast<size_t>(y)]->GetKeySignatureEvent(0);
        return event ? event->GetKey() : 99;
    };

    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CKeySignatureChunk::CreateInMeasure(&t, 700, score.at(0, 0))->ChangeKey(&t, 3, CKeySignatureChunk::kFlats, 0);
    CTimeSignatureChunk::CreateInSystem(&t, score.system(0), 800)->Change(&t, 6, 8, 1);
    t.End();
    EXPECT_EQ(keyOf(0), -3);
    for (CMidiSystem* twin : twins) {
        EXPECT_EQ(twin->GetNumerator(), 6);
        EXPECT_EQ(twin->GetDenominator(), 8);
    }

    // A key change in the third measure, cut time from the second system.
    t.Begin(0);
    CKeySignatureChunk::CreateInMeasure(&t, 701, score.at(0, 2))->ChangeKey(&t, 2, CKeySignatureChunk::kSharps, 0);
    // A beat unit of 0 means cut time, which the twins report as 2/2. The first system keeps 6/8.
    CTimeSignatureChunk::CreateInSystem(&t, score.system(1), 801)->Change(&t, 2, 0, 1);
    t.End();
    EXPECT_EQ(keyOf(0), -3);
    EXPECT_EQ(keyOf(2), 2);
    EXPECT_EQ(twins[0]->GetNumerator(), 6);
    EXPECT_EQ(twins[1]->GetNumerator(), 2);
    EXPECT_EQ(twins[2]->GetDenominator(), 2);

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(keyOf(2), -3);
    EXPECT_EQ(twins[2]->GetNumerator(), 6);
    EXPECT_EQ(twins[2]->GetDenominator(), 8);
}

} // namespace
