/*
 * Runs transactions and the undo history against a measure with a few marks in it, and compares
 * positions or the written bytes before and after. Two small operations do the work: a move that
 * can merge with the move before it, and a change of kind code that stays separate. Both look
 * their mark up by id when they run and report failure when it is gone, which is how a test makes
 * a step fail. Transactions collect the executed operations into one step, and the history replays
 * that step in either direction.
 */
#include "elements/MultiOperation.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "tests/elements/TestMark.h"

#include <gtest/gtest.h>
#include <vector>

using vl::makeTag;

namespace {

using UndoCMark = vl::test::CTestMark;

// The cast holds because these tests put nothing but marks into their measures. An unknown id
// gives null, which the operations turn into a failed Execute.
UndoCMark* findMark(CMeasure& measure, std::uint32_t id)
{
    for (CMeasureChunk* element : measure.GetChunks())
        if (element->GetId() == id)
            return static_cast<UndoCMark*>(element);
    return nullptr;
}

// Moves an element of a measure, found by id on every run; consecutive moves merge.
class COpTestMove : public CAtomOperation
{
public:
    // The start place is not compared with where the mark really stands. It serves only the
    // inverse and the merge test, so a wrong one still moves the mark to the right place but makes
    // this operation's inverse go elsewhere.
    COpTestMove(CMeasure* measure, std::uint32_t id, std::uint32_t from, std::uint32_t to)
        : m_measure(measure), m_id(id), m_from(from), m_to(to)
    {
        // Opts in to merging; the kind operation below leaves this unset.
        SetMergeKind(1);
    }
    void SetDocument(IScoreHost*) override {}
    bool Execute() override
    {
        UndoCMark* mark = findMark(*m_measure, m_id);
        if (!mark)
            return false;
        mark->SetPosition(m_to);
        // The mark is already in the measure; inserting it again puts it in order at its new
        // position, so a mark moved from 3000 to 100 becomes the first.
        m_measure->InsertChunk(mark);
        return true;
    }
    COperation* CreateInverse() const override { return new COpTestMove(m_measure, m_id, m_to, m_from); }
    // The argument is the later move. It continues this one only when it has the same target and
    // id and starts where this one ends: 1000 to 1100 accepts 1100 to 1200, but not 9999 to 1400.
    bool CanMerge(const COperation& other) const override
    {
        auto* move = dynamic_cast<const COpTestMove*>(&other);
        return move && IsSameTarget(*move) && move->m_id == m_id && move->m_from == m_to;
    }
    void Merge(COperation* other) override
    {
        // Keeps the start and takes over the later end, so 1000 to 1100 and 1100 to 1200 become
        // 1000 to 1200. The cast relies on CanMerge having accepted the operation, which is owned
        // here from now on and deleted.
        m_to = static_cast<COpTestMove*>(other)->m_to;
        delete other;
    }

private:
    CMeasure* m_measure;
    std::uint32_t m_id, m_from, m_to;
};

// Sets a symbol's kind code; never merges.
class COpTestKind : public CAtomOperation
{
public:
    COpTestKind(CMeasure* measure, std::uint32_t id, std::uint16_t from, std::uint16_t to)
        : m_measure(measure), m_id(id), m_from(from), m_to(to)
    {
    }
    void SetDocument(IScoreHost*) override {}
    bool Execute() override
    {
        UndoCMark* mark = findMark(*m_measure, m_id);
        if (!mark)
            return false;
        mark->SetKindCode(m_to);
        return true;
    }
    COperation* CreateInverse() const override { return new COpTestKind(m_measure, m_id, m_to, m_from); }

private:
    CMeasure* m_measure;
    std::uint32_t m_id;
    std::uint16_t m_from, m_to;
};

class UndoFixture : public ::testing::Test
{
protected:
    UndoFixture() : transaction(nullptr, &history, &counter)
    {
        // Marks 1, 2 and 3 stand at 1000, 2000 and 3000.
        for (std::uint32_t id = 1; id <= 3; ++id)
            measure.InsertChunk(new UndoCMark(id, id * 1000));
    }
    // Writes the marks in measure order, so a comparison notices a wrong order as well as a wrong
    // value.
    std::vector<BYTE> written()
    {
        CScoreWriteStream out;
        for (CMeasureChunk* element : measure.GetChunks())
            element->WriteRecord(out, false);
        return {out.GetBuffer(), out.GetBuffer() + out.GetLength()};
    }
    // The id must be in the measure, since the result of the search is not tested for null.
    std::uint32_t positionOf(std::uint32_t id) { return findMark(measure, id)->GetPosition(); }

    CMeasure measure{50};
    std::uint32_t counter = 10;
    // The history and the counter are declared before the transaction, which receives their
    // addresses in the constructor.
    CUndoList history;
    CUndoTransaction transaction;
};

TEST_F(UndoFixture, UndoRedoUndoRestoresTheWrittenRecordsExactly)
{
    const auto before = written();
    transaction.Begin(44134);
    EXPECT_TRUE(transaction.Execute(new COpTestMove(&measure, 1, 1000, 5000)));
    EXPECT_TRUE(transaction.Execute(new COpTestKind(&measure, 2, 0, 7)));
    EXPECT_TRUE(transaction.Execute(new COpTestMove(&measure, 3, 3000, 100)));
    transaction.End();
    const auto after = written();
    ASSERT_NE(before, after);
    EXPECT_EQ(measure.GetChunks().front()->GetId(), 3u);

    EXPECT_TRUE(history.Undo());
    EXPECT_EQ(written(), before);
    EXPECT_TRUE(history.Redo());
    EXPECT_EQ(written(), after);
    EXPECT_TRUE(history.Undo());
    EXPECT_EQ(written(), before);
    // One commit and three moves through the history.
    EXPECT_EQ(history.GetChangeCount(), 4);
    // The counter started at 10, and neither the edit nor its undo and redo took an id from it.
    EXPECT_EQ(transaction.NewObjectId(), 11u);
}

TEST_F(UndoFixture, NestedLevelsMakeOneStepNamedByTheOutermost)
{
    transaction.Begin(44134);
    transaction.Begin(44040);
    transaction.Execute(new COpTestMove(&measure, 1, 1000, 1500));
    transaction.End();
    EXPECT_TRUE(transaction.IsOpen());
    transaction.End();
    EXPECT_EQ(history.GetUndoCount(), 1);
    // The outer 44134 gives the name; the inner 44040 would have given "Delete symbol".
    EXPECT_EQ(history.GetStepNames(CUndoList::kUndoCommand), std::vector<CString>{"Change position"});
    EXPECT_TRUE(history.GetStepNames(CUndoList::kRedoCommand).empty());
    EXPECT_TRUE(history.GetStepNames(57600).empty());

    // An empty edit records nothing and keeps the redo tail.
    history.Undo();
    transaction.Begin(44040);
    transaction.End();
    EXPECT_EQ(history.GetRedoCount(), 1);
    // The commit and the undo count; the empty edit does not.
    EXPECT_EQ(history.GetChangeCount(), 2);
}

TEST_F(UndoFixture, ConsecutiveMovesMergeOnlyWhenTheyContinue)
{
    transaction.Begin(44090);
    transaction.Execute(new COpTestMove(&measure, 1, 1000, 1100));
    transaction.Execute(new COpTestMove(&measure, 1, 1100, 1200));
    // So far the three moves amount to one, from 1000 to 1300. The next starts at 9999 and stays
    // an operation of its own within the same step.
    transaction.Execute(new COpTestMove(&measure, 1, 1200, 1300));
    transaction.Execute(new COpTestMove(&measure, 1, 9999, 1400)); // does not start where the last ended
    transaction.End();
    EXPECT_EQ(positionOf(1), 1400u);
    history.Undo();
    // The inverse of the last move first sends the mark to 9999, then that of the merged one to
    // 1000. Run in the other order they would leave it at 9999.
    EXPECT_EQ(positionOf(1), 1000u) << "the merged move goes straight back";

    // A new edit after undoing drops the redo tail.
    transaction.Begin(44090);
    transaction.Execute(new COpTestMove(&measure, 2, 2000, 2100));
    transaction.End();
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.GetUndoCount(), 1);
}

TEST_F(UndoFixture, CancelTakesTheEditBackAndLeavesTheTransactionUsable)
{
    const auto before = written();
    transaction.Begin(44043);
    transaction.Begin(44040);
    transaction.Execute(new COpTestMove(&measure, 1, 1000, 4000));
    transaction.Execute(new COpTestKind(&measure, 2, 0, 3));
    transaction.Execute(new COpTestMove(&measure, 3, 3000, 200));
    // Takes back the whole edit, including what the outer level would hold, and closes the group
    // at once. The two End calls that follow must therefore do nothing.
    transaction.Cancel(); // from the inner level
    EXPECT_EQ(written(), before);
    EXPECT_FALSE(transaction.IsOpen());
    transaction.End(); // the caller's remaining End
    transaction.End();
    EXPECT_EQ(transaction.GetNestingLevel(), 0);
    EXPECT_EQ(history.GetUndoCount(), 0);

    EXPECT_FALSE(transaction.Execute(new COpTestMove(&measure, 1, 1000, 10))) << "no group is open";
    transaction.Begin(44134);
    EXPECT_TRUE(transaction.Execute(new COpTestMove(&measure, 1, 1000, 10)));
    transaction.End();
    EXPECT_EQ(history.GetUndoCount(), 1);
}

TEST_F(UndoFixture, AStepWhoseTargetVanishedChangesNothing)
{
    transaction.Begin(44134);
    transaction.Execute(new COpTestMove(&measure, 1, 1000, 1500));
    transaction.Execute(new COpTestMove(&measure, 3, 3000, 3500));
    // The failed operation does not join the step; the two moves before it stay in it and can be
    // undone.
    EXPECT_FALSE(transaction.Execute(new COpTestMove(&measure, 42, 0, 1))) << "no such element";
    transaction.End();
    history.Undo();
    const auto undone = written();

    // Element 3 goes by other means; the redo must not apply half the step.
    measure.RemoveChunk(findMark(measure, 3), true, nullptr);
    const auto without = written();
    // Mark 1 could still move to 1500, but mark 3 is missing. The whole step must come out as not
    // done, so mark 1 stands at 1000, and the step stays on the redo side.
    EXPECT_FALSE(history.Redo());
    EXPECT_EQ(written(), without);
    EXPECT_EQ(positionOf(1), 1000u);
    EXPECT_EQ(history.GetRedoCount(), 1);
    // Shows that removing the mark did change the bytes, so the comparison above has something to
    // detect.
    EXPECT_NE(undone, without);
}

TEST(CUndoTransaction, WithoutAHistoryRunsEverythingAndRecordsNothing)
{
    CMeasure measure(1);
    measure.InsertChunk(new UndoCMark(5, 100));
    CUndoTransaction direct(nullptr, nullptr, nullptr);
    EXPECT_FALSE(direct.KeepsUndo());
    // With no counter passed in, the transaction numbers new objects itself, from 1.
    EXPECT_EQ(direct.NewObjectId(), 1u);
    EXPECT_EQ(direct.NewObjectId(), 2u);
    direct.Begin(44134);
    EXPECT_TRUE(direct.Execute(new COpTestMove(&measure, 5, 100, 900)));
    direct.End();
    EXPECT_EQ(findMark(measure, 5)->GetPosition(), 900u);
    direct.End(); // one too many: ignored
    EXPECT_EQ(direct.GetNestingLevel(), 0);
}

TEST(CUndoList, ListsTheThousandMostRecentSteps)
{
    CMeasure measure(1);
    measure.InsertChunk(new UndoCMark(5, 0));
    CUndoList history;
    CUndoTransaction transaction(nullptr, &history, nullptr);
    for (std::uint32_t i = 0; i < 1500; ++i) {
        // Only the last step carries another name, which shows at which end of the list the newest
        // one stands.
        transaction.Begin(i == 1499 ? 44040 : 44134);
        transaction.Execute(
            new COpTestKind(&measure, 5, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)));
        transaction.End();
    }
    EXPECT_EQ(history.GetUndoCount(), 1500);
    const auto names = history.GetStepNames(CUndoList::kUndoCommand);
    // The limit applies to the list of names alone: all 1500 steps are kept, and the loop below
    // undoes every one.
    ASSERT_EQ(names.size(), 1000u);
    EXPECT_EQ(names.front(), "Delete symbol");
    EXPECT_EQ(names.back(), "Change position");
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(history.Undo());
    EXPECT_FALSE(history.Undo());
    // Step i goes from kind i to i + 1, so the kind returns to 0 only if the oldest step is undone
    // last.
    EXPECT_EQ(findMark(measure, 5)->GetKindCode(), 0);
    EXPECT_EQ(history.GetStepNames(CUndoList::kRedoCommand).size(), 1000u);
    // The redo list starts with the step that would be redone next, here the oldest. "Delete
    // symbol" is the 1500th and falls beyond the limit.
    EXPECT_EQ(history.GetStepNames(CUndoList::kRedoCommand).front(), "Change position");
}

} // namespace
