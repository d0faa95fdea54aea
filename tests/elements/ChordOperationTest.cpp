/*
 * Runs chord edits through the undo system and checks that they can be taken back exactly. A
 * typical test saves the column's bytes, edits heads or the stem through the transaction, checks
 * the new state, then undoes and compares the bytes again. Calls between Begin and End form one
 * undo step. Some tests build operations directly, without the transaction, to check merging,
 * inverses and a target that no longer exists.
 */
#include "ChordFixture.h"

#include "elements/MultiOperation.h"
#include "elements/OpNoteParam.h"
#include "elements/OpStemHeight.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/ScoreWriteStream.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using vl::test::ChordFixture;

constexpr UINT kEditText = 44158; // "Change note"

// Holds one chord in voice slot 0, with three heads two steps apart and a flat on the middle one,
// plus the undo list and transaction that record edits to it.
struct EditFixture : ChordFixture
{
    EditFixture()
    {
        event = addEvent(3000);
        stem = addStem(event);
        addHead(stem, 0x88002);
        addHead(stem, 0x88004, vl::kFlat);
        addHead(stem, 0x88006);
    }
    // What a save writes of the column after the measure's pitch pass.
    std::vector<BYTE> saved()
    {
        // Pitches follow from clef, key, accidentals and position, so they are brought up to date
        // before writing; otherwise two saves of the same notes could differ in a stale pitch.
        measure->RecomputePitches();
        CScoreWriteStream out;
        EXPECT_TRUE(event->WriteRecord(out, false));
        return vl::test::bytesOf(out);
    }
    // Gives null both for an empty slot and for an element that is not a stem. Tests look the stem
    // up again this way after undoing its deletion.
    CStemChunk* stemOf(int slot) const { return dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot)); }
    // Lists the heads in the chord's own order, lowest first; a slot without a stem gives an empty
    // list.
    std::vector<std::uint32_t> positions(int slot) const
    {
        std::vector<std::uint32_t> result;
        if (const CStemChunk* s = stemOf(slot))
            for (const CNoteChunk* head : s->GetNotes())
                result.push_back(head->GetPosition());
        return result;
    }

    CVerticalEventChunk* event = nullptr;
    CStemChunk* stem = nullptr;
    // Declared ahead of transaction, which takes the addresses of undo and counter: members are
    // destroyed in reverse order, so both outlive it.
    CUndoList undo;
    std::uint32_t counter = 5000;
    CUndoTransaction transaction{nullptr, &undo, &counter};
};

TEST(ChordOperations, EditedChordUndoesToTheSavedBytesAndRedoesToTheEdit)
{
    EditFixture f;
    const std::vector<BYTE> before = f.saved();

    f.transaction.Begin(kEditText);
    CNoteChunk* added = CNoteChunk::CreateInStem(&f.transaction, f.stem, 0x88003);
    f.transaction.End();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetHeadSide(), CNoteChunk::kRightOfStem) << "a second above the lowest head";

    f.transaction.Begin(kEditText);
    f.stem->FindNoteByPosition(0x88006)->ChangePosition(&f.transaction, 0x88009, false);
    f.transaction.End();
    // This call and the next stand outside Begin and End, so each becomes an undo step of its own.
    // With the three bracketed edits that makes the five steps counted below.
    f.stem->FindNoteByPosition(0x88004)->ChangeAccidental(&f.transaction, vl::kSharp);
    f.stem->FindNoteByPosition(0x88002)->Delete(&f.transaction, 0);
    f.transaction.Begin(kEditText);
    f.stem->FlipStem(&f.transaction, false);
    f.transaction.End();
    ASSERT_EQ(f.undo.GetUndoCount(), 5);

    // From 2, 4, 6 in the last digit, adding 3 gives 2, 3, 4, 6; moving 6 to 9 and deleting 2
    // leaves 3, 4, 9.
    EXPECT_EQ(f.positions(0), (std::vector<std::uint32_t>{0x88003, 0x88004, 0x88009}));
    EXPECT_TRUE(f.stem->IsStemDown());
    // Pointing down, the placement starts at the top: the second 0x88003-0x88004 puts the lower head left.
    EXPECT_EQ(f.stem->GetNotes()[0]->GetHeadSide(), CNoteChunk::kLeftOfStem);
    // Position 0x88004 is the middle line, B4 or 71 under the treble clef, and the sharp raises it
    // to 72.
    EXPECT_EQ(f.stem->GetNotes()[1]->GetMidiPitch(false), 72);
    const std::vector<BYTE> edited = f.saved();
    // Without a difference here, the byte comparisons after undo and redo would prove nothing.
    EXPECT_NE(edited, before);

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(f.undo.Undo()) << "undo " << i;
    EXPECT_EQ(f.positions(0), (std::vector<std::uint32_t>{0x88002, 0x88004, 0x88006}));
    EXPECT_EQ(f.saved(), before);

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(f.undo.Redo()) << "redo " << i;
    EXPECT_EQ(f.saved(), edited);
}

TEST(ChordOperations, DeletingTheLastHeadLeavesTheStemAndUndoBringsTheHeadBack)
{
    EditFixture f;
    CNoteChunk* head = f.stem->GetNotes()[1];
    head->SetVelocity(99);
    head->SetParam(CNoteChunk::kParamHeadType, 2);
    const std::vector<BYTE> before = f.saved();
    // Deleting from the front removes the lowest head first, so 0x88006 goes last and is the
    // extent the empty chord keeps.
    while (f.stem->HasHeads())
        f.stem->GetNotes().front()->Delete(&f.transaction, 0);
    EXPECT_EQ(f.stemOf(0), f.stem);
    EXPECT_EQ(f.stem->GetTopPosition(), 0x88006) << "the empty chord keeps its last extent";
    while (f.undo.CanUndo())
        ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.saved(), before);
    // The head is looked up by position because the old pointer belongs to a deleted note. Its
    // velocity and head type must return too, not just its place.
    const CNoteChunk* back = f.stemOf(0)->FindNoteByPosition(0x88004);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetVelocity(), 99);
    EXPECT_EQ(back->GetHeadType(), 2);
}

TEST(ChordOperations, DeletedStemComesBackWithItsChordMarksAndLength)
{
    EditFixture f;
    CArticulationSet marks;
    marks.Set(1, 1);    // accent below
    marks.Set(8, 0xFF); // down bow
    f.stem->SetArticulations(marks);
    f.stem->SetStemLength(-2000);
    f.stem->SetDots(2);
    f.stem->SetFermata(-1);
    const std::vector<BYTE> before = f.saved();
    EXPECT_TRUE(f.stem->Delete(&f.transaction, 0));
    EXPECT_EQ(f.event->GetVoiceElement(0), nullptr);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.saved(), before);
    ASSERT_NE(f.stemOf(0), nullptr);
    // Read from the slot, as f.stem pointed to the stem that was deleted.
    EXPECT_EQ(f.stemOf(0)->GetArticulations(), marks);

    // The marks-below area takes only the marks below the chord.
    CStemChunk* stem = f.stemOf(0);
    // Mark 1 holds 1, for below, and goes. Mark 8 holds 0xFF, which is -1 as a signed byte, and
    // the fermata holds -1; both stay until area 0x200 is deleted.
    EXPECT_TRUE(stem->Delete(&f.transaction, 0x400));
    EXPECT_EQ(stem->GetArticulations().Get(1), 0);
    EXPECT_EQ(stem->GetArticulations().Get(8), 0xFF);
    EXPECT_EQ(stem->GetFermata(), -1);
    EXPECT_TRUE(stem->Delete(&f.transaction, 0x200));
    EXPECT_EQ(stem->GetArticulations().Get(8), 0);
    EXPECT_EQ(stem->GetFermata(), 0);
    ASSERT_TRUE(f.undo.Undo());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.saved(), before);
}

TEST(ChordOperations, AccidentalHitAreaDeletesOnlyTheAccidental)
{
    EditFixture f;
    CNoteChunk* flat = f.stem->FindNoteByPosition(0x88004);
    // The second argument selects what is deleted: 256 takes the accidental, while 0, as in the
    // other tests, takes the whole head.
    EXPECT_TRUE(flat->Delete(&f.transaction, 256));
    EXPECT_EQ(flat->GetAccidental(), vl::kNoAccidental);
    EXPECT_EQ(f.stem->GetNotes().size(), 3u);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(flat->GetAccidental(), vl::kFlat);
}

TEST(ChordOperations, DragsMergeButDifferentParametersStayApart)
{
    EditFixture f;
    CNoteChunk* head = f.stem->FindNoteByPosition(0x88006);
    f.transaction.Begin(kEditText);
    // Two drags of one head continue one another, so undo must go back to 0x88006 and not stop at
    // 0x88007. The head type changed in between is a separate parameter and must be restored as
    // well.
    head->ChangePosition(&f.transaction, 0x88007, true);
    head->ChangePosition(&f.transaction, 0x88008, true);
    head->ChangeHeadType(&f.transaction, 1);
    f.stem->ChangeHeight(&f.transaction, 2000);
    f.stem->ChangeHeight(&f.transaction, 2200);
    f.transaction.End();
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(head->GetPosition(), 0x88006u);
    EXPECT_EQ(head->GetHeadType(), 0);
    EXPECT_EQ(f.stem->GetStemLength(), CStemChunk::kDefaultLength);

    // A whole note's old length reads 0, whatever its field holds.
    CStemChunk* whole = f.addStem(f.addEvent(20000), 2);
    COpStemHeight height(whole, 500);
    // The inverse is made before the change and records the old length as 0, so running 500 and
    // then the inverse must end at 0. The caller owns the returned operation.
    std::unique_ptr<COperation> inverse(height.CreateInverse());
    ASSERT_TRUE(height.Execute());
    ASSERT_TRUE(inverse->Execute());
    EXPECT_EQ(whole->GetStemLength(), 0);
}

TEST(ChordOperations, OperationsOnAHeadThatIsGoneChangeNothing)
{
    EditFixture f;
    CNoteChunk* head = f.stem->FindNoteByPosition(0x88002);
    COpNoteParam change(head, CNoteChunk::kParamAccidental, vl::kSharp);
    head->DeleteDirect();
    // The operation was built while the head existed. After Reset, Execute must report failure and
    // leave the two remaining heads alone.
    change.Reset();
    EXPECT_FALSE(change.Execute());
    EXPECT_EQ(f.stem->GetNotes().size(), 2u);
}

// Changes of several heads, interleaved: each head's changes that continue one another fold into that
// head's first change, whatever was added in between; the inverse restores every head.
TEST(ChordOperations, InterleavedChangesOfManyHeadsMergePerHead)
{
    EditFixture f;
    const std::vector<BYTE> before = f.saved();
    std::vector<CNoteChunk*> heads;
    for (CNoteChunk* head : f.stem->GetNotes())
        heads.push_back(head);
    CMultiOperation step(kEditText);
    // Executes the change before adding it, so the step records changes already made. A failed
    // ASSERT here leaves only the lambda, not the test.
    auto change = [&](CNoteChunk* head, int index, std::int32_t value) {
        auto* operation = new COpNoteParam(head, index, value);
        ASSERT_TRUE(operation->Execute());
        step.Add(operation);
    };
    for (std::int32_t velocity : {40, 50, 60})
        for (CNoteChunk* head : heads)
            change(head, CNoteChunk::kParamVelocity, velocity);
    change(heads[0], CNoteChunk::kParamHeadType, 2); // another parameter of the same head
    // Continues the velocity change of heads[1] although a head type change of another head was
    // added just before.
    change(heads[1], CNoteChunk::kParamVelocity, 70);
    // Three velocities for three heads plus the two extra changes make 11 operations; they fold
    // into three velocity changes and one head type change.
    EXPECT_EQ(step.GetCount(), 4) << "one change per head and parameter";
    for (CNoteChunk* head : heads)
        EXPECT_EQ(head->GetParam(CNoteChunk::kParamVelocity), head == heads[1] ? 70 : 60);

    std::unique_ptr<COperation> inverse(step.CreateInverse());
    ASSERT_TRUE(inverse->Execute());
    EXPECT_EQ(f.saved(), before);
}

TEST(ChordOperations, MovingAChordVerticallyShiftsEveryHeadAcrossStaves)
{
    EditFixture f;
    const std::vector<BYTE> before = f.saved();
    f.transaction.Begin(kEditText);
    f.stem->MoveVertically(&f.transaction, 2, 0);
    f.transaction.End();
    EXPECT_EQ(f.positions(0), (std::vector<std::uint32_t>{0x88004, 0x88006, 0x88008}));
    f.transaction.Begin(kEditText);
    // Moves one step down and one staff on: 0x88004 keeps its low 16 bits less one, 0x8003, while
    // the staff bits go from 0x80000 to 0x10000, giving 0x18003.
    f.stem->MoveVertically(&f.transaction, -1, 1);
    f.stem->ToggleHalfBeamDirection(&f.transaction);
    f.transaction.End();
    EXPECT_EQ(f.positions(0), (std::vector<std::uint32_t>{0x18003, 0x18005, 0x18007}));
    EXPECT_TRUE(f.stem->IsOnStaffBelow());
    EXPECT_FALSE(f.stem->IsOnOwnStaff());
    EXPECT_EQ(f.stem->GetParam(CStemChunk::kParamHalfBeam), 0);
    ASSERT_TRUE(f.undo.Undo());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.saved(), before);
}

TEST(ChordOperations, SplitChordMovesTheLowerHalfToANewStemPointingDown)
{
    EditFixture f;
    f.addHead(f.stem, 0x88008);
    // Starts with the stem down, so that the split must turn the upper half's stem up.
    f.stem->SetStemLength(-CStemChunk::kDefaultLength);
    const std::vector<BYTE> before = f.saved();
    f.transaction.Begin(kEditText);
    f.stem->SplitChord(&f.transaction);
    f.transaction.End();
    EXPECT_FALSE(f.stem->IsStemDown());
    // Of the four heads the upper two stay on the original stem, and the lower two move to a new
    // stem in slot 1.
    EXPECT_EQ(f.positions(0), (std::vector<std::uint32_t>{0x88006, 0x88008}));
    ASSERT_NE(f.stemOf(1), nullptr);
    EXPECT_EQ(f.positions(1), (std::vector<std::uint32_t>{0x88002, 0x88004}));
    EXPECT_TRUE(f.stemOf(1)->IsStemDown());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.stemOf(1), nullptr);
    EXPECT_EQ(f.saved(), before);

    // An odd chord does not split.
    f.stem->GetNotes().front()->DeleteDirect();
    f.transaction.Begin(kEditText);
    f.stem->SplitChord(&f.transaction);
    f.transaction.End();
    // With three heads left there are no equal halves, so slot 1 stays empty.
    EXPECT_EQ(f.stemOf(1), nullptr);
}

} // namespace
