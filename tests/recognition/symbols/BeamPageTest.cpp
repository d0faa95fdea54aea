// The beam's stem list: joining rules, index tests, sorting, the dominant stave and the stem attachment
// test on drawn beams.
#include "recognition/symbols/BeamPage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Entry = std::tuple<int, int, int>;

std::vector<Entry> entries(const CLocBeamPage& beam)
{
    std::vector<Entry> out;
    for (int i = 0; i < beam.Count(); ++i) {
        int s = 0, k = 0, c = 0;
        beam.GetStem(i, s, k, c);
        out.emplace_back(s, k, c);
    }
    return out;
}

} // namespace

TEST(CLocBeamPage, AddStemJoiningRules)
{
    CLocBeamPage fresh;
    for (int i = 0; i < kBeamStems; ++i)
        EXPECT_TRUE(fresh.AddStem(i % 3, i, 0));
    EXPECT_FALSE(fresh.AddStem(0, 99, 0)) << "the 33rd stem";
    EXPECT_EQ(fresh.Count(), kBeamStems);

    struct Case
    {
        std::vector<int> staves;
        int first, second, stave;
        bool added;
    };
    const Case cases[] = {
        {{2, 2, 3}, 0, 1, 2, true},  // hi 3, mid 2: the middle stave appends
        {{2, 2, 3}, 0, 1, 3, false}, // refused by the last rule: not mid and no first permission
        {{1, 3, 2}, 0, 1, 4, false}, // beyond lo..hi while lo < mid < hi
        {{1, 3, 2}, 1, 0, 4, false}, {{1, 3, 2}, 1, 0, 2, true}, {{1, 3, 2}, 0, 1, 0, false},
        {{2, 2, 3}, 1, 0, 3, true}, // the first permission appends anything past the cut tests
        {{5}, 0, 0, 9, false},       {{5}, 0, 0, 5, true},
    };
    for (const Case& c : cases) {
        CLocBeamPage beam;
        for (std::size_t i = 0; i < c.staves.size(); ++i)
            ASSERT_TRUE(beam.AddStem(c.staves[i], int(i), 0));
        beam.joinFirst = c.first;
        beam.joinSecond = c.second;
        const int before = beam.Count();
        EXPECT_EQ(beam.AddStem(c.stave, 50, 1), c.added) << "stave " << c.stave;
        EXPECT_EQ(beam.Count(), before + (c.added ? 1 : 0));
    }
}

TEST(CLocBeamPage, IndexTestsRemoveSortMergeAndDominantStave)
{
    CLocBeamPage beam;
    int s = 0, k = 0, c = 0;
    EXPECT_THROW(beam.GetStem(0, s, k, c), CLocExc_BadNumStem);
    EXPECT_THROW(beam.SetStem(-1, 0, 0, 0), CLocExc_BadNumStem);
    EXPECT_THROW(beam.RemoveStem(0), CLocExc_BadNumStem);
    // An index outside the list is refused before any entry is read.
    EXPECT_THROW(beam.StemRecordAt(0), CLocExc_BadNumStem);
    EXPECT_THROW(beam.StemRecordAt(40), CLocExc_BadNumStem);
    EXPECT_THROW(beam.GetDominantStave(s, c), CLocExc_NoStemsInBeam);

    beam.AddStem(2, 5, 1);
    beam.AddStem(1, 3, 0);
    beam.AddStem(2, 9, 1);
    beam.SortStems();
    EXPECT_EQ(entries(beam), (std::vector<Entry>{{1, 3, 0}, {2, 9, 1}, {2, 5, 1}}));
    EXPECT_TRUE(beam.HasStem(2, 9));
    EXPECT_TRUE(beam.HasStemOnSide(2, 9, 1));
    EXPECT_FALSE(beam.HasStemOnSide(2, 9, 0));

    beam.RemoveStem(0);
    EXPECT_EQ(entries(beam), (std::vector<Entry>{{2, 9, 1}, {2, 5, 1}}));
    EXPECT_FALSE(beam.HasStem(-1, -1)) << "the freed entry lies beyond the count";
    EXPECT_TRUE(beam.HasStemOnSide(-1, -1, 1)) << "the freed entry keeps its side";

    CLocBeamPage other;
    other.AddStem(2, 5, 0);
    other.AddStem(3, 1, 0);
    beam.MergeStems(other);
    EXPECT_EQ(entries(beam), (std::vector<Entry>{{2, 9, 1}, {2, 5, 1}, {3, 1, 0}}));

    CLocBeamPage dominant;
    dominant.AddStem(4, 0, 0);
    dominant.AddStem(5, 1, 1);
    dominant.AddStem(5, 2, 1);
    EXPECT_EQ(dominant.GetDominantStave(s, c), 1);
    EXPECT_EQ(s, 5);
    CLocBeamPage tie;
    tie.AddStem(4, 0, 0);
    tie.AddStem(5, 1, 0);
    EXPECT_EQ(tie.GetDominantStave(s, c), 0);
    EXPECT_EQ(s, 4) << "first met on a tie";

    CLocBeamPage copy;
    dominant.geometry.left = 7;
    dominant.geometry.slope = 0.25;
    copy.CopyGeometry(dominant);
    EXPECT_EQ(copy.geometry.left, 7);
    EXPECT_EQ(copy.geometry.slope, 0.25);
    EXPECT_EQ(copy.Count(), 0);
}

namespace {

// A page with a horizontal beam (rows 100..105, x 200..400) and the stems drawn per test.
struct BeamFixture
{
    vl::test::DrawnPage page{800, 400};
    CPageRecognizer recognizer;
    std::unique_ptr<CPageLocalizer> localizer;
    CSymbolWorkBuffers buffers;
    TStaveContext context;
    CLocBeamPage beam;

    void prepare()
    {
        page.fill(200, 100, 401, 106);
        vl::test::prepare(recognizer, page, 300);
        localizer = std::make_unique<CPageLocalizer>(recognizer);
        ASSERT_TRUE(buffers.Allocate(800, 400));
        context.page = &recognizer.GetPageInfo();
        context.workBuffers = buffers.Data();
        context.height = 40;
        beam.geometry.owner = localizer.get();
        beam.geometry.left = 200;
        beam.geometry.leftY = 100;
        beam.geometry.right = 400;
        beam.geometry.rightY = 100;
        beam.geometry.thickness = 5;
    }
};

} // namespace

TEST(CLocBeamPage, CanAttachStemSidesAndGaps)
{
    BeamFixture f;
    f.page.fill(300, 130, 303, 200); // a stem apart from the beam, below it
    f.page.fill(250, 40, 253, 99);   // a stem ending one pixel above the beam
    f.page.fill(405, 100, 408, 160); // a stem just beyond the right end, joined by ink
    f.page.fill(401, 102, 405, 104);
    f.page.fill(420, 100, 423, 160); // a stem beyond the right end with a blank gap
    f.prepare();
    int side = -1;
    // Top one pixel below the lower edge (yc + t + 1 = 106): side 0, and an empty list wants side 1.
    EXPECT_FALSE(f.beam.CanAttachStem({300, 106, 302, 180}, 5, side, f.context));
    EXPECT_EQ(side, 0);
    // Bottom one pixel above the upper edge: side 1.
    side = -1;
    EXPECT_TRUE(f.beam.CanAttachStem({250, 40, 252, 99}, 5, side, f.context));
    EXPECT_EQ(side, 1);
    // Crossing the beam body.
    EXPECT_TRUE(f.beam.CanAttachStem({320, 60, 322, 150}, 5, side, f.context));
    // Beyond the margin.
    EXPECT_FALSE(f.beam.CanAttachStem({410, 100, 412, 160}, 5, side, f.context));
    // 4 pixels beyond the right end (g = 4): no gap test; the stem's top on the beam gives side 0.
    f.beam.AddStem(0, 0, 0);
    EXPECT_TRUE(f.beam.CanAttachStem({404, 100, 407, 160}, 30, side, f.context));
    EXPECT_EQ(side, 0);
    // 20 pixels beyond with nothing between: the gap test refuses.
    EXPECT_FALSE(f.beam.CanAttachStem({420, 100, 422, 160}, 30, side, f.context));
    // Apart from the beam, below it: 24 blank rows of the 30 between exceed (30 + 2) / 3.
    side = -1;
    EXPECT_FALSE(f.beam.CanAttachStem({300, 130, 302, 200}, 5, side, f.context));
    EXPECT_EQ(side, 0);
    EXPECT_FALSE(f.beam.CanAttachStem({300, 150, 302, 200}, 5, side, f.context)) << "more than H away";
}
