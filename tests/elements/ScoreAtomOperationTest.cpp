/*
 * Exercises undoable operations that remember their target by ids and look it up again on each
 * run. COpTestPosition is a minimal operation of this kind: it takes its locator from live
 * objects, and its inverse carries the same locator with the two positions swapped. ScoreFixture
 * builds a small grid with fixed ids, so the tests can write locators by hand and build a second
 * score that answers to the same ones. The tests go from bare locator lookup through undo and redo
 * to running in another score, and end with how parts keep their score and index.
 */
#include "app/Velmora4Doc.h"
#include "elements/ScoreAtomOperation.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "tests/elements/TestMark.h"

#include <gtest/gtest.h>

using vl::makeTag;

namespace {

using CMark = vl::test::CTestMark;

// Moves one element of a measure, found through the locator.
class COpTestPosition : public CScoreAtomOperation
{
public:
    // The old position is read here, not in Execute, so the operation must be built before the
    // element moves.
    COpTestPosition(CMeasure* measure, CMeasureChunk* element, std::uint32_t to) : m_to(to)
    {
        SetTargetFromMeasure(measure);
        SetTargetLevel(kElementLevel, element);
        // Depth 1 takes the lookup one level below the measure, to the element; at depth 0 the
        // element id would be ignored.
        SetDepth(1);
        m_from = element->GetPosition();
    }
    bool Execute() override
    {
        // Nothing is touched until the whole locator resolves, so a failed run leaves the score as
        // it was.
        if (!ResolveMainTarget())
            return false;
        auto* element = Target<CMeasureChunk>(kElementLevel);
        // The position is set before the insertion, so InsertChunk sees the new value.
        element->SetPosition(m_to);
        Target<CMeasure>(kMeasureLevel)->InsertChunk(element);
        return true;
    }
    COperation* CreateInverse() const override
    {
        // A move from 100 to 300 gives an inverse from 300 to 100, and inverting that gives the
        // redo.
        auto* inverse = new COpTestPosition(*this);
        std::swap(inverse->m_from, inverse->m_to);
        return inverse;
    }

private:
    // The base is default-constructed rather than copied; the target reaches the new operation
    // only through CopyTargetTo.
    COpTestPosition(const COpTestPosition& other) : CScoreAtomOperation(), m_from(other.m_from), m_to(other.m_to)
    {
        other.CopyTargetTo(*this);
    }
    std::uint32_t m_from = 0;
    std::uint32_t m_to;
};

// A score of one part with two staves and two systems; ids from 10.
struct ScoreFixture
{
    explicit ScoreFixture(CScore& score)
    {
        auto* part = new CPart(10);
        score.AddPart(part);
        CSystemManager& manager = part->GetSystemManager();
        // The staves come first because each measure below is attached to a system and a staff
        // that must already exist.
        for (int s = 0; s < 2; ++s) {
            auto* staff = new CStaff(20 + s);
            manager.InsertStaff(s, staff);
            staff->Init(&manager, s, 0);
        }
        for (int y = 0; y < 2; ++y) {
            auto* system = new CSystem(30 + y);
            manager.InsertSystem(y, system);
            for (int s = 0; s < 2; ++s)
                (new CMeasure(40 + 2 * y + s))->AttachToGrid(system, manager.GetStaff(s));
        }
        // System 1 and staff 1 give the measure id 40 + 2 * 1 + 1 = 43, so the mark's full locator
        // is 10, 31, 21, 43, 50.
        measure = manager.GetSystem(1)->GetMeasureAt(1);
        mark = new CMark(50, 100);
        measure->InsertChunk(mark);
    }
    CMeasure* measure;
    CMark* mark;
};

using Ids = CScoreAtomOperation::Ids;

// The ids run part, system, staff, measure, element, and 0 means the level is not given. A measure
// needs a system or a staff to be found through, and a given id that matches nothing fails the
// lookup even if the other route would do.
TEST(ScoreAtomOperation, ResolvesLocatorsLevelByLevel)
{
    CScore score;
    ScoreFixture fixture(score);
    struct Case
    {
        const char* what;
        Ids ids;
        int depth;
        bool resolves;
    };
    const Case cases[] = {
        {"no part level", {0, 99, 99, 99, 0, 0, 0}, 0, true},
        {"unknown part", {11, 0, 0, 0, 0, 0, 0}, 0, false},
        {"measure through its system", {10, 31, 0, 43, 0, 0, 0}, 0, true},
        {"measure through its staff", {10, 0, 21, 43, 0, 0, 0}, 0, true},
        {"measure of another system", {10, 30, 0, 43, 0, 0, 0}, 0, false},
        {"measure with neither system nor staff", {10, 0, 0, 43, 0, 0, 0}, 0, false},
        {"unknown staff", {10, 31, 29, 43, 0, 0, 0}, 0, false},
        {"element", {10, 31, 21, 43, 50, 0, 0}, 1, true},
        {"unknown element", {10, 31, 21, 43, 51, 0, 0}, 1, false},
        {"element below the depth is not looked at", {10, 31, 21, 43, 51, 0, 0}, 0, true},
        {"a mark contains nothing", {10, 31, 21, 43, 50, 7, 0}, 2, false},
    };
    for (const Case& c : cases) {
        CScoreAtomOperation::Pointers pointers{};
        EXPECT_EQ(CScoreAtomOperation::ResolveTarget(&score, c.ids, pointers, c.depth), c.resolves) << c.what;
    }
    CScoreAtomOperation::Pointers pointers{};
    // Index 7 is the "element" case; a row added above it would shift this.
    ASSERT_TRUE(CScoreAtomOperation::ResolveTarget(&score, cases[7].ids, pointers, 1));
    EXPECT_EQ(pointers[CScoreAtomOperation::kMeasureLevel], fixture.measure);
    EXPECT_EQ(pointers[CScoreAtomOperation::kElementLevel], fixture.mark);
    // These ids resolve in a real score, so only the null score can cause the failure.
    EXPECT_FALSE(CScoreAtomOperation::ResolveTarget(nullptr, cases[0].ids, pointers, 0));
}

TEST(ScoreAtomOperation, UndoFindsItsTargetAgainAndFailsCleanlyWhenItIsGone)
{
    CVelmora4Doc document;
    ScoreFixture fixture(*document.GetScore());
    CUndoTransaction& transaction = document.GetTransaction();
    transaction.Begin(0);
    ASSERT_TRUE(transaction.Execute(new COpTestPosition(fixture.measure, fixture.mark, 300)));
    transaction.End();
    EXPECT_EQ(fixture.mark->GetPosition(), 300u);

    ASSERT_TRUE(document.GetUndoList().Undo());
    EXPECT_EQ(fixture.mark->GetPosition(), 100u);
    ASSERT_TRUE(document.GetUndoList().Redo());
    EXPECT_EQ(fixture.mark->GetPosition(), 300u);

    // The element leaves the model: the next run resolves nothing and changes nothing.
    fixture.measure->RemoveChunk(fixture.mark, true, nullptr);
    EXPECT_FALSE(document.GetUndoList().Undo());
    EXPECT_EQ(fixture.measure->FindChunkById(50), nullptr);
}

TEST(ScoreAtomOperation, ScoreOverrideRunsOperationsInAnotherScore)
{
    CVelmora4Doc document;
    CScore aside;
    ScoreFixture inDocument(*document.GetScore());
    // Both fixtures use the same ids, so one locator fits either score.
    ScoreFixture inAside(aside);
    CUndoTransaction transaction(&document, nullptr, document.GetIdCounter());
    transaction.SetScoreOverride(&aside);
    transaction.Begin(0);
    // The operation is made from the document's objects but resolved again by id in the override.
    auto* operation = new COpTestPosition(inDocument.measure, inDocument.mark, 700);
    // Reset comes before Execute because the constructor was given the document's own measure and
    // mark.
    operation->Reset();
    EXPECT_TRUE(transaction.Execute(operation));
    transaction.End();
    EXPECT_EQ(inAside.mark->GetPosition(), 700u);
    EXPECT_EQ(inDocument.mark->GetPosition(), 100u);
}

TEST(ScoreAtomOperation, PartsKnowTheirScoreAndIndex)
{
    CScore score;
    auto* first = new CPart(1);
    auto* second = new CPart(2);
    // Adding the second part first makes the insertion at 0 move it, so its index has to follow
    // from 0 to 1.
    score.AddPart(second);
    score.InsertPart(0, first);
    EXPECT_EQ(first->GetIndex(), 0u);
    EXPECT_EQ(second->GetIndex(), 1u);
    EXPECT_EQ(second->GetScore(), &score);
    EXPECT_EQ(first->GetSystemManager().GetPart(), first);
    // The caller owns a part once it is taken, hence the unique_ptr; it also keeps the object
    // alive for the repeated TakePart below.
    std::unique_ptr<CPart> taken(score.TakePart(first));
    EXPECT_EQ(taken->GetScore(), nullptr);
    EXPECT_EQ(second->GetIndex(), 0u);
    EXPECT_EQ(score.TakePart(first), nullptr);
}

} // namespace
