#include "elements/HitAreaPool.h"
#include "elements/NoteChunk.h"
#include "elements/OssiaChunkData.h"
#include "elements/UndoTransaction.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <algorithm>

using vl::test::EngravedScore;

// An ossia over the first part of a bar: the row keeps the ossia's stretch as laid out, and the lookup and
// the row's areas follow that stretch, not the whole bar.
TEST(OssiaRow, AnOssiaRowKeepsOnlyWhatMeetsItsLaidOutStretches)
{
    EngravedScore s(2, 2);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.clef(1, 0, CClefChunk::kTreble);
    s.time(0, 4, 4);
    const CNoteChunk* inside = s.note(0, 0, 67, 0.0, vl::test::kQuarterMask);
    const CNoteChunk* outside = s.note(0, 0, 69, 0.75, vl::test::kQuarterMask);
    s.note(1, 0, 60, 0.75, vl::test::kQuarterMask);
    COssiaChunkData* ossia =
        COssiaChunkData::CreateInStaff(&s.transaction(), s.measure(0, 0), 0, s.measure(0, 0), 12288);
    s.end();
    ASSERT_NE(ossia, nullptr);
    s.grid().GetStaff(0)->SetOssiaKind(1);
    s.measure(0, 1)->SetShown(false);
    s.respace();
    s.layOut();
    CLayoutLine* line = s.part->GetPage(0)->GetLine(0);
    ASSERT_NE(line, nullptr);
    CLineStaff* row = line->FindRowOfStaff(s.grid().GetStaff(0));
    CLineStaff* regular = line->FindRowOfStaff(s.grid().GetStaff(1));
    ASSERT_TRUE(row && regular);
    row->EnsureLaidOut();
    regular->EnsureLaidOut();
    EXPECT_TRUE(regular->GetOssiaRanges().empty());
    ASSERT_EQ(row->GetOssiaRanges().size(), 1u);
    const CLineStaff::OssiaRange range = row->GetOssiaRanges().front();
    EXPECT_EQ(range.id, ossia->GetId());
    EXPECT_EQ(range.position, COssiaChunkData::kMiddle);
    EXPECT_LT(range.end, s.measure(0, 0)->GetSystemWidth() / 2);

    const auto owners = [](const CLineStaff& r) {
        std::vector<const CChunk*> found;
        for (int index : r.GetAreas())
            if (const CLayoutArea* area = r.GetAreaPool()->Get(index))
                found.push_back(area->m_owner);
        return found;
    };
    const auto has = [](const std::vector<const CChunk*>& list, const CChunk* owner) {
        return std::find(list.begin(), list.end(), owner) != list.end();
    };
    EXPECT_TRUE(has(owners(*row), inside));
    EXPECT_FALSE(has(owners(*row), outside));
    // Every area left meets the stretch.
    for (int index : row->GetAreas()) {
        const CLayoutArea* area = row->GetAreaPool()->Get(index);
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->m_rect.right >= range.start && area->m_rect.left <= range.end);
    }
    // A regular row keeps the note at the same place.
    EXPECT_EQ(owners(*regular).size() > 2, true);

    // The lookup: inside the stretch the ossia, in the same bar beyond it nothing.
    EXPECT_EQ(row->FindOssiaAt(range.start), ossia);
    EXPECT_EQ(row->FindOssiaAt(range.end), ossia);
    EXPECT_EQ(row->FindOssiaAt(range.end + 1), nullptr);
    EXPECT_EQ(row->FindOssiaAt(s.measure(0, 0)->GetSystemWidth() - 10), nullptr);
    // Laid out again after a release, the ranges come back.
    row->ReleaseAreas(false);
    EXPECT_TRUE(row->GetOssiaRanges().empty());
    EXPECT_EQ(row->FindOssiaAt(range.start), ossia);
}
