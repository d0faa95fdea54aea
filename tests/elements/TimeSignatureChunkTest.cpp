/*
 * Checks how a time signature turns its two numbers into measure and beat lengths, and how it
 * governs a run of consecutive systems. Edits go through the score's undo transaction: Begin, then
 * CreateInSystem, Change or Delete, then End, after which one Undo takes back the whole edit. A
 * system points to its time signature, which in turn keeps a list of its systems, so both sides
 * are checked. Comparing saved bytes shows that an undo restored the saved score exactly.
 */
#include "elements/TimeSignatureChunk.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

using vl::test::ScoreGrid;

namespace {

TEST(CTimeSignatureChunk, LengthsFractionsAndPaletteToolsOfEachForm)
{
    struct Case
    {
        // A denominator of 0 stands for the symbol forms, 4 with 0 for common time and 2 with 0
        // for cut time. GetFraction turns these into 4/4 and 2/2.
        std::uint32_t numerator, denominator;
        std::int32_t measure, beat;
        std::uint32_t fractionNumerator, fractionDenominator;
        UINT tool;
    };
    // The beat is a whole note of 172032 divided by the denominator, and the measure is the beat
    // times the numerator: 7/16 gives 172032 / 16 = 10752 and 7 * 10752 = 75264. 6/8 counts six
    // eighth beats, not two dotted quarters. 5/4 and 7/16 share tool 16497.
    const Case cases[] = {
        {4, 0, 172032, 43008, 4, 4, 16474}, // common time
        {2, 0, 172032, 86016, 2, 2, 16475}, // cut time
        {2, 2, 172032, 86016, 2, 2, 16476}, {2, 4, 86016, 43008, 2, 4, 16477},
        {3, 4, 129024, 43008, 3, 4, 16478}, {4, 4, 172032, 43008, 4, 4, 16479},
        {3, 8, 64512, 21504, 3, 8, 16480},  {6, 8, 129024, 21504, 6, 8, 16481},
        {5, 4, 215040, 43008, 5, 4, 16497}, {7, 16, 75264, 10752, 7, 16, 16497},
    };
    for (const Case& c : cases) {
        CTimeSignatureChunk ts(1);
        ts.SetValue(c.numerator, c.denominator, 1);
        std::uint32_t n = 0, d = 0;
        ts.GetFraction(n, d);
        EXPECT_EQ(ts.GetMeasureLength(), c.measure) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(ts.GetBeatLength(), c.beat) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(n, c.fractionNumerator);
        EXPECT_EQ(d, c.fractionDenominator);
        EXPECT_EQ(ts.GetPaletteId(nullptr), c.tool) << c.numerator << "/" << c.denominator;
    }
    // A new one is common time, shown at the end of the previous system.
    CTimeSignatureChunk fresh(2);
    EXPECT_EQ(fresh.GetNumerator(), 4u);
    EXPECT_EQ(fresh.GetDenominator(), 0u);
    EXPECT_EQ(fresh.GetCourtesy(), 1);
    EXPECT_EQ(fresh.GetPaletteId(nullptr), CTimeSignatureChunk::kToolCommonTime);
}

TEST(CTimeSignatureChunk, SetsTheLengthOfTheMeasuresItGoverns)
{
    ScoreGrid score(2, 5);
    CUndoTransaction& t = score.transaction();
    // Without a time signature a measure lasts a whole note.
    EXPECT_EQ(score.at(1, 3)->GetMeasureLength(), 172032u);

    t.Begin(0);
    CTimeSignatureChunk* first = CTimeSignatureChunk::CreateInSystem(&t, score.system(0), 500);
    ASSERT_NE(first, nullptr);
    first->Change(&t, 2, 4, 1);
    // The first one governs systems 0 to 4 until this call takes 3 and 4 from it. Its three
    // systems then last 2 * 43008 = 86016 and the other two 6 * 21504 = 129024.
    CTimeSignatureChunk* change = CTimeSignatureChunk::CreateInSystem(&t, score.system(3), 501);
    ASSERT_NE(change, nullptr);
    change->Change(&t, 6, 8, 1);
    t.End();

    for (int y = 0; y < 5; ++y)
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(score.at(s, y)->GetMeasureLength(), y < 3 ? 86016u : 129024u) << "system " << y;
    EXPECT_EQ(first->GetSystems().size(), 3u);
    EXPECT_TRUE(first->IsFirstSystem(score.system(0)));
    EXPECT_TRUE(change->IsFirstSystem(score.system(3)));
    EXPECT_EQ(score.at(0, 4)->GetTimeSignature(), change);

    // The whole edit is one undo step back to whole-note measures.
    ASSERT_TRUE(score.undo().Undo());
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(score.system(y)->GetTimeSignature(), nullptr);
    EXPECT_EQ(score.at(0, 4)->GetMeasureLength(), 172032u);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(score.at(0, 4)->GetMeasureLength(), 129024u);
    EXPECT_EQ(score.at(0, 1)->GetMeasureLength(), 86016u);
}

// Systems 0..1 in 4/4 (id 500), 2..4 in 3/4 (id 501), 5 in 2/2 (id 502).
struct ThreeRuns : ScoreGrid
{
    // Working from top to bottom, a later CreateInSystem cuts off the tail of the run before it:
    // 500 first holds systems 0 to 5, then 501 takes 2 to 5, then 502 takes 5. The middle one gets
    // courtesy 0 instead of the default 1, so a restored value can be told from a fresh one.
    ThreeRuns() : ScoreGrid(1, 6)
    {
        CUndoTransaction& t = transaction();
        t.Begin(0);
        CTimeSignatureChunk::CreateInSystem(&t, system(0), 500)->Change(&t, 4, 4, 1);
        CTimeSignatureChunk::CreateInSystem(&t, system(2), 501)->Change(&t, 3, 4, 0);
        CTimeSignatureChunk::CreateInSystem(&t, system(5), 502)->Change(&t, 2, 2, 1);
        t.End();
    }
    // An id of 0 stands for a system without a time signature.
    std::vector<std::uint32_t> ids()
    {
        std::vector<std::uint32_t> result;
        for (int y = 0; y < 6; ++y)
            result.push_back(system(y)->GetTimeSignature() ? system(y)->GetTimeSignature()->GetId() : 0);
        return result;
    }
};

TEST(CTimeSignatureChunk, DeletingHandsTheRunToThePreviousOneAndUndoRestoresTheSavedBytes)
{
    ThreeRuns score;
    CTimeSignatureChunk* middle = score.system(2)->GetTimeSignature();
    // Hiding is a step of its own, so undoing the deletion must bring back the flag as it was just
    // before. The bytes are saved after this step for the same reason.
    score.transaction().Begin(0);
    middle->ChangeHidden(&score.transaction(), true);
    score.transaction().End();
    const std::vector<BYTE> before = score.save();

    score.transaction().Begin(0);
    ASSERT_TRUE(score.system(2)->GetTimeSignature()->Delete(&score.transaction(), 0));
    score.transaction().End();
    // 500 grows from two systems to five, so system 3 goes from 3/4 with 129024 to 4/4 with
    // 172032.
    EXPECT_EQ(score.ids(), (std::vector<std::uint32_t>{500, 500, 500, 500, 500, 502}));
    EXPECT_EQ(score.system(0)->GetTimeSignature()->GetSystems().size(), 5u);
    EXPECT_EQ(score.at(0, 3)->GetMeasureLength(), 172032u);

    // A new object with the old id takes the systems back, with its value and hidden flag.
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.ids(), (std::vector<std::uint32_t>{500, 500, 501, 501, 501, 502}));
    // The pointer from before the deletion is not used again; the restored object is looked up
    // through a system it governs.
    CTimeSignatureChunk* back = score.system(3)->GetTimeSignature();
    EXPECT_EQ(back->GetNumerator(), 3u);
    EXPECT_EQ(back->GetDenominator(), 4u);
    EXPECT_EQ(back->GetCourtesy(), 0);
    EXPECT_TRUE(back->IsHidden());
    EXPECT_EQ(score.save(), before);

    // Deleting the first one of the part leaves its systems without a time signature.
    score.transaction().Begin(0);
    ASSERT_TRUE(score.system(0)->GetTimeSignature()->Delete(&score.transaction(), 0));
    score.transaction().End();
    EXPECT_EQ(score.ids(), (std::vector<std::uint32_t>{0, 0, 501, 501, 501, 502}));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), before);
}

TEST(CTimeSignatureChunk, InsertingInsideARunGovernsOnlyToTheEndOfThatRun)
{
    ThreeRuns score;
    const std::vector<BYTE> before = score.save();
    score.transaction().Begin(0);
    // System 3 lies inside the run of 501, systems 2 to 4. The new one takes 3 and 4 and stops
    // before 502, leaving 501 with system 2 alone.
    CTimeSignatureChunk* inserted = CTimeSignatureChunk::CreateInSystem(&score.transaction(), score.system(3), 503);
    score.transaction().End();
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(score.ids(), (std::vector<std::uint32_t>{500, 500, 501, 503, 503, 502}));
    EXPECT_EQ(score.system(2)->GetTimeSignature()->GetSystems().size(), 1u);
    // A new one is common time.
    EXPECT_EQ(score.at(0, 4)->GetMeasureLength(), 172032u);
    EXPECT_EQ(score.at(0, 2)->GetMeasureLength(), 129024u);

    // Where one begins already nothing is inserted.
    score.transaction().Begin(0);
    EXPECT_EQ(CTimeSignatureChunk::CreateInSystem(&score.transaction(), score.system(3), 504), inserted);
    score.transaction().End();
    EXPECT_EQ(score.ids(), (std::vector<std::uint32_t>{500, 500, 501, 503, 503, 502}));

    // A single undo has to reach the first state, so the transaction above that changed nothing
    // must not count as an undo step.
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), before);
}

TEST(CTimeSignatureChunk, RemovingTheLastSystemDeletesItOnlyWhenAsked)
{
    ScoreGrid score(1, 2);
    // The second argument of RemoveSystem decides what happens when the last system leaves. With
    // false the object lives on empty and the caller must delete it; with true it is deleted, so
    // dropped must not be used after that call.
    auto* kept = new CTimeSignatureChunk(600);
    kept->AddSystem(score.system(0), true);
    kept->RemoveSystem(score.system(0), false);
    EXPECT_TRUE(kept->GetSystems().empty());
    EXPECT_EQ(score.system(0)->GetTimeSignature(), nullptr);
    delete kept;

    // The sanitizer reports the object if it stays alive.
    auto* dropped = new CTimeSignatureChunk(601);
    dropped->AddSystem(score.system(1), true);
    dropped->RemoveSystem(score.system(1), true);
    EXPECT_EQ(score.system(1)->GetTimeSignature(), nullptr);

    // A system taking another time signature lets go of its old one, which goes when left empty.
    auto* first = new CTimeSignatureChunk(602);
    first->AddSystem(score.system(0), true);
    first->AddSystem(score.system(1), true);
    auto* second = new CTimeSignatureChunk(603);
    second->AddSystem(score.system(1), true);
    EXPECT_EQ(first->GetSystems(), std::vector<CSystem*>{score.system(0)});
    // This takes the last system from first, which is then deleted, so first must not be read from
    // here on. System 1 was added before system 0, yet the list comes out in system order.
    second->AddSystem(score.system(0), true);
    EXPECT_EQ(second->GetSystems(), (std::vector<CSystem*>{score.system(0), score.system(1)}));
}

TEST(CTimeSignatureChunk, TimeSignaturesSurviveSaveAndLoad)
{
    ThreeRuns score;
    score.system(2)->GetTimeSignature()->SetHidden(TRUE);
    const std::vector<BYTE> bytes = score.save();

    CSystemManager loaded;
    loaded.SetPartId(10);
    ASSERT_TRUE(vl::test::loadGridRecords(bytes, loaded));
    ASSERT_EQ(loaded.GetSystemCount(), 6);
    // 4/4 and 2/2 both last 172032, so the length of system 5 cannot tell them apart; its palette
    // id 16476 below does.
    const std::uint32_t lengths[] = {172032, 172032, 129024, 129024, 129024, 172032};
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(loaded.GetSystem(y)->GetMeasureAt(0)->GetMeasureLength(), lengths[y]) << "system " << y;
    CTimeSignatureChunk* middle = loaded.GetSystem(4)->GetTimeSignature();
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->GetId(), 501u);
    EXPECT_TRUE(middle->IsHidden());
    EXPECT_EQ(middle->GetCourtesy(), 0);
    EXPECT_EQ(middle->GetFirstSystem(), loaded.GetSystem(2));
    EXPECT_EQ(loaded.GetSystem(5)->GetTimeSignature()->GetPaletteId(nullptr), 16476u);

    CScoreWriteStream again;
    for (int s = 0; s < loaded.GetStaffCount(); ++s)
        ASSERT_TRUE(loaded.GetStaff(s)->WriteRecord(again, false));
    for (int y = 0; y < loaded.GetSystemCount(); ++y)
        ASSERT_TRUE(loaded.GetSystem(y)->WriteRecord(again));
    EXPECT_EQ(std::vector<BYTE>(again.GetBuffer(), again.GetBuffer() + again.GetLength()), bytes);
}

} // namespace
