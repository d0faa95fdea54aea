/*
 * Checks how system widths follow their lines: a memo writes laid-out widths back as nominal
 * widths, and a line fixes, scales and splits its systems. The shared fixture paginates on
 * construction, and tests that change widths call Repaginate before they look at lines again.
 */
#include "elements/BarlineChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineWidthMemo.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One part of two staves and fourteen systems 10000 wide, laid out on Letter pages: lines of six systems
// justified to the content width (64008).
struct PagedPart
{
    PagedPart()
    {
        part = new CPart(id++);
        vl::test::fillGrid(part->GetSystemManager(), 2, 14, id);
        for (int i = 0; i < 14; ++i)
            System(i)->SetWidth(10000);
        score.AddPart(part);
        part->Repaginate();
    }
    // Counts lines across page ends, so an index means the same line however the pages fall; past
    // the last line the result is null.
    CLayoutLine* Line(int index) const
    {
        for (int p = 0, seen = 0; p < part->GetPageCount(); ++p)
            for (int l = 0; l < part->GetPage(p)->GetLineCount(); ++l, ++seen)
                if (seen == index)
                    return part->GetPage(p)->GetLine(l);
        return nullptr;
    }
    CSystem* System(int index) const { return part->GetSystemManager().GetSystem(index); }

    std::uint32_t id = 1;
    CScore score;
    CPart* part = nullptr;
};

TEST(CLineWidthMemo, SystemsKeepTheirShareOfTheirLine)
{
    PagedPart f;
    ASSERT_NE(f.Line(0), nullptr);
    ASSERT_EQ(f.Line(0)->GetSystemCount(), 6);
    std::vector<LONG> shown;
    for (int i = 0; i < 14; ++i)
        shown.push_back(f.System(i)->GetJustifiedWidth());
    // Six systems share 64008, so each is shown at 64008 / 6 = 10668 instead of its own 10000.
    EXPECT_EQ(shown[0], 10668) << "justified to the content width";

    CLineWidthMemo memo(nullptr, f.part);
    EXPECT_EQ(memo.Record(false), f.part->GetPageCount());
    // A change that keeps the systems: the first one grows, so the first line now breaks earlier.
    f.System(0)->Resize(nullptr, 20000);
    f.part->Repaginate();
    EXPECT_EQ(f.Line(0)->GetSystemCount(), 5);
    memo.Apply(nullptr);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(f.System(i)->GetNominalWidth(), shown[static_cast<size_t>(i)]) << i;
    // With the recorded widths back as nominal ones, six systems take exactly 64008 and the first
    // line holds six again.
    f.part->Repaginate();
    EXPECT_EQ(f.Line(0)->GetSystemCount(), 6);
}

TEST(CLayoutLine, WidthEditsFixScaleAndSplit)
{
    PagedPart f;
    CLayoutLine* line = f.Line(0);
    const LONG justified = f.System(0)->GetJustifiedWidth();
    line->FixSystemWidths(nullptr);
    EXPECT_EQ(f.System(0)->GetNominalWidth(), justified);
    EXPECT_EQ(f.System(5)->GetNominalWidth(), f.System(5)->GetJustifiedWidth());

    const LONG content = line->GetContentWidth();
    line->ScaleSystemWidths(nullptr, content / 10);
    // Adding a tenth, 6400, to 64008 turns 10668 into 11734 after the fraction is cut.
    EXPECT_EQ(f.System(0)->GetNominalWidth(),
              static_cast<LONG>(justified * (static_cast<double>(content + content / 10) / content)));

    f.part->Repaginate();
    // The line is fetched anew because repagination rebuilds the lines. At 11734 a system, five
    // now fit, so systems 1 and 2 still share it.
    line = f.Line(0);
    CSystem* first = line->GetFirstSystem();
    CSystem* after = line->GetSystemAt(2);
    CSystem* before = line->GetSystemAt(1);
    auto* barline = new CBarlineChunk(f.id++);
    before->SetBarline(CSystem::kEndBarline, barline, nullptr);
    after->SetBarline(CSystem::kStartBarline, barline, nullptr);
    first->GetMeasureAt(1)->SetParam(0, 3000);
    const LONG beforeWidth = before->GetNominalWidth();
    const LONG afterWidth = after->GetNominalWidth();
    // Taken before the split, since the expected vertical offset below is measured against the
    // unsplit line's height.
    const LONG height = line->ComputeHeight();
    ASSERT_TRUE(line->SplitAtBarline(nullptr, after->GetStartBarline(), 100));
    EXPECT_EQ(after->GetParam(1), first->GetParam(1) + 100 + 1800);
    EXPECT_EQ(before->GetNominalWidth(), beforeWidth - 1800);
    EXPECT_EQ(after->GetNominalWidth(), afterWidth - 1800);
    EXPECT_EQ(after->GetParam(4), line->GetTopSpace() - height);
    EXPECT_EQ(after->GetMeasureAt(1)->GetParam(0), 3000);
    EXPECT_FALSE(line->SplitAtBarline(nullptr, nullptr, 0));
}

} // namespace
