/*
 * Exercises arpeggios that are linked over two staves and so act as one: notes, spread, selection
 * and deletion reach from one partner to the other. The fixture builds a two-staff chord, puts an
 * arpeggio on each event and links them; the tests then read the chain, drag its handles, delete
 * and undo it, and save and load it. Pitches are steps with the bit 0x80000 set, which GetStep
 * leaves out, and y values are steps times 256.
 */
#include "elements/ArpeggioChunk.h"
#include "elements/NoteChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/layout/LayoutNode.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using vl::test::ScoreGrid;

namespace {

// A chord over two staves (heads at steps 0x8002..0x8008 above, 0x8000..0x8006 below) with an arpeggio
// on each staff, linked upper to lower.
struct TwoStaffChord : ScoreGrid
{
    TwoStaffChord() : ScoreGrid(2, 1)
    {
        CUndoTransaction& t = transaction();
        t.Begin(0);
        upperEvent = InsertVerticalEvent(&t, at(0, 0), 8000);
        lowerEvent = InsertVerticalEvent(&t, at(1, 0), 8000);
        t.End();
        for (CVerticalEventChunk* event : {upperEvent, lowerEvent}) {
            auto* stem = new CStemChunk(nextId++, 4, 0);
            stem->SetVerticalEvent(event);
            const std::uint32_t low = event == upperEvent ? 0x88002 : 0x88000;
            for (std::uint32_t step = low; step <= low + 6; step += 2)
                stem->AddNote(new CNoteChunk(nextId++, step, vl::kNoAccidental));
        }
        t.Begin(0);
        upper = CArpeggioChunk::Create(&t, upperEvent, 0);
        lower = CArpeggioChunk::Create(&t, lowerEvent, 1);
        // Arguments are top, then bottom. Each range leaves out one head of its own chord, 0x88002
        // above and 0x88006 below, which the chain has to pick up.
        upper->ChangePitches(&t, 0x88008, 0x88004);
        lower->ChangePitches(&t, 0x88004, 0x88000);
        upper->ConnectTo(&t, lower);
        // Set on the upper one after linking; the lower one then reports 96 as well.
        upper->ChangeProperty(&t, 96);
        t.End();
    }

    CVerticalEventChunk* upperEvent = nullptr;
    CVerticalEventChunk* lowerEvent = nullptr;
    CArpeggioChunk* upper = nullptr;
    CArpeggioChunk* lower = nullptr;
};

std::vector<std::uint32_t> stepsOf(const std::vector<CNoteChunk*>& notes)
{
    std::vector<std::uint32_t> steps;
    for (const CNoteChunk* note : notes)
        steps.push_back(note->GetStep());
    std::sort(steps.begin(), steps.end());
    return steps;
}

TEST(ArpeggioChunk, ANewArpeggioCoversTheChordAndAChainTakesTheNotesBeyondItsLinkedEnds)
{
    TwoStaffChord f;
    ASSERT_NE(f.upper, nullptr);
    ASSERT_NE(f.lower, nullptr);
    EXPECT_EQ(f.upperEvent->GetArpeggio(), f.upper);
    EXPECT_EQ(f.upper->GetLowerPartner(), f.lower);
    EXPECT_EQ(f.lower->GetUpperPartner(), f.upper);
    EXPECT_EQ(f.lower->GetSpread(), 96);

    // Above its bottom the upper one keeps 4..8; below its bottom it takes 2 too, since a partner is below.
    EXPECT_EQ(stepsOf(f.upper->CollectNotes()), (std::vector<std::uint32_t>{0x8002, 0x8004, 0x8006, 0x8008}));
    // The lower one takes 6 above its top, since a partner is above.
    EXPECT_EQ(stepsOf(f.lower->CollectNotes()), (std::vector<std::uint32_t>{0x8000, 0x8002, 0x8004, 0x8006}));

    CArpeggioChunk fresh(1, 0);
    EXPECT_EQ(fresh.GetTop(), CArpeggioChunk::kUnsetTop);
    EXPECT_EQ(fresh.GetBottom(), 0);
    EXPECT_EQ(fresh.GetSpread(), CArpeggioChunk::kDefaultSpread);

    // Selection runs along the link both ways: from lower to upper here, from upper to lower for
    // the deselect.
    f.lower->Select();
    EXPECT_TRUE(f.upper->IsSelected());
    f.upper->Deselect();
    EXPECT_FALSE(f.lower->IsSelected());
}

TEST(ArpeggioChunk, DraggingTheTopHandleBelowTheBottomTakesTheBottomAlong)
{
    TwoStaffChord f;
    CLayoutNode node{};
    node.m_words[0] = CArpeggioChunk::kTopHandle;
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    // The top goes from 0x88008 to 0x88002, under the bottom at 0x88004, so the bottom follows and
    // the range does not turn upside down.
    f.upper->Move(node, 0, 0x88002 << 8, &t);
    t.End();
    EXPECT_EQ(f.upper->GetTop(), 0x88002);
    EXPECT_EQ(f.upper->GetBottom(), 0x88002);
    node.m_words[0] = CArpeggioChunk::kBottomHandle;
    t.Begin(0);
    // The other way round: the bottom goes to 0x88009, over the top at 0x88002, and pushes the top
    // up with it.
    f.upper->Move(node, 0, 0x88009 << 8, &t);
    t.End();
    EXPECT_EQ(f.upper->GetTop(), 0x88009);
    EXPECT_EQ(f.upper->GetBottom(), 0x88009);
}

TEST(ArpeggioChunk, DeletingOneOfAChainDeletesBothAndUndoRestoresThem)
{
    TwoStaffChord f;
    const std::uint32_t upperId = f.upper->GetId();
    const std::uint32_t lowerId = f.lower->GetId();
    const std::vector<BYTE> before = f.save();
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    // Deleting the lower one empties both events; an upper one left behind would still be linked
    // to a partner that is gone.
    ASSERT_TRUE(f.lower->Delete(&t, 0));
    t.End();
    EXPECT_EQ(f.upperEvent->GetArpeggio(), nullptr);
    EXPECT_EQ(f.lowerEvent->GetArpeggio(), nullptr);
    const std::vector<BYTE> after = f.save();

    ASSERT_TRUE(f.undo().Undo());
    // Fetched from the events again, as the pointers in the fixture may no longer be good after a
    // delete; the ids must match the old ones.
    CArpeggioChunk* upper = f.upperEvent->GetArpeggio();
    CArpeggioChunk* lower = f.lowerEvent->GetArpeggio();
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(upper->GetId(), upperId);
    EXPECT_EQ(lower->GetId(), lowerId);
    EXPECT_EQ(upper->GetLowerPartner(), lower);
    EXPECT_EQ(lower->GetUpperPartner(), upper);
    EXPECT_EQ(upper->GetBottom(), 0x88004);
    EXPECT_EQ(lower->GetTop(), 0x88004);
    EXPECT_EQ(lower->GetArrow(), 1);
    EXPECT_EQ(upper->GetSpread(), 96);
    EXPECT_EQ(f.save(), before);
    ASSERT_TRUE(f.undo().Redo());
    EXPECT_EQ(f.save(), after);
}

TEST(ArpeggioChunk, AChainIsWrittenWithItsEventsAndReadBackLinked)
{
    TwoStaffChord f;
    const std::vector<BYTE> bytes = f.save();
    CSystemManager loaded;
    loaded.SetPartId(10);
    ASSERT_TRUE(vl::test::loadGridRecords(bytes, loaded));
    auto* upperEvent = dynamic_cast<CVerticalEventChunk*>(
        loaded.GetSystem(0)->GetMeasureAt(0)->FindChunkById(f.upperEvent->GetId()));
    ASSERT_NE(upperEvent, nullptr);
    CArpeggioChunk* upper = upperEvent->GetArpeggio();
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(upper->GetLowerPartner(), nullptr);
    EXPECT_EQ(upper->GetLowerPartner()->GetUpperPartner(), upper);
    // Measure 1 of the same system belongs to the second staff, so the link still crosses staves.
    EXPECT_EQ(upper->GetLowerPartner()->GetVerticalEvent()->GetMeasure(),
              loaded.GetSystem(0)->GetMeasureAt(1));
    CScoreWriteStream again;
    // Staves first, then the system: the order must match the one save uses, or the bytes would
    // differ.
    for (int s = 0; s < 2; ++s)
        ASSERT_TRUE(loaded.GetStaff(s)->WriteRecord(again, false));
    ASSERT_TRUE(loaded.GetSystem(0)->WriteRecord(again));
    EXPECT_EQ(std::vector<BYTE>(again.GetBuffer(), again.GetBuffer() + again.GetLength()), bytes);
}

TEST(ArpeggioChunk, HitAreaLiesLeftOfTheChordOverItsRange)
{
    TwoStaffChord f;
    const RECT r = f.upper->HitRect(1000, 80);
    // w = 90; no accidentals: offset 2, shift 45.
    EXPECT_EQ(r.right, 955);
    // The right edge is 1000 - 45 = 955 and the left another 90 away, at 865. Heights grow upward,
    // so bottom holds the greater value, one step over the top pitch, and top lies one step under
    // the bottom pitch.
    EXPECT_EQ(r.left, 865);
    EXPECT_EQ(r.bottom, (0x88008 + 1) * 256);
    EXPECT_EQ(r.top, 0x88004 * 256 - 256);
    // Unset: over the chord's heads.
    CArpeggioChunk loose(1, 0);
    // With no event and no range there are no heads to measure, yet the area must still have some
    // height.
    loose.AttachToVe(nullptr);
    const RECT unset = loose.HitRect(1000, 80);
    EXPECT_LT(unset.top, unset.bottom);
}

} // namespace
