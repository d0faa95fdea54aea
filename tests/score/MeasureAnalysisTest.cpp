#include "platform/core/String.h"
#include "score/MeasureAnalysis.h"
#include "tests/elements/VoiceFixture.h"

#include <gtest/gtest.h>

namespace {

using vl::test::VoiceFixture;

struct AnalysisFixture : VoiceFixture
{
    AnalysisFixture() { measure->SetShown(true); }
    // Columns of one rest each, at the positions, with the codes.
    std::vector<CRestChunk*> Fill(CMeasure* in, const std::vector<std::pair<std::uint32_t, int>>& rests)
    {
        std::vector<CRestChunk*> made;
        for (const auto& [position, code] : rests) {
            auto* event = new CVerticalEventChunk(nextId++);
            event->SetPosition(position);
            event->AttachToMeasure(in);
            made.push_back(AddRest(event, nextId++, code));
        }
        in->ComputeEventTimes();
        return made;
    }
    CMeasure* AddStaff()
    {
        CSystemManager& manager = *measure->GetSystem()->GetManager();
        auto* staff = new CStaff(nextId++);
        manager.InsertStaff(1, staff);
        staff->Init(&manager, 1, 0);
        auto* below = new CMeasure(nextId++);
        below->AttachToGrid(measure->GetSystem(), staff);
        below->SetShown(true);
        return below;
    }
    std::uint32_t nextId = 500;
};

TEST(CMeasureAnalysis, TheReferenceIsTheMostCommonLengthToTheNearestEighth)
{
    AnalysisFixture threeQuarters;
    threeQuarters.Fill(threeQuarters.measure, {{100, 4}, {9000, 4}, {18000, 4}});
    EXPECT_EQ(CMeasureAnalysis::ReferenceLength(threeQuarters.measure->GetSystem()), 129024u);

    // A half and a thirty-second (91392) is nearer four eighths than five.
    AnalysisFixture odd;
    odd.Fill(odd.measure, {{100, 3}, {20000, 7}});
    EXPECT_EQ(CMeasureAnalysis::ReferenceLength(odd.measure->GetSystem()), 86016u);

    AnalysisFixture empty;
    EXPECT_EQ(CMeasureAnalysis::ReferenceLength(empty.measure->GetSystem()), CMeasure::kWholeNote);
}

TEST(CMeasureAnalysis, DurationsFollowTheSpacing)
{
    // Wrong values that fill a whole note; the columns stand a quarter of the measure apart.
    AnalysisFixture f;
    const auto rests = f.Fill(f.measure, {{0, 3}, {8192, 5}, {16384, 5}, {24576, 4}});
    CMeasure* below = f.AddStaff();
    const auto lone = f.Fill(below, {{3000, 3}});
    CMeasureAnalysis().Run(f.measure);
    for (const CRestChunk* rest : rests) {
        EXPECT_EQ(rest->GetDurationCode(), 4);
        EXPECT_EQ(rest->GetDots(), 0);
    }
    // The staves vote for a whole note and a half; the first counted wins the tie.
    CMeasureAnalysis().Run(below);
    EXPECT_EQ(lone[0]->GetDurationCode(), 2);

    AnalysisFixture none;
    CMeasureAnalysis().Run(none.measure); // no events: nothing to do
}

TEST(CMeasureAnalysis, RhythmCodesNameCodeAndDots)
{
    CString text;
    AppendRhythmCode(text, false, 2, 0);
    AppendRhythmCode(text, true, 2, 0);
    AppendRhythmCode(text, false, 5, 1);
    EXPECT_EQ(text, CString("B0b0E1"));
}

} // namespace
