// The free-symbol zone search on drawn pages: the zones of two staves, a rise of 3 in a zone's profile
// starts no blob while 4 does, overlapping blobs end as their union, blobs offered to the recognizers in
// order with the nearest stave, a pair of blobs taken together when one alone is not accepted, and nothing
// searched without staves (no pairs without an interline).
#include "recognition/symbols/FreeSymbolSearch.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/run/RecogTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TStaveBlock twoStaves()
{
    TStaveBlock block;
    block.count = 2;
    block.records[0] = vl::test::makeStave(50, 750, 100, 20);
    block.records[1] = vl::test::makeStave(50, 750, 300, 20);
    return block;
}

// Takes blobs of at least `minimum` pixels wide; records what it was offered.
class Recording : public IBlobRecognizer
{
public:
    explicit Recording(int minimum) : m_minimum(minimum) {}
    std::vector<std::pair<TRect32, int>> offered;
    bool Accept(TRect32& rect, int stave) override
    {
        offered.emplace_back(rect, stave);
        return rect.right - rect.left >= m_minimum;
    }

private:
    int m_minimum;
};

} // namespace

TEST(FreeSymbolSearch, ZonesOfStavesAndGaps)
{
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, vl::test::DrawnPage(800, 500), 300);
    const TStaveBlock block = twoStaves();
    CFreeSymbolSearch search(recognizer.GetRunLengthImage(), block);
    std::vector<CFreeSymbolSearch::TZone> zones = search.Zones();
    ASSERT_EQ(zones.size(), 5u);
    const int expected[][4] = {
        {50, 0, 750, 100}, {50, 60, 750, 220}, {50, 180, 750, 300}, {50, 260, 750, 420}, {50, 380, 750, 500}};
    for (int z = 0; z < 5; ++z) {
        EXPECT_EQ(zones[std::size_t(z)].rect.top, expected[z][1]) << z;
        EXPECT_EQ(zones[std::size_t(z)].rect.bottom, expected[z][3]) << z;
        EXPECT_EQ(zones[std::size_t(z)].stave, z % 2 == 1) << z;
    }
    search.SetMask(kFreeGapZones);
    EXPECT_EQ(search.Zones().size(), 3u);
    search.SetMask(kFreeStaveZones);
    EXPECT_EQ(search.Zones().size(), 2u);
}

TEST(FreeSymbolSearch, RisesStartBlobsFromFour)
{
    for (int rise : {3, 4}) {
        vl::test::DrawnPage page(800, 500);
        page.fill(200, 30, 212, 30 + rise); // a block `rise` rows high in the gap above the first stave
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, page, 300);
        const TStaveBlock block = twoStaves();
        CFreeSymbolSearch search(recognizer.GetRunLengthImage(), block);
        search.SetMask(kFreeGapZones);
        search.CollectBlobs(search.Zones()[0]);
        EXPECT_EQ(search.Blobs().size(), rise == 4 ? 1u : 0u) << rise;
    }
}

TEST(FreeSymbolSearch, OverlappingBlobsMerge)
{
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, vl::test::DrawnPage(800, 500), 300);
    const TStaveBlock block = twoStaves();
    CFreeSymbolSearch search(recognizer.GetRunLengthImage(), block);
    search.AddBlob(TRect32{10, 10, 20, 20});
    search.AddBlob(TRect32{40, 10, 50, 20});
    search.AddBlob(TRect32{18, 18, 30, 30}); // a corner inside the first
    search.AddBlob(TRect32{25, 5, 45, 12});  // joins the union and the second
    ASSERT_EQ(search.Blobs().size(), 1u);
    const TRect32& r = search.Blobs()[0].rect;
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 30);
}

TEST(FreeSymbolSearch, BlobsThenPairsOfferedToTheRecognizers)
{
    vl::test::DrawnPage page(800, 500);
    page.fill(200, 30, 210, 50); // two marks side by side in the gap above the first stave
    page.fill(216, 30, 226, 50);
    page.fill(500, 240, 530, 260); // a wide mark between the staves, nearer the second
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    const TStaveBlock block = twoStaves();
    CFreeSymbolSearch search(recognizer.GetRunLengthImage(), block);
    search.SetMask(kFreeGapZones | kFreePairs);
    Recording narrow(1000), wide(20);
    search.AddRecognizer(&narrow);
    search.AddRecognizer(&wide);
    ASSERT_TRUE(search.Run(nullptr));
    // Three single blobs to both recognizers in order (the wide one takes the third), then the pair.
    ASSERT_EQ(narrow.offered.size(), 4u);
    ASSERT_EQ(wide.offered.size(), 4u);
    int pairs = 0, staveOfWide = -1;
    for (const auto& [rect, stave] : wide.offered) {
        if (rect.left == 200 && rect.right == 226)
            ++pairs;
        if (rect.left == 500)
            staveOfWide = stave;
    }
    EXPECT_EQ(pairs, 1);
    EXPECT_EQ(staveOfWide, 1);
    EXPECT_EQ(search.Offered(), 4);
    for (const CFreeSymbolSearch::TBlob& blob : search.Blobs())
        EXPECT_TRUE(blob.consumed);
}

// A page without staves offers nothing; staves of no interline give no pairs (their size limit is 0).
TEST(FreeSymbolSearch, NoStavesOrNoInterlineSearchNothing)
{
    vl::test::DrawnPage page(800, 500);
    page.fill(200, 30, 210, 50);
    page.fill(216, 30, 226, 50);
    page.fill(500, 240, 530, 260);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    const struct
    {
        const char* what;
        int staves;
        int interline;
        std::size_t offered;
    } cases[] = {
        {"two staves", 2, 20, 4},
        {"no staves", 0, 20, 0},
        {"no interline", 2, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStaveBlock block = twoStaves();
        block.count = c.staves;
        for (TStaveRecord& record : block.records)
            record.lineDistance = c.interline;
        CFreeSymbolSearch search(recognizer.GetRunLengthImage(), block);
        search.SetMask(kFreeGapZones | kFreePairs);
        Recording narrow(1000);
        search.AddRecognizer(&narrow);
        ASSERT_TRUE(search.Run(nullptr));
        EXPECT_EQ(narrow.offered.size(), c.offered);
    }
}
