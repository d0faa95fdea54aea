// The clean-up of a recognized grid: staves told percussion or tablature by their line counts, and
// recognized alternative endings numbered from left to right.
#include "elements/BarlineChunk.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(FinishRecognizedPart, StavesToldByTheirLines)
{
    vl::test::RecognitionSettings settings(1);
    CRecogPageResult result(nullptr, 0);
    TStaveBlock block;
    block.count = 3;
    block.records[0] = vl::test::makeStave(300, 2300, 400, 20, 5, kStaveJoinedBelow);
    block.records[1] = vl::test::makeStave(300, 2300, 600, 20, 6, kStaveJoinedBelow);
    block.records[2] = vl::test::makeStave(300, 2300, 900, 20, 1, 0);
    CPageTemplate page;
    page.SetSizeFromPixels(2550, 3300, 300);
    result.BeginPart();
    result.BeginPage(nullptr, 1, page, 300);
    result.AddStaves(block);
    result.EndPage();
    CSystemManager& grid = result.GetPart()->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 3);
    grid.FinishRecognizedPart(nullptr, nullptr);
    EXPECT_FALSE(grid.GetStaff(0)->IsTablatureStaff());
    EXPECT_FALSE(grid.GetStaff(0)->IsPercussionStaff());
    EXPECT_TRUE(grid.GetStaff(1)->IsTablatureStaff());
    EXPECT_TRUE(grid.GetStaff(2)->IsPercussionStaff());
}

TEST(FinishRecognizedPart, EndingsNumberedLeftToRight)
{
    struct Case
    {
        std::vector<std::uint32_t> masks;
        std::vector<bool> ends;
        std::vector<std::uint32_t> expected;
    };
    // Masks and end flags of the end barlines of four columns.
    const Case cases[] = {
        // A first ending then a second one, both found unnumbered.
        {{255, 255, 0, 0}, {false, true, true, false}, {1, 2, 0, 0}},
        // A numbered ending keeps its number and the next counts from it.
        {{2, 255, 0, 0}, {false, true, false, false}, {2, 4, 0, 0}},
        // Nothing recognized: nothing changes.
        {{0, 0, 0, 0}, {false, false, false, false}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        vl::test::Grid grid(1, 4);
        for (int i = 0; i < 3; ++i) {
            auto* barline = new CBarlineChunk(grid.nextId++, CBarlineChunk::kSingle);
            grid.manager.GetSystem(i)->LinkBarline(CSystem::kEndBarline, barline);
            grid.manager.GetSystem(i + 1)->LinkBarline(CSystem::kStartBarline, barline);
        }
        for (int i = 0; i < 4; ++i) {
            if (CBarlineChunk* end = grid.manager.GetSystem(i)->GetEndBarline()) {
                end->SetEndingMask(c.masks[std::size_t(i)]);
                end->SetEndingEnd(c.ends[std::size_t(i)]);
            }
        }
        grid.manager.NumberRecognizedEndings();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(grid.manager.GetSystem(i)->GetEndBarline()->GetEndingMask(), c.expected[std::size_t(i)])
                << "column " << i;
        for (int i = 0; i < 3; ++i) {
            CBarlineChunk* barline = grid.manager.GetSystem(i)->GetEndBarline();
            grid.manager.GetSystem(i)->LinkBarline(CSystem::kEndBarline, nullptr);
            grid.manager.GetSystem(i + 1)->LinkBarline(CSystem::kStartBarline, nullptr);
            delete barline;
        }
    }
}

} // namespace
