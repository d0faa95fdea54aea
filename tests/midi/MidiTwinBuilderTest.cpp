#include "midi/MidiTwinBuilder.h"

#include "elements/TimeSignatureChunk.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vl::test::ScoreGrid;

// Two staves and an ossia staff over three systems: cut time from the second system, a two-bar rest in
// the third.
struct AttachedScore : ScoreGrid
{
    AttachedScore() : ScoreGrid(3, 3)
    {
        staff(0)->SetName("Flute");
        staff(2)->SetOssiaKind(1);
        part->SetName("Winds");
        CUndoTransaction& t = transaction();
        t.Begin(0);
        CTimeSignatureChunk::CreateInSystem(&t, system(1), 800)->Change(&t, 2, 0, 1);
        t.End();
        system(2)->SetMultiRestCount(2);
        song()->SetDocument(&document);
        document.GetScore()->LinkMidi(song());
    }

    CMidi* song() { return document.GetMidi(); }
    CMidiPart* midiPart() { return song()->GetPart(0); }
};

TEST(MidiTwinBuilder, TheSongIsTheScoresTwinObjectForObject)
{
    AttachedScore score;
    CMidi* song = score.song();
    ASSERT_EQ(song->GetScore(), score.document.GetScore());
    ASSERT_EQ(song->GetPartCount(), 1);
    CMidiPart* part = score.midiPart();
    EXPECT_EQ(part->GetId(), score.part->GetId());
    EXPECT_EQ(part->GetPeer(), score.part);
    EXPECT_EQ(part->GetName(), CString("Winds"));

    // The part's own first track, then one track per staff; the ossia staff has none.
    ASSERT_EQ(part->GetTrackCount(), 3);
    for (int s = 0; s < 2; ++s) {
        CMidiTrack* track = part->GetTrack(s + 1);
        EXPECT_EQ(track->GetId(), score.staff(s)->GetId());
        EXPECT_EQ(track->GetStaff(), score.staff(s));
        ASSERT_EQ(track->GetMeasureCount(), 3);
        int y = 0;
        for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext(), ++y) {
            EXPECT_EQ(m->GetScoreMeasure(), score.at(s, y));
            EXPECT_EQ(m->GetId(), score.at(s, y)->GetId());
            EXPECT_EQ(m->GetSystem()->GetPeer(), score.system(y));
        }
    }
    CString name;
    part->GetTrack(1)->GetName(&name);
    EXPECT_EQ(name, CString("Flute"));

    // 4/4 without a time signature, a lone 2 as 2/2, the multi-measure rest counting two bars.
    CMidiSystem* first = part->GetFirstSystem();
    EXPECT_EQ(first->GetNumerator(), 4);
    EXPECT_EQ(first->GetDenominator(), 4);
    EXPECT_EQ(first->GetNext()->GetNumerator(), 2);
    EXPECT_EQ(first->GetNext()->GetDenominator(), 2);
    EXPECT_EQ(first->GetNext()->GetNext()->GetBarCount(), 2);
    EXPECT_EQ(first->GetNext()->GetNext()->GetStartTick(), 480 + 480);
    EXPECT_EQ(song->GetEndTime(), 480 + 480 + 2 * 480);
}

TEST(MidiTwinBuilder, AttachingAgainKeepsTheTwinsAndDestroyingUnlinks)
{
    AttachedScore score;
    CMidiPart* part = score.midiPart();
    score.document.GetScore()->LinkMidi(score.song());
    EXPECT_EQ(score.midiPart(), part);

    // A system deleted from the score takes its twin and its measures' twins along; undo brings them back
    // under their ids.
    const std::uint32_t systemId = score.system(0)->GetId();
    const std::uint32_t measureId = score.at(0, 0)->GetId();
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    score.system(0)->Delete(&t);
    t.End();
    auto expectTwins = [&] {
        ASSERT_EQ(part->GetSystemCount(), score.grid().GetSystemCount());
        for (int y = 0; y < part->GetSystemCount(); ++y)
            EXPECT_EQ(part->GetSystem(y)->GetPeer(), score.system(y));
        for (int tr = 0; tr < part->GetTrackCount(); ++tr)
            EXPECT_EQ(part->GetTrack(tr)->GetMeasureCount(), part->GetSystemCount());
    };
    expectTwins();
    ASSERT_TRUE(score.undo().Undo());
    expectTwins();
    EXPECT_EQ(part->GetFirstSystem()->GetId(), systemId);
    EXPECT_EQ(part->GetTrack(1)->GetFirstMeasure()->GetId(), measureId);
    EXPECT_EQ(part->GetTrack(1)->GetFirstMeasure()->GetScoreMeasure(), score.at(0, 0));

    score.song()->AttachScore(nullptr);
    EXPECT_EQ(score.song()->GetScore(), nullptr);
    EXPECT_EQ(score.document.GetScore()->GetPeer(), nullptr);
}

TEST(MidiTwinBuilder, TheSongTempoIsTheScoresDefaultInQuarters)
{
    struct Case
    {
        int code, dots, bpm, quarters;
    } cases[] = {{4, 0, 120, 120}, {4, 1, 60, 90}, {5, 0, 120, 60}, {3, 0, 60, 120}, {0, 0, 100, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertTempoToQuarters(c.code, c.dots, c.bpm), c.quarters) << c.code << "/" << c.dots;
        EXPECT_EQ(ConvertTempoFromQuarters(c.quarters, c.code, c.dots), c.bpm) << c.code << "/" << c.dots;
    }

    ScoreGrid score(1, 2);
    score.document.GetScore()->SetDefaultTempo(4, 1, 60);
    score.document.GetMidi()->SetDocument(&score.document);
    score.document.GetScore()->LinkMidi(score.document.GetMidi());
    ASSERT_NE(score.document.GetMidi()->GetTempoEvent(), nullptr);
    EXPECT_EQ(score.document.GetMidi()->GetTempoEvent()->GetBeatsPerMinute(), 90);
}

TEST(MidiTwinBuilder, AScoreWithoutPartsLeavesTheSongEmpty)
{
    CVelmora4Doc document;
    document.GetMidi()->SetDocument(&document);
    document.GetScore()->LinkMidi(document.GetMidi());
    EXPECT_EQ(document.GetMidi()->GetPartCount(), 0);
}

} // namespace
