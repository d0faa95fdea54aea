/*
 * Checks edits of a measure and its elements by comparing positions, properties and saved bytes.
 * Tests mostly build their music directly, outside any undo step, save it, run the edit inside one
 * transaction, then undo and expect the first bytes again. Positions run from 0 to 32768 across a
 * measure whatever its drawn width, so a split or merge has to recompute them. Once a deletion has
 * been undone, elements are found again by id or by their place in the grid, not through the old
 * pointers, so ids have to survive undo and redo.
 */
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/OpKeySignature.h"
#include "elements/OpMeasureChunk.h"
#include "elements/RestChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/elements/TestMark.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using vl::makeTag;
using vl::test::ScoreGrid;

namespace {

// One staff over two systems whose inner width runs from x 1000 to 9000 (nominal width 10000), so that
// x 5000 is the middle of a measure.
struct SplitFixture : ScoreGrid
{
    // The id counter is raised to 5000 and incremented before each use, so the first element a
    // test adds gets id 5001.
    SplitFixture() : ScoreGrid(1, 2)
    {
        *document.GetIdCounter() = 5000;
        for (int y = 0; y < 2; ++y)
            system(y)->SetWidths(10000, 10000, 1000, 1000);
    }

    // A column with a quarter rest, placed directly.
    CVerticalEventChunk* addEvent(CMeasure* measure, std::uint32_t position)
    {
        // The column and its rest are attached without a transaction. They belong to the starting
        // state of a test, and no undo takes them away. The rest lands in voice slot 0, which the
        // tests rely on when they call GetVoiceElement(0).
        auto* event = new CVerticalEventChunk(++*document.GetIdCounter());
        event->SetPosition(position);
        event->AttachToMeasure(measure);
        auto* rest = new CRestChunk(++*document.GetIdCounter(), 4, 0);
        EXPECT_TRUE(rest->SetVerticalEvent(event));
        return event;
    }

    // Runs the edit as one undo step.
    template <class Edit> bool step(Edit edit)
    {
        // The transaction is closed whether or not the edit succeeded, so a refused edit cannot
        // leave it open for the next step. The result of the edit is passed through for the test
        // to check.
        transaction().Begin(1);
        const bool done = edit(&transaction());
        transaction().End();
        return done;
    }

    static std::vector<std::pair<std::uint32_t, std::uint32_t>> contents(const CMeasure* measure)
    {
        // The pairs keep the order of the measure's own list, so a comparison with Contents checks
        // the order of the elements as well as their ids and positions.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const CMeasureChunk* element : measure->GetChunks())
            out.emplace_back(element->GetId(), element->GetPosition());
        return out;
    }
};

using Contents = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The split at x 5000 lies (5000 - 1000) / 8000 = one half into the inner width, which is position
// 16384. The early column goes from 8192 to 8192 * 2 = 16384 in the first measure. The late one
// goes from 24576 to (24576 - 16384) * 2 = 16384 in the second, so both end up in the middle of
// their measure.
TEST(CMeasureEdits, SplitAtTheMiddleStretchesBothHalvesAndUndoesExactly)
{
    SplitFixture f;
    CMeasure* first = f.at(0, 0);
    CMeasure* second = f.at(0, 1);
    const std::uint32_t early = f.addEvent(first, 8192)->GetId();
    const std::uint32_t late = f.addEvent(first, 24576)->GetId();
    first->SetRecogRect(CRecogRect{0, 100, 10, 1100, 50});
    const std::vector<BYTE> before = f.save();

    ASSERT_TRUE(f.step([&](CUndoTransaction* t) { return first->SplitAt(5000, second, t); }));
    EXPECT_EQ(SplitFixture::contents(first), (Contents{{early, 16384}}));
    EXPECT_EQ(SplitFixture::contents(second), (Contents{{late, 16384}}));
    // The late column must now be in the second measure under its old id; a copy with a new id
    // would not be found here.
    auto* moved = dynamic_cast<CVerticalEventChunk*>(second->FindChunkById(late));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved->GetVoiceElement(0), nullptr) << "the column takes its voices along";
    // The page area splits at x / nominal width: 100 + 1000 * 5000 / 10000.
    EXPECT_EQ(first->GetRecogRect(), (CRecogRect{0, 100, 10, 600, 50}));
    // The second area starts where the first one stops, at 600, and keeps the old right edge, top
    // and bottom.
    EXPECT_EQ(second->GetRecogRect(), (CRecogRect{0, 600, 10, 1100, 50}));
    const std::vector<BYTE> after = f.save();

    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
    ASSERT_TRUE(f.undo().Redo());
    EXPECT_EQ(f.save(), after);
}

TEST(CMeasureEdits, SplitRefusesPositionsWithoutRoomOnOneSide)
{
    struct Case
    {
        LONG x;
        LONG justifiedWidth; // leading and trailing parts of 1000 each
        const char* what;
    };
    // The two narrow systems have inner widths of 2000 - 2000 = 0 and 1000 - 2000 = -1000, neither
    // of which can serve as a divisor for the split position. In the last case the inner width is
    // 98000, and 1 * 32768 / 98000 is about 0.33, which truncates to 0 and leaves nothing on the
    // left to stretch.
    const Case cases[] = {
        {1000, 10000, "at the start"},
        {400, 10000, "before the start"},
        {9000, 10000, "at the end"},
        {20000, 10000, "beyond the end"},
        {5000, 2000, "a system without inner width"},
        {5000, 1000, "a system narrower than its leading and trailing parts"},
        {1001, 100000, "a split position that truncates to 0"},
    };
    for (const Case& c : cases) {
        SplitFixture f;
        f.system(0)->SetWidths(10000, c.justifiedWidth, 1000, 1000);
        f.addEvent(f.at(0, 0), 0);
        f.addEvent(f.at(0, 0), 32768);
        const std::vector<BYTE> before = f.save();
        // A refusal has to be complete: false is returned, the bytes stay as they were and no
        // empty step is left on the undo list.
        EXPECT_FALSE(f.step([&](CUndoTransaction* t) { return f.at(0, 0)->SplitAt(c.x, f.at(0, 1), t); }))
            << c.what;
        EXPECT_EQ(f.save(), before) << c.what;
        EXPECT_FALSE(f.undo().CanUndo()) << c.what;
    }
}

// Equal widths give each old measure half of the merged one. The first measure's columns go from 0
// and 32768 to 0 and 16384, and the second's goes from 16384 to 16384 + 16384 / 2 = 24576.
TEST(CMeasureEdits, MergeOfEqualSystemsSharesTheMeasureAndUndoesExactly)
{
    SplitFixture f;
    CMeasure* first = f.at(0, 0);
    CMeasure* second = f.at(0, 1);
    const std::uint32_t a = f.addEvent(first, 0)->GetId();
    const std::uint32_t b = f.addEvent(first, 32768)->GetId();
    const std::uint32_t c = f.addEvent(second, 16384)->GetId();
    // Only the first measure gets the flag, so the merge has to clear it.
    first->SetRepeatLast(true);
    first->SetRecogRect(CRecogRect{2, 100, 10, 500, 50});
    second->SetRecogRect(CRecogRect{2, 450, 5, 900, 40});
    const std::vector<BYTE> before = f.save();

    ASSERT_TRUE(f.step([&](CUndoTransaction* t) { return first->MergeWithNext(second, t, false); }));
    EXPECT_EQ(SplitFixture::contents(first), (Contents{{a, 0}, {b, 16384}, {c, 24576}}));
    EXPECT_TRUE(second->GetChunks().empty());
    EXPECT_FALSE(first->IsRepeatLast()) << "only when both repeat the last measure";
    // The merged area is the smallest one around both: left 100 and bottom 50 come from the first,
    // top 5 and right 900 from the second. This works because both lie on page 2.
    EXPECT_EQ(first->GetRecogRect(), (CRecogRect{2, 100, 5, 900, 50}));

    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
}

// With all widths at 0 there is no ratio to share the measure by, so each part gets half. The
// column at 32768 goes to 16384, and the one at 0 in the second measure goes to 16384 + 0, so both
// meet at the seam.
TEST(CMeasureEdits, MergeGuardsSystemsWithoutWidthAndDropsAreasOfTwoPages)
{
    SplitFixture f;
    f.system(0)->SetWidths(0, 0, 0, 0);
    f.system(1)->SetWidths(0, 0, 0, 0);
    CMeasure* first = f.at(0, 0);
    CMeasure* second = f.at(0, 1);
    const std::uint32_t a = f.addEvent(first, 32768)->GetId();
    const std::uint32_t b = f.addEvent(second, 0)->GetId();
    first->SetRecogRect(CRecogRect{0, 1, 1, 2, 2});
    second->SetRecogRect(CRecogRect{1, 1, 1, 2, 2});

    ASSERT_TRUE(f.step([&](CUndoTransaction* t) { return first->MergeWithNext(second, t, false); }));
    EXPECT_EQ(SplitFixture::contents(first), (Contents{{a, 16384}, {b, 16384}}));
    // The two areas lie on pages 0 and 1. No single rectangle can cover both, so the merged
    // measure has no page area at all.
    EXPECT_FALSE(first->GetRecogRect().HasPage());
}

// Rescaling maps the full range 0 to 32768 onto the given one. The column at 32768 goes to the
// upper bound 16384, while the anchor stays at 20000.
TEST(CMeasureEdits, RescaleLeavesSpannerAnchorsAndChecksItsRange)
{
    SplitFixture f;
    CMeasure* measure = f.at(0, 0);
    const std::uint32_t event = f.addEvent(measure, 32768)->GetId();
    auto* anchor = new CLongChunkEnd(++*f.document.GetIdCounter(), makeTag("slu]"));
    anchor->SetPosition(20000);
    anchor->AttachToMeasure(measure);

    // The first range runs backwards, and the second ends beyond 32768. Both are refused before
    // the valid call, so they must not have moved anything.
    EXPECT_FALSE(f.step([&](CUndoTransaction* t) { return measure->RescalePositions(100, 50, t); }));
    EXPECT_FALSE(f.step([&](CUndoTransaction* t) { return measure->RescalePositions(0, 40000, t); }));
    ASSERT_TRUE(f.step([&](CUndoTransaction* t) { return measure->RescalePositions(8192, 16384, t); }));
    // The column used to stand behind the anchor and now stands before it, so the list has to be
    // brought back into position order after a rescale.
    EXPECT_EQ(SplitFixture::contents(measure), (Contents{{event, 16384}, {anchor->GetId(), 20000}}));
}

TEST(CMeasureEdits, MovesOfOneDragAreOneStepAndChangesOfMeasureKeepTheId)
{
    SplitFixture f;
    CMeasure* first = f.at(0, 0);
    CMeasure* second = f.at(0, 1);
    CVerticalEventChunk* event = f.addEvent(first, 1000);
    const std::uint32_t id = event->GetId();
    const std::vector<BYTE> before = f.save();

    f.transaction().Begin(1);
    // Three moves in one transaction stand for the mouse steps of a drag. The last one asks for
    // 40000, past the end of the measure, and is still accepted, with the position held at 32768.
    for (std::uint32_t position : {2000u, 3000u, 40000u})
        EXPECT_TRUE(event->MoveTo(&f.transaction(), position));
    f.transaction().End();
    EXPECT_EQ(event->GetPosition(), 32768u) << "positions end at the measure's end";
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
    EXPECT_FALSE(f.undo().CanUndo()) << "the whole drag is one step";

    // On the way to the other measure the column stays the same object. After the undo it is
    // looked up by id only, and it must be gone from the second measure so that it never belongs
    // to both.
    ASSERT_TRUE(f.step([&](CUndoTransaction* t) { return event->ChangeMeasure(t, second); }));
    EXPECT_EQ(second->FindChunkById(id), event);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_NE(first->FindChunkById(id), nullptr);
    EXPECT_EQ(second->FindChunkById(id), nullptr);
    EXPECT_EQ(f.save(), before);
}

// Redo has to give the column its first id again, because later steps on the undo list can refer
// to elements by id.
TEST(CMeasureEdits, InsertedAndDeletedColumnsComeBackUnderTheirIds)
{
    SplitFixture f;
    CMeasure* measure = f.at(0, 0);
    f.addEvent(measure, 4096)->GetVoiceElement(0)->SetHidden(true);
    const std::vector<BYTE> before = f.save();

    CVerticalEventChunk* inserted = nullptr;
    // The new column is kept in a variable outside the lambda, since step returns only whether the
    // edit succeeded.
    ASSERT_TRUE(f.step([&](CUndoTransaction* t) {
        inserted = InsertVerticalEvent(t, measure, 20000);
        return inserted != nullptr;
    }));
    // The id is read before the undo takes the column away; after the redo the test finds the
    // column through this id and not through the inserted pointer.
    const std::uint32_t id = inserted->GetId();
    const std::vector<BYTE> withColumn = f.save();
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
    ASSERT_TRUE(f.undo().Redo());
    EXPECT_EQ(static_cast<CMeasureChunk*>(measure->FindChunkById(id))->GetPosition(), 20000u);
    EXPECT_EQ(f.save(), withColumn);

    // The list is in position order, so the front element is the column at 4096 with the hidden
    // rest, ahead of the inserted one at 20000. Deleting it removes the rest with it, and the undo
    // has to restore both.
    CMeasureChunk* full = measure->GetChunks().front();
    ASSERT_TRUE(f.step([&](CUndoTransaction* t) { return full->Delete(t, 0); }));
    EXPECT_EQ(measure->GetChunks().size(), 1u);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), withColumn) << "the column, its rest and their flags come back";
}

TEST(CMeasureEdits, InsertByAnUnknownTagCreatesNothing)
{
    SplitFixture f;
    CMeasure* measure = f.at(0, 0);
    f.transaction().Begin(1);
    // The first operation names a tag that no element type has. The second has a valid tag but 0
    // in place of 7777 as its fourth argument. Execute has to report both as failed, and the
    // measure stays empty.
    EXPECT_FALSE(f.transaction().Execute(new COpMeasureChunkIns(measure, makeTag("zzzz"), 0, 7777, 0)));
    EXPECT_FALSE(f.transaction().Execute(new COpMeasureChunkIns(measure, makeTag("vert"), 0, 0, 0)));
    f.transaction().End();
    EXPECT_TRUE(measure->GetChunks().empty());
}

// The measure holds a plain column, a column with a hidden rest and a clef, so the undo has to
// rebuild different element types together with their flags.
TEST(CMeasureEdits, ClearingAndRepeatLastAreOneStepThatUndoesExactly)
{
    SplitFixture f;
    CMeasure* measure = f.at(0, 0);
    f.addEvent(measure, 0);
    f.addEvent(measure, 16384)->GetVoiceElement(0)->SetHidden(true);
    auto* clef = new CClefChunk(++*f.document.GetIdCounter());
    clef->SetKind(1);
    clef->SetPosition(8000);
    clef->AttachToMeasure(measure);
    const std::vector<BYTE> before = f.save();

    f.transaction().Begin(1);
    // With true as the second argument, Clear also hides the measure, as the IsShown check below
    // shows. The undo has to bring back that state along with the elements.
    measure->Clear(&f.transaction(), true);
    f.transaction().End();
    EXPECT_TRUE(measure->GetChunks().empty());
    EXPECT_FALSE(measure->IsShown());
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);

    // No Begin or End surrounds this call: MakeRepeatLast makes its own undo step. Unlike the
    // Clear above, it leaves the measure shown.
    measure->MakeRepeatLast(&f.transaction());
    EXPECT_TRUE(measure->GetChunks().empty());
    EXPECT_TRUE(measure->IsRepeatLast());
    EXPECT_TRUE(measure->IsShown());
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
}

TEST(CMeasureEdits, RangedDeletesKeepToTheMeasureAndSpareSpannersWhenAsked)
{
    struct Case
    {
        // Tag 0 matches every kind of element.
        std::uint32_t tag;
        std::int32_t from, to;
        bool keepSpanners, startOnly;
        std::vector<std::uint32_t> left; // positions left
    };
    // Columns at 0 and 32768 and a spanner anchor (with keepSpanners) or a clef at 20000.
    const Case cases[] = {
        {0, -5, 40000, false, false, {}},
        {0, -5, 40000, true, false, {20000}},
        {makeTag("vert"), 0, 32768, false, false, {20000}},
        {0, 1, 32767, false, false, {0, 32768}},
        {0, 0, 32768, false, true, {20000, 32768}},
    };
    // Both bounds are inclusive: 0 to 32768 takes the columns at either end, while 1 to 32767
    // takes only the element at 20000. Bounds outside the measure, such as -5 and 40000, are
    // accepted. With startOnly, only the column at the lower bound 0 goes, although the range
    // covers all three elements.
    for (const Case& c : cases) {
        SplitFixture f;
        CMeasure* measure = f.at(0, 0);
        f.addEvent(measure, 0);
        f.addEvent(measure, 32768);
        const std::uint32_t id = ++*f.document.GetIdCounter();
        // The cast gives the conditional expression a common type; the two element classes are
        // unrelated pointers without it.
        CMeasureChunk* middle = c.keepSpanners
                                    ? static_cast<CMeasureChunk*>(new CLongChunkEnd(id, makeTag("slu]")))
                                    : new CClefChunk(id);
        middle->SetPosition(20000);
        middle->AttachToMeasure(measure);
        const std::vector<BYTE> before = f.save();
        f.transaction().Begin(1);
        measure->DeleteChunksInRange(&f.transaction(), c.tag, c.from, c.to, c.keepSpanners, c.startOnly);
        f.transaction().End();
        std::vector<std::uint32_t> left;
        for (const CMeasureChunk* element : measure->GetChunks())
            left.push_back(element->GetPosition());
        EXPECT_EQ(left, c.left) << c.from << ".." << c.to;
        if (f.undo().CanUndo()) {
            ASSERT_TRUE(f.undo().Undo());
            EXPECT_EQ(f.save(), before);
        }
    }
}

// Voice 0 is the only one in the first column, so that column goes with it. The second column also
// holds a rest in voice 1 and has to stay, with slot 0 empty.
TEST(CMeasureEdits, DeletingAVoiceDropsColumnsLeftEmpty)
{
    SplitFixture f;
    CMeasure* measure = f.at(0, 0);
    CVerticalEventChunk* alone = f.addEvent(measure, 0);
    CVerticalEventChunk* shared = f.addEvent(measure, 16384);
    auto* second = new CRestChunk(++*f.document.GetIdCounter(), 4, 0);
    second->SetVoiceSlot(1);
    ASSERT_TRUE(second->SetVerticalEvent(shared));
    // The id is saved now because the column behind this pointer is about to be deleted.
    const std::uint32_t aloneId = alone->GetId();
    const std::vector<BYTE> before = f.save();

    f.transaction().Begin(1);
    measure->DeleteVoice(&f.transaction(), 0);
    // Voices 4 and -1 do not exist. The calls must change nothing and must not reach outside the
    // voice slots.
    measure->DeleteVoice(&f.transaction(), 4);
    measure->DeleteVoice(&f.transaction(), -1);
    f.transaction().End();
    EXPECT_EQ(measure->FindChunkById(aloneId), nullptr);
    ASSERT_EQ(measure->GetChunks().size(), 1u);
    EXPECT_EQ(shared->GetVoiceElement(0), nullptr);
    EXPECT_EQ(shared->GetVoiceElement(1), second);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
}

// A key signature stays in force until a later measure sets its own. If the measure that holds it
// were simply removed, the music after it would fall back to another key, so the next measure has
// to receive the key of three flats.
TEST(CMeasureEdits, DeletingAMeasureHandsItsOwnKeyOnAndUndoesExactly)
{
    SplitFixture f;
    CMeasure* first = f.at(0, 0);
    CMeasure* next = f.at(0, 1);
    ASSERT_TRUE(COpKeySignatureIns::Apply(first, ++*f.document.GetIdCounter()));
    first->GetKeySignature()->SetKey(3, CKeySignatureChunk::kFlats, 0);
    // Before the deletion both measures point to the same key signature object. The next one has
    // none of its own, only the one in force.
    ASSERT_EQ(next->GetKeySignature(), first->GetKeySignature());
    f.addEvent(first, 100);
    const std::vector<BYTE> before = f.save();

    f.transaction().Begin(1);
    first->Delete(&f.transaction());
    f.transaction().End();
    EXPECT_EQ(f.system(0)->GetMeasureAt(0), nullptr);
    ASSERT_TRUE(next->HasOwnKeySignature());
    EXPECT_EQ(next->GetKeySignature()->GetCount(), 3);
    EXPECT_EQ(next->GetKeySignature()->GetKind(), CKeySignatureChunk::kFlats);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
}

// The size parameters have different ratios between the two kinds of staff: going to the ossia,
// parameter 0 is divided by 4 and parameter 2 is multiplied by 3 / 4.
TEST(CMeasureEdits, LayoutParametersScaleBetweenRegularAndOssiaStaves)
{
    ScoreGrid g(2, 1);
    g.staff(1)->SetOssiaKind(1);
    CMeasure* regular = g.at(0, 0);
    CMeasure* ossia = g.at(1, 0);
    regular->SetParam(2, 610);
    regular->SetRepeatLast(true);
    g.transaction().Begin(1);
    regular->CopyParamsTo(ossia, &g.transaction(), true, false);
    g.transaction().End();
    EXPECT_EQ(ossia->GetParam(0), 571) << "2286 / 4, truncated";
    EXPECT_EQ(ossia->GetParam(2), 457) << "610 * 3 / 4";
    EXPECT_TRUE(ossia->IsRepeatLast());

    // Going back multiplies parameter 0 by 4, which takes this value far past the 32-bit range.
    // The null transaction makes the copy take effect without an undo step.
    ossia->SetParam(0, 0x7FFFFFF0);
    ossia->CopyParamsTo(regular, nullptr, false, true);
    EXPECT_EQ(regular->GetParam(0), INT32_MAX) << "a product beyond 32 bits is held at the limit";
    // 457 * 4 / 3 truncates to 609, so copying to an ossia and back does not return the 610 it
    // started from. Half of 609 then truncates to 304.
    EXPECT_EQ(regular->GetParam(2), 609);
    regular->ScaleSizeParams(nullptr, 50);
    EXPECT_EQ(regular->GetParam(2), 304);
}

TEST(CMeasureEdits, PitchPositionChangesOfOneDragAreOneStep)
{
    SplitFixture f;
    auto* mark = new vl::test::CTestMark(++*f.document.GetIdCounter(), 100);
    mark->AttachToMeasure(f.at(0, 0));
    const std::uint32_t start = mark->GetPositionWord();
    f.transaction().Begin(1);
    // Each change builds on the state left by the one before, yet a single undo has to lead back
    // to the word from before the first change.
    for (std::uint32_t word : {start + 1, start + 2, start + 3})
        EXPECT_TRUE(mark->ChangePitchPosition(&f.transaction(), word));
    f.transaction().End();
    EXPECT_EQ(mark->GetPositionWord(), start + 3);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(mark->GetPositionWord(), start);
    EXPECT_FALSE(f.undo().CanUndo());
}

TEST(CMeasureEdits, ADeletedDynamicsMarkComesBackWithItsKindAndInForceAgain)
{
    SplitFixture f;
    const std::uint32_t id = ++*f.document.GetIdCounter();
    auto* mark = new CDynaSymbolChunk(id, 5);
    mark->SetPosition(1000);
    mark->AttachToMeasure(f.at(0, 0));
    // The mark was attached directly, so the links to the dynamics in force have to be rebuilt by
    // hand before the next measure can see it.
    f.staff(0)->RelinkDynamics();
    ASSERT_EQ(f.at(0, 1)->GetStartDynamics(), mark);

    ASSERT_TRUE(f.step([&](CUndoTransaction* t) { return mark->Delete(t, 0); }));
    EXPECT_EQ(f.at(0, 0)->FindChunkById(id), nullptr);
    EXPECT_EQ(f.at(0, 1)->GetStartDynamics(), nullptr);
    ASSERT_TRUE(f.undo().Undo());
    auto* back = dynamic_cast<CDynaSymbolChunk*>(f.at(0, 0)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), 5);
    EXPECT_EQ(back->GetPosition(), 1000u);
    // The next measure must point to the restored mark itself. A link to the deleted object would
    // dangle.
    EXPECT_EQ(f.at(0, 1)->GetStartDynamics(), back);
}

TEST(CMeasureEdits, UndoingTheDeletionOfAColumnOrStaffBringsTheMusicBack)
{
    // The measure's record with its elements' (the column's own barlines are not what is looked at here).
    const auto measureBytes = [](CMeasure* measure) {
        // A null measure fails the expectation and yields no bytes, so a measure that did not come
        // back shows up as a failed comparison and not as a crash.
        CScoreWriteStream out;
        EXPECT_TRUE(measure && measure->WriteRecord(out, false));
        return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    };
    // The same measure is removed by two routes, once with its system and once with its staff. It
    // is fetched from the grid again after the undo, since the old object may be gone.
    for (const bool wholeStaff : {false, true}) {
        SplitFixture f;
        f.addEvent(f.at(0, 1), 8192)->GetVoiceElement(0)->SetHidden(true);
        f.at(0, 1)->SetParam(0, 3000);
        f.at(0, 1)->SetRecogRect(CRecogRect{0, 1, 2, 3, 4});
        const std::vector<BYTE> before = measureBytes(f.at(0, 1));
        f.transaction().Begin(1);
        if (wholeStaff)
            f.grid().DeleteStaff(&f.transaction(), f.staff(0));
        else
            f.system(1)->Delete(&f.transaction());
        f.transaction().End();
        ASSERT_TRUE(f.undo().Undo()) << wholeStaff;
        EXPECT_EQ(measureBytes(f.at(0, 1)), before) << wholeStaff;
    }
}

} // namespace
