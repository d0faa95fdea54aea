#include "edit/VoiceUse.h"

#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

using vl::test::EditGrid;

// A voice counts where any measure of the staff holds an element in it: over the part, and over the
// measures a line shows; staves past the table's end are left out, never written past it.
TEST(VoiceUse, EachStaffMarksTheVoicesItsMeasuresHold)
{
    EditGrid grid(3, 2);
    grid.AddStem(grid.at(0, 0), 100);
    grid.AddRest(1, 1, 100, 5, 1);
    grid.AddStem(grid.at(2, 1), 100, EditGrid::kMiddleLine, 2);
    grid.AddStem(grid.at(2, 1), 9000, EditGrid::kMiddleLine, 3);
    vl::edit::VoiceUseTable expected{};
    expected[0][0] = expected[1][1] = expected[2][2] = expected[2][3] = 1;
    vl::edit::VoiceUseTable table;
    table[50][1] = 7;
    vl::edit::partVoiceUse(*grid.part, table);
    EXPECT_EQ(table, expected);

    grid.document.GetScore()->Repaginate(nullptr);
    const CLayoutPage* page = grid.part->GetPage(0);
    ASSERT_TRUE(page && page->GetLineCount() == 1);
    table[50][1] = 7;
    vl::edit::lineVoiceUse(*page->GetLine(0), table);
    EXPECT_EQ(table, expected);
}

TEST(VoiceUse, StavesPastTheTableAreLeftOut)
{
    const int staves = CSystemManager::kVoiceTableStaves + 2;
    EditGrid grid(staves, 1);
    grid.AddStem(grid.at(staves - 1, 0), 100);
    grid.AddStem(grid.at(CSystemManager::kVoiceTableStaves - 1, 0), 100, EditGrid::kMiddleLine, 1);
    vl::edit::VoiceUseTable table;
    vl::edit::partVoiceUse(*grid.part, table);
    vl::edit::VoiceUseTable expected{};
    expected[CSystemManager::kVoiceTableStaves - 1][1] = 1;
    EXPECT_EQ(table, expected);
}
