// The segment staff finder on pages drawn in code, and its measures as tables.
#include "recognition/driver/SegmentFinder.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using vl::test::DrawnPage;

// The page encoded by a recognizer (the classic finder's result is not used) and a finder over it.
struct Finder
{
    explicit Finder(const DrawnPage& page)
    {
        vl::test::prepare(recognizer, page, 300);
        finder =
            std::make_unique<TSegmentFinder>(recognizer.GetRunLengthImage(), page.width(), page.height());
    }
    CPageRecognizer recognizer;
    std::unique_ptr<TSegmentFinder> finder;
};

std::vector<int> LineCounts(const TSegmentFinder& finder)
{
    std::vector<int> counts;
    for (const auto& stave : finder.Staves())
        counts.push_back(stave->LineCount());
    return counts;
}

TEST(SegmentFinder, BlackBorderStaysOutOfTheContentArea)
{
    DrawnPage page(1600, 900);
    page.fill(0, 0, 1600, 40);
    page.fill(0, 860, 1600, 900);
    page.fill(0, 0, 40, 900);
    page.fill(1560, 0, 1600, 900);
    page.stave(200, 1400, 300, 20, 3);
    Finder f(page);
    ASSERT_TRUE(f.finder->RunSegmentFinder());
    const TInkSegment& area = f.finder->ContentArea();
    EXPECT_GE(area.left, 40);
    EXPECT_GE(area.top, 40);
    EXPECT_LT(area.right, 1560);
    EXPECT_LT(area.bottom, 860);
    EXPECT_EQ(LineCounts(*f.finder), std::vector<int>{5});
}

TEST(SegmentFinder, DarkBlockGivesNoSegments)
{
    DrawnPage page(1600, 900);
    page.fill(300, 200, 1100, 600);
    Finder f(page);
    ASSERT_TRUE(f.finder->FindContentArea());
    f.finder->CollectSegments();
    EXPECT_TRUE(f.finder->Segments().empty());
    EXPECT_FALSE(f.finder->RunSegmentFinder());
}

// A note head on a line and a beam across the stave: every line stays one line from end to end.
TEST(SegmentFinder, LineBrokenByHeadAndBeamStaysOneLine)
{
    DrawnPage page(2000, 800);
    const std::vector<int> rows = page.stave(100, 1900, 300, 20, 3);
    page.fill(600, rows[2] - 9, 626, rows[2] + 12);
    for (int x = 1000; x < 1300; ++x)
        page.fill(x, 290 + (x - 1000) / 6, x + 1, 302 + (x - 1000) / 6);
    Finder f(page);
    ASSERT_TRUE(f.finder->RunSegmentFinder());
    ASSERT_EQ(LineCounts(*f.finder), std::vector<int>{5});
    for (const TStaffLineCandidate* line : f.finder->Staves()[0]->lines) {
        EXPECT_LE(line->Bounds().left, 110);
        EXPECT_GE(line->Bounds().right, 1890);
    }
}

// A five-line stave and a one-line percussion stave below it carrying stems: both are exported.
TEST(SegmentFinder, PercussionStaveBelowIsExported)
{
    vl::test::SegmentFinderChosen setting;
    DrawnPage page(2000, 900);
    page.stave(100, 1900, 200, 20, 3);
    page.line(100, 1900, 500, 3);
    for (int x = 200; x < 1800; x += 150) {
        page.fill(x, 440, x + 3, 500);
        page.fill(x - 14, 495, x + 3, 510);
    }
    page.fill(100, 700, 400, 720); // a footer below
    Finder f(page);
    ASSERT_TRUE(f.finder->RunSegmentFinder());
    ASSERT_EQ(LineCounts(*f.finder), (std::vector<int>{5, 1}));
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.count, 2);
    EXPECT_EQ(block.records[0].slices[0].lineCount, 5);
    for (int j = 0; j < block.records[1].sliceCount; ++j) {
        EXPECT_EQ(block.records[1].slices[j].lineCount, 1);
        EXPECT_NEAR(block.records[1].slices[j].lineY[0], 501, 2);
    }
}

TEST(SegmentFinder, RuleAtTheTopIsNoStave)
{
    DrawnPage page(2000, 900);
    page.line(100, 1900, 100, 3);
    page.stave(100, 1900, 300, 20, 3);
    Finder f(page);
    ASSERT_TRUE(f.finder->RunSegmentFinder());
    EXPECT_EQ(LineCounts(*f.finder), std::vector<int>{5});
}

TEST(SegmentFinder, SevenLinesSplitSixLinesKept)
{
    DrawnPage page(2000, 1400);
    page.stave(100, 1900, 150, 20, 3, 5);
    page.stave(100, 1900, 450, 25, 3, 6);
    page.stave(100, 1900, 900, 20, 3, 7);
    Finder f(page);
    ASSERT_TRUE(f.finder->RunSegmentFinder());
    const std::vector<int> counts = LineCounts(*f.finder);
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ(counts[0], 5);
    EXPECT_EQ(counts[1], 6);
    for (int n : counts)
        EXPECT_LE(n, 6);
}

// The middle line drawn in two pieces with a gap comes back whole.
TEST(SegmentFinder, MissingMiddleLineRestored)
{
    DrawnPage page(2000, 800);
    page.stave(100, 1900, 100, 20, 3);
    for (int l : {0, 1, 3, 4})
        page.line(100, 1900, 300 + 20 * l, 3);
    page.line(100, 900, 340, 3);
    page.line(1050, 1900, 340, 3);
    Finder f(page);
    ASSERT_TRUE(f.finder->RunSegmentFinder());
    ASSERT_EQ(LineCounts(*f.finder), (std::vector<int>{5, 5}));
    EXPECT_NEAR(f.finder->Staves()[1]->lines[2]->meanRow, 341, 1);
}

// A tablature stave whose fourth line the clef's letters cut at the left, so that it starts late and is
// left out when the lines are gathered: the gap it leaves takes it back, and the stave has six lines.
TEST(SegmentFinder, TablatureLineStartingLateIsTakenBack)
{
    DrawnPage page(2000, 800);
    page.stave(100, 1900, 100, 20, 3);
    for (int l : {0, 1, 2, 4, 5})
        page.line(100, 1900, 300 + 25 * l, 3);
    page.line(260, 1900, 375, 3);
    Finder f(page);
    ASSERT_TRUE(f.finder->RunSegmentFinder());
    ASSERT_EQ(LineCounts(*f.finder), (std::vector<int>{5, 6}));
    EXPECT_NEAR(f.finder->Staves()[1]->lines[3]->meanRow, 376, 1);
}

// A tablature stave whose thin string a blur wiped out whole leaves five lines with one gap of two: it is
// exported with six lines, the lost one midway. A stave of five even lines stays as it is, and so does a
// tablature that lost an outer string (its five lines are even).
TEST(SegmentFinder, TablatureThatLostAStringIsExportedWithSix)
{
    for (const int wiped : {1, 2, 3, 4, 0, 5}) {
        SCOPED_TRACE(wiped);
        DrawnPage page(2000, 800);
        page.stave(100, 1900, 100, 20, 3);
        for (int l = 0; l < 6; ++l)
            if (l != wiped)
                page.line(100, 1900, 300 + 25 * l, 3);
        Finder f(page);
        ASSERT_TRUE(f.finder->RunSegmentFinder());
        TStaveBlock block;
        ASSERT_EQ(f.finder->ExportSegmentStaves(block), 2);
        EXPECT_EQ(block.records[0].slices[4].lineCount, 5);
        const TStaveSlice& slice = block.records[1].slices[4];
        const bool inner = wiped >= 1 && wiped <= 4;
        ASSERT_EQ(slice.lineCount, inner ? 6 : 5);
        if (inner) {
            for (int l = 0; l < 6; ++l)
                EXPECT_NEAR(slice.lineY[l], 301 + 25 * l, 2) << "line " << l;
        }
    }
}

TEST(SegmentFinder, SideBySideColumnsCarrySplitFlags)
{
    vl::test::SegmentFinderChosen setting;
    DrawnPage page(2400, 1000);
    for (int top : {200, 500}) {
        page.stave(100, 1100, top, 20, 3);
        page.stave(1300, 2300, top, 20, 3);
    }
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.count, 4);
    const int expected[4] = {kSplitLeftPart | kSplitLeftFirst, kSplitLeftPart | kSplitLeftLast,
                             kSplitRightPart | kSplitRightFirst, kSplitRightPart | kSplitRightLast};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(block.records[s].splitFlags, expected[s]) << "stave " << s;
        EXPECT_EQ(block.records[s].left < 1200, s < 2) << "stave " << s;
    }
}

// Staves built by hand over a page whose content area is known.
struct HandStaves : Finder
{
    HandStaves() : Finder(Page()) { EXPECT_TRUE(finder->FindContentArea()); }
    static const DrawnPage& Page()
    {
        static DrawnPage page = [] {
            DrawnPage p(1400, 1000);
            p.fill(100, 50, 1300, 53);
            p.fill(100, 950, 1300, 953);
            return p;
        }();
        return page;
    }
    TStaffLineCandidate* Line(int left, int right, int row)
    {
        auto line = std::make_unique<TStaffLineCandidate>();
        line->segments.push_back(TInkSegment{left, row, right, row + 2});
        line->UpdateMeanRow();
        finder->Lines().push_back(std::move(line));
        return finder->Lines().back().get();
    }
    TSegmentStave* Stave(int lines, int top, int gap)
    {
        std::vector<TStaffLineCandidate*> made;
        for (int l = 0; l < lines; ++l)
            made.push_back(Line(200, 1200, top + gap * l));
        return finder->AddStave(made);
    }
};

TEST(SegmentFinder, MergeBeyondTwelveLinesIsRefused)
{
    {
        HandStaves h;
        h.Stave(7, 100, 20);
        h.Stave(5, 240, 20);
        h.finder->MergeNeighbourStaves();
        EXPECT_EQ(LineCounts(*h.finder), std::vector<int>{12});
    }
    HandStaves h;
    h.Stave(7, 100, 20);
    h.Stave(6, 240, 20);
    h.finder->MergeNeighbourStaves();
    EXPECT_EQ(LineCounts(*h.finder), (std::vector<int>{7, 6}));
    TStaveBlock block;
    h.finder->EstimatePageLineDistance();
    EXPECT_EQ(h.finder->ExportSegmentStaves(block), 2);
    EXPECT_EQ(block.records[0].slices[8].lineCount, 7);
}

// A fill that leaves the gaps uneven is undone: the left piece gets back its segments and the right
// piece merged into it is still there.
TEST(SegmentFinder, UndoneGapFillKeepsBothPieces)
{
    HandStaves h;
    TSegmentStave* stave =
        h.finder->AddStave({h.Line(200, 1200, 100), h.Line(200, 1200, 120), h.Line(200, 1200, 200)});
    TStaffLineCandidate* left = h.Line(200, 650, 160);
    TStaffLineCandidate* right = h.Line(750, 1200, 160);
    const std::size_t lines = h.finder->Lines().size();
    EXPECT_FALSE(h.finder->FillStaveGap(*stave));
    EXPECT_EQ(stave->LineCount(), 3);
    ASSERT_EQ(h.finder->Lines().size(), lines);
    ASSERT_EQ(left->segments.size(), 1u);
    EXPECT_EQ(left->segments[0].right, 650);
    EXPECT_EQ(right->segments[0].left, 750);
    EXPECT_EQ(left->stave, nullptr);

    // With even gaps the pieces become one line of the stave.
    HandStaves k;
    TSegmentStave* even =
        k.finder->AddStave({k.Line(200, 1200, 100), k.Line(200, 1200, 120), k.Line(200, 1200, 160)});
    k.Line(200, 650, 140);
    k.Line(750, 1200, 140);
    EXPECT_TRUE(k.finder->FillStaveGap(*even));
    EXPECT_EQ(even->LineCount(), 4);
}

// A gap's line broken into three pieces, as a thin line of a page turned once enlarged breaks where
// something lies on it: the pieces become one line when each starts a short gap past the one before and
// they reach from the stave's left end to its right; else they are left as they are.
TEST(SegmentFinder, GapLineInThreePiecesTable)
{
    struct Case
    {
        int secondLeft, thirdLeft, thirdRight, row;
        bool filled;
    };
    const Case cases[] = {
        {440, 960, 1190, 140, true},  // short gaps, both ends reached
        {440, 960, 1190, 146, true},  // a few rows off the gap's middle
        {740, 960, 1190, 140, false}, // a gap of 340 columns, more than three tenths of the stave
        {440, 960, 1000, 140, false}, // short of the right end
        {440, 960, 1190, 148, false}, // too far off the middle for even gaps
    };
    for (const Case& c : cases) {
        HandStaves h;
        TSegmentStave* stave =
            h.finder->AddStave({h.Line(200, 1200, 100), h.Line(200, 1200, 120), h.Line(200, 1200, 160)});
        h.Line(230, 400, c.row);
        h.Line(c.secondLeft, 900, c.row);
        h.Line(c.thirdLeft, c.thirdRight, c.row);
        const std::size_t lines = h.finder->Lines().size();
        EXPECT_EQ(h.finder->FillStaveGap(*stave), c.filled)
            << c.secondLeft << " " << c.thirdRight << " " << c.row;
        EXPECT_EQ(stave->LineCount(), c.filled ? 4 : 3);
        if (c.filled) {
            EXPECT_EQ(stave->lines[2]->segments.size(), 3u);
        } else {
            EXPECT_EQ(h.finder->Lines().size(), lines);
        }
    }
}

// A short piece just left of the stave passes the gap line's end test, and the stave's clip empties
// it: the undone step gives it back whole instead of leaving it deleted (a broken-line scan crashed here).
TEST(SegmentFinder, UndoneGapFillKeepsAPieceTheClipEmptied)
{
    HandStaves h;
    TSegmentStave* stave =
        h.finder->AddStave({h.Line(200, 1200, 100), h.Line(200, 1200, 120), h.Line(200, 1200, 200)});
    TStaffLineCandidate* piece = h.Line(150, 190, 160);
    const std::size_t lines = h.finder->Lines().size();
    EXPECT_FALSE(h.finder->FillStaveGap(*stave));
    EXPECT_EQ(stave->LineCount(), 3);
    ASSERT_EQ(h.finder->Lines().size(), lines);
    ASSERT_EQ(piece->segments.size(), 1u);
    EXPECT_EQ(piece->segments[0].left, 150);
    EXPECT_EQ(piece->stave, nullptr);
}

// A middle line whose left end the clef and key signature cut fills the gap; a line starting further in
// is no staff line of this stave.
TEST(SegmentFinder, GapLineCutAtTheLeftTable)
{
    const struct
    {
        int left;
        bool taken;
    } cases[] = {{290, true}, {360, true}, {430, true}, {500, false}};
    for (const auto& c : cases) {
        HandStaves h;
        TSegmentStave* stave = h.finder->AddStave(
            {h.Line(200, 1200, 100), h.Line(200, 1200, 120), h.Line(200, 1200, 160), h.Line(200, 1200, 180)});
        h.Line(c.left, 1200, 140);
        EXPECT_EQ(h.finder->FillStaveGap(*stave), c.taken) << c.left;
        EXPECT_EQ(stave->LineCount(), c.taken ? 5 : 4) << c.left;
    }
}

// A line that halves one space of an even stave is dropped; an even stave, or one whose other spaces
// differ, keeps all its lines.
TEST(SegmentFinder, InnerLineSplittingASpaceTable)
{
    const struct
    {
        std::vector<int> rows;
        int left;
    } cases[] = {
        {{100, 120, 140, 148, 160, 180}, 5}, {{100, 131, 162, 175, 193, 224, 255}, 6},
        {{100, 120, 140, 160, 180}, 5},      {{100, 131, 162, 193, 224, 255}, 6},
        {{100, 120, 128, 140, 175}, 5},
    };
    for (const auto& c : cases) {
        HandStaves h;
        std::vector<TStaffLineCandidate*> lines;
        for (int row : c.rows)
            lines.push_back(h.Line(200, 1200, row));
        h.finder->AddStave(lines);
        h.finder->DropSplittingInnerLines();
        EXPECT_EQ(LineCounts(*h.finder), std::vector<int>{c.left}) << c.rows.size();
    }
}

// A staff line the chaining broke in two lies in its stave as two lines on one row, side by side: the
// right piece joins the left one, also where the left piece followed a head onto the next line for a
// stretch, and where two lines of the stave are broken; the stave keeps its five lines.
TEST(SegmentFinder, JoinsAStaffLineBrokenInTwo)
{
    struct Case
    {
        std::vector<int> broken;
        bool detour;
    };
    for (const Case& c : {Case{{2}, false}, Case{{2}, true}, Case{{1, 3}, false}}) {
        SCOPED_TRACE(testing::Message() << c.broken.size() << " broken, detour " << c.detour);
        HandStaves h;
        std::vector<TStaffLineCandidate*> lines;
        for (int l = 0; l < 5; ++l) {
            const int row = 300 + 24 * l;
            if (std::find(c.broken.begin(), c.broken.end(), l) == c.broken.end()) {
                lines.push_back(h.Line(200, 1200, row));
                continue;
            }
            TStaffLineCandidate* left = h.Line(200, 239, row);
            for (int x = 240; x < 600; x += 40) {
                const int at = c.detour && x == 440 ? row + 24 : row;
                left->segments.push_back(TInkSegment{x, at, x + 39, at + 2});
            }
            left->UpdateMeanRow();
            lines.push_back(left);
            lines.push_back(h.Line(800, 1200, row));
        }
        h.finder->AddStave(lines);
        h.finder->JoinBrokenStaveLines();
        ASSERT_EQ(LineCounts(*h.finder), std::vector<int>{5});
        for (const TStaffLineCandidate* line : h.finder->Staves().front()->lines) {
            EXPECT_EQ(line->Bounds().left, 200);
            EXPECT_EQ(line->Bounds().right, 1200);
        }
    }
}

TEST(SegmentFinder, IsThinLineTable)
{
    DrawnPage page(1400, 1000);
    page.fill(100, 100, 1300, 103); // a line
    page.fill(100, 300, 1300, 500); // a dark block
    page.fill(100, 700, 1300, 703); // a line crossed by dense stems
    for (int x = 100; x < 1300; x += 2)
        page.fill(x, 670, x + 1, 740);
    Finder f(page);
    EXPECT_TRUE(f.finder->IsThinLine(TInkSegment{100, 100, 1299, 102}));
    EXPECT_FALSE(f.finder->IsThinLine(TInkSegment{100, 390, 1299, 392}));
    EXPECT_TRUE(f.finder->IsThinLine(TInkSegment{100, 700, 1299, 702}));
    // Ten columns, nine of them solid: not below min(9, 9).
    DrawnPage narrow(200, 200);
    narrow.fill(50, 50, 59, 150);
    narrow.fill(59, 99, 60, 101);
    Finder g(narrow);
    EXPECT_FALSE(g.finder->IsThinLine(TInkSegment{50, 99, 59, 100}));
}

TEST(SegmentFinder, MeanLineThicknessTable)
{
    struct Case
    {
        std::vector<TInkSegment> segments;
        int expected;
    } cases[] = {
        {{}, 0},
        {{{0, 10, 99, 12}}, 3},
        {{{0, 10, 99, 11}, {100, 10, 399, 13}}, 3},
        {{{0, 10, 9, 14}, {10, 10, 19, 15}}, 5},
    };
    for (const Case& c : cases) {
        TStaffLineCandidate line;
        line.segments = c.segments;
        TSegmentStave stave;
        stave.lines.push_back(&line);
        EXPECT_EQ(TSegmentFinder::MeanLineThickness(stave), c.expected);
    }
}

TEST(SegmentFinder, EstimatePageLineDistanceTable)
{
    {
        HandStaves h;
        EXPECT_EQ(h.finder->EstimatePageLineDistance(), 20);
        h.finder->AddStave({h.Line(200, 1200, 100)});
        EXPECT_EQ(h.finder->EstimatePageLineDistance(), 20);
    }
    HandStaves h;
    h.Stave(5, 100, 16);
    h.Stave(2, 400, 26);
    EXPECT_EQ(h.finder->EstimatePageLineDistance(), 18); // (4 x 16 + 26) / 5
}

// Blank, all-black, bordered and tiny pages end the finder with failure and are not prepared.
TEST(SegmentFinder, BadPagesFail)
{
    vl::test::SegmentFinderChosen setting;
    DrawnPage blank(800, 600);
    DrawnPage black(800, 600);
    black.fill(0, 0, 800, 600);
    DrawnPage bordered(800, 600);
    bordered.fill(0, 0, 800, 30);
    bordered.fill(0, 570, 800, 600);
    bordered.fill(0, 0, 30, 600);
    bordered.fill(770, 0, 800, 600);
    DrawnPage tiny(3, 2);
    tiny.ink(1, 1);
    for (const DrawnPage* page : {&blank, &black, &bordered, &tiny}) {
        vl::test::RecordingQuestions questions;
        CPageRecognizer recognizer(&questions);
        EXPECT_EQ(vl::test::prepare(recognizer, *page, 300), 0);
        EXPECT_TRUE(questions.texts.empty());
    }
}

} // namespace

namespace {

// Knots that share an x (a one-column segment touching the next) interpolate without dividing by zero.
TEST(SegmentFinder, ExportWithKnotsAtOneX)
{
    TStaffLineCandidate line;
    line.segments = {TInkSegment{100, 50, 100, 52}, TInkSegment{100, 60, 300, 62}};
    line.UpdateMeanRow();
    TSegmentStave stave;
    stave.rect = TInkSegment{100, 50, 300, 62};
    stave.lines.push_back(&line);
    DrawnPage page(400, 200);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    TSegmentFinder finder(recognizer.GetRunLengthImage(), page.width(), page.height());
    TStaveRecord record;
    finder.ExportSegmentStave(stave, 20, record);
    EXPECT_EQ(record.sliceCount, 9);
    EXPECT_EQ(record.slices[0].x, 100);
    EXPECT_EQ(record.slices[8].x, 300);
    for (int j = 0; j < 9; ++j) {
        EXPECT_EQ(record.slices[j].lineCount, 1);
        EXPECT_GE(record.slices[j].lineY[0], 51);
        EXPECT_LE(record.slices[j].lineY[0], 61);
    }
    EXPECT_EQ(record.slices[8].lineY[0], 61);
}

// Five lines of a stave 24 rows apart, from column 200 to 1200.
std::vector<TStaffLineCandidate*> EvenStaveLines(HandStaves& h)
{
    std::vector<TStaffLineCandidate*> lines;
    for (int l = 0; l < 5; ++l)
        lines.push_back(h.Line(200, 1200, 300 + 24 * l));
    return lines;
}

// The lines taken as one stave and exported: the record's first slice.
TStaveSlice ExportedFirstSlice(HandStaves& h, const std::vector<TStaffLineCandidate*>& lines)
{
    h.finder->AddStave(lines);
    TStaveBlock block;
    EXPECT_EQ(h.finder->ExportSegmentStaves(block), 1);
    return block.records[0].slices[0];
}

// A line whose piece at the stave's left end is a clef's stroke a space toward the stave's middle (a
// guitar stave's fourth line took the treble clef's curl on the third) is exported at its own row there,
// for an inner line between its neighbours and an outer one beyond the next two; the other lines keep
// theirs. The line's own run is broken a little further on (a note's stem), as on a page.
TEST(SegmentFinder, ExportPutsAStrayLineEndBackOnItsRow)
{
    for (const int stray : {0, 1, 3, 4}) {
        SCOPED_TRACE(stray);
        HandStaves h;
        const std::vector<TStaffLineCandidate*> lines = EvenStaveLines(h);
        const int toward = stray < 2 ? 22 : -22;
        TStaffLineCandidate& line = *lines[std::size_t(stray)];
        line.segments = {TInkSegment{200, 300 + 24 * stray + toward, 240, 302 + 24 * stray + toward},
                         TInkSegment{241, 300 + 24 * stray, 300, 302 + 24 * stray},
                         TInkSegment{304, 300 + 24 * stray, 1200, 302 + 24 * stray}};
        line.UpdateMeanRow();
        const TStaveSlice slice = ExportedFirstSlice(h, lines);
        ASSERT_EQ(slice.lineCount, 5);
        for (int l = 0; l < 5; ++l) {
            EXPECT_NEAR(slice.lineY[l], 301 + 24 * l, 2) << "line " << l;
        }
    }
}

// A slur traced as a sixth line under a stave starts a few rows under the bottom line and leaves it: the
// lines cross at the stave's left end, but the stave's gaps are uneven on most slices, so nothing is set
// at a line's gap and every line keeps the rows it was traced at.
TEST(SegmentFinder, ExportLeavesASlurUnderTheStaveWhereItWasTraced)
{
    HandStaves h;
    std::vector<TStaffLineCandidate*> lines = EvenStaveLines(h);
    TStaffLineCandidate* slur = h.Line(200, 400, 404);
    slur->segments.insert(slur->segments.end(),
                          {TInkSegment{401, 412, 700, 414}, TInkSegment{701, 425, 1000, 427},
                           TInkSegment{1001, 436, 1200, 438}});
    slur->UpdateMeanRow();
    lines.push_back(slur);
    const TStaveSlice slice = ExportedFirstSlice(h, lines);
    ASSERT_EQ(slice.lineCount, 6);
    for (int l = 0; l < 5; ++l) {
        EXPECT_NEAR(slice.lineY[l], 301 + 24 * l, 1) << "line " << l;
    }
    EXPECT_NEAR(slice.lineY[5], 405, 1);
}

// More than 36 staves: the first 36 are exported.
TEST(SegmentFinder, ExportKeepsTheFirstThirtySixStaves)
{
    HandStaves h;
    for (int s = 0; s < 40; ++s)
        h.finder->AddStave({h.Line(200, 1200, 100 + 20 * s)});
    TStaveBlock block;
    block.reserved5 = 7;
    EXPECT_EQ(h.finder->ExportSegmentStaves(block), 36);
    EXPECT_EQ(block.count, 36);
    EXPECT_EQ(block.reserved5, 0);
    EXPECT_EQ(block.records[35].slices[0].lineY[0], 100 + 20 * 35 + 1);
}

} // namespace
