/*
 * Checks the geometry of a chord's stem: where its line stands, how wide heads and flag make the
 * chord, and which hit areas and tip handle it produces. Horizontal distances scale with the line
 * spacing. Vertical ones are step positions times 256, with larger values higher on the staff. The
 * last test runs LayoutHitAreas before BuildLayout, because the handle is built from the stem's
 * own filed area.
 */
#include "ChordFixture.h"

#include "elements/HitAreaPool.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using vl::test::ChordFixture;

// A head is 685 wide at the default line spacing (609 x 9 / 8).
constexpr LONG kHead = 685;

TEST(CStemLayout, TheStemStandsOnTheRightEdgeOfTheLeftHeadColumn)
{
    ChordFixture f;
    CStemChunk* both = f.addStem(f.addEvent(8000));
    f.addHead(both, 0x88000);
    f.addHead(both, 0x88001); // a second: one head on each side
    ASSERT_TRUE(both->HasHeadsLeftOfStem() && both->HasHeadsRightOfStem());
    EXPECT_EQ(both->GetX(-1), both->GetX() + kHead);
    // Head width counts quarters of a head: two columns of 4 give 8, and a shift of 2 adds half a
    // head to make 10.
    EXPECT_EQ(both->GetHeadWidth(), 8);
    both->SetHorizontalShift(2);
    EXPECT_EQ(both->GetHeadWidth(), 10);
    EXPECT_EQ(both->GetX(-1), both->GetX() + 2 * kHead / 4 + kHead);
    // Spacing 1218 is twice the default 609, so a head is 1370 wide: the shift adds 685 and the
    // left column 1370.
    EXPECT_EQ(both->GetX(1218), both->GetX() + 2 * (2 * kHead) / 4 + 2 * kHead) << "a line spacing given";

    // An unbeamed eighth with its heads on one side keeps a right column for its flag.
    CStemChunk* eighth = f.addStem(f.addEvent(16000), 5);
    f.addHead(eighth, 0x88004);
    EXPECT_EQ(eighth->GetHeadWidth(), 8);
}

TEST(CStemLayout, FlagsRunFromTheTipTowardTheHeads)
{
    ChordFixture f;
    CStemChunk* up = f.addStem(f.addEvent(8000), 6); // a sixteenth: 6 steps
    f.addHead(up, 0x88004);
    EXPECT_EQ(up->GetFlagTop(), up->GetTopExtent());
    // The upward flags hang from the tip, so their bottom is 6 x 256 = 1536 below the top extent.
    EXPECT_EQ(up->GetFlagBottom(), up->GetTopExtent() - 6 * 256);
    CStemChunk* down = f.addStem(f.addEvent(16000), 8); // 7 steps
    f.addHead(down, 0x88008);
    down->SetStemLength(-CStemChunk::kDefaultLength);
    EXPECT_EQ(down->GetFlagBottom(), down->GetBottomExtent());
    EXPECT_EQ(down->GetFlagTop(), down->GetBottomExtent() + 7 * 256);
    CStemChunk* quarter = f.addStem(f.addEvent(24000));
    f.addHead(quarter, 0x88004);
    // Without flags both ends are 0, which is no real position.
    EXPECT_EQ(quarter->GetFlagTop(), 0);
    EXPECT_EQ(quarter->GetFlagBottom(), 0);
}

TEST(CStemLayout, HitAreasCoverTheStemAndItsMarksOnEachSide)
{
    // The row is given pointers to both pools, so they are declared first and outlive it.
    CHitAreaPool areas;
    CLayoutNodePool handles;
    CLineStaff row(nullptr, nullptr, &areas, &handles, nullptr);
    ChordFixture f;
    CStemChunk* stem = f.addStem(f.addEvent(8000), 5);
    f.addHead(stem, 0x88004);
    stem->SetFermata(-1); // above
    CArticulationSet marks;
    marks.Set(0, 1); // staccato below
    stem->SetArticulations(marks);
    std::vector<int> filed;
    stem->LayoutHitAreas(areas, -1, 100, filed);
    ASSERT_EQ(filed.size(), 3u);
    const LONG x = stem->GetX(-1) + 100;
    const CLayoutArea* own = areas.Get(filed[0]);
    EXPECT_EQ(own->m_rect.left, x - kHead);
    EXPECT_EQ(own->m_rect.right, x + kHead) << "the flag's column";
    // With y growing upward, a rect's top holds the lower edge and its bottom the higher one.
    EXPECT_EQ(own->m_rect.top, stem->GetBottomExtent());
    EXPECT_EQ(own->m_rect.bottom, stem->GetTopExtent());
    EXPECT_EQ(own->m_kind, x);
    EXPECT_EQ(own->m_owner, stem);
    EXPECT_EQ(areas.Get(filed[1])->m_flags, 0x200u);
    // The fermata's lower edge lies two steps above the stem; the staccato's upper edge lies one
    // step below it.
    EXPECT_EQ(areas.Get(filed[1])->m_rect.top, stem->GetTopExtent() + 512);
    EXPECT_EQ(areas.Get(filed[2])->m_flags, 0x400u);
    EXPECT_EQ(areas.Get(filed[2])->m_rect.bottom, stem->GetBottomExtent() - 256);

    // The tip handle at the area's anchor; none for a beamed stem or a whole note.
    stem->BuildLayout(handles, row, *own);
    ASSERT_EQ(row.GetHandles().size(), 1u);
    const CLayoutNode* tip = handles.Get(row.GetHandles()[0]);
    EXPECT_EQ(tip->m_x, x);
    EXPECT_EQ(tip->m_y, stem->GetStemTip());
    EXPECT_EQ(tip->m_handle, 5);
    EXPECT_EQ(tip->m_words[2] & CLayoutNode::kOwnerMoves, CLayoutNode::kOwnerMoves);
    CStemChunk* whole = f.addStem(f.addEvent(16000), 2);
    f.addHead(whole, 0x88004);
    whole->BuildLayout(handles, row, *own);
    EXPECT_EQ(row.GetHandles().size(), 1u);
    row.ReleaseAll();
}

} // namespace
