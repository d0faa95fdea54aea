// Ossia staves found above a stave (inserted and joined, refused when the lines are too few, unevenly
// spaced or the page's staves are full) and the jump-sign search over measure starts with the music
// font's segno and coda at interlines 17 and 23: signs kept by the manager, a larger sign keeping its
// place, low blobs and the coda test's centre stroke.
#include "recognition/symbols/ExtraStave.h"
#include "recognition/symbols/JumpSigns.h"

#include "recognition/classify/ClassifierModels.h"
#include "recognition/classify/GlyphClassifier.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/LocMgr.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TStaveRecord hostStave(int top, int interline)
{
    return vl::test::makeStave(100, 900, top, interline);
}

// An ossia from x 200 to 700 with its lines at the given rows, 2 rows thick.
void prepareOssia(CPageRecognizer& recognizer, const std::vector<int>& rows)
{
    vl::test::DrawnPage page(1000, 400);
    for (int y : rows)
        page.fill(200, y, 700, y + 2);
    page.stave(100, 900, 230, 20, 2);
    vl::test::prepare(recognizer, page, 300);
}

TStaveBlock twoStaves(int flagsOfHost)
{
    TStaveBlock block;
    block.count = 2;
    block.records[0] = hostStave(230, 20);
    block.records[0].systemFlags = flagsOfHost;
    block.records[1] = hostStave(330, 20);
    return block;
}

const TRect32 kRegion{150, 80, 750, 210};

} // namespace

TEST(ExtraStave, FiveEvenLinesAboveAStaveBecomeAStave)
{
    CPageRecognizer recognizer;
    prepareOssia(recognizer, {100, 112, 124, 136, 148});
    for (int hostFlags : {0, int(kStaveJoinedAbove)}) {
        TStaveBlock block = twoStaves(hostFlags);
        int right = 0;
        ASSERT_TRUE(DetectExtraStave(recognizer.GetRunLengthImage(), block.records[0], kRegion, 0, right,
                                     block, true));
        EXPECT_EQ(right, 700);
        ASSERT_EQ(block.count, 3);
        const TStaveRecord& ossia = block.records[0];
        EXPECT_EQ(ossia.ossiaMark, 1);
        EXPECT_EQ(ossia.left, 200);
        EXPECT_EQ(ossia.right, 700);
        EXPECT_EQ(ossia.lineDistance, 12);
        EXPECT_EQ(ossia.sliceCount, 2);
        EXPECT_EQ(ossia.slices[1].lineY[4], 148);
        // Joined to the host below it; a host joined above already passes that join on.
        EXPECT_EQ(ossia.systemFlags,
                  hostFlags == 0 ? kStaveJoinedBelow : kStaveJoinedBelow | kStaveJoinedAbove);
        EXPECT_EQ(block.records[1].systemFlags & kStaveJoinedAbove, kStaveJoinedAbove);
        EXPECT_EQ(block.records[1].slices[0].lineY[0], 230);
        EXPECT_EQ(block.records[2].slices[0].lineY[0], 330);
    }
    // Appended at the end, joined above.
    TStaveBlock block = twoStaves(0);
    int right = 0;
    ASSERT_TRUE(
        DetectExtraStave(recognizer.GetRunLengthImage(), block.records[0], kRegion, 2, right, block, false));
    EXPECT_EQ(block.count, 3);
    EXPECT_EQ(block.records[2].systemFlags, kStaveJoinedAbove);
}

TEST(ExtraStave, TooFewUnevenOrNoRoom)
{
    const std::vector<std::vector<int>> refused{
        {100, 112, 124, 136},      // four lines
        {100, 112, 124, 139, 158}, // gaps growing by more than a fifth
    };
    for (const std::vector<int>& rows : refused) {
        CPageRecognizer recognizer;
        prepareOssia(recognizer, rows);
        TStaveBlock block = twoStaves(0);
        int right = -1;
        EXPECT_FALSE(DetectExtraStave(recognizer.GetRunLengthImage(), block.records[0], kRegion, 0, right,
                                      block, true))
            << rows.size();
        EXPECT_EQ(block.count, 2);
        EXPECT_EQ(right, -1);
    }
    // A full block takes no stave and keeps its records as they were.
    CPageRecognizer recognizer;
    prepareOssia(recognizer, {100, 112, 124, 136, 148});
    TStaveBlock block;
    block.count = kMaxStaves;
    for (int s = 0; s < kMaxStaves; ++s)
        block.records[s] = hostStave(230, 20 + s);
    int right = 0;
    EXPECT_FALSE(
        DetectExtraStave(recognizer.GetRunLengthImage(), block.records[0], kRegion, 0, right, block, true));
    EXPECT_EQ(block.count, kMaxStaves);
    EXPECT_EQ(block.records[0].lineDistance, 20);
    EXPECT_EQ(block.records[kMaxStaves - 1].lineDistance, 20 + kMaxStaves - 1);
}

TEST(JumpSigns, SegnoAndCodaOverMeasureStarts)
{
    const vl::TThreeClassModel* model = vl::GetClassifierModels().GetJumpSigns();
    if (!model)
        GTEST_SKIP() << "no jump-sign model beside the program";
    for (int i : {17, 23}) {
        vl::test::GlyphPage glyphs(1200, 400);
        glyphs.glyph(0x7E, 300, 150, i);  // segno over the measure starting at 300
        glyphs.glyph(0x7D, 700, 150, i);  // coda over the measure starting at 700
        glyphs.fill(1000, 140, 2 * i, i); // a low blob over the measure starting at 1000
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, glyphs.drawn(), 300);
        CJumpSignClassifier classifier(model);
        CLocMgrJumps jumps;
        TJumpSignSearch search(recognizer.GetRunLengthImage(), classifier, jumps);
        search.BeginStave();
        for (int left : {300, 700, 1000})
            search.Search(TRect32{left, 60, left + 250, 230}, i, 3);
        ASSERT_EQ(jumps.Count(), 2) << i;
        EXPECT_EQ(jumps.At(0).value, 'S') << i;
        EXPECT_EQ(jumps.At(1).value, 'C') << i;
        EXPECT_EQ(jumps.At(1).stave, 3);
        EXPECT_TRUE(TJumpSignSearch::HasCentreStroke(recognizer.GetRunLengthImage(), jumps.At(1).rect));
        EXPECT_FALSE(TJumpSignSearch::HasCentreStroke(recognizer.GetRunLengthImage(), jumps.At(0).rect));
        // The same segno found again from another stave: it replaces the held one, not adds to it; a held
        // sign larger than the candidate keeps its place.
        search.BeginStave();
        search.Search(TRect32{300, 60, 550, 230}, i, 4);
        ASSERT_EQ(jumps.Count(), 2) << i;
        EXPECT_EQ(jumps.At(1).stave, 4);
        jumps.RemoveAt(1);
        jumps.AddRecord(0, TRect32{250, 50, 400, 260}, 'S');
        search.BeginStave();
        search.Search(TRect32{300, 60, 550, 230}, i, 5);
        ASSERT_EQ(jumps.Count(), 2) << i;
        EXPECT_EQ(jumps.At(1).stave, 0);
    }
}

TEST(JumpSigns, BlobGrowingStopsAtItsLimit)
{
    vl::test::DrawnPage page(400, 200);
    page.fill(100, 50, 130, 90); // a 30 x 40 blob
    page.fill(200, 50, 330, 60); // a long bar
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    TRect32 rect{110, 60, 112, 62};
    EXPECT_TRUE(TJumpSignSearch::GrowBlob(recognizer.GetRunLengthImage(), rect, 60));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.right, 130);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.bottom, 90);
    rect = TRect32{210, 52, 212, 54};
    EXPECT_FALSE(TJumpSignSearch::GrowBlob(recognizer.GetRunLengthImage(), rect, 60));
}
