#include "score/PitchPassHold.h"

#include "elements/VeBaseChunk.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A column that notes down each measure whose pitch pass reaches it.
class PassLog : public CVeBaseChunk
{
public:
    PassLog(std::uint32_t id, std::vector<const CMeasure*>& passes)
        : CVeBaseChunk(vl::makeTag("vis~"), id), m_passes(passes)
    {
    }
    void ApplyAccidentals(vl::AccidentalState&) override { m_passes.push_back(GetMeasure()); }
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}

private:
    std::vector<const CMeasure*>& m_passes;
};

} // namespace

// Measures owed again and again under a hold run their pass once each on release, in the order they were
// first owed.
TEST(PitchPassHold, ReleaseRunsEachOwedMeasureOnceInFirstAskedOrder)
{
    vl::test::Grid grid(1, 3);
    std::vector<const CMeasure*> passes;
    for (int system = 0; system < 3; ++system)
        grid.at(0, system)->InsertChunk(new PassLog(grid.nextId++, passes));
    // Not in the grid's order, so neither the measures' order nor their addresses give the expected one.
    CMeasure* a = grid.at(0, 2);
    CMeasure* b = grid.at(0, 0);
    CMeasure* c = grid.at(0, 1);

    vl::PitchPassHold hold;
    for (CMeasure* measure : {a, b, a, a, c, b})
        measure->RecomputePitches();
    EXPECT_TRUE(passes.empty());
    hold.Release();
    EXPECT_EQ(passes, (std::vector<const CMeasure*>{a, b, c}));
}
