// A column lays out its voices' areas after taking its own: when those make the pool grow, the column's
// record has moved, and the column must widen the moved record, not the freed one (ASan).

#include "elements/HitAreaPool.h"
#include "elements/VerticalEventChunk.h"
#include "platform/gdi/DC.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <vector>

using vl::test::EngravedScore;

TEST(ColumnAreaPoolGrowth, TheColumnWidensItsMovedRecord)
{
    EngravedScore s(1, 1);
    s.begin();
    CNoteChunk* note = s.note(0, 0, 60, 0.0, vl::test::kQuarterMask);
    s.end();
    s.layOut();
    ASSERT_NE(note, nullptr);
    CLineStaff* row = s.part->GetPage(0)->GetLine(0)->GetRow(0);
    CHitAreaPool& pool = s.document.GetScore()->GetLayoutPools().areas;
    CVerticalEventChunk* column = note->GetStem()->GetVerticalEvent();
    // With k records left, some element of the row takes the last ones: for one k it is the column,
    // and its stem's areas grow the pool.
    std::vector<int> held;
    for (int left = 1; left <= 24; ++left) {
        row->ReleaseAreas(false);
        while (pool.GetFreeCount() > left)
            held.push_back(pool.Allocate());
        while (pool.GetFreeCount() < left && !held.empty()) {
            pool.Free(held.back());
            held.pop_back();
        }
        row->EnsureLaidOut();
        const CLayoutArea* area = column->GetFirstLayoutArea();
        ASSERT_NE(area, nullptr) << left;
        // The column spans its head.
        EXPECT_LT(area->m_rect.left, area->m_rect.right - 1) << left;
    }
    for (int index : held)
        pool.Free(index);
}
