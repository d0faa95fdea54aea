// The drags that edit while the button is down, run on a cursor without a window: each is one undo step
// from the press to the release.

#include "view/ScoreEditDrag.h"

#include "elements/StemChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/UndoList.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vl::view::ScoreEditDrag;

class ScoreEditDrags : public ::testing::Test
{
protected:
    ScoreEditDrags()
    {
        vl::test::fillPages(s);
        cursor.SetIndices(0, 0, 0);
        cursor.Refresh();
    }

    // The click point of a measure position and staff step in the row of the staff.
    ViewPoint pointAt(int staff, int system, std::uint32_t position, int step)
    {
        CLineStaff* row = cursor.GetLine()->GetRow(staff);
        CScoreDrawContext& context = cursor.GetDrawContext();
        context.SelectStaff(row);
        const CMeasure* bar = s.measure(staff, system);
        const LONG x = context.CurrentStaff()->x + vl::test::measureXIn(row, bar) + bar->GetSystemLeftPart() +
                       static_cast<LONG>(position * bar->GetSystemInnerWidth() / 32768);
        return cursor.MakeClickPoint(DocToDevice(x, cursor.GetZoom()), context.StepToY(0x80000 | step));
    }

    std::vector<CTempoMarkChunk*> tempoMarks(int system)
    {
        std::vector<CTempoMarkChunk*> marks;
        CMeasure* bar = s.measure(0, system);
        for (CMeasureChunk* c = bar->FindNextChunkByTag(nullptr, vl::makeTag("temk")); c;
             c = bar->FindNextChunkByTag(c, vl::makeTag("temk")))
            marks.push_back(static_cast<CTempoMarkChunk*>(c));
        return marks;
    }

    vl::test::EngravedScore s{2, 6};
    CScoreCursor cursor{s.document.GetScore(), &s.transaction()};
};

// A press on the tempo scale puts a mark in at its height and keeps the step open; a leftward move puts
// one at the pointer; the release closes the one step, which undo takes back whole. The tempo curve is
// the line's first row's: a press on another row starts nothing.
TEST_F(ScoreEditDrags, PaintingTempoIsOneStepOnTheLinesFirstRow)
{
    // Position 0x800400 of the tempo scale: tempo 30 + (0x800400 - 0x7FF900) / 33 = 115.
    const int steps = s.document.GetUndoList().GetUndoCount();
    const ViewPoint press = pointAt(0, 2, 16000, 0x8004);
    std::unique_ptr<ScoreEditDrag> drag = ScoreEditDrag::paintTempo(cursor, press);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->kind(), ScoreEditDrag::Kind::tempo);
    EXPECT_EQ(s.transaction().GetNestingLevel(), 1);
    ASSERT_EQ(tempoMarks(2).size(), 1u);
    EXPECT_NEAR(tempoMarks(2).front()->GetData().tempo, 115, 2);
    EXPECT_TRUE(drag->moveTo(pointAt(0, 1, 16000, 0x8004)));
    EXPECT_EQ(tempoMarks(1).size(), 1u);
    EXPECT_TRUE(tempoMarks(2).empty()) << "the marks passed over go";
    drag->release();
    EXPECT_EQ(s.transaction().GetNestingLevel(), 0);
    ASSERT_EQ(s.document.GetUndoList().GetUndoCount(), steps + 1);
    ASSERT_TRUE(s.document.GetUndoList().Undo());
    EXPECT_TRUE(tempoMarks(1).empty());
    EXPECT_TRUE(tempoMarks(2).empty());

    cursor.SetIndices(0, 0, 1);
    cursor.Refresh();
    EXPECT_EQ(ScoreEditDrag::paintTempo(cursor, pointAt(1, 2, 16000, 0x8004)), nullptr);
    EXPECT_EQ(s.transaction().GetNestingLevel(), 0);
}

// Velocities painted along the path change the notes passed over in one step.
TEST_F(ScoreEditDrags, PaintingVelocitiesChangesTheNotesPassedOver)
{
    auto* stem = dynamic_cast<CStemChunk*>(s.measure(0, 1)->GetVerticalEvents().front()->GetVoiceElement(0));
    ASSERT_NE(stem, nullptr);
    CNoteChunk* note = stem->GetNotes().front();
    ASSERT_NE(note, nullptr);
    const std::int32_t before = note->GetVelocity();
    const int steps = s.document.GetUndoList().GetUndoCount();
    // The notes' places come from the row's hit areas, which a paint lays out.
    cursor.GetRow()->EnsureLaidOut();
    // High on the velocity scale: position 0x800C00 gives velocity (0x800C00 - 0x7FF800) / 44 = 116.
    std::unique_ptr<ScoreEditDrag> drag = ScoreEditDrag::paintVelocities(cursor, pointAt(0, 0, 0, 0x800C));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->kind(), ScoreEditDrag::Kind::velocity);
    EXPECT_TRUE(drag->moveTo(pointAt(0, 2, 32000, 0x800C)));
    drag->release();
    EXPECT_NEAR(note->GetVelocity(), 116, 8);
    ASSERT_EQ(s.document.GetUndoList().GetUndoCount(), steps + 1);
    ASSERT_TRUE(s.document.GetUndoList().Undo());
    EXPECT_EQ(note->GetVelocity(), before);
}

// Through the cursor a velocity press opens the drag, and each move leaves the cursor's drag point at the
// pointer, as every drag does; the release closes the step and the drag.
TEST_F(ScoreEditDrags, TheCursorsDragPointFollowsAnEditDrag)
{
    cursor.GetRow()->EnsureLaidOut();
    cursor.SetVelocityMode(true);
    const ViewPoint press = pointAt(0, 0, 0, 0x800C);
    cursor.OnLButtonDown(press.deviceX, press.deviceY, MK_LBUTTON);
    ASSERT_EQ(cursor.GetDragKind(), static_cast<int>(ScoreEditDrag::Kind::velocity));
    for (const ViewPoint& move : {pointAt(0, 1, 16000, 0x800A), pointAt(0, 2, 32000, 0x800C)}) {
        cursor.OnMouseMove(move.deviceX, move.deviceY, MK_LBUTTON);
        EXPECT_EQ(cursor.GetDragPoint().deviceX, move.deviceX);
        EXPECT_EQ(cursor.GetDragPoint().deviceY, move.deviceY);
    }
    cursor.OnLButtonUp();
    EXPECT_EQ(cursor.GetDragKind(), 0);
    EXPECT_EQ(s.transaction().GetNestingLevel(), 0);
    cursor.SetVelocityMode(false);
}

// A nudge press away from every edit handle grabs nothing and opens no step.
TEST_F(ScoreEditDrags, ANudgePressOffTheHandlesGrabsNothing)
{
    EXPECT_EQ(ScoreEditDrag::grabHandle(cursor, pointAt(0, 1, 16000, CLineStaff::kFiveLineBottom + 20)),
              nullptr);
    EXPECT_EQ(s.transaction().GetNestingLevel(), 0);
}

} // namespace
