/*
 * Checks the list a score builds to pair the pages of its parts with scanned image pages. A score
 * of two parts gets one image, on the first page of the first part, and the records are then
 * compared in part and page order.
 */
#include "score/PageAssociation.h"
#include "elements/UndoList.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/render/EngravedScore.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::test::EngravedScore;

TEST(PageAssociations, OneRecordPerPageOfEveryPartWithTheScannedPageItsSlotHolds)
{
    EngravedScore s(1, 40);
    auto* second = new CPart(11);
    s.document.GetScore()->AddPart(second);
    // The grid has to be filled before layOut, which gives the new part the single page asserted
    // below.
    vl::test::growGrid(second->GetSystemManager(), 1, 2);
    s.layOut();
    CScore& score = *s.document.GetScore();
    ASSERT_GE(s.part->GetPageCount(), 1);
    ASSERT_EQ(second->GetPageCount(), 1);
    const int undoSteps = s.document.GetUndoList().GetUndoCount();
    // Outside the undo history; the file is not there, so its page count is unknown.
    ASSERT_TRUE(score.AddPartImage(0, 0, "/no/such/scan.tif", 3));
    EXPECT_FALSE(score.AddPartImage(2, 0, "/no/such/scan.tif", 1)) << "no such part";
    EXPECT_FALSE(score.AddPartImage(0, 0, "/no/such/scan.tif", 0)) << "pages count from 1";
    EXPECT_EQ(s.document.GetUndoList().GetUndoCount(), undoSteps);

    std::vector<CPageAssociation> list;
    score.BuildPageAssociations(list);
    ASSERT_EQ(list.size(), static_cast<size_t>(s.part->GetPageCount() + 1));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        // The last record belongs to the second part. With 3 pages in the first part, records 0 to
        // 2 are its pages and record 3 is page 0 of part 1.
        const bool firstPart = i + 1 < list.size();
        EXPECT_EQ(list[i].part, firstPart ? 0 : 1);
        EXPECT_EQ(list[i].page, firstPart ? static_cast<int>(i) : 0);
        EXPECT_EQ(list[i].HasImage(), i == 0);
    }
    EXPECT_EQ(list[0].imagePath, CString("/no/such/scan.tif"));
    EXPECT_EQ(list[0].imagePage, 3);
    // An unknown page count reads -1, while a record without an image holds 0.
    EXPECT_EQ(list[0].imagePageCount, -1);
    EXPECT_EQ(list.back().imagePageCount, 0);
}
