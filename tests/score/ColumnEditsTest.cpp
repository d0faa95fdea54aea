/*
 * Checks edits on a grid's columns: deleting one, copying layout parameters between two and giving
 * one column a common key signature. Each test prepares a ScoreGrid, runs the edit with its
 * transaction, looks at cells through at(staff, system) and then undoes the edit. Two of them save
 * the score's bytes beforehand and compare them after Undo, so anything an edit forgets to record
 * shows up.
 */
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/OpKeySignature.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/score/GridInvariants.h"

#include <gtest/gtest.h>

#include <cstdint>

using vl::test::ScoreGrid;

namespace {

// Kind and position are set before the insertion, since the measure orders its chunks by position;
// the staff's clef links are refreshed afterwards, when the new clef is in place.
CClefChunk* addClef(CMeasure* measure, std::uint32_t id, std::int32_t kind, std::uint32_t position)
{
    auto* clef = new CClefChunk(id);
    clef->SetKind(kind);
    clef->SetPosition(position);
    measure->InsertChunk(clef);
    measure->GetStaff()->UpdateClefLinks();
    return clef;
}

// The inserted signature gets its sharps afterwards, so the staff is relinked last. The function
// returns nothing because ASSERT_TRUE needs a void function.
void addKey(CMeasure* measure, std::uint32_t id, std::uint8_t count)
{
    ASSERT_TRUE(COpKeySignatureIns::Apply(measure, id));
    measure->GetKeySignature()->SetKey(count, CKeySignatureChunk::kSharps, 1);
    measure->GetStaff()->RelinkKeySignatures();
}

} // namespace

TEST(ColumnEdits, ADeletedColumnHandsItsKeySignaturesAndStartClefsOnAndUndoesExactly)
{
    ScoreGrid score(2, 3);
    addKey(score.at(0, 1), 8000, 3);
    addClef(score.at(0, 1), 8001, CClefChunk::kBass, 0);
    CClefChunk* hidden = addClef(score.at(1, 1), 8002, CClefChunk::kAlto, 0);
    hidden->SetHidden(true);
    // Not a start clef, and a next measure with a key signature of its own: neither moves.
    addClef(score.at(1, 1), 8003, CClefChunk::kTenor, 5000);
    addKey(score.at(1, 1), 8004, 1);
    addKey(score.at(1, 2), 8005, 2);
    const auto saved = score.save();

    score.transaction().Begin(0);
    score.system(1)->Delete(&score.transaction());
    score.transaction().End();
    ASSERT_EQ(score.grid().GetSystemCount(), 2);
    EXPECT_EQ(vl::test::gridFaults(score.grid(), 0), "");

    // After the deletion cell (0, 1) is the old column 2. It took over the three sharps and the
    // bass clef since it had neither.
    CMeasure* top = score.at(0, 1);
    ASSERT_TRUE(top->HasOwnKeySignature());
    EXPECT_EQ(top->GetKeySignature()->GetCount(), 3);
    EXPECT_EQ(top->GetKeySignature()->GetCourtesy(), 1);
    ASSERT_NE(top->GetOwnStartClef(), nullptr);
    EXPECT_EQ(top->GetOwnStartClef()->GetKind(), CClefChunk::kBass);
    CMeasure* bottom = score.at(1, 1);
    EXPECT_EQ(bottom->GetKeySignature()->GetCount(), 2);
    ASSERT_NE(bottom->GetOwnStartClef(), nullptr);
    EXPECT_EQ(bottom->GetOwnStartClef()->GetKind(), CClefChunk::kAlto);
    EXPECT_TRUE(bottom->GetOwnStartClef()->IsHidden());
    // Only the alto clef arrived, still hidden; the tenor clef at 5000 was not at the start.
    EXPECT_EQ(bottom->GetChunks().size(), 1u);

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);
}

TEST(ColumnEdits, LayoutParametersCopyWithOrWithoutParameterFourAndMeasureFlags)
{
    ScoreGrid score(2, 2);
    CSystem* source = score.system(0);
    CSystem* target = score.system(1);
    for (int i = 0; i <= 4; ++i)
        source->ChangeParam(nullptr, i, 10 + i);
    score.at(1, 0)->SetParam(4, 1);
    score.at(1, 0)->SetParam(2, 444);
    score.at(1, 0)->SetShown(false);
    score.at(0, 0)->SetRepeatLast(true);

    score.transaction().Begin(0);
    // The third argument, true, leaves out the system's parameter 4, which stays 0, but the
    // measure's own parameter 4 is copied; the last argument, false, leaves the shown flag alone.
    target->CopyLayoutParams(&score.transaction(), *source, true, false);
    score.transaction().End();
    EXPECT_EQ(target->GetParam(3), 13);
    EXPECT_EQ(target->GetParam(4), 0);
    EXPECT_EQ(score.at(1, 1)->GetParam(2), 444);
    EXPECT_EQ(score.at(1, 1)->GetParam(4), 1);
    EXPECT_TRUE(score.at(1, 1)->IsShown());

    score.transaction().Begin(0);
    target->CopyLayoutParams(&score.transaction(), *source, false, true);
    score.transaction().End();
    EXPECT_EQ(target->GetParam(4), 14);
    EXPECT_FALSE(score.at(1, 1)->IsShown());
    EXPECT_TRUE(score.at(0, 1)->IsRepeatLast());

    ASSERT_TRUE(score.undo().Undo());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(target->GetParam(3), 0);
    EXPECT_TRUE(score.at(1, 1)->IsShown());
    EXPECT_EQ(score.at(1, 1)->GetParam(2), CMeasure::kDefaultSpacing);
}

TEST(ColumnEdits, KeySignaturesOfAColumnFollowItsFirstShownMeasure)
{
    ScoreGrid score(3, 1);
    score.at(0, 0)->SetShown(false);
    addKey(score.at(0, 0), 8100, 5);
    addKey(score.at(1, 0), 8101, 2);
    const auto saved = score.save();

    // Row 0 is hidden, so row 1 decides: its 2 replaces the 5 of row 0 and is added to row 2,
    // which had none.
    score.system(0)->UnifyKeySignatures(&score.transaction());
    for (int s = 0; s < 3; ++s) {
        ASSERT_TRUE(score.at(s, 0)->HasOwnKeySignature()) << s;
        EXPECT_EQ(score.at(s, 0)->GetKeySignature()->GetCount(), 2) << s;
    }
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);

    // Without a key signature in the first shown measure the others go.
    score.at(0, 0)->SetShown(true);
    // The undo brought back the 5, so it is deleted here; row 1 still has its 2 sharps and loses
    // them below.
    score.at(0, 0)->GetKeySignature()->Delete(&score.transaction(), 0);
    score.system(0)->UnifyKeySignatures(&score.transaction());
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(score.at(s, 0)->HasOwnKeySignature()) << s;
}
