/*
 * Joins one score grid onto the end of another with AppendPart and checks what both hold
 * afterwards. The two grids draw their ids from one counter, so no id clashes when columns move
 * across. Pointers taken before the call are compared after it, which shows that staves, measures,
 * barlines and spanners are moved and not rebuilt.
 */
#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/TupletChunkData.h"
#include "tests/score/GridFixture.h"
#include "tests/score/GridInvariants.h"

#include <gtest/gtest.h>

using vl::test::gridFaults;
using vl::test::growGrid;

TEST(CSystemManager, AppendingAPartPairsRowsOfOneKindAndGivesTheOthersNewPartners)
{
    for (bool atEnd : {true, false}) {
        std::uint32_t counter = 0;
        CSystemManager mine(&counter);
        CSystemManager theirs(&counter);
        growGrid(mine, 2, 2);
        growGrid(theirs, 2, 3);
        // The tablature clef makes their second row a kind that this grid lacks, so only the two
        // first rows can pair.
        CClefChunk tablature(0);
        tablature.SetKind(CClefChunk::kTablature);
        theirs.GetSystem(0)->GetMeasureAt(1)->CreateStartClef(tablature, theirs.NewId());
        ASSERT_TRUE(theirs.GetStaff(1)->IsTablatureStaff());
        CStaff* upper = mine.GetStaff(0);
        CStaff* lower = mine.GetStaff(1);
        CStaff* theirUpper = theirs.GetStaff(0);
        CStaff* tablatureStaff = theirs.GetStaff(1);
        CMeasure* moved = theirs.GetSystem(2)->GetMeasureAt(0);
        CBarlineChunk* join = mine.GetSystem(1)->GetEndBarline();

        mine.AppendPart(theirs, atEnd);

        // One pair and one unpaired row from each side make 1 + 1 + 1 = 3 rows, and each grid
        // gains a partner for the other's unpaired row.
        ASSERT_EQ(mine.GetStaffCount(), 3) << atEnd;
        ASSERT_EQ(theirs.GetStaffCount(), 3) << atEnd;
        EXPECT_EQ(mine.GetSystemCount(), 5);
        EXPECT_EQ(theirs.GetSystemCount(), 0);
        EXPECT_EQ(mine.GetStaff(0), upper);
        EXPECT_EQ(mine.GetStaff(1), lower);
        EXPECT_EQ(theirs.GetStaff(0), theirUpper);
        EXPECT_EQ(theirs.GetStaff(2), tablatureStaff);
        // The first rows pair: their measures go on in this grid's first row.
        EXPECT_EQ(moved->GetStaff(), upper);
        // This grid's two columns come first, so their column 2 lands at 2 + 2 = 4.
        EXPECT_EQ(upper->GetMeasureAt(4), moved);
        EXPECT_EQ(tablatureStaff->GetMeasureCount(), 0);
        EXPECT_EQ(mine.GetSystem(2)->GetStartBarline(), join) << "one barline joins the two runs";
        EXPECT_EQ(join->GetSystemAfter(), mine.GetSystem(2));
        EXPECT_EQ(gridFaults(mine, 1), "") << atEnd;
    }
}

TEST(CSystemManager, AppendingAPartTakesTheSpannersOfItsRowsAlong)
{
    std::uint32_t counter = 0;
    CSystemManager mine(&counter);
    CTupletChunkData* tuplet = nullptr;
    {
        // The inner scope destroys the source grid, so the last checks read the tuplet after its
        // first staff is gone.
        CSystemManager theirs(&counter);
        growGrid(mine, 1, 2);
        growGrid(theirs, 1, 2);
        CMeasure* measure = theirs.GetSystem(1)->GetMeasureAt(0);
        tuplet = CTupletChunkData::CreateSpan(nullptr, measure, 100, measure, 20000);
        ASSERT_NE(tuplet, nullptr);
        ASSERT_EQ(tuplet->GetStaff(), theirs.GetStaff(0));

        mine.AppendPart(theirs, false);

        EXPECT_TRUE(theirs.GetStaff(0)->GetSpanners().empty());
    }
    // The other grid is gone; the tuplet lives on in the staff that now holds its measure.
    CStaff* staff = mine.GetStaff(0);
    ASSERT_EQ(staff->GetSpanners().size(), 1u);
    EXPECT_EQ(staff->GetSpanners()[0], tuplet);
    EXPECT_EQ(tuplet->GetStaff(), staff);
    // Their column 1 follows two columns here: 2 + 1 = 3.
    EXPECT_EQ(tuplet->GetBeginAnchor()->GetMeasure(), staff->GetMeasureAt(3));
}
