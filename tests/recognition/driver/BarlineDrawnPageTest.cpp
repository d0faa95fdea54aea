// Systems, barlines and measure columns on pages drawn in code: barline kinds by their lines and dots,
// strokes that are not barlines, staves joined or not, full barline lists and steep staves, and the
// wavy stroke test.
#include "elements/BarlineChunk.h"
#include "images/Gear.h"
#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/WavyStroke.h"
#include "recognition/run/PageLevelling.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "score/LegacyBarlineCode.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using vl::test::DrawnPage;

constexpr int kDistance = 20;
constexpr int kThickness = 3;
constexpr int kStaveHeight = 4 * kDistance + kThickness;

// What a recognized drawn page became: staves per line, and the kinds of each line's barlines (start of
// every column, then the end of the last).
struct Lines
{
    bool ok = false;
    std::vector<int> staves;
    std::vector<std::vector<int>> kinds;
    std::vector<std::string> questions;
};

Lines recognize(const DrawnPage& page, int dpi = 300)
{
    // A packed DIB: header, two-entry colour table, rows.
    const int stride = (page.width() + 31) / 32 * 4;
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 8 + std::size_t(stride) * std::size_t(page.height()));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = page.width();
    header.biHeight = page.height();
    header.biPlanes = 1;
    header.biBitCount = 1;
    header.biXPelsPerMeter = header.biYPelsPerMeter = LONG(std::lround(dpi / 0.0254));
    std::memcpy(dib.data(), &header, sizeof header);
    std::memcpy(dib.data() + sizeof header + 8, page.bits(), std::size_t(stride) * std::size_t(page.height()));
    TRecogPageJob job;
    job.imageHeader = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    job.pageNumber = 1;
    job.firstAttempt = false;
    vl::test::RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    CRecogPageResult result{nullptr, 0};
    result.BeginPart();
    Lines out;
    out.ok = recognizer.RecognizePage(job, nullptr, result);
    out.questions = questions.texts;
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    const std::vector<CSystem*>& lines = result.GetLines();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const int first = grid.IndexOfSystem(lines[l]);
        const int end = l + 1 < lines.size() ? grid.IndexOfSystem(lines[l + 1]) : grid.GetSystemCount();
        int shown = 0;
        for (int s = 0; s < lines[l]->GetMeasureCount(); ++s)
            shown += lines[l]->GetMeasureAt(s) && lines[l]->GetMeasureAt(s)->IsShown();
        out.staves.push_back(shown);
        std::vector<int> kinds;
        for (int c = first; c < end; ++c)
            kinds.push_back(grid.GetSystem(c)->GetStartBarline()->GetKind());
        kinds.push_back(grid.GetSystem(end - 1)->GetEndBarline()->GetKind());
        out.kinds.push_back(kinds);
    }
    return out;
}

// A vertical line over a stave whose top line is at `top`.
void bar(DrawnPage& page, int x, int width, int top, int bottom = -1)
{
    page.fill(x, top, x + width, bottom < 0 ? top + kStaveHeight : bottom);
}

// Repeat dots in the second and third space of a stave, `x` their left edge.
void dots(DrawnPage& page, int x, int top)
{
    for (const int space : {1, 2}) {
        const int cy = top + space * kDistance + kDistance / 2 + 1;
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx)
                if (dx * dx + dy * dy <= 25)
                    page.ink(x + 5 + dx, cy + dy);
    }
}

// A filled note head centred at (cx, cy).
void head(DrawnPage& page, int cx, int cy)
{
    for (int dy = -9; dy <= 9; ++dy)
        for (int dx = -13; dx <= 13; ++dx)
            if (dx * dx * 81 + dy * dy * 169 <= 81 * 169)
                page.ink(cx + dx, cy + dy);
}

// Two staves, their top lines at rows 200 and `lower` (400 unless given), joined by five barlines through
// their gap.
constexpr int kJoinedUpper = 200, kJoinedLower = 400;
DrawnPage joinedStaves(int lower = kJoinedLower)
{
    DrawnPage page(2480, 900);
    page.stave(200, 2280, kJoinedUpper, kDistance, kThickness);
    page.stave(200, 2280, lower, kDistance, kThickness);
    for (const int x : {200, 700, 1300, 1800, 2276})
        bar(page, x, 4, kJoinedUpper, lower + kStaveHeight);
    return page;
}

// One stave, its top line at row 200, of two measures: a line at its start, a barline at 1200 and one at
// its end.
constexpr int kTwoMeasureTop = 200;
DrawnPage twoMeasureStave()
{
    DrawnPage page(2480, 600);
    page.stave(200, 2280, kTwoMeasureTop, kDistance, kThickness);
    for (const int x : {200, 1200, 2276})
        bar(page, x, 4, kTwoMeasureTop);
    return page;
}

struct KindCase
{
    const char* name;
    void (*draw)(DrawnPage&, int top);
    int kind; // of the barline between the two measures
};

const KindCase kKindCases[] = {
    {"single thin line", [](DrawnPage& p, int t) { bar(p, 1200, 4, t); }, CBarlineChunk::kSingle},
    {"single thick line", [](DrawnPage& p, int t) { bar(p, 1200, 12, t); }, CBarlineChunk::kSingle},
    {"two thin lines", [](DrawnPage& p, int t) { bar(p, 1200, 4, t), bar(p, 1212, 4, t); }, CBarlineChunk::kDouble},
    {"thin then thick", [](DrawnPage& p, int t) { bar(p, 1200, 4, t), bar(p, 1212, 12, t); }, CBarlineChunk::kFinal},
    {"thick, thin and dots", [](DrawnPage& p, int t) { bar(p, 1200, 12, t), bar(p, 1218, 4, t), dots(p, 1228, t); },
     CBarlineChunk::kLeftRepeat},
    {"dots, thin and thick", [](DrawnPage& p, int t) { dots(p, 1184, t), bar(p, 1200, 4, t), bar(p, 1210, 12, t); },
     CBarlineChunk::kRightRepeat},
    {"thin, thick and thin", [](DrawnPage& p, int t) { bar(p, 1200, 4, t), bar(p, 1210, 12, t), bar(p, 1228, 4, t); },
     CBarlineChunk::kDoubleRepeat},
    // The dots tell a repeat where the thick line was classed thin, as on a small notation stave.
    {"two thin lines and dots", [](DrawnPage& p, int t) { bar(p, 1200, 4, t), bar(p, 1212, 4, t), dots(p, 1222, t); },
     CBarlineChunk::kLeftRepeat},
    {"dots and two thin lines", [](DrawnPage& p, int t) { dots(p, 1184, t), bar(p, 1200, 4, t), bar(p, 1212, 4, t); },
     CBarlineChunk::kRightRepeat},
};

// Two single staves, each with a line at its start and one boundary in its middle.
TEST(BarlineKinds, CloseLinesAndDotsGiveTheirKind)
{
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        DrawnPage page(2480, 900);
        for (const int top : {200, 500}) {
            page.stave(200, 2280, top, kDistance, kThickness);
            bar(page, 200, 4, top);
            bar(page, 2276, 4, top);
            c.draw(page, top);
        }
        const Lines lines = recognize(page);
        ASSERT_TRUE(lines.ok);
        EXPECT_TRUE(lines.questions.empty());
        ASSERT_EQ(lines.staves, (std::vector<int>{1, 1}));
        for (const std::vector<int>& kinds : lines.kinds) {
            ASSERT_EQ(kinds.size(), 3u) << "two measures";
            EXPECT_EQ(kinds[1], c.kind);
        }
    }
}

// A start repeat right after the line's start opens its first measure, whole or with its dots or its thin
// line lost to a poor scan: the line keeps two measures, the first opened by the repeat.
TEST(BarlineKinds, StartRepeatOpensTheFirstMeasure)
{
    struct Case
    {
        const char* name;
        bool thin, dots;
    };
    for (const Case& c :
         {Case{"whole", true, true}, Case{"no dots", true, false}, Case{"thick line alone", false, false}}) {
        SCOPED_TRACE(c.name);
        DrawnPage page(2480, 600);
        const int top = 200;
        page.stave(200, 2280, top, kDistance, kThickness);
        for (const int x : {200, 1200, 2276})
            bar(page, x, 4, top);
        bar(page, 300, 12, top);
        if (c.thin)
            bar(page, 318, 4, top);
        if (c.dots)
            dots(page, 328, top);
        const Lines lines = recognize(page);
        ASSERT_TRUE(lines.ok);
        ASSERT_EQ(lines.kinds.size(), 1u);
        EXPECT_EQ(lines.kinds[0], (std::vector<int>{CBarlineChunk::kLeftRepeat, CBarlineChunk::kSingle,
                                                    CBarlineChunk::kSingle}));
    }
}

// A thick line grows with its staves: where they are large for the page's resolution (a coarse scan
// enlarged, a scan tagged with a wrong resolution) it is a sixteenth of an inch wide or more, yet narrower
// than a staff space. A start repeat and a repeat between two measures drawn with one keep their kinds.
TEST(BarlineKinds, ThickLineOfLargeStavesKeepsItsRepeat)
{
    struct Case
    {
        const char* name;
        int dpi, thick;
    };
    for (const Case& c : {Case{"250 dpi", 250, 12}, Case{"300 dpi", 300, 17}}) {
        SCOPED_TRACE(c.name);
        DrawnPage page(2480, 600);
        const int top = 200;
        page.stave(200, 2280, top, kDistance, kThickness);
        for (const int x : {200, 2276})
            bar(page, x, 4, top);
        bar(page, 300, c.thick, top);
        bar(page, 306 + c.thick, 4, top);
        dots(page, 316 + c.thick, top);
        dots(page, 1184, top);
        bar(page, 1200, 4, top);
        bar(page, 1210, c.thick, top);
        const Lines lines = recognize(page, c.dpi);
        ASSERT_TRUE(lines.ok);
        ASSERT_EQ(lines.kinds.size(), 1u);
        EXPECT_EQ(lines.kinds[0], (std::vector<int>{CBarlineChunk::kLeftRepeat, CBarlineChunk::kRightRepeat,
                                                    CBarlineChunk::kSingle}));
    }
}

TEST(BarlineKinds, LegacyCodesMapToScoreKinds)
{
    const std::pair<int, int> table[] = {{128, 1}, {129, 1}, {131, 2}, {132, 3}, {136, 4}, {137, 5}, {139, 6},
                                         {140, 6}, {143, 4}, {144, 5}, {145, 6}, {133, 3}, {134, 4}, {135, 5},
                                         {138, 6}, {142, 3}, {146, 2}, {0, 1},   {255, 1}, {-1, 1}};
    for (const auto& [code, kind] : table)
        EXPECT_EQ(MapLegacyBarlineCode(code), kind) << code;
}

// A stem beside its note head is no barline; a system whose lines all have one width has only single
// barlines.
TEST(BarlineKinds, StemBesideANoteHeadMakesNoMeasure)
{
    DrawnPage page = twoMeasureStave();
    const int top = kTwoMeasureTop;
    // A head on the second line from the bottom with its stem up, and one on the top line with its stem
    // down.
    head(page, 700, top + 3 * kDistance + 1);
    page.fill(711, top + 3 * kDistance - 68, 714, top + 3 * kDistance);
    head(page, 1600, top + 1);
    page.fill(1587, top + 1, 1590, top + 70);
    const Lines lines = recognize(page);
    ASSERT_TRUE(lines.ok);
    ASSERT_EQ(lines.kinds.size(), 1u);
    EXPECT_EQ(lines.kinds[0], (std::vector<int>{1, 1, 1}));
}

// A scan that broke a staff line where a barline crosses it took a piece of the barline with it (its end
// at the top or bottom line): the barline stays one. A stem that reaches the whole top line is still no
// barline.
TEST(BarlineKinds, BarlineCutWithAStaffLineStaysOne)
{
    struct BarlineCut
    {
        const char* where;
        int line, rowsAbove;
    };
    // The middle line's cut leaves a gap of half a space in the barline.
    for (const BarlineCut cut :
         {BarlineCut{"top", 0, 2}, BarlineCut{"bottom", 4, 2}, BarlineCut{"middle", 2, 3}}) {
        DrawnPage page = twoMeasureStave();
        const int top = kTwoMeasureTop;
        const int line = top + cut.line * kDistance;
        page.erase(1194, line - cut.rowsAbove, 1210, line + kThickness + 4);
        // A head in the lowest space with its stem up to the top line.
        head(page, 700, top + 3 * kDistance + kDistance / 2 + 1);
        page.fill(711, top, 714, top + 3 * kDistance + kDistance / 2);
        const Lines lines = recognize(page);
        ASSERT_TRUE(lines.ok);
        ASSERT_EQ(lines.kinds.size(), 1u);
        EXPECT_EQ(lines.kinds[0], (std::vector<int>{1, 1, 1})) << cut.where << " line cut";
    }
}

// A white speck of a scan cut a barline across between two lines, next to an outer line or in the middle
// of the stave, while the lines run on through it: the barline stays one.
TEST(BarlineKinds, BarlineCutAcrossByAWhiteSpeckStaysOne)
{
    struct Cut
    {
        const char* where;
        int row; // the first row cut, from the stave's top
    };
    for (const Cut cut : {Cut{"lowest space", 3 * kDistance + 12}, Cut{"highest space", kThickness + 3},
                          Cut{"second space", kDistance + 8}}) {
        DrawnPage page = twoMeasureStave();
        page.erase(1200, kTwoMeasureTop + cut.row, 1204, kTwoMeasureTop + cut.row + 4);
        const Lines lines = recognize(page);
        ASSERT_TRUE(lines.ok);
        ASSERT_EQ(lines.kinds.size(), 1u);
        EXPECT_EQ(lines.kinds[0], (std::vector<int>{1, 1, 1})) << cut.where;
    }
}

// A speck of dirt stuck to a barline's side, on a line or in a space, on either side or both, leaves it a
// barline (a stem with its head beside it is still none).
TEST(BarlineKinds, SpeckOnABarlinesSideKeepsIt)
{
    struct Speck
    {
        int dx, row, radius;
    };
    // The barline is four pixels wide from column 1200; each speck covers the eight columns beside it.
    const std::vector<Speck> cases[] = {
        {{-5, 3 * kDistance + 10, 5}},
        {{9, kDistance + 1, 5}},
        {{-5, 2 * kDistance + 10, 5}, {9, 3 * kDistance + 1, 5}},
    };
    for (const std::vector<Speck>& specks : cases) {
        DrawnPage page = twoMeasureStave();
        for (const Speck& speck : specks)
            for (int dy = -speck.radius; dy <= speck.radius; ++dy)
                for (int dx = -speck.radius; dx <= speck.radius; ++dx)
                    if (dx * dx + dy * dy <= speck.radius * speck.radius)
                        page.ink(1200 + speck.dx + dx, kTwoMeasureTop + speck.row + dy);
        const Lines lines = recognize(page);
        ASSERT_TRUE(lines.ok);
        ASSERT_EQ(lines.kinds.size(), 1u);
        EXPECT_EQ(lines.kinds[0], (std::vector<int>{1, 1, 1}))
            << specks.size() << " specks, the first at " << specks[0].dx;
    }
}

// Salt noise that pierced every column of a thin barline here and there, so that no one column runs
// far, leaves it a barline (a stem with its head beside it is still none).
TEST(BarlineKinds, BarlinePiercedByNoiseStaysOne)
{
    for (const int period : {9, 14, 20}) {
        DrawnPage page = twoMeasureStave();
        const int top = kTwoMeasureTop;
        // The barline is four pixels wide from column 1200; each column loses a pixel every `period`
        // rows, the columns' holes staggered.
        for (int column = 0; column < 4; ++column)
            for (int y = top + column * period / 4; y < top + kStaveHeight; y += period)
                page.erase(1200 + column, y, 1201 + column, y + 1);
        head(page, 700, top + 3 * kDistance + kDistance / 2 + 1);
        page.fill(711, top, 714, top + 3 * kDistance + kDistance / 2);
        const Lines lines = recognize(page);
        ASSERT_TRUE(lines.ok);
        ASSERT_EQ(lines.kinds.size(), 1u);
        EXPECT_EQ(lines.kinds[0], (std::vector<int>{1, 1, 1})) << "a hole every " << period << " rows";
    }
}

// A line that ends without a barline keeps the measure its last barline closes.
TEST(BarlineKinds, LastBarlineShortOfTheLineEnd)
{
    DrawnPage page(2480, 600);
    page.stave(200, 2280, 200, kDistance, kThickness);
    bar(page, 200, 4, 200);
    bar(page, 1200, 4, 200);
    const Lines lines = recognize(page);
    ASSERT_TRUE(lines.ok);
    ASSERT_EQ(lines.kinds.size(), 1u);
    EXPECT_EQ(lines.kinds[0].size(), 3u);
}

namespace {

// The left edges of the barlines of a page, with the stave's left end; none when the page does not give
// one stave with barlines.
std::vector<int> pageBarlines(const RasterImage* page, int& staveLeft, int& staveRight)
{
    std::vector<int> lefts;
    CPageRecognizer recognizer;
    const bool prepared = vl::test::prepare(recognizer, page) != 0;
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    if (!prepared || block.ValidCount() != 1 || recognizer.GetBarlines() == 0)
        return lefts;
    staveLeft = block.records[0].left;
    staveRight = block.records[0].right;
    const TBarlineList& list = recognizer.GetBarlineTable()[0];
    for (int i = 1; i < BarlineCount(list); ++i)
        lefts.push_back(list.slots[i].left);
    return lefts;
}

// The same for a page of tests/data/recognition/barlines.
std::vector<int> barlines(const std::string& file, int& staveLeft, int& staveRight)
{
    RasterImage* page =
        vl::test::loadPage(vl::test::sourceDir() + "/tests/data/recognition/barlines/" + file);
    if (!page)
        return {};
    std::vector<int> lefts = pageBarlines(page, staveLeft, staveRight);
    DeleteImage(page);
    return lefts;
}

// Of the barlines' left edges, those inside the stave (more than 100 pixels from either end).
std::vector<int> innerOf(std::vector<int> inner, int left, int right)
{
    inner.erase(std::remove_if(inner.begin(), inner.end(),
                               [&](int x) { return x <= left + 100 || x >= right - 100; }),
                inner.end());
    return inner;
}

std::vector<int> innerBarlines(const std::string& file)
{
    int left = 0, right = 0;
    std::vector<int> all = barlines(file, left, right);
    return innerOf(std::move(all), left, right);
}

} // namespace

// Staves of bowed pages engraved by MuseScore (tests/data/recognition/barlines): at the first barline
// the bottom line runs three rows above where the stave's slices put it, and the barline ends there; on
// the second and third stave it also steps a row, at the stroke itself or a few pixels left of it. Each
// barline is still seated on the line and found, with the two after it. On the LilyPond stave the lines'
// traced middles drift with the bow, giving a line distance three rows above the slices' own gaps, and every
// barline was too short for it.
TEST(BarlineKinds, BarlineEndingOnABowedLineStaysOne)
{
    struct Case
    {
        const char* file;
        int firstInner;
    };
    for (const Case& c :
         {Case{"musescore-bowed-stave.tif", 692}, Case{"musescore-line-stepping-at-barline.tif", 698},
          Case{"musescore-line-stepping-beside-barline.tif", 743}, Case{"lilypond-bowed-stave.tif", 861}}) {
        SCOPED_TRACE(c.file);
        const std::vector<int> inner = innerBarlines(c.file);
        ASSERT_EQ(inner.size(), 3u);
        EXPECT_NEAR(inner[0], c.firstInner, 10);
    }
}

// A stave of a LilyPond page with specks of dirt over it (lilypond-dirt-beside-barline.tif): a speck
// narrower than two page units stuck to the right of the second barline, in the second space, leaves it
// a barline; the stave keeps its three barlines inside.
TEST(BarlineKinds, NarrowSpeckBesideABarlineKeepsIt)
{
    const std::vector<int> inner = innerBarlines("lilypond-dirt-beside-barline.tif");
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_NEAR(inner[1], 1354, 10);
}

// A stave engraved by LilyPond at a 14 pt staff size (lilypond-alto-clef-14pt.tif, four measures in the
// alto clef): the small C clef's bowls reach past two spaces from the stave's start, and their right
// edge is no barline; the three barlines inside are found, and nothing else before the first.
TEST(BarlineKinds, SmallCClefMakesNoMeasure)
{
    RasterImage* page = vl::test::loadPage(vl::test::sourceDir() +
                                           "/tests/data/recognition/barlines/lilypond-alto-clef-14pt.tif");
    ASSERT_NE(page, nullptr);
    CPageRecognizer recognizer;
    const bool prepared = vl::test::prepare(recognizer, page) != 0;
    DeleteImage(page);
    ASSERT_TRUE(prepared);
    ASSERT_EQ(recognizer.GetStaveBlock()->ValidCount(), 1);
    ASSERT_NE(recognizer.GetBarlines(), 0);
    const TBarlineList& list = recognizer.GetBarlineTable()[0];
    const TStaveRecord& stave = recognizer.GetStaveBlock()->records[0];
    // Slot 1 holds the stave's start.
    ASSERT_GE(BarlineCount(list), 5);
    EXPECT_NEAR(list.slots[2].left, 766, 10);
    EXPECT_GT(list.slots[2].left, stave.left + 3 * stave.lineDistance);
    EXPECT_EQ(innerBarlines("lilypond-alto-clef-14pt.tif").size(), 3u);
}

// Staves of four measures whose half notes have their stems across the stave, the hollow head beside one
// end. Engraved by LilyPond at a 14 pt staff size (lilypond-half-stem-across-14pt-stave.tif): the first
// measure's half E flat in the top space has its stem down to the bottom line. Scanned at 200 dpi, blurred,
// levelled and scaled as the run does it (lilypond-200dpi-blurred-half-stem-ring-broken-at-the-lines.tif):
// the last measure's half A in the bottom space has its stem up to the top line, and its thin ring reaches
// the clean rows between the lines only beside the hollow, which crosses them. Neither stem is a barline:
// the three barlines inside are found, the last left of the half.
TEST(BarlineKinds, HalfNoteStemAcrossTheStaveMakesNoMeasure)
{
    struct Case
    {
        const char* file;
        std::size_t index; // the barline next to the half note
        int left;
    };
    for (const Case& c : {Case{"lilypond-half-stem-across-14pt-stave.tif", 0, 680},
                          Case{"lilypond-200dpi-blurred-half-stem-ring-broken-at-the-lines.tif", 2, 2060}}) {
        SCOPED_TRACE(c.file);
        const std::vector<int> inner = innerBarlines(c.file);
        ASSERT_EQ(inner.size(), 3u);
        EXPECT_NEAR(inner[c.index], c.left, 10);
    }
}

// Staves of MuseScore pages scanned at 200 dpi and a tilt, levelled and scaled as the run does it
// (tests/data/recognition/barlines): their thin lines step a row at a time, both rows inked for a stretch
// at each step, and where a step meets a barline every line reads thicker beside it than the stave's
// plain weight; on the first stave a blot of dirt is stuck to the barline's left side in the second
// space, with a dot of dirt farther out in the third. On the last two the lines left of a barline read
// thicker, or a blur broke them there, so that its sides differ by a page unit and a half of ink. On the
// fifth a blur broke the lines into dashes over most of the stave, so that its plain weight reads as two
// lines, while beside the first barline all five run whole. On the sixth the dashes of the lines stop right
// of the first barline, left of which four run whole (the top one wiped): its sides differ by two page
// units, the heavier one no more than the lines. Each stave keeps its barlines inside.
TEST(BarlineKinds, TiltedLowResolutionStavesKeepTheirBarlines)
{
    struct Case
    {
        const char* file;
        int where; // the barline with the dirt or the thicker lines beside it
        std::size_t barlines;
    };
    for (const Case& c : {Case{"musescore-tilted-dirt-beside-barline.tif", 1820, 3},
                          Case{"musescore-tilted-lines-thick-at-barline.tif", 1199, 3},
                          Case{"musescore-200dpi-lines-thicker-left-of-barline.tif", 876, 2},
                          Case{"musescore-200dpi-lines-broken-left-of-barline.tif", 1738, 3},
                          Case{"musescore-200dpi-lines-blurred-into-dashes.tif", 893, 2},
                          Case{"musescore-200dpi-blurred-lines-dashed-right-of-barline.tif", 669, 3}}) {
        SCOPED_TRACE(c.file);
        const std::vector<int> inner = innerBarlines(c.file);
        ASSERT_EQ(inner.size(), c.barlines);
        EXPECT_TRUE(
            std::any_of(inner.begin(), inner.end(), [&](int x) { return std::abs(x - c.where) <= 10; }));
    }
}

// Staves of MuseScore pages scanned a degree off, blurred and specked, levelled as the run does it
// (tests/data/recognition/barlines): a speck of dirt as tall as half a space is stuck to the right of a
// barline in its last space, below its fourth line, where a head beside a stem's end would stand. Half a
// space out the sides hold only the lines, as a head's would not: each stave keeps that barline.
TEST(BarlineKinds, SpeckStuckBesideABarlinesLowerEndKeepsIt)
{
    struct Case
    {
        const char* file;
        int where; // the barline with the speck beside it
        std::size_t barlines;
    };
    for (const Case& c : {Case{"musescore-blurred-speck-in-last-space-beside-barline.tif", 729, 3},
                          Case{"musescore-blurred-speck-under-fourth-line-beside-barline.tif", 1699, 2}}) {
        SCOPED_TRACE(c.file);
        const std::vector<int> inner = innerBarlines(c.file);
        ASSERT_EQ(inner.size(), c.barlines);
        EXPECT_TRUE(
            std::any_of(inner.begin(), inner.end(), [&](int x) { return std::abs(x - c.where) <= 10; }));
    }
}

// Staves of LilyPond pages whose scans broke lines or coarsened them (tests/data/recognition/barlines; the
// 150 dpi one levelled and scaled as the run does it): a stem whose head stands in an outer space or on an
// outer line reaches from one outer line to the other. A half note's hollow beside its stem holds only the
// lines, as clean columns past a speck of dirt do. On a 14 pt LilyPond stave an eighth's stem runs from its
// head on the bottom line up to a beam along the top line. On a LilyPond page turned two and a half degrees,
// levelled and specked, a natural under a beam along the top line has its left stroke up into the second
// space, and dots of dirt under the beam bridge the space and a half between. No stem or stroke under a beam
// is a barline; each stave keeps its barlines.
TEST(BarlineKinds, StemsOfHeadsAtTheStavesEdgeAreNoBarlines)
{
    struct Case
    {
        const char* file;
        int stem; // the stem's left edge
        std::size_t barlines;
    };
    for (const Case& c : {Case{"lilypond-broken-lines-half-note-stem.tif", 1340, 3},
                          Case{"lilypond-150dpi-stems-beside-heads-on-the-top-line.tif", 763, 3},
                          Case{"lilypond-beamed-stem-across-14pt-stave.tif", 2029, 2},
                          Case{"lilypond-turned-specked-natural-under-a-beam.tif", 2013, 2}}) {
        SCOPED_TRACE(c.file);
        const std::vector<int> inner = innerBarlines(c.file);
        EXPECT_EQ(inner.size(), c.barlines);
        EXPECT_TRUE(
            std::none_of(inner.begin(), inner.end(), [&](int x) { return std::abs(x - c.stem) <= 10; }));
    }
}

// Staves of pages with white specks (tests/data/recognition/barlines): on the LilyPond pages one cut the
// second barline across in the lowest space, just above the bottom line, and one cut the first barline
// there down to a line's thickness above it, and each barline stays one; on the first MuseScore page a half
// note's stem stops a few rows short of the bottom line, and on a LilyPond page turned two degrees and
// levelled one does half a space short of a bottom line that lost a pixel under it, and each stays none; on
// the second MuseScore page a white speck cut the third barline across over six rows of the highest space,
// four rows under the top line, and it stays one; on a blurred MuseScore page a break took eleven rows of
// the third barline over a middle line the blur wiped, and it stays one. Each stave keeps its three
// barlines inside.
TEST(BarlineKinds, WhiteSpecksCutBarlinesNotStems)
{
    struct Case
    {
        const char* file;
        int barline; // the barline the speck cut, or the stem, at its left edge
        bool kept;
    };
    for (const Case& c :
         {Case{"lilypond-white-speck-across-barline.tif", 1462, true},
          Case{"lilypond-white-speck-just-above-bottom-line.tif", 649, true},
          Case{"musescore-white-specks-stem-short-of-the-line.tif", 2115, false},
          Case{"lilypond-tilted-half-stem-short-of-a-line-lost-a-pixel.tif", 2192, false},
          Case{"musescore-white-speck-across-highest-space.tif", 1864, true},
          Case{"musescore-blurred-barline-broken-over-a-wiped-middle-line.tif", 1797, true}}) {
        SCOPED_TRACE(c.file);
        const std::vector<int> inner = innerBarlines(c.file);
        EXPECT_EQ(inner.size(), 3u);
        EXPECT_EQ(
            std::any_of(inner.begin(), inner.end(), [&](int x) { return std::abs(x - c.barline) <= 10; }),
            c.kept);
    }
}

// A speckled LilyPond stave (lilypond-speck-under-a-sharps-stroke.tif): the right stroke of a sharp before
// a beamed pair runs from the top line to a space above the bottom line, and a speck in the lowest space,
// with the bottom line under it, inks as many rows below as a barline would. The stroke leaves a space of
// rows unfilled and makes no measure; the stave keeps its two barlines inside.
TEST(BarlineKinds, SpeckUnderASharpsStrokeIsNoBarline)
{
    const std::vector<int> inner = innerBarlines("lilypond-speck-under-a-sharps-stroke.tif");
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_NEAR(inner[0], 1155, 10);
    EXPECT_NEAR(inner[1], 1757, 10);
}

// Staves of pages scanned at a tilt and blurred, levelled as the run does it
// (tests/data/recognition/barlines): beside the barline's end a line lies a row or two off the stave's slice
// and steps into the space next to it, and the stroke strays a column toward that side. The line's row fills
// every column beside the stroke, as a head beside a stem's end would, but runs on past any head: the barline
// stays one.
TEST(BarlineKinds, LineSteppingBesideABarlinesEndIsNoHead)
{
    struct Case
    {
        const char* file;
        int barline; // its left edge
        std::size_t barlines;
    };
    for (const Case& c : {Case{"musescore-tilted-line-stepping-into-a-space.tif", 1627, 2}}) {
        SCOPED_TRACE(c.file);
        const std::vector<int> inner = innerBarlines(c.file);
        EXPECT_EQ(inner.size(), c.barlines);
        EXPECT_TRUE(
            std::any_of(inner.begin(), inner.end(), [&](int x) { return std::abs(x - c.barline) <= 10; }));
    }
}

// A stave of a MuseScore page scanned at 200 dpi and a slight tilt, the rest of the page blank
// (musescore-200dpi-tilted-unlevelled-stave.tif), levelled as the run does it: turned before it was
// enlarged, every barline would step sideways by a stroke's width here and there and two of them were
// lost; turned once enlarged, the stave keeps its three barlines inside.
TEST(BarlineKinds, TiltedLowResolutionPageTurnedOnceEnlarged)
{
    CGear holder;
    vl::TPageLevelling done;
    ASSERT_TRUE(vl::test::loadLevelled(
        holder,
        vl::test::sourceDir() +
            "/tests/data/recognition/barlines/musescore-200dpi-tilted-unlevelled-stave.tif",
        done));
    EXPECT_TRUE(done.turned);
    EXPECT_GT(done.scale, 1.2);
    int left = 0, right = 0;
    std::vector<int> all = pageBarlines(*holder.GetImageHandle(), left, right);
    EXPECT_EQ(innerOf(std::move(all), left, right).size(), 3u);
}

// A stave of a MuseScore page scanned at 150 dpi, levelled and scaled as the run does it
// (musescore-150dpi-top-line-wiped.tif): the scan wiped its thin top line, which is guessed a few rows above
// where the second barline ends; the stave keeps both its barlines inside.
TEST(BarlineKinds, BarlineMeetsAWipedTopLine)
{
    const std::vector<int> inner = innerBarlines("musescore-150dpi-top-line-wiped.tif");
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_NEAR(inner[1], 1571, 10);
}

// A LilyPond stave with an alto clef whose lines a thin scan left a row or three thick
// (lilypond-alto-clef-thin-lines.tif): the clef's bars and the curls right of them reach from the top line
// to the bottom one, and none of them is a barline; the stave keeps its three barlines inside.
TEST(BarlineKinds, AltoClefStrokesAreNoBarlines)
{
    int left = 0, right = 0;
    const std::vector<int> all = barlines("lilypond-alto-clef-thin-lines.tif", left, right);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [&](int x) { return x > left + 10 && x < left + 100; }));
    EXPECT_EQ(innerBarlines("lilypond-alto-clef-thin-lines.tif").size(), 3u);
}

// Staves engraved by LilyPond at a 14 pt staff size (tests/data/recognition/barlines): the stacked digits
// of the time signature are bold enough that each digit's two sides pass as strokes through the stave,
// close together like a double barline's lines, but the digits' bowls ink the gap between them. No
// barline stands between the stave's start and the first measure's end; the barlines inside are kept.
TEST(BarlineKinds, TimeSignatureDigitsOnASmallStaveAreNoBarlines)
{
    struct Case
    {
        const char* file;
        int firstBarline; // the first measure's closing barline, at its left edge
        std::size_t barlines;
    };
    for (const Case& c : {Case{"lilypond-time-signature-14pt-stave.tif", 1139, 2}}) {
        SCOPED_TRACE(c.file);
        int left = 0, right = 0;
        const std::vector<int> all = barlines(c.file, left, right);
        ASSERT_FALSE(all.empty());
        EXPECT_TRUE(std::none_of(all.begin(), all.end(),
                                 [&](int x) { return x > left + 10 && x < c.firstBarline - 10; }));
        const std::vector<int> inner = innerOf(all, left, right);
        ASSERT_EQ(inner.size(), c.barlines);
        EXPECT_NEAR(inner[0], c.firstBarline, 10);
    }
}

// Two staves joined by a line at their start and barlines through the gap make one line of two
// staves; a wavy arpeggio across the gap is not a barline.
TEST(BarlineSystems, JoinedStavesMakeOneLine)
{
    DrawnPage page = joinedStaves();
    const int upper = kJoinedUpper, lower = kJoinedLower;
    // An arpeggio from the upper stave down into the lower one.
    for (int y = upper + 20; y < lower + 60; ++y) {
        const int cx = 1000 + int(std::lround(4 * std::sin(y * 2 * 3.14159265 / 24)));
        page.fill(cx - 2, y, cx + 2, y + 1);
    }
    const Lines lines = recognize(page);
    ASSERT_TRUE(lines.ok);
    ASSERT_EQ(lines.staves, std::vector<int>{2});
    EXPECT_EQ(lines.kinds[0], (std::vector<int>{1, 1, 1, 1, 1}));
}

// Staves set far apart (room for a hairpin or words between them) stay one system, however wide the
// gap their barlines cross.
TEST(BarlineSystems, StavesFarApartStayJoined)
{
    for (const int spaces : {5, 9, 11, 13, 15}) {
        const Lines lines = recognize(joinedStaves(kJoinedUpper + kStaveHeight + spaces * kDistance));
        ASSERT_TRUE(lines.ok) << spaces;
        EXPECT_EQ(lines.staves, std::vector<int>{2}) << spaces;
        ASSERT_EQ(lines.kinds.size(), 1u) << spaces;
        EXPECT_EQ(lines.kinds[0], (std::vector<int>{1, 1, 1, 1, 1})) << spaces;
    }
}

// Three staves of a blurred MuseScore page (tests/data/recognition/staves) with one line wiped out and the
// others thinned: the stave's lines read thin, while beside a barline they stand as thick as the blur
// left them. Every barline of the four measures of each stave is found.
TEST(BarlineSystems, BarlinesOfStavesWithAWipedLineAreFound)
{
    RasterImage* page = vl::test::loadPage(
        vl::test::sourceDir() + "/tests/data/recognition/staves/musescore-lines-broken-and-wiped.tif");
    ASSERT_NE(page, nullptr);
    CPageRecognizer recognizer;
    ASSERT_NE(vl::test::prepare(recognizer, page), 0);
    DeleteImage(page);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 3);
    ASSERT_NE(recognizer.GetBarlines(), 0);
    for (int s = 0; s < 3; ++s) {
        const TBarlineList& list = recognizer.GetBarlineTable()[s];
        int inner = 0;
        for (int i = 1; i < BarlineCount(list); ++i)
            inner += list.slots[i].left > block.records[s].left + 300 &&
                     list.slots[i].right < block.records[s].right - 100;
        EXPECT_EQ(inner, 3) << "stave " << s;
    }
}

// Two joined staves engraved by MuseScore (tests/data/recognition/barlines), each starting with four
// beamed sixteenths whose third is a head on or below the bottom line with its stem up to the beams on
// the top line: those stems reach as far as a barline does, but the heads beside them keep them stems.
// Each stave has its one barline in the middle.
TEST(BarlineSystems, StemsFromTheBottomLineToBeamsMakeNoBarline)
{
    RasterImage* page = vl::test::loadPage(vl::test::sourceDir() +
                                           "/tests/data/recognition/barlines/musescore-stems-to-beams.tif");
    ASSERT_NE(page, nullptr);
    CPageRecognizer recognizer;
    ASSERT_NE(vl::test::prepare(recognizer, page), 0);
    DeleteImage(page);
    TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 2);
    ASSERT_NE(recognizer.GetBarlines(), 0);
    for (int s = 0; s < 2; ++s) {
        const TBarlineList& list = recognizer.GetBarlineTable()[s];
        std::vector<int> inner;
        for (int i = 1; i < BarlineCount(list); ++i)
            if (list.slots[i].left > block.records[s].left + 100 &&
                list.slots[i].right < block.records[s].right - 100)
                inner.push_back(list.slots[i].left);
        ASSERT_EQ(inner.size(), 1u) << "stave " << s;
        EXPECT_NEAR(inner[0], 1350, 10) << "stave " << s;
    }
}

// A blurred system of four staves engraved by MuseScore (tests/data/recognition/systems): the blur wiped
// the thin top lines of the first two staves at their start, so their lines are first found only past
// the clef, but the bar at the system's start still joins all four there.
TEST(BarlineSystems, StavesWithWipedStartsStayOneSystem)
{
    RasterImage* page = vl::test::loadPage(vl::test::sourceDir() +
                                           "/tests/data/recognition/systems/musescore-blurred-starts.tif");
    ASSERT_NE(page, nullptr);
    CPageRecognizer recognizer;
    ASSERT_NE(vl::test::prepare(recognizer, page), 0);
    DeleteImage(page);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 4);
    for (int s = 0; s < 4; ++s) {
        const int flags = block.records[s].systemFlags;
        EXPECT_EQ((flags & kStaveJoinedAbove) != 0, s > 0) << "stave " << s;
        EXPECT_EQ((flags & kStaveJoinedBelow) != 0, s < 3) << "stave " << s;
        EXPECT_NEAR(block.records[s].left, 116, 10) << "stave " << s;
    }
}

// A speck of paper or a worn scan that broke the line at the staves' start in their gap leaves them
// joined.
TEST(BarlineSystems, StartLineBrokenInTheGapStillJoins)
{
    DrawnPage page = joinedStaves();
    const int gapMiddle = (kJoinedUpper + kStaveHeight + kJoinedLower) / 2;
    page.erase(200, gapMiddle - 4, 204, gapMiddle + 4);
    const Lines lines = recognize(page);
    ASSERT_TRUE(lines.ok);
    ASSERT_EQ(lines.staves, std::vector<int>{2});
    EXPECT_EQ(lines.kinds[0], (std::vector<int>{1, 1, 1, 1, 1}));
}

// A thin start line scanned at a tilt and turned level steps a column aside and back every few rows, so
// no single column holds it through the gap; the staves are still one system.
TEST(BarlineSystems, StartLineSteppingSidewaysStillJoins)
{
    DrawnPage page = joinedStaves();
    page.erase(196, kJoinedUpper, 208, kJoinedLower + kStaveHeight);
    for (int y = kJoinedUpper; y < kJoinedLower + kStaveHeight; y += 16) {
        page.fill(200, y, 202, std::min(y + 13, kJoinedLower + kStaveHeight));
        page.fill(202, y + 13, 204, std::min(y + 16, kJoinedLower + kStaveHeight));
    }
    const Lines lines = recognize(page);
    ASSERT_TRUE(lines.ok);
    EXPECT_EQ(lines.staves, std::vector<int>{2});
}

// Staves joined at both ends are linked by barlines when two or more pieces cross their gap; the
// system pass then finds the barlines of both staves.
TEST(BarlineSystems, PiecesInTheGapLinkTheStaves)
{
    for (const bool pieces : {true, false}) {
        SCOPED_TRACE(pieces ? "barlines through the gap" : "only the start line through the gap");
        DrawnPage page(2480, 900);
        const int upper = 200, lower = 400;
        page.stave(200, 2280, upper, kDistance, kThickness);
        page.stave(200, 2280, lower, kDistance, kThickness);
        bar(page, 200, 4, upper, lower + kStaveHeight);
        for (const int x : {700, 1300, 1800, 2276}) {
            if (pieces) {
                bar(page, x, 4, upper, lower + kStaveHeight);
            } else {
                bar(page, x, 4, upper);
                bar(page, x, 4, lower);
            }
        }
        CPageRecognizer recognizer;
        ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
        ASSERT_EQ(recognizer.GetBarlines(), 1);
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.count, 2);
        EXPECT_EQ(block.records[0].systemFlags & kStaveJoinedBelow, kStaveJoinedBelow);
        EXPECT_EQ(block.records[1].systemFlags & kStaveJoinedAbove, kStaveJoinedAbove);
        EXPECT_EQ((block.records[0].barlineFlags & 4) != 0, pieces);
        EXPECT_EQ((block.records[1].barlineFlags & 8) != 0, pieces);
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(BarlineCount(recognizer.GetBarlineTable()[s]), 6) << "stave " << s;
    }
}

// A system of three staves whose barlines the system pass traces: each barline is one column boundary
// of all three staves, also where a barline stops short of a gap, a blot lies beside a barline in a gap,
// or a thick-thin pair closes the system.
TEST(BarlineSystems, TracedBarlinesOfAThreeStaveSystem)
{
    struct TracedCase
    {
        const char* name;
        void (*draw)(DrawnPage&, const int (&tops)[3]);
    };
    const TracedCase cases[] = {
        {"every barline through the system", [](DrawnPage&, const int(&)[3]) {}},
        {"one barline stops above the lowest stave",
         [](DrawnPage& p, const int(&t)[3]) { p.erase(1300, t[1] + kStaveHeight + 1, 1304, t[2] - 1); }},
        {"blots beside a barline in both gaps",
         [](DrawnPage& p, const int(&t)[3]) {
             head(p, 1810 + 14, t[0] + kStaveHeight + 40);
             head(p, 1800 - 14, t[1] + kStaveHeight + 40);
         }},
    };
    for (const TracedCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnPage page(2480, 1100);
        const int tops[3] = {200, 440, 680};
        for (const int top : tops)
            page.stave(200, 2280, top, kDistance, kThickness);
        const int bottom = tops[2] + kStaveHeight;
        for (const int x : {200, 700, 1800})
            bar(page, x, 4, tops[0], bottom);
        bar(page, 1300, 4, tops[0], bottom);
        bar(page, 2258, 4, tops[0], bottom);
        bar(page, 2268, 12, tops[0], bottom);
        c.draw(page, tops);
        const Lines lines = recognize(page);
        ASSERT_TRUE(lines.ok);
        ASSERT_EQ(lines.staves, std::vector<int>{3});
        EXPECT_EQ(lines.kinds[0], (std::vector<int>{1, 1, 1, 1, CBarlineChunk::kFinal}));
    }
}

// The barlines of every stave go to the symbol stage's barline manager, each followed by the pieces of
// the stave's gap list that start within two page units of it, ordered by stave and left edge.
TEST(BarlineSystems, BarlinesAndTheirGapPiecesGoToTheBarlineManager)
{
    const DrawnPage page = joinedStaves();
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    ASSERT_EQ(recognizer.GetBarlines(), 1);
    const TBarlineList* bars = recognizer.GetBarlineTable();
    TBarlineList* pieces = recognizer.GetSpaceBarlineTable();
    const int u = 300 / 64;
    // Stave 0 has no gap pieces; stave 1 one piece 2 units right of each barline (kept) and one 3 units
    // right of it (left out).
    SetBarlineCount(pieces[0], 1);
    const int count = BarlineCount(bars[1]);
    ASSERT_GE(count, 3);
    SetBarlineCount(pieces[1], 1);
    for (int i = 1; i < count; ++i) {
        const TBarlineRecord& bar = bars[1].slots[i];
        for (const int shift : {2 * u, 3 * u}) {
            TBarlineList& list = pieces[1];
            const int at = BarlineCount(list);
            list.slots[at] = {std::int16_t(bar.left + shift), 300, std::int16_t(bar.left + shift + 4), 400,
                              4};
            SetBarlineCount(list, at + 1);
        }
    }
    recognizer.RecordBarlines();
    const CLocMgrBarline& manager = recognizer.GetLocalizer().barlines;
    ASSERT_EQ(manager.Count(), BarlineCount(bars[0]) - 1 + 2 * (count - 1));
    for (int k = 1; k < manager.Count(); ++k) {
        const TLocMgrData &before = manager.At(k - 1), at = manager.At(k);
        EXPECT_TRUE(before.stave < at.stave || (before.stave == at.stave && before.rect.left <= at.rect.left))
            << "record " << k;
    }
    int kept = 0;
    for (int k = 0; k < manager.Count(); ++k)
        kept += manager.At(k).rect.top == 300;
    EXPECT_EQ(kept, count - 1);
}

// A bar that reaches only into the upper half of the gap joins nothing.
TEST(BarlineSystems, BarIntoHalfTheGapJoinsNothing)
{
    DrawnPage page(2480, 900);
    const int upper = 200, lower = 440;
    page.stave(200, 2280, upper, kDistance, kThickness);
    page.stave(200, 2280, lower, kDistance, kThickness);
    const int gapTop = upper + kStaveHeight;
    bar(page, 200, 4, upper, gapTop + (lower - gapTop) / 3);
    bar(page, 200, 4, lower);
    const Lines lines = recognize(page);
    ASSERT_TRUE(lines.ok);
    EXPECT_EQ(lines.staves, (std::vector<int>{1, 1}));
}

TEST(BarlineSystems, PageWithoutStavesIsNotRecognized)
{
    DrawnPage page(1200, 900);
    page.fill(300, 300, 304, 600);
    const Lines lines = recognize(page);
    EXPECT_FALSE(lines.ok);
    EXPECT_TRUE(lines.kinds.empty());
}

// A prepared recognizer on two staves, for the table tests below.
struct Prepared
{
    DrawnPage page{2480, 900};
    CPageRecognizer recognizer;
    Prepared()
    {
        page.stave(200, 2280, 200, kDistance, kThickness);
        page.stave(200, 2280, 400, kDistance, kThickness);
        EXPECT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    }
};

TEST(BarlineLists, InsertIntoAFullListIsDropped)
{
    TBarlineList list{};
    SetBarlineCount(list, 1);
    for (int j = 1; j < 150; ++j) {
        ASSERT_TRUE(InsertBarlineSlot(list, j));
        list.slots[j] = {std::int16_t(10 * j), 0, std::int16_t(10 * j + 2), 10, 2};
    }
    EXPECT_EQ(BarlineCount(list), 150);
    const TBarlineList before = list;
    EXPECT_FALSE(InsertBarlineSlot(list, 1));
    EXPECT_FALSE(InsertBarlineSlot(list, 150));
    EXPECT_EQ(std::memcmp(&before, &list, sizeof list), 0);
    EXPECT_TRUE(RemoveBarlineSlot(list, 1));
    EXPECT_EQ(BarlineCount(list), 149);
    EXPECT_EQ(list.slots[1].left, 20);
    EXPECT_FALSE(RemoveBarlineSlot(list, 149));
}

// Alignment inserts into every list that lacks a barline; a full list takes none and nothing is written
// past its end (ASan watches the table).
TEST(BarlineLists, AlignmentKeepsFullListsInside)
{
    Prepared prepared;
    CPageRecognizer& recognizer = prepared.recognizer;
    TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.count, 2);
    block.records[0].systemFlags = kStaveJoinedBelow;
    block.records[1].systemFlags = kStaveJoinedAbove;
    auto table = std::make_unique<TBarlineList[]>(kMaxStaves);
    SetBarlineCount(table[0], 150);
    SetBarlineCount(table[1], 75);
    for (int j = 1; j < 150; ++j)
        table[0].slots[j] = {std::int16_t(100 + 10 * j), 200, std::int16_t(102 + 10 * j), 280, 2};
    for (int j = 1; j < 75; ++j)
        table[1].slots[j] = {std::int16_t(100 + 20 * j), 400, std::int16_t(102 + 20 * j), 480, 2};
    EXPECT_EQ(recognizer.AlignSystemBarlines(block, table.get()), 1);
    EXPECT_EQ(BarlineCount(table[0]), BarlineCount(table[1]));
    for (int s = 0; s < 2; ++s)
        for (int j = 2; j < BarlineCount(table[s]); ++j)
            EXPECT_LE(table[s].slots[j - 1].left, table[s].slots[j].left);
}

// In a system of four staves barred one by one, a stem crossing a whole stave reads as a barline there: a
// barline that only half the staves or fewer find leaves every list, one that most find goes into all.
TEST(BarlineLists, ABarlineOfHalfTheStavesOrFewerIsDropped)
{
    struct TCase
    {
        std::vector<int> claimed; // the staves whose list holds a line at 1172
        std::vector<int> kept;    // the lefts every list keeps
    };
    const std::vector<TCase> cases{
        {{0, 3}, {118, 905, 1556, 2340}},
        {{1}, {118, 905, 1556, 2340}},
        {{0, 1, 2}, {118, 905, 1172, 1556, 2340}},
    };
    for (const TCase& c : cases) {
        DrawnPage page{2480, 900};
        for (int s = 0; s < 4; ++s)
            page.stave(200, 2280, 100 + 200 * s, kDistance, kThickness);
        CPageRecognizer recognizer;
        ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
        TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.count, 4);
        auto table = std::make_unique<TBarlineList[]>(kMaxStaves);
        for (int s = 0; s < 4; ++s) {
            block.records[s].systemFlags = (s > 0 ? kStaveJoinedAbove : 0) | (s < 3 ? kStaveJoinedBelow : 0);
            const bool claims = std::find(c.claimed.begin(), c.claimed.end(), s) != c.claimed.end();
            TBarlineList& list = table[std::size_t(s)];
            SetBarlineCount(list, 1);
            for (const int left : {118, 905, 1172, 1556, 2340}) {
                if (left == 1172 && !claims)
                    continue;
                const int j = BarlineCount(list);
                SetBarlineCount(list, j + 1);
                const int top = 100 + 200 * s;
                list.slots[j] = {std::int16_t(left), std::int16_t(top), std::int16_t(left + 3),
                                 std::int16_t(top + kStaveHeight), 2};
            }
        }
        EXPECT_EQ(recognizer.AlignSystemBarlines(block, table.get()), 1);
        for (int s = 0; s < 4; ++s) {
            std::vector<int> lefts;
            for (int j = 1; j < BarlineCount(table[std::size_t(s)]); ++j)
                lefts.push_back(table[std::size_t(s)].slots[j].left);
            EXPECT_EQ(lefts, c.kept) << c.claimed.size() << " " << s;
        }
    }
}

// A short stave whose lines fall steeply, in a group merged by drift and by end offsets: no division by
// zero (UBSan stops at one).
TEST(BarlineLists, SteepShortStaveInAJoinedGroup)
{
    Prepared prepared;
    CPageRecognizer& recognizer = prepared.recognizer;
    TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.count, 2);
    for (const int mode : {1, 2}) {
        TStaveRecord& upper = block.records[0];
        TStaveRecord& lower = block.records[1];
        upper.systemFlags = kStaveJoinedBelow;
        lower.systemFlags = kStaveJoinedAbove;
        upper.barlineFlags = 4;
        lower.barlineFlags = 8;
        // The lower stave is 10 pixels long and falls 60 rows: its drift word is 0.
        lower.right = lower.left + (mode == 1 ? 10 : 0);
        lower.sliceCount = 2;
        lower.slices[1] = lower.slices[0];
        lower.slices[1].x = lower.right;
        for (int l = 0; l < 5; ++l)
            lower.slices[1].lineY[l] += mode == 1 ? 60 : 0;
        lower.rightEndFlags = 8;
        upper.rightEndFlags = 4;
        TBarlineList& pieces = recognizer.GetSpaceBarlineTable()[1];
        SetBarlineCount(pieces, 3);
        pieces.slots[1] = {std::int16_t(lower.left + 2), 290, std::int16_t(lower.left + 6), 390, 2};
        pieces.slots[2] = {std::int16_t(lower.left + 40), 290, std::int16_t(lower.left + 44), 390, 4};
        recognizer.MergeSpaceBarlines();
        if (mode == 1) {
            EXPECT_EQ(lower.drift, 0);
        }
        block.records[0].correctionMode = mode;
        recognizer.LinkSystemBarlines();
        for (int s = 0; s < 2; ++s)
            EXPECT_LE(BarlineCount(recognizer.GetBarlineTable()[s]), 150);
    }
}

// Every stave of a page at 200 dpi, with strokes at the page's edges.
TEST(BarlineSystems, StrokesAtThePageEdgesAt200Dpi)
{
    DrawnPage page(1650, 600);
    page.stave(0, 1650, 100, 14, 2);
    page.stave(0, 1650, 300, 14, 2);
    page.fill(0, 0, 3, 600);
    page.fill(1646, 0, 1650, 600);
    page.fill(800, 100, 803, 159);
    page.fill(0, 596, 1650, 600);
    const Lines lines = recognize(page, 200);
    EXPECT_FALSE(lines.staves.empty());
}

// The wavy stroke test on drawn strokes.
struct Wave
{
    int amplitudeLeft, amplitudeRight, period, broken;
};

void drawWave(DrawnPage& page, int x, int top, int bottom, const Wave& wave)
{
    for (int y = top; y < bottom; ++y) {
        // A broken row keeps a speck far from the stroke, so that the row is not empty.
        if (wave.broken && y % wave.broken == 0) {
            page.ink(x - 12, y);
            continue;
        }
        const double s = wave.period ? std::sin((y - top) * 2 * 3.14159265 / wave.period) : 0;
        const int left = x + int(std::lround(wave.amplitudeLeft * s));
        const int right = x + 5 + int(std::lround(wave.amplitudeRight * s));
        page.fill(left, y, right, y + 1);
    }
}

TEST(WavyStroke, TellsArpeggiosFromStraightStrokes)
{
    struct Case
    {
        const char* name;
        Wave wave;
        int boxWidth;
        bool wavy;
    };
    const Case cases[] = {
        {"a straight barline", {0, 0, 0, 0}, 30, false},
        {"an arpeggio", {3, 3, 40, 0}, 30, true},
        {"a single wave", {3, 3, 400, 0}, 30, false},
        {"too wide a box", {3, 3, 40, 0}, 130, false},
        {"unequal amplitudes", {7, 3, 40, 0}, 40, false},
        {"broken rows bridged", {3, 3, 40, 9}, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnPage page(600, 400);
        drawWave(page, 300, 100, 300, c.wave);
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, page, 300);
        TRect16 rect;
        SetRect16(rect, 300 - c.boxWidth / 2, 95, 300 + c.boxWidth / 2, 305);
        const bool wavy = IsWavyStrokeInRect(recognizer, rect);
        EXPECT_EQ(wavy, c.wavy);
        if (wavy && c.wavy) {
            EXPECT_LE(rect.top, 101);
            EXPECT_GE(rect.bottom, 299);
        }
    }
}

TEST(WavyStroke, CleanProfileFillsGapsAndDropsJumps)
{
    std::int16_t gaps[] = {-1, 4, -1, -1, 10, -1};
    CleanProfile(gaps, 6, 0, false);
    EXPECT_EQ(std::vector<std::int16_t>(gaps, gaps + 6), (std::vector<std::int16_t>{0, 4, 6, 8, 10, 5}));
    std::int16_t jumps[] = {5, 5, 20, 6, 6, 6, 90, 6};
    CleanProfile(jumps, 8, 50, true);
    for (const std::int16_t v : jumps)
        EXPECT_LE(v, 7);
}

} // namespace
