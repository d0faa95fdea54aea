/*
 * Checks how layout records are pooled, linked, searched and given back. Pools hand out integer
 * indices, and a record is reached through Get, filled with Set or Place, and then listed in a row
 * by AddArea, AddHandle or AddBox. A row shares its pools with the marks whose layout it lists, so
 * the later tests destroy the mark or the row first and compare the pools' free counts. Those
 * counts start at 1000, so any record not given back shows up as a shortfall.
 */
#include "elements/HitAreaPool.h"
#include "score/MeasureChunk.h"
#include "score/layout/LayoutBox.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"
#include "score/TypeTag.h"

#include <gtest/gtest.h>

#include <vector>

using vl::makeTag;

namespace {

// A simple symbol that accepts every filter whose mask has bit 1.
class CMark : public CSimpleMeasureChunk
{
public:
    // The last argument is the value that BuildLayout later puts in a handle's m_y, which the
    // destruction test checks.
    CMark(std::uint32_t id) : CSimpleMeasureChunk(makeTag("brth"), id, 0x08800400) {}
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    // Left empty because the tests allocate and set their areas by hand, which keeps coordinates
    // and free counts predictable.
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    void FinishSymbol() override {}
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT, DWORD) const override { return mask & 1; }
};

// A row is given the addresses of these pools, so they are declared before it: locals are
// destroyed in reverse order, and the row's destructor still needs them to give records back.
struct Pools {
    CHitAreaPool areas;
    CLayoutNodePool nodes;
    CLayoutBoxPool boxes;
};

TEST(CLayoutNodePool, HandsOutTheHighestIndexFirstAndGrowsBy1000)
{
    CLayoutNodePool pool;
    EXPECT_EQ(pool.Allocate(), 999);
    EXPECT_EQ(pool.Allocate(), 998);
    // Starts at 2 because two records are already out; this uses up the remaining 998 without
    // triggering growth.
    for (int i = 2; i < 1000; ++i)
        pool.Allocate();
    EXPECT_EQ(pool.GetFreeCount(), 0);
    pool.Get(5)->m_x = 1234;
    // With nothing free, Allocate grows the pool from 1000 to 2000 and again starts from the top
    // of the new range.
    EXPECT_EQ(pool.Allocate(), 1999);
    EXPECT_EQ(pool.GetCapacity(), 2000);
    EXPECT_EQ(pool.Get(5)->m_x, 1234) << "records keep their contents across growth";
    // The back pointer must survive growth too, since Release is called on the record and has to
    // find its pool.
    EXPECT_EQ(pool.Get(5)->m_pool, &pool);

    // Grow takes a total capacity, not an increment: asking for 2000 at 2000 changes nothing, and
    // a smaller request never shrinks the pool.
    pool.Grow(2000);
    EXPECT_EQ(pool.GetCapacity(), 2000);
    EXPECT_EQ(pool.GetFreeCount(), 999);
    pool.Grow(10);
    EXPECT_EQ(pool.GetCapacity(), 2000);

    pool.Get(1999)->Release();
    EXPECT_EQ(pool.GetFreeCount(), 1000);
    // A released index reads as null until it is allocated again, and it is the next one handed
    // out.
    EXPECT_EQ(pool.Get(1999), nullptr);
    EXPECT_EQ(pool.Allocate(), 1999);
}

TEST(CLayoutNodePool, LargePoolsGrowByHalfTheirSize)
{
    // Steps of 1000 until the pool holds 2000, then by half: a large layout copies its records a few
    // times, not once per thousand.
    CLayoutNodePool pool;
    std::vector<int> capacities = {pool.GetCapacity()};
    // Nothing is released here, so capacity changes only when the free records run out. After 2000
    // the steps are 1000, 1500, 2250 and 3375.
    while (capacities.size() < 6) {
        pool.Allocate();
        if (pool.GetCapacity() != capacities.back())
            capacities.push_back(pool.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1000, 2000, 3000, 4500, 6750, 10125}));
}

TEST(CLayoutNode, PartnersAreExclusive)
{
    CLayoutNodePool pool;
    const int p = pool.Allocate(), q = pool.Allocate(), r = pool.Allocate();
    pool.Get(p)->LinkPartner(q);
    EXPECT_EQ(pool.Get(p)->GetPartner(), pool.Get(q));
    // Linking q to r must also clear p's side, otherwise p would still point at a node that no
    // longer points back.
    pool.Get(q)->LinkPartner(r);
    EXPECT_EQ(pool.Get(p)->GetPartner(), nullptr);
    EXPECT_EQ(pool.Get(q)->GetPartner(), pool.Get(r));
    EXPECT_EQ(pool.Get(r)->GetPartner(), pool.Get(q));
    // Repeating an existing link must leave it intact, although linking normally drops earlier
    // partners.
    pool.Get(q)->LinkPartner(r);
    EXPECT_EQ(pool.Get(r)->m_partner, q);
    // Releasing one side resets the other to -1, so no node keeps an index that may be reused.
    pool.Get(r)->Release();
    EXPECT_EQ(pool.Get(q)->m_partner, -1);
}

TEST(CLayoutNode, FindsHandlesNearTheirDrawnPointAndByReference)
{
    Pools pools;
    CLineStaff row(nullptr, nullptr, &pools.areas, &pools.nodes, &pools.boxes);
    CMark mark(17);
    const int index = pools.nodes.Allocate();
    pools.nodes.Get(index)->Place(10, 20, 3, &mark, 7);
    // The drawn point differs from the placed one (10, 20), which shows that the search by point
    // uses m_drawn.
    pools.nodes.Get(index)->m_drawn = {100, 200};
    row.AddHandle(index);
    struct Case {
        POINT at;
        bool found;
    };
    // The tolerance is 3 units on each axis, inclusive: (103, 197) is off by 3 both ways and
    // matches, while an offset of 4 on either axis does not.
    const Case cases[] = {{{100, 200}, true}, {{103, 197}, true}, {{104, 200}, false}, {{100, 196}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CLayoutNode::FindHandleAt(row, c.at) != nullptr, c.found) << c.at.x << "," << c.at.y;
    // A reference combines the owner's id 17 with the 3 and 7 given to Place; a differing last
    // number alone is enough to miss.
    EXPECT_EQ(CLayoutNode::FindHandleByReference(row, {17u, 3, 7}), pools.nodes.Get(index));
    EXPECT_EQ(CLayoutNode::FindHandleByReference(row, {17u, 3, 8}), nullptr);
}

TEST(CLayoutArea, OverlapsWhenTouchingAndOrdersItsCorners)
{
    CHitAreaPool pool;
    CLayoutArea* area = pool.Get(pool.Allocate());
    // The corners are passed in reverse, so the stored rectangle must come out as 0, 0, 100, 50.
    area->Set(nullptr, 100, 50, 0, 0, 9);
    EXPECT_EQ(area->m_rect.left, 0);
    EXPECT_EQ(area->m_rect.bottom, 50);
    struct Case {
        RECT selection;
        bool overlaps;
    };
    const Case cases[] = {
        {{100, 10, 120, 20}, true},  // touches the right edge
        {{101, 10, 121, 20}, false}, // one unit apart
        {{-20, -20, 0, 0}, true},    // touches a corner
        {{40, 20, 60, 30}, true},    // inside
        {{40, 51, 60, 61}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(area->Overlaps(c.selection), c.overlaps) << c.selection.left << "," << c.selection.top;
    // The middle of 0 to 50 is 25, and a point exactly on it does not count as below.
    EXPECT_TRUE(area->IsBelowMiddle(26));
    EXPECT_FALSE(area->IsBelowMiddle(25));
}

TEST(CLineStaff, FindsOrdinaryAreasBeforeOncePerLineOnesAndHonoursTheFilter)
{
    Pools pools;
    CLineStaff row(nullptr, nullptr, &pools.areas, &pools.nodes, &pools.boxes);
    row.SetLeft(1000);
    CMark lineMark(1), ordinary(2);
    const int line = pools.areas.Allocate();
    pools.areas.Get(line)->m_flags = CLayoutArea::kOncePerLineArea;
    pools.areas.Get(line)->Set(&lineMark, 0, 0, 500, 2560, 0);
    // Added before the ordinary area, so the ordinary one cannot win merely by being listed first.
    row.AddArea(line);
    const int plain = pools.areas.Allocate();
    pools.areas.Get(plain)->Set(&ordinary, 100, 0, 200, 2560, 0);
    row.AddArea(plain);

    // Areas are stored relative to the row's left edge: 1150 - 1000 = 150 lies inside both areas,
    // and the ordinary one is preferred.
    EXPECT_EQ(row.FindAreaAt(1150, 5, 1, 0, 0)->m_owner, &ordinary);
    EXPECT_EQ(row.FindAreaAt(1200, 10, 1, 0, 0)->m_owner, &ordinary) << "bounds are included";
    EXPECT_EQ(row.FindAreaAt(1300, 5, 1, 0, 0)->m_owner, &lineMark);
    // Mask 2 lacks the bit CMark tests for, so both owners refuse and nothing is found.
    EXPECT_EQ(row.FindAreaAt(1150, 5, 2, 0, 0), nullptr);
    EXPECT_EQ(row.FindAreaAt(999, 5, 1, 0, 0), nullptr);
}

TEST(CChunk, GivesEveryAreaAndHandleBackWhenDestroyed)
{
    Pools pools;
    CLineStaff row(nullptr, nullptr, &pools.areas, &pools.nodes, &pools.boxes);
    {
        // The inner scope destroys the mark while the row and pools still exist, so their state
        // can be checked afterwards.
        CMark mark(3);
        for (int i = 0; i < 3; ++i) {
            const int area = pools.areas.Allocate();
            pools.areas.Get(area)->Set(&mark, i * 10, 0, i * 10 + 5, 256, i * 10);
            row.AddArea(area);
            mark.BuildLayout(pools.nodes, row, *pools.areas.Get(area));
        }
        // These are assertions that stop the test, because the code below indexes the row's lists.
        ASSERT_EQ(mark.GetLayoutAreas().size(), 3u);
        ASSERT_EQ(mark.GetLayoutNodes().size(), 3u);
        const CLayoutNode* handle = pools.nodes.Get(row.GetHandles()[1]);
        EXPECT_EQ(handle->m_handle, CMeasureSimplePosChunk::kPositionHandle);
        EXPECT_EQ(handle->m_kind, 3);
        EXPECT_EQ(handle->m_x, 10);
        EXPECT_EQ(handle->m_y, 0x08800400);
        EXPECT_EQ(handle->m_owner, &mark);
        EXPECT_EQ(pools.areas.GetFreeCount(), 997);

        // Removing one area takes it off the row's list and returns it to the pool, raising the
        // free count from 997 to 998.
        mark.RemoveLayoutArea(row.GetAreas()[0], true);
        EXPECT_EQ(row.GetAreas().size(), 2u);
        EXPECT_EQ(pools.areas.GetFreeCount(), 998);
    }
    // The mark's destructor returns the two remaining areas and all three handles, and also takes
    // them off the row's lists.
    EXPECT_EQ(pools.areas.GetFreeCount(), 1000);
    EXPECT_EQ(pools.nodes.GetFreeCount(), 1000);
    EXPECT_TRUE(row.GetAreas().empty());
    EXPECT_TRUE(row.GetHandles().empty());
}

TEST(CLineStaff, ReleasesEverythingItListsAtOnce)
{
    Pools pools;
    // Declared outside the row's scope, the reverse of the previous test: here the row goes first
    // and the mark must not be left listing released records.
    CMark mark(4);
    {
        CLineStaff row(nullptr, nullptr, &pools.areas, &pools.nodes, &pools.boxes);
        const int area = pools.areas.Allocate();
        // Flagged before AddArea, the area then appears among the row's lyric areas, so the row's
        // cleanup has to cover that list as well.
        pools.areas.Get(area)->m_flags = CLayoutArea::kLyricArea;
        pools.areas.Get(area)->Set(&mark, 0, 0, 1, 1, 0);
        row.AddArea(area);
        EXPECT_EQ(row.GetLyricAreas().size(), 1u);
        mark.BuildLayout(pools.nodes, row, *pools.areas.Get(area));
        const int box = pools.boxes.Allocate();
        pools.boxes.Get(box)->Set(&mark, 5, 5, 0, 0, 42);
        EXPECT_EQ(pools.boxes.Get(box)->m_rect.right, 5);
        row.AddBox(box);
    }
    EXPECT_TRUE(mark.GetLayoutAreas().empty());
    EXPECT_TRUE(mark.GetLayoutNodes().empty());
    EXPECT_EQ(pools.areas.GetFreeCount(), 1000);
    EXPECT_EQ(pools.nodes.GetFreeCount(), 1000);
    EXPECT_EQ(pools.boxes.GetFreeCount(), 1000);
}

} // namespace
