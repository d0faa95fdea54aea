// The selection set and the rubber band: measure blocks, measures of elements, voices, differences,
// areas kept across pool growth, frames of the band, and rectangle selection on a laid-out line.

#include "score/ScoreSelection.h"
#include "elements/HitAreaPool.h"
#include "elements/SlurChunkData.h"
#include "platform/gdi/DC.h"
#include "score/SelectionRect.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using vl::test::EngravedScore;

namespace {

// Gives staff first and system second, the order in which the expected blocks below are listed.
std::pair<int, int> place(const CMeasure* m)
{
    return {m->GetStaff()->GetIndex(), static_cast<int>(m->GetSystem()->GetIndex())};
}

// Builds a point from device pixels; the zoom is in percent, so 10 pixels at 50 become 20 in
// document units.
ViewPoint device(int x, int y, double zoom)
{
    ViewPoint p;
    ViewPointFromDevice(p, CPoint(x, y), zoom);
    return p;
}

} // namespace

// The two measures are opposite corners: staves 0 to 2 and systems 2 to 3 make six measures,
// listed staff by staff and highlighted by the fill. GetFirstMeasure takes a staff index, or -1
// for no particular staff. An empty selection answers with a minimum above its maximum, so a loop
// from one to the other does not run.
TEST(ScoreSelection, FillMeasureBlockWidensToTheStavesAndSystemsSpanned)
{
    EngravedScore s(3, 5);
    CScoreSelection selection;
    selection.AddMeasure(s.measure(0, 2));
    selection.AddMeasure(s.measure(2, 3));
    selection.AddMeasure(s.measure(2, 3)); // no duplicates
    ASSERT_EQ(selection.GetMeasures().size(), 2u);
    selection.FillMeasureBlock(s.grid());
    std::vector<std::pair<int, int>> got;
    for (const CMeasure* m : selection.GetMeasures()) {
        got.push_back(place(m));
        EXPECT_TRUE(m->IsHighlighted());
    }
    const std::vector<std::pair<int, int>> expected{{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 2}, {2, 3}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(selection.GetMinSystemNumber(), 2);
    EXPECT_EQ(selection.GetMaxSystemNumber(), 3);
    EXPECT_EQ(selection.GetFirstMeasure(-1), s.measure(0, 2));
    EXPECT_EQ(selection.GetFirstMeasure(1), s.measure(1, 2));
    EXPECT_EQ(selection.GetFirstMeasure(7), nullptr);

    CScoreSelection empty;
    empty.FillMeasureBlock(s.grid());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetMinSystemNumber(), 2147483647);
    EXPECT_EQ(empty.GetMaxSystemNumber(), -1);
    EXPECT_EQ(empty.GetFirstMeasure(-1), nullptr);
}

// GetCommonVoice returns the voice when all chunks share it, -1 when they differ and -2 when there
// are no chunks. Here that is 0 for the first stem, -1 once the stem of voice 1 joins, and -2
// after clearing, though the measures are still there.
TEST(ScoreSelection, MeasuresComeFromStemsNotFromSpannerPieces)
{
    EngravedScore s(2, 3);
    s.begin();
    CNoteChunk* first = s.note(0, 1, 60, 0.0, vl::test::kQuarterMask, 0);
    CNoteChunk* second = s.note(1, 2, 64, 0.0, vl::test::kQuarterMask, 1);
    s.end();
    ASSERT_TRUE(first && second && first->GetStem() && second->GetStem());

    CScoreSelection selection;
    selection.AddChunk(first->GetStem());
    selection.CollectMeasures();
    ASSERT_EQ(selection.GetMeasures().size(), 1u);
    EXPECT_EQ(selection.GetMeasures()[0], s.measure(0, 1));
    EXPECT_EQ(selection.GetCommonVoice(), 0);

    // A slur's piece alone keeps the measures the selection had.
    CSlurChunkData slur(s.newId());
    CSlurChunk piece(s.newId(), &slur);
    // The copy brings the collected measure along. ClearChunks drops only the chunks, so the check
    // below can tell keeping the measures from emptying them.
    CScoreSelection pieces = selection;
    pieces.ClearChunks();
    pieces.AddChunk(&piece);
    pieces.CollectMeasures();
    ASSERT_EQ(pieces.GetMeasures().size(), 1u);
    EXPECT_EQ(pieces.GetMeasures()[0], s.measure(0, 1));

    selection.AddChunk(second->GetStem());
    EXPECT_EQ(selection.GetCommonVoice(), -1);
    selection.ClearChunks();
    EXPECT_EQ(selection.GetCommonVoice(), -2);
}

TEST(ScoreSelection, DifferenceAndStaleAreas)
{
    EngravedScore s(1, 2);
    s.begin();
    s.note(0, 0, 60, 0.0, vl::test::kQuarterMask);
    s.note(0, 0, 62, 0.5, vl::test::kQuarterMask);
    s.end();
    s.layOut();
    CLayoutLine* line = s.part->GetPage(0)->GetLine(0);
    CLineStaff* row = line->GetRow(0);
    row->EnsureLaidOut();
    CHitAreaPool& pool = s.document.GetScore()->GetLayoutPools().areas;
    std::vector<CLayoutArea*> areas;
    for (int index : row->GetAreas())
        if (CLayoutArea* area = pool.Get(index); area && area->m_owner)
            areas.push_back(area);
    // Three are needed because the test releases the first, gives the second another owner and
    // borrows that owner from the last, which therefore must not be the second itself.
    ASSERT_GE(areas.size(), 3u);

    CScoreSelection a;
    CScoreSelection b;
    for (CLayoutArea* area : areas)
        a.AddArea(area);
    b.AddArea(areas[1]);
    a.AddMeasure(s.measure(0, 0));
    a.AddMeasure(s.measure(0, 1));
    b.AddMeasure(s.measure(0, 1));
    // Takes away from a what b also holds, areas and measures alike: one area fewer, and only
    // measure (0, 0) left. Neither a nor b is changed.
    const CScoreSelection d = a.Difference(b);
    EXPECT_EQ(d.GetAreaCount(), a.GetAreaCount() - 1);
    ASSERT_EQ(d.GetMeasures().size(), 1u);
    EXPECT_EQ(d.GetMeasures()[0], s.measure(0, 0));
    EXPECT_TRUE(d.GetChunks().empty());

    // Growing the pool moves every record: the selection finds them at their new addresses.
    const int index = areas[0]->m_index;
    // Index and owner are noted before the pool grows, since the pointers in areas must not be
    // followed afterwards. Later lines use only the size of that vector.
    const CChunk* owner = areas[0]->m_owner;
    pool.Grow(pool.GetCapacity() + 5000);
    std::vector<CLayoutArea*> after = a.GetAreas();
    ASSERT_EQ(after.size(), areas.size());
    EXPECT_EQ(after[0], pool.Get(index));
    EXPECT_EQ(after[0]->m_owner, owner);

    // A released record, and a record that now serves another element, are dropped.
    pool.Get(index)->Release();
    CLayoutArea* reused = after[1];
    CChunk* const formerOwner = reused->m_owner;
    CChunk* other = after.back()->m_owner;
    // The new owner must differ from the former one for the record to count as reused. If the last
    // area belongs to the same element, null serves instead.
    reused->m_owner = other == formerOwner ? nullptr : other;
    a.DropStaleAreas();
    // The owner is put back once the stale areas are dropped, because the record still belongs to
    // the laid-out row.
    reused->m_owner = formerOwner;
    // Two are gone: the released record and the one whose owner no longer matched. The second was
    // still a live record, so its index alone could not show that it was stale.
    EXPECT_EQ(a.GetAreaCount(), static_cast<int>(areas.size()) - 2);
    for (CLayoutArea* area : a.GetAreas())
        EXPECT_TRUE(area->IsLive());
}

// A band is large once it spans 41 pixels along either axis, in either direction: 100 to 140 is 40
// and too small, while 100 to 141 and 100 to 59 are both 41.
TEST(SelectionRect, LargeFromFortyOnePixelsAndFramesAfterArming)
{
    CSelectionRect band;
    band.SetAnchor(device(100, 100, 100.0));
    band.SetCurrent(device(140, 140, 100.0));
    EXPECT_FALSE(band.IsLarge());
    band.SetCurrent(device(100, 141, 100.0));
    EXPECT_TRUE(band.IsLarge());
    band.SetCurrent(device(59, 100, 100.0));
    EXPECT_TRUE(band.IsLarge());
    // IsUpward returns what ComputeUpward last stored, so the call must be repeated after the
    // current point moves. Equal heights, as here, do not count as upward.
    band.ComputeUpward();
    EXPECT_FALSE(band.IsUpward());
    band.SetCurrent(device(100, 90, 100.0));
    band.ComputeUpward();
    EXPECT_TRUE(band.IsUpward());

    const CRect client(0, 0, 300, 200);
    band.Arm(true);
    CSelectionRect::Frames f = band.PrepareFrames(client, 10, 20);
    EXPECT_FALSE(f.hasOld); // the first drawing after arming erases nothing
    // The frame runs from the anchor to the current point and is not put in order: its bottom, 90,
    // lies above its top, 100.
    EXPECT_EQ(f.current, CRect(100, 100, 100, 90));
    band.SetCurrent(device(150, 160, 100.0));
    // The last two arguments are the scroll position. Going from 10 to 16 moves the picture six
    // pixels left, so the client's 0 to 300 becomes -6 to 294.
    f = band.PrepareFrames(client, 16, 20);
    ASSERT_TRUE(f.hasOld);
    EXPECT_EQ(f.old, CRect(100, 100, 100, 90));
    EXPECT_EQ(f.current, CRect(100, 100, 150, 160));
    EXPECT_EQ(f.shiftedClient, CRect(-6, 0, 294, 200)); // where the old frame sits after the scroll
    band.Arm(true);
    EXPECT_FALSE(band.PrepareFrames(client, 16, 20).hasOld);

    ViewPoint p = device(10, 20, 50.0);
    EXPECT_EQ(p.docX, 20);
    EXPECT_EQ(p.docY, 40);
    // The offset is in device pixels and the document values follow: y goes from 20 to 15, and 15
    // at 50 percent is 30.
    OffsetViewPoint(p, 5, -5, 50.0);
    EXPECT_EQ(p.deviceX, 15);
    EXPECT_EQ(p.docY, 30);
    // At 0.25 percent these coordinates become 800000000000 in size, far beyond an int, so they
    // are held at its limits instead of wrapping round.
    ViewPoint huge;
    ViewPointFromDevice(huge, CPoint(2000000000, -2000000000), 0.25);
    EXPECT_EQ(huge.docX, 2147483647);
    EXPECT_EQ(huge.docY, -2147483647 - 1);
}

TEST(ScoreSelection, RectangleOnALaidOutLinePicksTheTouchedAreas)
{
    EngravedScore s(2, 2);
    s.begin();
    // Staff 0 gets its four quarters in the first measure and staff 1 in the second; k = 3 gives
    // pitch 66 at 0.75 on staff 0.
    for (int k = 0; k < 4; ++k) {
        s.note(0, 0, 60 + 2 * k, k * 0.25, vl::test::kQuarterMask);
        s.note(1, 1, 48 + 2 * k, k * 0.25, vl::test::kQuarterMask);
    }
    s.end();
    s.layOut();
    CScore* score = s.document.GetScore();
    CScoreDrawContext context(&score->GetTextStyles());
    const double zoom = 1.5;
    context.SetZoom(zoom);
    score->RegisterGeometry(context);
    CLayoutLine* line = s.part->GetPage(0)->GetLine(0);
    CLineStaff* row = line->GetRow(0);
    row->EnsureLaidOut();
    line->GetRow(1)->EnsureLaidOut();
    CHitAreaPool& pool = score->GetLayoutPools().areas;

    // The band in view coordinates around the middle of one of the row's areas.
    const CLayoutArea* target = nullptr;
    // Looks for an area that has an owner, a real width and a height of at most 16 steps. There is
    // no break, so the last one that fits becomes the target.
    for (int index : row->GetAreas())
        if (const CLayoutArea* area = pool.Get(index); area && area->m_owner &&
                                                       area->m_rect.right > area->m_rect.left &&
                                                       area->m_rect.bottom - area->m_rect.top <= 16 * 256)
            target = area;
    ASSERT_NE(target, nullptr);
    // The staff has to be selected first, because CurrentStaff and StepToY below both answer for
    // the selected one.
    context.SelectStaff(row);
    const LONG left = context.CurrentStaff()->x + row->GetLeft();
    const int midX = left + (target->m_rect.left + target->m_rect.right) / 2;
    // Heights of areas are in 1/256 of a step: a top of 512 and a bottom of 1536 have their middle
    // at 1024, which is step 4.
    const int midStep = (target->m_rect.top + target->m_rect.bottom) / 2 / 256;
    const int midY = context.StepToY(midStep);
    // Only x goes through MakeViewPoint with the zoom; y is written straight into deviceY, in the
    // units StepToY returns. The selection is given a bare pointer, so the returned band must stay
    // alive as long as the selection uses it.
    auto bandAt = [&](int x1, int y1, int x2, int y2) {
        auto band = std::make_unique<CSelectionRect>();
        ViewPoint a;
        ViewPoint b;
        MakeViewPoint(a, CPoint(x1, 0), zoom);
        MakeViewPoint(b, CPoint(x2, 0), zoom);
        a.deviceY = y1;
        b.deviceY = y2;
        band->SetAnchor(a);
        band->SetCurrent(b);
        return band;
    };

    // Both corners are the same point, so even a band without any extent must pick the areas that
    // hold it.
    auto small = bandAt(midX, midY, midX, midY);
    CScoreSelection picked;
    picked.SetBand(small.get());
    row->SelectAreasInRect(picked, context, false, 0, 0, 0);
    const std::vector<CLayoutArea*> areas = picked.GetAreas();
    ASSERT_FALSE(areas.empty());
    EXPECT_NE(std::find(areas.begin(), areas.end(), target), areas.end());
    for (const CLayoutArea* area : areas) {
        // Every picked area holds the point (its bounds included).
        EXPECT_LE(area->m_rect.left, midX - left);
        EXPECT_GE(area->m_rect.right, midX - left);
    }

    // The whole row picks every ordinary area of it; a band beyond the pages picks nothing.
    auto whole = bandAt(-100000, -100000, 10000000, 10000000);
    CScoreSelection all;
    all.SetBand(whole.get());
    row->SelectAreasInRect(all, context, false, 0, 0, 0);
    int live = 0;
    for (int index : row->GetAreas())
        live += pool.Get(index) != nullptr;
    EXPECT_EQ(all.GetAreaCount(), live);
    auto far = bandAt(50000000, 50000000, 50000100, 50000100);
    CScoreSelection none;
    none.SetBand(far.get());
    s.part->AddRectToSelection(none, context);
    row->SelectAreasInRect(none, context, false, 0, 0, 0);
    EXPECT_TRUE(none.IsEmpty());
    // Without SetBand there is no rectangle to test, and the call must leave the selection empty.
    CScoreSelection noBand;
    s.part->AddRectToSelection(noBand, context);
    EXPECT_TRUE(noBand.IsEmpty());

    // Measures: the band over the first measure of the first row only.
    CMeasure* firstMeasure = s.measure(0, 0);
    const int firstWidth = firstMeasure->GetSystemWidth();
    context.SelectStaff(row);
    const int topY = context.StepToY(0x80000 | CLineStaff::kFiveLineTop);
    // The band stops at half the measure's width, short of the second measure, and is one unit
    // high just below topY, so it does not reach the second staff.
    auto measureBand = bandAt(left + 10, topY + 2, left + firstWidth / 2, topY + 3);
    CScoreSelection measures;
    measures.SetBand(measureBand.get());
    s.part->AddRectToSelection(measures, context);
    ASSERT_EQ(measures.GetMeasures().size(), 1u);
    EXPECT_EQ(measures.GetMeasures()[0], firstMeasure);
}
