#include "elements/ClefChunk.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using vl::test::ScoreGrid;

namespace {

std::unique_ptr<CClefChunk> clefOf(std::int32_t kind)
{
    auto clef = std::make_unique<CClefChunk>(1);
    clef->SetKind(kind);
    return clef;
}

TEST(CClefChunk, EachKindPlacesMiddleCAndItsSymbol)
{
    struct Case
    {
        std::int32_t kind;
        std::int32_t middleC; // staff position of step 35
        std::int32_t symbolStep;
        UINT tool;
    };
    const Case cases[] = {
        {1, 32766, 32770, 16447}, {2, 32778, 32774, 16448}, {3, 32770, 32770, 16449},
        {4, 32772, 32772, 16450}, {5, 32774, 32774, 16451}, {6, 32759, 32770, 16452},
        {7, 32773, 32770, 16453}, {8, 32771, 32774, 16454}, {9, 32785, 32774, 16455},
        {10, 0, 32772, 16553},    {11, 0, 32774, 16447},
        // Kinds no editor writes behave as a treble clef->
        {0, 32766, 32770, 16447}, {12, 32766, 32770, 16447}, {-3, 32766, 32770, 16447},
    };
    for (const Case& c : cases) {
        const auto clef = clefOf(c.kind);
        EXPECT_EQ(clef->GetReferenceValue(), c.middleC) << "kind " << c.kind;
        EXPECT_EQ(clef->GetSymbolStep(), c.symbolStep) << "kind " << c.kind;
        EXPECT_EQ(clef->GetPaletteId(nullptr), c.tool) << "kind " << c.kind;
        if (c.kind >= 10 && c.kind <= 11)
            continue;
        EXPECT_EQ(clef->PositionToStep(c.middleC), CClefChunk::kMiddleCStep) << "kind " << c.kind;
        EXPECT_EQ(clef->StepToPosition(0, 5), c.middleC) << "kind " << c.kind;
    }
    EXPECT_EQ(clefOf(1)->GetKind(), 1);
    EXPECT_EQ(clefOf(12)->GetKind(), 12);
}

TEST(CClefChunk, StepsCountDiatonicNotesFromLowC)
{
    const auto treble = clefOf(CClefChunk::kTreble);
    // The lines of the treble staff, bottom up: E4 G4 B4 D5 F5.
    const std::int32_t lines[] = {32768, 32770, 32772, 32774, 32776};
    const std::int32_t expected[] = {37, 39, 41, 43, 45};
    for (int i = 0; i < 5; ++i) {
        const std::int32_t step = treble->PositionToStep(lines[i]);
        EXPECT_EQ(step, expected[i]);
        EXPECT_EQ(treble->StepToPosition(step % 7, step / 7), lines[i]);
    }
    // The middle line: B under a treble clef, D under a bass clef, C under an alto clef->
    EXPECT_EQ(treble->PositionToStep(32772) % 7, 6);
    EXPECT_EQ(clefOf(CClefChunk::kBass)->PositionToStep(32772) % 7, 1);
    EXPECT_EQ(clefOf(CClefChunk::kBass)->PositionToStep(32772) / 7, 4);
    EXPECT_EQ(clefOf(CClefChunk::kAlto)->PositionToStep(32772), 35);
    // Octave clefs move the same position by seven steps.
    EXPECT_EQ(clefOf(CClefChunk::kTrebleOctaveUp)->PositionToStep(32766), 42);
    EXPECT_EQ(clefOf(CClefChunk::kTrebleOctaveDown)->PositionToStep(32766), 28);
    EXPECT_EQ(clefOf(CClefChunk::kBassOctaveDown)->PositionToStep(32778), 28);
    // A step beyond the octave wraps into it.
    EXPECT_EQ(treble->StepToPosition(9, 5), treble->StepToPosition(2, 5));
}

TEST(CClefChunk, PaletteFilterAndWidths)
{
    const auto treble = clefOf(CClefChunk::kTreble);
    const auto percussion = clefOf(CClefChunk::kPercussion);
    const DWORD toolFlag = 1u << 4, anyFlag = 1u << 6, allFlag = 1u << 8, emptyFlag = 1u << 16;
    EXPECT_TRUE(treble->PassesFilter(nullptr, toolFlag, 16448, 0));
    EXPECT_FALSE(treble->PassesFilter(nullptr, toolFlag, 16474, 0));
    EXPECT_FALSE(treble->PassesFilter(nullptr, toolFlag, 0, 0));
    EXPECT_TRUE(treble->PassesFilter(nullptr, toolFlag | emptyFlag, 0, 0));
    EXPECT_TRUE(treble->PassesFilter(nullptr, anyFlag, 0, 0));
    EXPECT_TRUE(treble->PassesFilter(nullptr, allFlag, 12345, 0));
    EXPECT_TRUE(treble->PassesFilter(nullptr, 0, 12345, 1));
    EXPECT_FALSE(percussion->PassesFilter(nullptr, toolFlag, 16447, 0));
    EXPECT_FALSE(percussion->PassesFilter(nullptr, allFlag, 0, 1));
    EXPECT_EQ(treble->GetWidth(40, false), 140);
    EXPECT_EQ(treble->GetWidth(40, true), 70);
    // A clef is copied with its measure whether or not it is selected.
    EXPECT_FALSE(treble->UpdateShownSelected());
    EXPECT_TRUE(treble->IsShownSelected());
}

TEST(CClefChunk, AMidMeasureClefKeepsAGapToItsNeighboursAndNeverReachesTheStart)
{
    ScoreGrid score(1, 1);
    CMeasure* measure = score.at(0, 0);
    auto* start = new CClefChunk(70);
    measure->InsertChunk(start);
    auto* first = new CClefChunk(71);
    first->SetPosition(8000);
    measure->InsertChunk(first);
    auto* second = new CClefChunk(72);
    second->SetPosition(20000);
    measure->InsertChunk(second);
    const auto unit = static_cast<std::uint32_t>(measure->GetInnerSpacingUnitPos());
    ASSERT_GT(unit, 0u);
    const std::uint32_t gap = unit + unit / 4;

    std::uint32_t suggested = 0;
    EXPECT_TRUE(second->AdjustPosition(16000, suggested));
    EXPECT_EQ(suggested, 16000u);
    // Left: stops the gap after the previous clef->
    EXPECT_FALSE(second->AdjustPosition(8000, suggested));
    EXPECT_EQ(suggested, 8000 + gap);
    // Right: stops the gap before the next clef->
    EXPECT_FALSE(first->AdjustPosition(30000, suggested));
    EXPECT_EQ(suggested, 20000 - gap);
    // Dragged to the start, a change stays at position 1 (with nothing in the way).
    auto* alone = new CClefChunk(73);
    alone->SetPosition(3000);
    score.at(0, 0)->RemoveChunk(start, true, nullptr);
    score.at(0, 0)->RemoveChunk(first, true, nullptr);
    measure->InsertChunk(alone);
    EXPECT_FALSE(alone->AdjustPosition(0, suggested));
    EXPECT_EQ(suggested, 1u);
}

TEST(CClefChunk, InsertChangeAndDeleteAreUndoneToTheSavedBytes)
{
    ScoreGrid score(1, 3);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CClefChunk* treble = CClefChunk::CreateInMeasure(&t, score.at(0, 0), 0, 70);
    t.End();
    ASSERT_NE(treble, nullptr);
    EXPECT_EQ(score.at(0, 2)->GetStartClef(), treble);
    const std::vector<BYTE> withTreble = score.save();

    // A bass clef in the middle of the second measure, then made an alto clef->
    t.Begin(0);
    CClefChunk* change = CClefChunk::CreateInMeasure(&t, score.at(0, 1), 12000, 71);
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->ChangeKind(&t, CClefChunk::kBass));
    t.End();
    EXPECT_EQ(score.at(0, 1)->GetStartClef(), treble);
    EXPECT_EQ(score.at(0, 1)->GetEndClef(), change);
    EXPECT_EQ(score.at(0, 2)->GetStartClef()->GetKind(), CClefChunk::kBass);
    t.Begin(0);
    EXPECT_TRUE(change->ChangeKind(&t, CClefChunk::kAlto));
    t.End();
    const std::vector<BYTE> withAlto = score.save();

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.at(0, 2)->GetStartClef()->GetKind(), CClefChunk::kBass);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), withTreble);
    EXPECT_EQ(score.at(0, 2)->GetStartClef(), treble);
    ASSERT_TRUE(score.undo().Redo());
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(score.save(), withAlto);

    // An id that the measure holds already is not inserted twice.
    t.Begin(0);
    EXPECT_EQ(CClefChunk::CreateInMeasure(&t, score.at(0, 1), 20000, 71)->GetPosition(), 12000u);
    t.End();
    EXPECT_EQ(score.at(0, 1)->GetChunks().size(), 1u);
}

// Relinking the staff leaves each clef listing, in system order, the measures it starts and ends, as a
// staff whose links were all cleared and derived again has them, also after a clef change went.
TEST(CClefChunk, RelinkingTheStaffListsTheMeasuresEachClefStartsAndEnds)
{
    ScoreGrid score(1, 4);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CClefChunk* treble = CClefChunk::CreateInMeasure(&t, score.at(0, 0), 0, 70);
    t.End();
    t.Begin(0);
    CClefChunk* change = CClefChunk::CreateInMeasure(&t, score.at(0, 1), 12000, 71);
    ASSERT_TRUE(change && change->ChangeKind(&t, CClefChunk::kBass));
    t.End();
    CStaff* staff = score.staff(0);
    const auto lists = [&] {
        std::vector<std::vector<CMeasure*>> out;
        for (const CClefChunk* clef : {treble, change})
            for (bool ended : {false, true})
                out.push_back(clef->GetMeasures(ended).measures());
        return out;
    };
    const auto m = [&](int system) { return score.at(0, system); };
    staff->UpdateClefLinks();
    const std::vector<std::vector<CMeasure*>> expected{
        {m(0), m(1)}, {m(0)}, {m(2), m(3)}, {m(1), m(2), m(3)}};
    EXPECT_EQ(lists(), expected);
    staff->ClearClefLinks();
    staff->DeriveClefLinks();
    EXPECT_EQ(lists(), expected);

    ASSERT_TRUE(score.undo().Undo());
    staff->UpdateClefLinks();
    EXPECT_EQ(treble->GetMeasures(false).measures(), (std::vector<CMeasure*>{m(0), m(1), m(2), m(3)}));
    EXPECT_EQ(treble->GetMeasures(true).measures(), (std::vector<CMeasure*>{m(0), m(1), m(2), m(3)}));
}

TEST(CClefChunk, DeletingAHiddenBassClefIsUndoneWithItsKindAndVisibility)
{
    ScoreGrid score(1, 2);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CClefChunk::CreateInMeasure(&t, score.at(0, 0), 0, 70);
    CClefChunk* bass = CClefChunk::CreateInMeasure(&t, score.at(0, 1), 0, 71);
    bass->ChangeKind(&t, CClefChunk::kBass);
    bass->ChangeVisibility(&t, true);
    t.End();
    const std::vector<BYTE> before = score.save();

    t.Begin(0);
    ASSERT_TRUE(bass->Delete(&t, 0));
    t.End();
    EXPECT_EQ(score.at(0, 1)->FindChunkById(71), nullptr);
    EXPECT_EQ(score.at(0, 1)->GetStartClef()->GetId(), 70u);

    ASSERT_TRUE(score.undo().Undo());
    auto* back = dynamic_cast<CClefChunk*>(score.at(0, 1)->FindChunkById(71));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), CClefChunk::kBass);
    EXPECT_TRUE(back->IsHidden());
    EXPECT_EQ(score.at(0, 1)->GetStartClef(), back);
    EXPECT_EQ(score.save(), before);

    // Undoing a deletion whose measure has gone changes nothing.
    ASSERT_TRUE(score.undo().Redo());
    delete score.grid().GetSystem(1)->TakeMeasureAt(0);
    EXPECT_FALSE(score.undo().Undo());
}

} // namespace
