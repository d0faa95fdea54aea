// Two readings of a page's staves put together: the staves one reading lacks are taken from the other in
// their place on the page, a tablature stave's six lines replace a five-line reading of it (and its space
// and a half then stands for the notes above it), and nothing changes when the other reading adds nothing.
#include "recognition/driver/StaveBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A level stave of `lines` lines from x0 to x1 whose top line lies at `top`.
TStaveRecord staveBlockRecord(int x0, int x1, int top, int distance = 20, int lines = 5, int flags = 0)
{
    TStaveRecord record;
    record.left = x0;
    record.right = x1;
    record.lineDistance = distance;
    record.splitFlags = flags;
    record.sliceCount = kMaxStaveSlices;
    for (int j = 0; j < kMaxStaveSlices; ++j) {
        TStaveSlice& slice = record.slices[j];
        slice.x = x0 + (x1 - x0) * j / (kMaxStaveSlices - 1);
        slice.lineCount = lines;
        slice.lineDistance = distance;
        for (int l = 0; l < lines; ++l)
            slice.lineY[l] = top + distance * l;
    }
    return record;
}

TStaveBlock staveBlockOf(const std::vector<TStaveRecord>& records)
{
    TStaveBlock block;
    block.count = int(records.size());
    for (std::size_t s = 0; s < records.size(); ++s)
        block.records[s] = records[s];
    return block;
}

// Each stave of the result by its left end, top line and line count.
std::string staveBlockSummary(const TStaveBlock& block)
{
    std::string text;
    for (int s = 0; s < block.ValidCount(); ++s) {
        const TStaveRecord& r = block.records[s];
        text += (s ? " " : "") + std::to_string(r.left) + "@" + std::to_string(r.slices[0].lineY[0]) + "x" +
                std::to_string(r.slices[0].lineCount);
    }
    return text;
}

} // namespace

TEST(StaveBlock, AddsTheStavesItLacksInTheirPlace)
{
    const TStaveRecord upper = staveBlockRecord(150, 2300, 500), lower = staveBlockRecord(150, 2300, 800);
    struct Case
    {
        const char* name;
        std::vector<TStaveRecord> own, other;
        int changed;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"the same staves, a little apart",
         {upper, lower},
         {staveBlockRecord(160, 2290, 502), staveBlockRecord(140, 2310, 799)},
         0,
         "150@500x5 150@800x5"},
        {"an indented first system above",
         {upper, lower},
         {staveBlockRecord(1400, 2300, 200), staveBlockRecord(160, 2290, 502)},
         1,
         "1400@200x5 150@500x5 150@800x5"},
        {"a short piece between two staves",
         {upper, lower},
         {staveBlockRecord(150, 700, 650)},
         1,
         "150@500x5 150@650x5 150@800x5"},
        {"a short stave below", {upper}, {staveBlockRecord(150, 1000, 800), upper}, 1, "150@500x5 150@800x5"},
        {"cue-sized lines", {upper}, {staveBlockRecord(150, 700, 800, 12)}, 0, "150@500x5"},
        {"four lines", {upper}, {staveBlockRecord(150, 700, 800, 20, 4)}, 0, "150@500x5"},
        {"seven lines", {upper}, {staveBlockRecord(150, 700, 800, 20, 7)}, 0, "150@500x5"},
        {"a tablature stave read as five lines",
         {upper, staveBlockRecord(150, 2300, 800)},
         {staveBlockRecord(150, 2300, 800, 20, 6)},
         1,
         "150@500x5 150@800x6"},
        // A hairpin under a stave, its upper leg a line's distance below the bottom line for most of the
        // stave's width, gave the other reading a sixth line there: the five lines reach on to the clef.
        {"five lines with a hairpin's leg under them",
         {upper, staveBlockRecord(150, 2300, 800)},
         {staveBlockRecord(310, 2300, 800, 20, 6)},
         0,
         "150@500x5 150@800x5"},
        {"a bowed tablature stave whose six lines start two distances late",
         {upper, staveBlockRecord(150, 2300, 800)},
         {staveBlockRecord(215, 2300, 800, 30, 6)},
         1,
         "150@500x5 215@800x6"},
        // On a bowed page the block took the upper tablature lines, a space and a half apart, for
        // every other line of a stave and the lower five lines for another.
        {"a tablature stave read twice",
         {upper, staveBlockRecord(150, 2300, 800, 15), staveBlockRecord(150, 2300, 830, 30),
          staveBlockRecord(150, 2300, 1100)},
         {staveBlockRecord(150, 2300, 800, 30, 6)},
         1,
         "150@500x5 150@800x6 150@1100x5"},
        {"two staves apart over one tablature stave's rows",
         {staveBlockRecord(150, 2300, 760, 10), staveBlockRecord(150, 2300, 870, 20)},
         {staveBlockRecord(150, 2300, 800, 30, 6)},
         0,
         "150@760x5 150@870x5"},
        {"a tablature stave the block lacks",
         {upper},
         {staveBlockRecord(150, 2300, 800, 20, 6)},
         1,
         "150@500x5 150@800x6"},
        {"a tablature stave a space and a half apart the block lacks",
         {upper},
         {staveBlockRecord(150, 2300, 800, 30, 6)},
         1,
         "150@500x5 150@800x6"},
        // One system of a guitar staff over its tablature, which the block read as five lines and lacks
        // the staff of: the guitar staff is judged against the tablature's notes.
        {"the notes over a tablature stave read as five lines",
         {staveBlockRecord(150, 2300, 800, 30)},
         {upper, staveBlockRecord(150, 2300, 800, 30, 6)},
         2,
         "150@500x5 150@800x6"},
        {"cue-sized lines beside tablature",
         {upper, staveBlockRecord(150, 2300, 800, 30, 6)},
         {staveBlockRecord(150, 700, 1100, 12)},
         0,
         "150@500x5 150@800x6"},
        {"nothing else", {upper, lower}, {}, 0, "150@500x5 150@800x5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStaveBlock block = staveBlockOf(c.own);
        const TStaveBlock before = block;
        EXPECT_EQ(AddMissingStaves(block, staveBlockOf(c.other)), c.changed);
        EXPECT_EQ(staveBlockSummary(block), c.result);
        if (c.changed == 0) {
            EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
        }
    }
}

// Two staves side by side, the block holding the left one: the right one is added after it, and both
// are marked as the parts the other reading made of them.
TEST(StaveBlock, SideBySideStavesTakeTheOtherReadingsMarks)
{
    const int left = kSplitLeftPart | kSplitLeftFirst | kSplitLeftLast;
    const int right = kSplitRightPart | kSplitRightFirst | kSplitRightLast;
    TStaveBlock block = staveBlockOf({staveBlockRecord(150, 1500, 300)});
    const TStaveBlock other = staveBlockOf(
        {staveBlockRecord(150, 1500, 300, 20, 5, left), staveBlockRecord(1700, 2300, 300, 20, 5, right)});
    ASSERT_EQ(AddMissingStaves(block, other), 1);
    ASSERT_EQ(staveBlockSummary(block), "150@300x5 1700@300x5");
    EXPECT_EQ(block.records[0].splitFlags, left);
    EXPECT_EQ(block.records[1].splitFlags, right);
}

// A full block takes no more staves.
TEST(StaveBlock, FullBlockTakesNoMoreStaves)
{
    std::vector<TStaveRecord> records;
    for (int s = 0; s < kMaxStaves; ++s)
        records.push_back(staveBlockRecord(150, 2300, 200 + 150 * s));
    TStaveBlock block = staveBlockOf(records);
    EXPECT_EQ(AddMissingStaves(block, staveBlockOf({staveBlockRecord(150, 2300, 200 + 150 * kMaxStaves)})),
              0);
    EXPECT_EQ(block.count, kMaxStaves);
}

TEST(StaveBlock, StavesOverlapWhereTheirLinesShareRows)
{
    const TStaveRecord stave = staveBlockRecord(500, 1500, 400);
    struct Case
    {
        const char* name;
        TStaveRecord other;
        bool overlap;
    };
    for (const Case& c :
         {Case{"the same", stave, true}, Case{"a part of it", staveBlockRecord(1200, 1300, 410), true},
          Case{"half a space below", staveBlockRecord(500, 1500, 490), true},
          Case{"a space below", staveBlockRecord(500, 1500, 501), false},
          Case{"beside it", staveBlockRecord(1600, 2000, 400), false},
          Case{"a one-line stave on its middle line", staveBlockRecord(500, 900, 440, 20, 1), true},
          Case{"a record without lines", staveBlockRecord(500, 1500, 400, 20, 0), false}}) {
        EXPECT_EQ(StavesOverlap(stave, c.other), c.overlap) << c.name;
        EXPECT_EQ(StavesOverlap(c.other, stave), c.overlap) << c.name;
    }
}

// Six lines are a tablature stave when their gaps are even on two slices in three. The rows of a LilyPond
// tablature stave at 14 pt with fret numbers on most lines (each slice's rows as the segment finder
// exported them) are even, its numbers pulling a line a pixel or two; a five-line stave with a line taken
// a gap and a third below it, or a half, is not.
TEST(StaveBlock, TablatureLinesAreEvenWithinAPixelOrTwo)
{
    const std::vector<std::vector<int>> fretted = {
        {1006, 1028, 1051, 1070, 1095, 1115}, {1006, 1027, 1051, 1071, 1096, 1114},
        {1006, 1027, 1051, 1071, 1094, 1114}, {1006, 1027, 1052, 1071, 1094, 1114},
        {1006, 1028, 1050, 1071, 1093, 1114}, {1006, 1028, 1050, 1070, 1094, 1114},
        {1006, 1028, 1050, 1070, 1095, 1114}, {1006, 1028, 1050, 1071, 1094, 1113},
        {1006, 1028, 1050, 1071, 1093, 1113}};
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> rows; // per slice; one row list stands for every slice
        bool tablature;
    };
    const std::vector<Case> cases = {
        {"even", {{100, 122, 144, 166, 188, 210}}, true},
        {"fret numbers at 14 pt", fretted, true},
        {"a line a gap and a third below", {{100, 120, 140, 160, 180, 207}}, false},
        {"a line a gap and a half below", {{100, 122, 144, 166, 188, 221}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStaveRecord record = staveBlockRecord(100, 2400, 100, 22, 6);
        for (int j = 0; j < kMaxStaveSlices; ++j) {
            const std::vector<int>& rows = c.rows[c.rows.size() == 1 ? 0 : std::size_t(j)];
            for (int l = 0; l < 6; ++l)
                record.slices[j].lineY[l] = rows[std::size_t(l)];
        }
        EXPECT_EQ(IsTablatureStave(record), c.tablature);
    }
}
