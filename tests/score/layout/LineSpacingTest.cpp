/*
 * Changes one staff's three size values through the second line of a laid-out page and undoes it,
 * once for that line's systems and once on to the part's end. Each pass compares every measure of
 * the staff with a copy taken before the first edit.
 */
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using vl::test::EngravedScore;

namespace {

std::array<std::int32_t, 3> sizes(CMeasure* m)
{
    return {m->GetParam(0), m->GetParam(1), m->GetParam(2)};
}

} // namespace

TEST(LayoutLineSpacing, AStaffsSizesChangeInTheLineOrToTheEndOfThePartAndUndoTogether)
{
    EngravedScore s(2, 30);
    s.layOut();
    CLayoutPage* page = s.part->GetPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->GetLineCount(), 3);
    CLayoutLine* line = page->GetLine(1);
    // The line's first and last system indices bound the edit: with toEnd false measures first to
    // last change, with it true the upper bound falls away, and measures before first keep their
    // sizes either way.
    const int first = static_cast<int>(line->GetFirstSystem()->GetIndex());
    const int last = static_cast<int>(line->GetLastSystem()->GetIndex());
    std::vector<std::array<std::int32_t, 3>> before;
    for (int y = 0; y < 30; ++y)
        before.push_back(sizes(s.measure(1, y)));
    const std::array<std::int32_t, 3> edited{1000, 2000, 500};

    for (bool toEnd : {false, true}) {
        SCOPED_TRACE(toEnd);
        CUndoTransaction& tx = s.transaction();
        tx.Begin(44114);
        line->SetStaffSpacing(&tx, 1, edited[0], edited[1], edited[2], toEnd);
        tx.End();
        for (int y = 0; y < 30; ++y) {
            const bool inside = y >= first && (toEnd || y <= last);
            EXPECT_EQ(sizes(s.measure(1, y)), inside ? edited : before[static_cast<size_t>(y)]) << y;
            // The other staff keeps its sizes.
            EXPECT_EQ(s.measure(0, y)->GetParam(2), s.measure(0, 0)->GetParam(2)) << y;
        }
        // One undo must take back the whole transaction, which also gives the second pass the same
        // starting sizes.
        ASSERT_TRUE(s.document.GetUndoList().Undo());
        for (int y = 0; y < 30; ++y)
            EXPECT_EQ(sizes(s.measure(1, y)), before[static_cast<size_t>(y)]) << y;
    }
}
