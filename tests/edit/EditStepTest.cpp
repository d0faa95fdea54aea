#include "edit/EditContext.h"

#include "elements/Operation.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Score.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

namespace {

// Sets an integer and takes it back: the smallest change an undo step can hold. Its inverse is made after
// it ran, so it keeps the value it replaced.
class EditStepSetValue : public COperation
{
public:
    EditStepSetValue(int& target, int value) : m_target(target), m_value(value), m_before(target) {}
    COperation* CreateInverse() const override { return new EditStepSetValue(m_target, m_before); }
    bool Execute() override
    {
        m_before = m_target;
        m_target = m_value;
        return true;
    }

private:
    int& m_target;
    int m_value;
    int m_before;
};

struct EditStepFixture : ::testing::Test
{
    CUndoList undoList;
    std::uint32_t ids = 0;
    CUndoTransaction transaction{nullptr, &undoList, &ids};
    CScore score;
    vl::edit::CEditContext context{score, &transaction};
    int value = 0;
};

// A command calling another command records one step: only the outermost scope commits it.
TEST_F(EditStepFixture, NestedStepsCommitOneUndoStep)
{
    {
        vl::edit::CEditStep outer(context, 1);
        transaction.Execute(new EditStepSetValue(value, 1));
        {
            vl::edit::CEditStep inner(context, 2);
            transaction.Execute(new EditStepSetValue(value, 2));
        }
        EXPECT_EQ(undoList.GetUndoCount(), 0);
    }
    EXPECT_EQ(undoList.GetUndoCount(), 1);
    EXPECT_EQ(transaction.GetNestingLevel(), 0);
    ASSERT_TRUE(undoList.Undo());
    EXPECT_EQ(value, 0);
}

// A command that cancels its work leaves no step and no open level behind.
TEST_F(EditStepFixture, ACancelledStepLeavesNothingOpen)
{
    {
        vl::edit::CEditStep step(context, 1);
        transaction.Execute(new EditStepSetValue(value, 3));
        transaction.Cancel();
    }
    EXPECT_EQ(value, 0);
    EXPECT_EQ(undoList.GetUndoCount(), 0);
    EXPECT_EQ(transaction.GetNestingLevel(), 0);
}

} // namespace

// The commands' grid stands on the model alone: a change in one of its measures undoes and redoes byte
// for byte.
TEST(EditGrid, UndoesAndRedoesAChangeByteForByte)
{
    vl::test::EditGrid grid;
    CRestChunk* rest = grid.AddRest(0, 0, 0, 4);
    grid.expectUndoable("rest value", [&](CUndoTransaction& t) { rest->ChangeDurationCode(&t, 3); });
}
