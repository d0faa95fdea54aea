#include "edit/ElementLookup.h"

#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "score/Score.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

using vl::test::EditGrid;

// Elements are found by id wherever they stand: a column, what it holds (stems, their heads, rests), in a
// later measure of another staff; id 0 and an id no element has find nothing.
TEST(ElementLookup, FindsAnyElementByItsId)
{
    EditGrid grid(2, 2);
    CStemChunk* stem = grid.AddStem(grid.at(0, 0), 100);
    CRestChunk* rest = grid.AddRest(1, 1, 9000, 5);
    ASSERT_TRUE(stem && rest);
    ASSERT_EQ(stem->GetNotes().size(), 1u);
    const CChunk* head = stem->GetNotes().front();
    const CScore& score = *grid.document.GetScore();
    for (const CChunk* element : {static_cast<const CChunk*>(stem), head, static_cast<const CChunk*>(rest),
                                  static_cast<const CChunk*>(rest->GetVerticalEvent())})
        EXPECT_EQ(vl::edit::findElement(score, element->GetId()), element) << element->GetId();
    EXPECT_EQ(vl::edit::findElement(score, 0), nullptr);
    EXPECT_EQ(vl::edit::findElement(score, 999999), nullptr);
}
