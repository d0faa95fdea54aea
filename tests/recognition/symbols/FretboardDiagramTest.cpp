// Fretboard diagrams drawn above a stave: strings, frets, finger dots, an open-string ring and a barre
// read into the chord record, and grids that are no diagram.
#include "recognition/symbols/FretboardDiagram.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SymbolStage.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kGridLeft = 400, kGridTop = 200, kPitch = 14, kFretboardDiagramStaveTop = 300;

struct DiagramPage
{
    vl::test::DrawnPage page{1000, 500};
    std::vector<int> rows = page.stave(100, 900, kFretboardDiagramStaveTop, 20, 1);

    static int stringX(int s, int left = kGridLeft) { return left + kPitch * s; }
    // `strings` string lines two columns wide and `frets` fret lines below a four-row nut, 15 rows apart.
    void grid(int strings, int frets, int left = kGridLeft)
    {
        const int right = stringX(strings - 1, left) + 2;
        page.fill(left, kGridTop, right, kGridTop + 4);
        for (int f = 1; f < frets; ++f)
            page.fill(left, kGridTop + 15 * f, right, kGridTop + 15 * f + 2);
        for (int s = 0; s < strings; ++s)
            page.fill(stringX(s, left), kGridTop, stringX(s, left) + 2, kGridTop + 15 * (frets - 1) + 2);
    }
    void disk(double cx, double cy, double r, double hole = 0)
    {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
                const double q = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
                if (q <= r * r && q >= hole * hole)
                    page.ink(x, y);
            }
    }
    // A dot on string s in fret cell f (1 the cell below the nut).
    void dot(int s, int f) { disk(stringX(s) + 1, kGridTop + 15 * f - 6, 4.5); }
    void ring(int s) { disk(stringX(s) + 1, kGridTop - 8, 5, 3.5); }
    // An arc from string a to string b, its ends bending down towards the nut.
    void barre(int a, int b)
    {
        page.fill(stringX(a), kGridTop - 14, stringX(b) + 2, kGridTop - 12);
        page.fill(stringX(a), kGridTop - 12, stringX(a) + 2, kGridTop - 8);
        page.fill(stringX(b), kGridTop - 12, stringX(b) + 2, kGridTop - 8);
    }
};

struct Read
{
    bool ok = false;
    TRect16 rect;
    CGuitarChunkData chord;
};

Read readDiagram(const DiagramPage& p, int strings, int frets, int staveTop = kFretboardDiagramStaveTop)
{
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, p.page, 300);
    const TStaveRecord stave =
        vl::test::staveFromRows(std::vector<int>{staveTop, staveTop + 20, staveTop + 40, staveTop + 60, staveTop + 80},
                                100, 900);
    TFretboardPlace place{&stave, nullptr, 80, std::max(recognizer.GetPageUnit(), 1)};
    Read r;
    r.rect = TRect16{std::int16_t(kGridLeft), std::int16_t(kGridTop),
                     std::int16_t(DiagramPage::stringX(strings - 1) + 2), std::int16_t(kGridTop + 15 * (frets - 1) + 2)};
    r.ok = ReadFretboardDiagram(recognizer, place, r.rect, kPitch, r.chord);
    return r;
}

} // namespace

TEST(FretboardDiagram, DotsAnOpenRingAndUnplayedStrings)
{
    DiagramPage p;
    p.grid(6, 5);
    p.ring(0);
    p.dot(1, 1);
    p.dot(3, 2);
    p.dot(4, 3);
    const Read r = readDiagram(p, 6, 5);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.chord.diagramSize, 0x65) << "six strings, five fret lines with the nut";
    const std::uint16_t expected[6] = {16, 17, 0, 18, 19, 0};
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(r.chord.strings[std::size_t(s)], expected[s]) << "string " << s;
    EXPECT_EQ(r.rect.left, kGridLeft);
    EXPECT_EQ(r.rect.top, kGridTop);
}

TEST(FretboardDiagram, ABarreMarksItsFirstStringWithItsLast)
{
    DiagramPage p;
    p.grid(6, 5);
    p.barre(1, 4);
    p.dot(2, 2);
    const Read r = readDiagram(p, 6, 5);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.chord.strings[1], CGuitarChunkData::kBarreStart | (4 << CGuitarChunkData::kBarreEndShift));
    EXPECT_EQ(r.chord.strings[2], 18);
    // A straight stroke whose ends do not bend down is no barre.
    DiagramPage straight;
    straight.grid(6, 5);
    straight.page.fill(DiagramPage::stringX(1), kGridTop - 14, DiagramPage::stringX(4) + 2, kGridTop - 12);
    const Read none = readDiagram(straight, 6, 5);
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.chord.strings[1], 0);
}

TEST(FretboardDiagram, GridsThatAreNoDiagram)
{
    {
        DiagramPage p;
        p.grid(6, 5);
        EXPECT_TRUE(readDiagram(p, 6, 5).ok);
        // A stave whose second line is the lowest fret line's last row.
        EXPECT_FALSE(readDiagram(p, 6, 5, 242).ok);
        EXPECT_TRUE(readDiagram(p, 6, 5, 243).ok);
    }
    {
        DiagramPage p;
        p.grid(6, 3);
        EXPECT_FALSE(readDiagram(p, 6, 3).ok) << "fewer than four fret lines";
    }
    {
        DiagramPage p;
        p.grid(16, 5);
        EXPECT_FALSE(readDiagram(p, 16, 5).ok) << "more strings than the chord record counts";
    }
    {
        DiagramPage p;
        p.grid(3, 5);
        EXPECT_FALSE(readDiagram(p, 3, 5).ok) << "three strings";
    }
}

TEST(FretboardDiagram, RegularisedLines)
{
    // Lines 10 apart with one missing and one doubled.
    TFretboardLines lines;
    for (int c : {100, 110, 120, 140, 150, 155, 160})
        lines.Add(c, c + 2);
    RegulariseLineSet(lines, 2);
    std::vector<int> centres;
    for (int i = 0; i < lines.count; ++i)
        centres.push_back(lines.Centre(i));
    EXPECT_EQ(centres, (std::vector<int>{101, 111, 121, 131, 141, 151, 161}));
}

// The search above a stave: a six-string and a five-string grid side by side, read as the string count
// setting allows; a diagram found twice is kept once; the rectangles go to the stage's list.
TEST(FretboardDiagram, SearchAboveAStave)
{
    DiagramPage p;
    p.grid(6, 5);
    p.dot(2, 1);
    p.grid(5, 5, 650);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, p.page, 300);
    const TStaveRecord stave = vl::test::staveFromRows(p.rows, 100, 900);
    const TStaveRefs refs{&stave, nullptr, nullptr};
    const TFretboardPlace place{&stave, nullptr, 80, std::max(recognizer.GetPageUnit(), 1)};
    struct Case
    {
        int strings;
        std::vector<int> lefts;
    };
    const Case cases[] = {{6, {kGridLeft}}, {5, {650}}, {0, {kGridLeft, 650}}, {-1, {kGridLeft, 650}}, {7, {}}};
    for (const Case& c : cases) {
        std::vector<TFretboardDiagram> found;
        std::vector<std::int16_t> list(1004, 0);
        list[0] = 104;
        LocateFretboardDiagrams(recognizer, refs, place, c.strings, found, list.data(), int(list.size()));
        std::vector<int> lefts;
        for (const TFretboardDiagram& f : found)
            lefts.push_back(f.rect.left);
        EXPECT_EQ(lefts, c.lefts) << c.strings << " strings";
        EXPECT_EQ(list[0], 104 + 4 * int(found.size())) << c.strings << " strings";
        LocateFretboardDiagrams(recognizer, refs, place, c.strings, found, list.data(), int(list.size()));
        EXPECT_EQ(found.size(), c.lefts.size()) << "found again at the same place: kept once";
    }
    std::vector<TFretboardDiagram> found;
    LocateFretboardDiagrams(recognizer, refs, place, 6, found, nullptr, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].chord.strings[2], 17);
    // A full list takes no more rectangles.
    std::vector<std::int16_t> full(108, 0);
    full[0] = 108;
    found.clear();
    LocateFretboardDiagrams(recognizer, refs, place, 0, found, full.data(), int(full.size()));
    EXPECT_EQ(full[0], 108);
}

// The localizer's pass: the diagram above the stave goes to the chord and frame managers and, committed,
// into the page result as a chord symbol; a string count set to another number finds none.
TEST(FretboardDiagram, LocalizerCommitsTheDiagramIntoThePageResult)
{
    vl::test::RecognitionSettings settings;
    DiagramPage p;
    p.grid(6, 5);
    p.dot(2, 1);
    p.ring(0);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, p.page, 300);
    TStaveBlock block;
    block.count = 1;
    block.records[0] = vl::test::staveFromRows(p.rows, 100, 900);
    const TStaveRefs refs{&block.records[0], nullptr, nullptr};
    for (const int strings : {6, 5}) {
        settings.program().SetSettingInt(kFretboardStringsSetting, strings);
        CRecogPageResult result{nullptr, 0};
        vl::test::beginPage(result, block, 1000, 500);
        CPageLocalizer localizer(recognizer);
        EXPECT_EQ(localizer.FretboardStringsLess1(), strings - 1);
        localizer.LocateFretboardDiagrams(refs, nullptr, 0);
        if (strings != 6) {
            EXPECT_EQ(localizer.guitarChords.Count(), 0);
            continue;
        }
        ASSERT_EQ(localizer.guitarChords.Count(), 1);
        EXPECT_EQ(localizer.guitars.Count(), 1);
        const TGuitarChordRecord& record = localizer.guitarChords.At(0);
        EXPECT_EQ(record.stave, 0);
        EXPECT_EQ(record.rect.left, kGridLeft);
        EXPECT_EQ(record.chord.strings[0], 16);
        EXPECT_EQ(record.chord.strings[2], 17);
        localizer.CommitAll(result);
        EXPECT_EQ(result.GetChordLineCount(), 1);
        localizer.ResetPage();
        EXPECT_EQ(localizer.guitarChords.Count(), 0);
        EXPECT_EQ(localizer.guitars.Count(), 0);
    }
}

// The whole symbol stage on the drawn page: the diagram reaches the page result as a chord symbol.
TEST(FretboardDiagram, SymbolStageCommitsTheDiagram)
{
    vl::test::RecognitionSettings settings;
    settings.program().SetSettingInt(kFretboardStringsSetting, 6);
    DiagramPage p;
    p.grid(6, 5);
    p.dot(2, 1);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, p.page, 300);
    TStaveBlock block;
    block.count = 1;
    block.records[0] = vl::test::staveFromRows(p.rows, 100, 900);
    auto table = std::make_unique<TBarlineList[]>(kMaxStaves);
    vl::test::setNoBarlines(table[0]);
    CRecogPageResult result{nullptr, 0};
    vl::test::beginPage(result, block, 1000, 500);
    CPageLocalizer localizer(recognizer);
    TRecogPageJob job;
    EXPECT_EQ(RecognizeSigns(recognizer, localizer, block, table.get(), job, nullptr, result), 1);
    EXPECT_EQ(result.GetChordLineCount(), 1);
    EXPECT_EQ(localizer.guitarChords.Count(), 0) << "the page's managers are cleared after the commit";
}

// The string group from a first line, on lines 14 apart (u 4) over a blank page: no fret line joins
// two strings there, so a sixth string is never reached.
TEST(FretboardDiagram, StringGroupsPassOverStraysAndCountAMissingString)
{
    vl::test::DrawnPage blank(300, 200);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, blank, 300);
    struct Line
    {
        int x, top = 20, length = 60;
    };
    struct Case
    {
        const char* what;
        std::vector<Line> lines;
        int count, last;
    };
    const Case cases[] = {
        {"evenly spaced", {{0}, {14}, {28}, {42}, {56}, {70}}, 5, 4},
        {"a stray the next line beats on spacing", {{0}, {10}, {14}, {28}}, 3, 3},
        {"a stray the next line beats on length", {{0}, {14}, {28, 20, 30}, {29}}, 3, 3},
        {"a stroke inside a cell", {{0}, {5}, {14}, {28}}, 3, 3},
        {"a string lost from the image", {{0}, {14}, {42}, {56}}, 5, 3},
        {"beside the grid's rows, the next line two strings on", {{0}, {14}, {28, 100, 20}, {42}}, 4, 3},
        {"a gap too wide", {{0}, {14}, {36}}, 2, 1},
    };
    for (const Case& c : cases) {
        std::vector<TFretboardLine> lines;
        for (const Line& l : c.lines)
            lines.push_back(TFretboardLine{100 + l.x, 2, l.top, l.length});
        const TStringGroup group = FindStringGroups(recognizer.GetRunLengthImage(), lines, 0, 14, 4);
        EXPECT_EQ(group.count, c.count) << c.what;
        EXPECT_EQ(group.last, c.last) << c.what;
    }
}

// On a drawn page: a grid whose third string line is missing is still a six-string diagram, and a stroke
// beside a grid that no fret line reaches is not a seventh string.
TEST(FretboardDiagram, SearchCountsAMissingStringAndStopsAtAnUnjoinedStroke)
{
    struct Case
    {
        const char* what;
        bool missing, stroke;
    };
    for (const Case c : {Case{"missing string", true, false}, Case{"stroke beside", false, true}}) {
        DiagramPage p;
        p.grid(6, 5);
        // The string's pieces between the nut and the fret lines go.
        for (int f = 0; c.missing && f < 4; ++f)
            p.page.erase(DiagramPage::stringX(2), kGridTop + (f ? 15 * f + 2 : 4),
                         DiagramPage::stringX(2) + 2, kGridTop + 15 * (f + 1));
        if (c.stroke)
            p.page.fill(DiagramPage::stringX(6), kGridTop, DiagramPage::stringX(6) + 2, kGridTop + 62);
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, p.page, 300);
        const TStaveRecord stave = vl::test::staveFromRows(p.rows, 100, 900);
        const TStaveRefs refs{&stave, nullptr, nullptr};
        const TFretboardPlace place{&stave, nullptr, 80, std::max(recognizer.GetPageUnit(), 1)};
        std::vector<TFretboardDiagram> found;
        LocateFretboardDiagrams(recognizer, refs, place, 0, found, nullptr, 0);
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found[0].rect.left, kGridLeft) << c.what;
        EXPECT_EQ(found[0].chord.diagramSize >> 4, 6) << c.what;
    }
}
