/*
 * Runs spanner edits against a small score built by SpannerFixture and checks the live objects
 * and, in the tuplet tests, the bytes the score saves to. Edits are grouped between Begin and End
 * of one CUndoTransaction, and Undo and Redo on the fixture's list then replay the whole group.
 * Several operations are also applied directly, without a transaction, to see what they accept and
 * refuse. Ids tie the checks together: a spanner or anchor that undo or redo brings back is looked
 * up or compared by its id.
 */
#include "elements/LongChunkEnd.h"
#include "elements/MultiOperation.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkAssociate.h"
#include "elements/OpLongChunkEnd.h"
#include "elements/OpLongChunkValues.h"
#include "elements/OpTuplet.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "tests/elements/SpannerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using vl::makeTag;
using vl::test::SpannerFixture;

namespace {

// A kind with a property and associated elements, standing in for the kinds that join stems.
class CJoinData : public CLongChunkData
{
public:
    explicit CJoinData(std::uint32_t id) : CLongChunkData(makeTag("bea-"), id) {}
    void Rebuild() override {}
    void Arrange() override {}
    // Two joined elements are the least that count as complete, since a join needs something to
    // connect.
    bool IsComplete() const override { return m_joined.size() >= 2; }
    // Deletion is refused and the element getters return null, so this kind serves for
    // associations, property 0 and base pitch, not for deletion or range tests.
    bool Delete(CUndoTransaction*, int) override { return false; }
    void CollectLinked(std::vector<CScoreObject*>&) override {}
    CChunk* GetFirstElement() const override { return nullptr; }
    CChunk* GetLastElement() const override { return nullptr; }
    std::int32_t GetProperty0() const override { return m_property; }
    void SetProperty0(std::int32_t value) override { m_property = value; }
    std::uint32_t GetBasePitchEx() const override { return m_pitch; }
    void SetBasePitchEx(std::uint32_t value) override { m_pitch = value; }
    bool AddAssociated(CScoreObject* element) override
    {
        // The cast refuses both a null element and one that is not a CDurationChunk; the count
        // refuses an element already joined. A refusal leaves the list as it was.
        if (!dynamic_cast<CDurationChunk*>(element) || std::count(m_joined.begin(), m_joined.end(), element))
            return false;
        // Elements are appended, so the list keeps the order of joining, and one that is removed
        // and joined again ends up last.
        m_joined.push_back(element);
        return true;
    }
    // std::erase returns how many entries it removed, so the result is false when the element was
    // not joined.
    bool RemoveAssociated(CScoreObject* element) override { return std::erase(m_joined, element) > 0; }

    // Plain pointers to elements that this class does not delete.
    std::vector<CScoreObject*> m_joined;
    std::int32_t m_property = 0;
    std::uint32_t m_pitch = 0;
};

std::vector<std::uint32_t> idsOf(const CTupletChunkData& tuplet)
{
    // The ids come as tuplet, begin anchor, end anchor, with 0 for a missing anchor, so one vector
    // comparison covers all three objects.
    return {tuplet.GetId(), tuplet.GetBeginAnchor() ? tuplet.GetBeginAnchor()->GetId() : 0,
            tuplet.GetEndAnchor() ? tuplet.GetEndAnchor()->GetId() : 0};
}

} // namespace

TEST(SpannerOperations, TupletInsertUndoRedoKeepIdsAndSavedBytes)
{
    SpannerFixture score(1, 2);
    CRestChunk* rest = score.AddRest(0, 1, 2000, 5);
    // Saved before the insert, as the state that each undo below must reproduce byte for byte.
    const std::vector<BYTE> before = score.save();

    CTupletChunkData* tuplet =
        CTupletChunkData::CreateSpan(&score.transaction(), score.at(0, 0), 100, score.at(0, 1), 3000);
    ASSERT_NE(tuplet, nullptr);
    // The whole insert, data and both anchors, counts as a single undo step although the test
    // opens no step itself.
    ASSERT_EQ(score.undo().GetUndoCount(), 1);
    const std::vector<std::uint32_t> ids = idsOf(*tuplet);
    const std::vector<BYTE> inserted = score.save();
    // The rest lies between the anchors and shrinks to two thirds of its plain length: 21504 * 2 /
    // 3 = 14336.
    EXPECT_EQ(rest->GetLength(true), 14336);
    EXPECT_EQ(tuplet->GetPieces().size(), 2u);

    // The second round shows that redo leaves a state which can be undone and redone again, not
    // just once.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(score.undo().Undo());
        EXPECT_EQ(score.save(), before);
        EXPECT_TRUE(score.staff(0)->GetSpanners().empty());
        EXPECT_EQ(rest->GetLength(true), 21504);
        ASSERT_TRUE(score.undo().Redo());
        EXPECT_EQ(score.save(), inserted);
        // The tuplet is looked up again by id because undo emptied the staff's list; the pointer
        // from before the undo is not relied on.
        auto* again = dynamic_cast<CTupletChunkData*>(score.staff(0)->FindSpannerById(ids[0]));
        ASSERT_NE(again, nullptr);
        // Redo has to reuse the ids of the first insert. Drawing fresh ones would break this check
        // and the byte comparison above.
        EXPECT_EQ(idsOf(*again), ids);
        EXPECT_EQ(again->GetPieces().size(), 2u);
        EXPECT_EQ(rest->GetLength(true), 14336);
    }
}

TEST(SpannerOperations, DeletingTheEndAnchorDeletesTheTupletInOneStepThatUndoRestores)
{
    SpannerFixture score(1, 1);
    CRestChunk* rest = score.AddRest(0, 0, 2000, 5, 1);
    // Without a transaction the creation leaves no undo step, which the count of 2 further down
    // depends on.
    CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(nullptr, score.at(0, 0), 100, score.at(0, 0), 3000);
    ASSERT_NE(tuplet, nullptr);
    CUndoTransaction& transaction = score.transaction();
    transaction.Begin(0);
    tuplet->ChangeData(&transaction, 5, 4, "5");
    tuplet->ChangeVoice(&transaction, 1);
    tuplet->ChangeBracketPosition(&transaction, 1, 0x08800200);
    tuplet->ChangeVisibility(&transaction, true);
    transaction.End();
    const std::vector<std::uint32_t> ids = idsOf(*tuplet);
    // Taken after the changes to ratio, voice, bracket and visibility, so undoing the deletion
    // must bring back the tuplet as changed, not as first created.
    const std::vector<BYTE> before = score.save();
    // Five in the time of four: 21504 * 4 / 5 = 17203 in integer arithmetic, the fraction being
    // dropped.
    EXPECT_EQ(rest->GetLength(true), 21504 * 4 / 5);

    // Called outside Begin and End, the deletion makes a step of its own: the property changes
    // were step one, this is step two.
    ASSERT_TRUE(tuplet->GetEndAnchor()->Delete(&transaction, 0));
    EXPECT_EQ(score.undo().GetUndoCount(), 2);
    EXPECT_TRUE(score.staff(0)->GetSpanners().empty());
    // Both anchors must leave the measure along with the data, although only the end anchor was
    // asked to go.
    EXPECT_TRUE(score.at(0, 0)->FindFirstChunkByTag(makeTag("tup[")) == nullptr);
    EXPECT_TRUE(score.at(0, 0)->FindFirstChunkByTag(makeTag("tup]")) == nullptr);
    EXPECT_EQ(rest->GetLength(true), 21504);

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), before);
    auto* restored = dynamic_cast<CTupletChunkData*>(score.staff(0)->FindSpannerById(ids[0]));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(idsOf(*restored), ids);
    EXPECT_EQ(restored->GetVoice(), 1);
    EXPECT_EQ(rest->GetLength(true), 21504 * 4 / 5);

    ASSERT_TRUE(score.undo().Redo());
    EXPECT_TRUE(score.staff(0)->GetSpanners().empty());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), before);
}

TEST(SpannerOperations, ASpannerTakesTheIdJustHandedOutOnceAndKeepsItThroughUndoAndRedo)
{
    SpannerFixture score(1, 1);
    CStaff* staff = score.staff(0);
    CUndoTransaction& transaction = score.transaction();
    // Counts matches instead of stopping at the first, so a second spanner under the same id would
    // show up as 2.
    const auto holding = [&](std::uint32_t id) {
        return std::count_if(staff->GetSpanners().begin(), staff->GetSpanners().end(),
                             [&](const CLongChunkData* data) { return data->GetId() == id; });
    };
    transaction.Begin(0);
    const std::uint32_t first = transaction.NewObjectId();
    // The counter holds the last id handed out, not the next free one, so a new spanner may carry
    // an id equal to the counter.
    ASSERT_EQ(*staff->GetSystemManager()->GetIdCounter(), first);
    EXPECT_TRUE(transaction.Execute(new COpLongChunkCreate(staff, makeTag("tie-"), first, 0)));
    // The same id again, still the last one handed out: the staff holds it already.
    EXPECT_FALSE(transaction.Execute(new COpLongChunkCreate(staff, makeTag("tie-"), first, 0)));
    const std::uint32_t second = transaction.NewObjectId();
    EXPECT_TRUE(transaction.Execute(new COpLongChunkCreate(staff, makeTag("slu-"), second, 0)));
    // An older id, under a spanner that is not the newest, is found all the same.
    EXPECT_FALSE(transaction.Execute(new COpLongChunkCreate(staff, makeTag("tie-"), first, 0)));
    // Two creations were accepted and two refused. The refusals do not spoil the open step, which
    // still undoes and redoes both accepted spanners together.
    transaction.End();
    EXPECT_EQ(holding(first), 1);
    EXPECT_EQ(holding(second), 1);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(score.undo().Undo());
        EXPECT_TRUE(staff->GetSpanners().empty());
        ASSERT_TRUE(score.undo().Redo());
        EXPECT_EQ(holding(first), 1);
        EXPECT_EQ(holding(second), 1);
    }
}

TEST(SpannerOperations, CreationAndAssociationRefuseWhatTheyCannotHold)
{
    SpannerFixture score(1, 1);
    CStaff* staff = score.staff(0);
    EXPECT_FALSE(COpLongChunkCreate::Apply(staff, makeTag("xyz-"), 9000, 0));
    // A tag that belongs to an anchor cannot create spanner data, just as an unknown tag cannot.
    EXPECT_FALSE(COpLongChunkCreate::Apply(staff, makeTag("tup["), 9000, 0));
    ASSERT_TRUE(COpLongChunkCreate::Apply(staff, makeTag("tup-"), 9000, 0));
    EXPECT_FALSE(COpLongChunkCreate::Apply(staff, makeTag("tup-"), 9000, 0));
    CLongChunkData* tuplet = staff->FindSpannerById(9000);
    ASSERT_NE(tuplet, nullptr);
    // Anchors of another kind, or a second element under one id, are refused.
    EXPECT_FALSE(COpLongChunkEndCreate::Apply(tuplet, score.at(0, 0), makeTag("slu["), 9001, 10));
    // The refused attempt before this did not use up id 9001, so the same id is accepted here with
    // a matching tag and refused again on the next line.
    EXPECT_TRUE(COpLongChunkEndCreate::Apply(tuplet, score.at(0, 0), makeTag("tup["), 9001, 10));
    EXPECT_FALSE(COpLongChunkEndCreate::Apply(tuplet, score.at(0, 0), makeTag("tup]"), 9001, 10));
    // A tuplet has no associated elements.
    CRestChunk* rest = score.AddRest(0, 0, 2000, 5);
    EXPECT_FALSE(tuplet->AssociateChunk(nullptr, rest));
    // The refusal is the same with a transaction as without one.
    EXPECT_FALSE(tuplet->AssociateChunk(&score.transaction(), rest));
    // Deleting data that has gone already succeeds without change.
    COpLongChunkDel del(tuplet);
    // The operation is run by hand here, outside a transaction, so the test gives it its document
    // before Execute.
    del.SetDocument(&score.document);
    ASSERT_TRUE(del.Execute());
    EXPECT_TRUE(staff->GetSpanners().empty());
    // Reset comes between the two runs of the same operation object; the second run then finds no
    // spanner left to delete.
    del.Reset();
    EXPECT_TRUE(del.Execute());
}

TEST(SpannerOperations, AssociationsUndoInReverseAndFindTheirObjectsById)
{
    SpannerFixture score(1, 1);
    CRestChunk* a = score.AddRest(0, 0, 1000, 5);
    CRestChunk* b = score.AddRest(0, 0, 2000, 5);
    auto* join = new CJoinData(8000);
    join->SetStaff(score.staff(0));
    CUndoTransaction& transaction = score.transaction();
    transaction.Begin(0);
    EXPECT_TRUE(join->AssociateChunk(&transaction, a));
    EXPECT_TRUE(join->AssociateChunk(&transaction, b));
    // AddAssociated turns down a repeated element, and the step stays usable: undo empties the
    // list and redo gives exactly a and b.
    EXPECT_FALSE(join->AssociateChunk(&transaction, b));
    transaction.End();
    EXPECT_EQ(join->m_joined, (std::vector<CScoreObject*>{a, b}));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_TRUE(join->m_joined.empty());
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(join->m_joined, (std::vector<CScoreObject*>{a, b}));

    transaction.Begin(0);
    EXPECT_TRUE(join->DeassociateChunk(&transaction, a));
    transaction.End();
    EXPECT_EQ(join->m_joined, std::vector<CScoreObject*>{b});
    ASSERT_TRUE(score.undo().Undo());
    // Undo restores the membership but not the order. Removing a from {a, b} leaves {b}, and undo
    // joins a again at the end, giving {b, a}.
    EXPECT_EQ(join->m_joined, (std::vector<CScoreObject*>{b, a}));
}

TEST(SpannerOperations, PropertyAndBasePitchChangesMergeWithinOneStep)
{
    SpannerFixture score(1, 1);
    auto* join = new CJoinData(8000);
    join->SetStaff(score.staff(0));
    join->m_property = 1;
    CUndoTransaction& transaction = score.transaction();
    transaction.Begin(0);
    join->ChangeProperty0(&transaction, 2);
    join->ChangeProperty0(&transaction, 3);
    join->ChangeProperty(&transaction, 1, 9); // another index: a child of its own
    join->ChangeBasePitchEx(&transaction, 10);
    join->ChangeBasePitchEx(&transaction, 20);
    transaction.End();
    EXPECT_EQ(join->m_property, 3);
    EXPECT_EQ(join->m_pitch, 20u);
    // One undo goes back to the values from before the step, 1 and 0, not to the intermediate 2
    // and 10.
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(join->m_property, 1);
    EXPECT_EQ(join->m_pitch, 0u);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(join->m_property, 3);

    // All three operations are built while the property is 3, and each takes its starting value at
    // that point, so the order of construction and Execute matters here.
    COpLongChunkProperty first(join, 0, 4);
    COpLongChunkProperty second(join, 0, 5);
    COpLongChunkProperty otherIndex(join, 1, 5);
    EXPECT_FALSE(first.CanMerge(second)); // second starts from 3, not from 4
    ASSERT_TRUE(first.Execute());
    // Built after first has run, so it starts from 4, exactly where first ends. The changes 3 to 4
    // and 4 to 5 can therefore become one.
    COpLongChunkProperty third(join, 0, 5);
    EXPECT_TRUE(first.CanMerge(third));
    // Operations on different property indexes stay apart even when made for the same spanner.
    EXPECT_FALSE(first.CanMerge(otherIndex));
}

TEST(SpannerOperations, AnchorsFindTheirDataInAnyStaffAndDataChangesStaff)
{
    SpannerFixture score(2, 2);
    CUndoTransaction& transaction = score.transaction();
    CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(nullptr, score.at(0, 0), 100, score.at(0, 0), 200);
    ASSERT_NE(tuplet, nullptr);
    // An anchor in the second staff's measure still finds data kept by the first staff.
    transaction.Begin(0);
    // The tuplet already has an end anchor from CreateSpan; the newly created one takes over as
    // its end.
    EXPECT_TRUE(transaction.Execute(
        new COpLongChunkEndCreate(tuplet, score.at(1, 1), makeTag("tup]"), transaction.NewObjectId(), 50)));
    transaction.End();
    EXPECT_EQ(tuplet->GetEndAnchor()->GetMeasure(), score.at(1, 1));
    ASSERT_TRUE(score.undo().Undo());
    // Undo takes away the added anchor and leaves the tuplet without an end; the earlier end
    // anchor does not step back into that role.
    EXPECT_EQ(tuplet->GetEndAnchor(), nullptr);

    transaction.Begin(0);
    // The data moves from one staff's list to the other's while remaining the same object, so the
    // pointer stays usable across the change and its undo.
    EXPECT_TRUE(transaction.Execute(new COpLongChunkChangeStaff(tuplet, score.staff(1))));
    transaction.End();
    EXPECT_EQ(tuplet->GetStaff(), score.staff(1));
    EXPECT_TRUE(score.staff(0)->GetSpanners().empty());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(tuplet->GetStaff(), score.staff(0));
    EXPECT_EQ(score.staff(1)->FindSpannerById(tuplet->GetId()), nullptr);
}

TEST(SpannerOperations, MoveToAnchorStaffRecreatesOrDeletes)
{
    SpannerFixture score(2, 2);
    CUndoTransaction& transaction = score.transaction();
    CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(nullptr, score.at(0, 0), 100, score.at(0, 1), 200);
    ASSERT_NE(tuplet, nullptr);
    // Set directly, outside undo, to values that can be recognised on the recreated tuplet
    // afterwards.
    ASSERT_TRUE(tuplet->SetData(4, 3, "4"));
    tuplet->SetVoice(2);
    // The anchors' measures go to the second staff; the data is left behind.
    score.at(0, 0)->MoveAllChunksTo(score.at(1, 0));
    score.at(0, 1)->MoveAllChunksTo(score.at(1, 1));
    // Read before the move, because the spanner is recreated under a new id and the old one is
    // needed to check that it is gone and later returns.
    const std::uint32_t oldId = tuplet->GetId();
    transaction.Begin(0);
    // Both anchors now lie in the second staff, so the data is rebuilt there with its ratio,
    // label, voice and anchor positions carried over.
    tuplet->MoveToAnchorStaff(&transaction);
    transaction.End();
    EXPECT_EQ(score.staff(0)->FindSpannerById(oldId), nullptr);
    ASSERT_EQ(score.staff(1)->GetSpanners().size(), 1u);
    auto* moved = dynamic_cast<CTupletChunkData*>(score.staff(1)->GetSpanners()[0]);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved->GetId(), oldId);
    EXPECT_EQ(moved->GetActual(), 4);
    EXPECT_EQ(moved->GetLabel(), "4");
    EXPECT_EQ(moved->GetVoice(), 2);
    EXPECT_EQ(moved->GetBeginAnchor()->GetMeasure(), score.at(1, 0));
    EXPECT_EQ(moved->GetEndAnchor()->GetPosition(), 200u);
    ASSERT_TRUE(score.undo().Undo());
    // Undo brings back the spanner under its old id in the first staff. The measures' contents
    // were moved outside the transaction and so stay in the second staff.
    EXPECT_NE(score.staff(0)->FindSpannerById(oldId), nullptr);
    EXPECT_TRUE(score.staff(1)->GetSpanners().empty());

    // Anchors in two staves: the spanner goes.
    CLongChunkData* back = score.staff(0)->FindSpannerById(oldId);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->GetBeginAnchor(), nullptr);
    // Only the begin anchor's measure goes back to the first staff. The end anchor stays in the
    // second, so no single staff holds both and MoveToAnchorStaff deletes the spanner.
    back->GetBeginAnchor()->GetMeasure()->MoveAllChunksTo(score.at(0, 0));
    transaction.Begin(0);
    back->MoveToAnchorStaff(&transaction);
    transaction.End();
    EXPECT_EQ(score.staff(0)->FindSpannerById(oldId), nullptr);
}
