// Measure zones and the blobs cut from them, on drawn staves.
#include "recognition/symbols/MeasureZones.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<TZoneSegment> blobs(const std::int16_t* list)
{
    std::vector<TZoneSegment> out;
    for (int w = list[1]; w + 4 <= list[0]; w += 4)
        out.push_back(TZoneSegment{list[w], list[w + 1], list[w + 2], list[w + 3]});
    return out;
}

TBarlineList noBarlines()
{
    TBarlineList list;
    SetBarlineCount(list, 1);
    list.slots[0].right = 1;
    return list;
}

} // namespace

TEST(MeasureZones, ZonesAtThePageEdgesAndBetweenStaves)
{
    vl::test::DrawnPage page(600, 300);
    const std::vector<int> top = page.stave(20, 580, 10, 10, 2);
    const std::vector<int> middle = page.stave(20, 580, 70, 10, 2); // 20 rows below the first
    const std::vector<int> bottom = page.stave(20, 580, 250, 10, 2);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300); // u = 4
    const TStaveRecord a = vl::test::staveFromRows(top, 20, 580);
    const TStaveRecord b = vl::test::staveFromRows(middle, 20, 580);
    const TStaveRecord c = vl::test::staveFromRows(bottom, 20, 580);
    const TBarlineList list = noBarlines();
    std::int16_t zones[16] = {};
    struct Expected
    {
        const TStaveRecord *current, *above, *below;
        int zone1[2], zone2[2], zone3[2]; // top and bottom of each
    };
    const Expected cases[] = {
        // At the page's top; zone 2 ends a quarter of the way from the stave below towards this one
        // ((3 x 70 + 50) / 4), zone 3 at the stave below's top line less H/4.
        {&a, nullptr, &b, {0, 10}, {0, 65}, {50, 60}},
        {&b, &a, &c, {60, 70}, {55, 130}, {110, 190}},
        // At the page's bottom.
        {&c, &b, nullptr, {170, 250}, {230, 300}, {290, 300}},
    };
    for (const Expected& e : cases) {
        ASSERT_EQ(BuildMeasureZones(recognizer, 1, TStaveRefs{e.current, e.above, e.below}, zones, list), 1);
        // The measure closes at the stave's right end: x 24 .. 576.
        EXPECT_EQ(zones[kZoneOn], 24);
        EXPECT_EQ(zones[kZoneOn + 2], 576);
        EXPECT_EQ(zones[kZoneAbove + 1], e.zone1[0]);
        EXPECT_EQ(zones[kZoneAbove + 3], e.zone1[1]);
        EXPECT_EQ(zones[kZoneOn + 1], e.zone2[0]);
        EXPECT_EQ(zones[kZoneOn + 3], e.zone2[1]);
        EXPECT_EQ(zones[kZoneBelow + 1], e.zone3[0]);
        EXPECT_EQ(zones[kZoneBelow + 3], e.zone3[1]);
    }

    // A measure that starts within a line distance of the stave's end has no zones.
    TBarlineList barlines = noBarlines();
    SetBarlineCount(barlines, 3);
    barlines.slots[1] = TBarlineRecord{300, 130, 302, 170, 2};
    barlines.slots[2] = TBarlineRecord{570, 130, 572, 170, 2};
    EXPECT_EQ(BuildMeasureZones(recognizer, 2, TStaveRefs{&b, &a, &c}, zones, barlines), 1);
    EXPECT_EQ(zones[kZoneOn], 306);
    EXPECT_EQ(zones[kZoneOn + 2], 566);
    EXPECT_EQ(BuildMeasureZones(recognizer, 3, TStaveRefs{&b, &a, &c}, zones, barlines), 0);
    EXPECT_EQ(BuildMeasureZones(recognizer, 4, TStaveRefs{&b, &a, &c}, zones, barlines), 0);
    EXPECT_EQ(BuildMeasureZones(recognizer, 0, TStaveRefs{&b, &a, &c}, zones, barlines), 0);

    // A stave without lines is skipped.
    TStaveRecord empty = b;
    for (TStaveSlice& slice : empty.slices)
        slice.lineCount = 0;
    EXPECT_EQ(BuildMeasureZones(recognizer, 1, TStaveRefs{&empty, nullptr, nullptr}, zones, list), 0);
}

TEST(MeasureZones, BlobsOfAMeasure)
{
    vl::test::DrawnPage page(600, 300);
    const std::vector<int> rows = page.stave(20, 580, 100, 10, 2);
    page.fill(100, 60, 112, 80);   // above the stave, 20 rows
    page.fill(200, 105, 214, 116); // a head-sized blob on the stave
    page.fill(300, 150, 303, 175); // a stem below the stave with a dot of 6 rows above it: both kept
    page.fill(298, 60, 305, 66);
    page.fill(400, 150, 403, 175); // with a dot of 5 rows (LD - LD/2): only the stem
    page.fill(398, 60, 405, 65);
    page.fill(480, 60, 492, 80); // explained by a known symbol
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    const TStaveRecord stave = vl::test::staveFromRows(rows, 20, 580);
    CSymbolWorkBuffers buffers;
    ASSERT_TRUE(buffers.Allocate(600, 300));
    std::int16_t* known = buffers.Buffer(6);
    known[4] = 478;
    known[5] = 58;
    known[6] = 494;
    known[7] = 82;
    known[0] = 8;
    std::int16_t zones[16] = {};
    const TBarlineList list = noBarlines();
    const TStaveRefs refs{&stave, nullptr, nullptr};
    ASSERT_EQ(BuildMeasureZones(recognizer, 1, refs, zones, list), 1);
    ASSERT_EQ(SegmentMeasureZones(recognizer, refs, buffers.Data(), zones), 1);
    const std::vector<TZoneSegment> found = blobs(buffers.Buffer(0));
    std::vector<int> xs;
    for (const TZoneSegment& e : found)
        xs.push_back(e.x + e.width / 2);
    ASSERT_EQ(found.size(), 5u) << ::testing::PrintToString(xs);
    EXPECT_NEAR(found[0].x + found[0].width / 2, 106, 3);
    EXPECT_EQ(found[0].measure, 20);
    EXPECT_EQ(found[0].y, 70);
    EXPECT_NEAR(found[1].x + found[1].width / 2, 207, 3);
    EXPECT_EQ(found[2].measure, 6);
    EXPECT_EQ(found[2].y, 63);
    EXPECT_EQ(found[3].measure, 25);
    EXPECT_NEAR(found[3].x + found[3].width / 2, 302, 3);
    EXPECT_EQ(found[4].measure, 25);
    EXPECT_NEAR(found[4].x + found[4].width / 2, 402, 3);

    // Zone 1 empty: nothing.
    zones[kZoneAbove + 2] = zones[kZoneAbove];
    EXPECT_EQ(SegmentMeasureZones(recognizer, refs, buffers.Data(), zones), 0);
}

TEST(MeasureZones, MergeJoinsNearSegments)
{
    // With u = 4 a segment joins when it starts at least 2 pixels before the widened end.
    struct Case
    {
        int secondX;
        int expected;
    };
    for (const Case c : {Case{102, 1}, Case{103, 2}, Case{130, 2}}) {
        std::int16_t out[1004] = {4, 4};
        std::int16_t a[1004] = {8, 4, 0, 0, 100, 2, 40, 9};
        std::int16_t b[1004] = {8, 4, 0, 0, std::int16_t(c.secondX), 2, 40, 9};
        std::int16_t none[1004] = {4, 4};
        std::int16_t* lists[3] = {none, a, b};
        // The first entry becomes x 98, width 6: its end is 104.
        EXPECT_EQ(MergeZoneSegments(4, out, lists), c.expected) << c.secondX;
        EXPECT_EQ(out[4], 98);
        EXPECT_EQ(out[6], 10); // the larger of 2u and a quarter of the measure
    }
    EXPECT_EQ(SubtractProfile(0, 10, nullptr, 20, 30, nullptr), 0);
}
