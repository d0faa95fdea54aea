// Page preparation and the classic staff finder on pages drawn in code, and the small tables of the
// stave block: slices at an x, rectangles, the page skew and the merge threshold.
#include "host/settings/PropertiesOwner.h"
#include "images/Gear.h"
#include "images/ImageHandle.h"
#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/run/PageLevelling.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using vl::test::DrawnPage;
using vl::test::RecordingQuestions;

// Prepares a page of tests/data/recognition/staves; 0 when it cannot be read or prepared.
int prepareStavesFile(CPageRecognizer& recognizer, const std::string& name)
{
    RasterImage* page = vl::test::loadPage(vl::test::sourceDir() + "/tests/data/recognition/staves/" + name);
    if (!page)
        return 0;
    const int prepared = vl::test::prepare(recognizer, page);
    DeleteImage(page);
    return prepared;
}

// Prepares a page of tests/data/recognition/staves levelled and scaled as the run does it, kept in
// `holder`; false when it cannot be read or no stave is found.
bool prepareLevelledStavesFile(CGear& holder, CPageRecognizer& recognizer, const std::string& name)
{
    vl::TPageLevelling done;
    return vl::test::loadLevelled(holder, vl::test::sourceDir() + "/tests/data/recognition/staves/" + name,
                                  done) &&
           vl::test::prepare(recognizer, *holder.GetImageHandle()) != 0;
}

// The staves of a prepared page must lie on the drawn rows (top line rows given per stave).
void expectStaves(const TStaveBlock& block, const std::vector<std::vector<int>>& rows, int x0, int x1,
                  int distance, int tolerance)
{
    ASSERT_EQ(block.count, int(rows.size()));
    for (int s = 0; s < block.count; ++s) {
        SCOPED_TRACE("stave " + std::to_string(s));
        const TStaveRecord& record = block.records[s];
        ASSERT_GE(record.sliceCount, 3);
        EXPECT_LE(std::abs(record.left - x0), 2 * distance);
        EXPECT_LE(std::abs(record.right - x1), 2 * distance);
        EXPECT_EQ(record.lineDistance > 0, true);
        EXPECT_LE(std::abs(record.lineDistance - distance), 2);
        for (int j = 0; j < record.sliceCount; ++j) {
            const TStaveSlice& slice = record.slices[j];
            ASSERT_EQ(slice.lineCount, 5);
            for (int l = 0; l < 5; ++l)
                EXPECT_LE(std::abs(slice.lineY[l] - rows[std::size_t(s)][std::size_t(l)]), tolerance)
                    << "slice " << j << " line " << l;
        }
    }
}

TEST(PagePreparation, FindsDrawnStavesOnTheirRows)
{
    DrawnPage page(2480, 1200);
    std::vector<std::vector<int>> rows;
    for (int top : {200, 500, 800})
        rows.push_back(page.stave(200, 2280, top, 20, 3));
    RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    expectStaves(*recognizer.GetStaveBlock(), rows, 200, 2280, 20, 2);
    EXPECT_EQ(recognizer.GetStaveBlock()->pageSkew, 0);
    EXPECT_TRUE(questions.texts.empty());
}

// A thin threshold breaks staff lines into dashes; the finder closes the short gaps between them.
TEST(PagePreparation, StaffLinesBrokenIntoDashesAreFound)
{
    DrawnPage page(2480, 1200);
    std::vector<std::vector<int>> rows;
    for (int top : {200, 500, 800}) {
        rows.emplace_back();
        for (int y = top; y < top + 100; y += 20) {
            for (int x = 200; x < 2280; x += 11)
                page.line(x, x + 5, y, 2);
            rows.back().push_back(y);
        }
    }
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    expectStaves(*recognizer.GetStaveBlock(), rows, 200, 2280, 20, 2);
}

// Three staves of a MuseScore page scanned 2.7 degrees off and turned level (tests/data/recognition/staves):
// its thin lines broke at every step of their rows, into dashes half a space apart. The staves are
// found across the page, from their clefs to their last barlines, not from a barline after a gap.
TEST(PagePreparation, FindsStavesWhoseTiltedLinesBrokeIntoDashesWhole)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "musescore-tilted-lines-dashed.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_LT(block.records[s].left, 160) << "stave " << s;
        EXPECT_GT(block.records[s].right, 2330) << "stave " << s;
    }
}

// Three staves of a MuseScore page blurred, with its lines broken in many places, and turned level
// (tests/data/recognition/staves): one line of each stave is wiped out and the others break every few
// spaces, so that tracing them stopped measures short of their ends. The staves reach from their clefs
// to their last barlines.
TEST(PagePreparation, FindsStavesWhoseLinesABlurWipedAndBrokeWhole)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "musescore-lines-broken-and-wiped.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_LT(block.records[s].left, 160) << "stave " << s;
        EXPECT_GT(block.records[s].right, 2330) << "stave " << s;
    }
}

// A MuseScore page scanned at 200 dpi, 2.8 degrees off, blurred and thresholded thin
// (tests/data/recognition/staves), levelled as the run does it: its lines, turned once enlarged, break
// into dashes, and the plain reading follows the lower stave of the first system only to two thirds of
// the page, its bottom lines astray. Closing the row gaps follows it to the end; the page's eight staves
// together grow by under 2 per cent, but that stave by 15.
TEST(PagePreparation, FindsEveryStaveOfATiltedLowResolutionPageWhole)
{
    CGear holder;
    vl::TPageLevelling done;
    ASSERT_TRUE(vl::test::loadLevelled(
        holder,
        vl::test::sourceDir() + "/tests/data/recognition/staves/musescore-200dpi-tilted-dashed-page.tif",
        done));
    ASSERT_TRUE(done.turned);
    CPageRecognizer recognizer;
    ASSERT_NE(vl::test::prepare(recognizer, *holder.GetImageHandle()), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 8);
    for (int s = 0; s < 8; ++s) {
        EXPECT_LT(block.records[s].left, 170) << "stave " << s;
        EXPECT_GT(block.records[s].right, 2240) << "stave " << s;
        EXPECT_TRUE(IsEvenStave(block.records[s], 5)) << "stave " << s;
    }
}

// A system of two staves from a MuseScore page scanned at 215 dpi (tests/data/recognition/staves): its
// one-pixel lines break often. Closing the longer row gaps joins the staves' lines with what stands
// between them; closing the shorter ones finds both staves.
TEST(PagePreparation, FindsBothStavesOfASystemWhoseThinLinesBreakOften)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "musescore-thin-lines-215dpi-system.tif"), 0);
    EXPECT_EQ(recognizer.GetStaveBlock()->ValidCount(), 2);
}

TEST(PagePreparation, ProbeFillsALineMissedInTheScan)
{
    DrawnPage page(2480, 600);
    // The middle line starts at the page centre: too little of it lies in the scanning window.
    page.line(200, 2280, 200, 3);
    page.line(200, 2280, 220, 3);
    page.line(1240, 2280, 240, 3);
    page.line(200, 2280, 260, 3);
    page.line(200, 2280, 280, 3);
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.count, 1);
    const TStaveSlice& last = block.records[0].slices[block.records[0].sliceCount - 1];
    ASSERT_EQ(last.lineCount, 5);
    EXPECT_LE(std::abs(last.lineY[2] - 240), 2);
}

// The probe takes a line only when its row is inked along a quarter of the columns the stave's lines
// share; where they share none, nothing can confirm a line there.
TEST(PagePreparation, ProbeNeedsColumnsTheLinesShare)
{
    DrawnPage page(2480, 600);
    for (int l = 0; l < 5; ++l)
        page.line(200, 2280, 200 + 20 * l, 3);
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    TLongRun probe;
    EXPECT_TRUE(recognizer.ProbeStaveLine(236, 8, 200, 2280, probe));
    EXPECT_FALSE(recognizer.ProbeStaveLine(236, 8, 1300, 1300, probe));
    EXPECT_FALSE(recognizer.ProbeStaveLine(236, 8, 1400, 1200, probe));
}

TEST(PagePreparation, TrimsSixAndSevenLinesToFive)
{
    DrawnPage page(2480, 900);
    // Six lines, the last shorter: the top five stay.
    page.stave(200, 2280, 200, 20, 3, 5);
    page.line(400, 2000, 300, 3);
    // Seven lines, the outer two shorter: the middle five stay.
    page.line(500, 1900, 500, 3);
    page.stave(200, 2280, 520, 20, 3, 5);
    page.line(500, 1900, 620, 3);
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    expectStaves(*recognizer.GetStaveBlock(), {{200, 220, 240, 260, 280}, {520, 540, 560, 580, 600}}, 200,
                 2280, 20, 2);
}

// Large staves pressed together on a crowded page (a choir engraved at 26 pt on a page too short for it,
// or the last system of a piano piece squeezed onto the page) stand a distance and a sixth to two
// distances apart. Each is found on its own five lines: none takes in its neighbour's lines, and none
// loses its top line to the gap kept after the stave above.
TEST(PagePreparation, FindsLargeStavesStandingCloseTogether)
{
    DrawnPage page(2480, 1200);
    std::vector<std::vector<int>> rows;
    int top = 200;
    for (const int gap : {32, 34, 40, 50, 0}) {
        rows.push_back(page.stave(200, 2280, top, 27, 3));
        top += 4 * 27 + gap;
    }
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    expectStaves(*recognizer.GetStaveBlock(), rows, 200, 2280, 27, 2);
}

// A blur or a coarse scan wipes out whole staff lines printed thinner than the rest. The stave is still
// found with its five lines where the others were printed, from where they start: between the lines
// found, and on the side where its barlines end when the wiped lines were outer ones, however many stems
// run between the lines found, and when a beam crosses a wiped line's row at the page's centre.
TEST(PagePreparation, PlacesWipedStaffLinesOfAStave)
{
    struct WipedCase
    {
        const char* printed;
        bool beam;
        bool steppedBarlines = false;
        bool barlinesBrokenAtALine = false;
        bool joinedSystem = false;
    };
    // Stepped barlines: two pixels wide, broken every 14 rows and moved a column at each break, as a thin
    // barline scanned at a tilt and turned level. Barlines broken at a line: a scan broke the third line
    // where each barline crosses it and took nine rows of the barline with it.
    for (const WipedCase& wiped :
         {WipedCase{"11001", false}, WipedCase{"10011", false}, WipedCase{"10111", false},
          WipedCase{"11011", false}, WipedCase{"11110", false}, WipedCase{"11100", false},
          WipedCase{"00111", false}, WipedCase{"01111", false}, WipedCase{"11001", true},
          WipedCase{"11110", false, true}, WipedCase{"01111", false, true},
          WipedCase{"11110", false, false, true}, WipedCase{"01111", false, false, true},
          WipedCase{"11110", false, false, false, true}, WipedCase{"01111", false, false, false, true}}) {
        const char* printed = wiped.printed;
        SCOPED_TRACE(std::string(printed) + (wiped.beam ? " beam" : "") +
                     (wiped.steppedBarlines ? " stepped" : "") +
                     (wiped.barlinesBrokenAtALine ? " broken" : "") + (wiped.joinedSystem ? " joined" : ""));
        DrawnPage page(2480, 1500);
        std::vector<std::vector<int>> rows;
        for (int top : {200, 500, 800, 1100}) {
            rows.push_back({});
            for (int l = 0; l < 5; ++l) {
                if (top != 500 || printed[l] == '1')
                    page.line(200, 2280, top + 20 * l, 3);
                rows.back().push_back(top + 20 * l);
            }
            for (int x : {700, 1200, 1700, 2276}) {
                if (top == 500 && wiped.joinedSystem) {
                    if (x == 1200)
                        page.fill(x, top, x + 2, top + 83);
                    continue;
                }
                if (top != 500 || !wiped.steppedBarlines) {
                    page.fill(x, top, x + 4, top + 83);
                    continue;
                }
                for (int y = top, step = 0; y < top + 83; y += 14, ++step)
                    page.fill(x + step % 2, y, x + step % 2 + 2, std::min(y + 12, top + 83));
            }
            if (top == 500 && wiped.barlinesBrokenAtALine)
                for (int x : {700, 1200, 1700, 2276})
                    page.erase(x - 3, top + 37, x + 7, top + 46);
        }
        const std::string ink(printed);
        const int firstPrinted = 500 + 20 * int(ink.find('1')), lastPrinted = 500 + 20 * int(ink.rfind('1'));
        for (int x = 300; x < 2200; x += 100)
            if (x % 500 != 200)
                page.fill(x, firstPrinted, x + 4, lastPrinted + 3);
        if (wiped.beam)
            page.fill(1230, 557, 1360, 564);
        if (wiped.joinedSystem)
            page.fill(200, 200, 203, 1183);
        CPageRecognizer recognizer;
        ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.count, 4);
        for (int s = 0; s < block.count; ++s)
            EXPECT_LE(std::abs(block.records[s].left - 200), 20) << "stave " << s;
        for (int s = 0; s < block.count; ++s)
            for (int j = 0; j < block.records[s].sliceCount; ++j) {
                const TStaveSlice& slice = block.records[s].slices[j];
                ASSERT_EQ(slice.lineCount, 5);
                for (int l = 0; l < 5; ++l)
                    EXPECT_LE(std::abs(slice.lineY[l] - rows[std::size_t(s)][std::size_t(l)]), 2)
                        << "stave " << s << " slice " << j << " line " << l;
            }
    }
}

// Two staves of a MuseScore page scanned at 167 dpi, tagged 300 and enlarged to the usual staff space
// (tests/data/recognition/staves): the upper stave's third line and the lower one's first vanished in the
// scan. The upper stave counts its wiped line among its five though the line left no candidate to pass
// over; the lower one is looked for from its own first line found, not from its third, and both are found
// with five lines on the printed rows.
TEST(PagePreparation, FindsTheStaveBelowOneThatLostAMiddleLine)
{
    CGear holder;
    CPageRecognizer recognizer;
    ASSERT_TRUE(prepareLevelledStavesFile(holder, recognizer,
                                          "musescore-167dpi-stave-below-a-wiped-middle-line.tif"));
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 2);
    // The printed rows enlarged 1.708 times as the levelling does it; the wiped ones a distance from theirs.
    const int rows[2][5] = {{70, 90, 110, 130, 150}, {341, 362, 381, 401, 422}};
    const int middle = recognizer.GetPageInfo().width / 2;
    for (int s = 0; s < 2; ++s) {
        TStaveSlice slice;
        slice.x = middle;
        GetStaveSliceAtX(slice, block.records[s]);
        ASSERT_EQ(slice.lineCount, 5) << "stave " << s;
        for (int l = 0; l < 5; ++l)
            EXPECT_NEAR(slice.lineY[l], rows[s][l], 2) << "stave " << s << " line " << l;
    }
}

// Three staves of a MuseScore page scanned at 170 dpi and scaled up to the usual staff space
// (tests/data/recognition/staves): the middle stave's thin third and fourth lines vanished in the scan,
// and at its right end two heads hang under its second line. Its wiped lines are placed between the
// second and the fifth, three distances apart, and stay apart to the stave's end.
TEST(PagePreparation, PlacesTwoWipedMiddleLinesOfAThinLowResolutionStave)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "musescore-middle-lines-wiped.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 3);
    const int rows[5] = {393, 414, 433, 453, 473};
    const TStaveRecord& wiped = block.records[1];
    for (int j = 0; j < wiped.ValidSliceCount(); ++j) {
        const TStaveSlice& slice = wiped.slices[j];
        ASSERT_EQ(slice.lineCount, 5) << "slice " << j;
        for (int l = 0; l < 5; ++l)
            EXPECT_NEAR(slice.lineY[l], rows[l], 3) << "slice " << j << " line " << l;
    }
}

// The last page of a MuseScore piece, blurred (tests/data/recognition/staves): its only two staves lost
// two middle lines each, too few lines for the page to agree on a line distance. The smallest gap
// between the lines found stands for it, and both staves are found with their wiped lines placed.
TEST(PagePreparation, FindsTwoStavesThatLostTheirMiddleLinesAlone)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "musescore-two-staves-middle-lines-wiped.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 2);
    const int tops[2] = {113, 332};
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < block.records[s].ValidSliceCount(); ++j) {
            const TStaveSlice& slice = block.records[s].slices[j];
            ASSERT_EQ(slice.lineCount, 5) << "stave " << s << " slice " << j;
            for (int l = 0; l < 5; ++l)
                EXPECT_NEAR(slice.lineY[l], tops[s] + 20.8 * l, 3) << "stave " << s << " slice " << j;
        }
}

// The last system of a blurred MuseScore piano piece (tests/data/recognition/staves): the upper stave kept
// its first, second and fifth lines, and on the rows of the two wiped between them stand the beams of both
// measures, inking over a third of the row. They are no staff line, which would run through most of the
// stave, and the wiped lines are placed between the lines found, so both staves are found. (At the stave's
// start the clef's curls pull a wiped line by less than half a space.)
TEST(PagePreparation, PlacesWipedLinesOnRowsWhereOnlyBeamsStand)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "musescore-blurred-system-beams-on-wiped-rows.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 2);
    const int tops[2] = {163, 382};
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < block.records[s].ValidSliceCount(); ++j) {
            const TStaveSlice& slice = block.records[s].slices[j];
            ASSERT_EQ(slice.lineCount, 5) << "stave " << s << " slice " << j;
            for (int l = 0; l < 5; ++l) {
                const bool wiped = s == 0 && (l == 2 || l == 3);
                EXPECT_NEAR(slice.lineY[l], tops[s] + 20.7 * l, wiped ? 10 : 3)
                    << "stave " << s << " slice " << j;
            }
        }
}

// Pages whose scan wiped staff lines (tests/data/recognition/staves); every stave found has five evenly
// spaced lines, on the printed rows where the case gives them.
// - A MuseScore page scanned at 150 dpi: the seventh stave kept its first, second and fifth lines, and its
//   first gap, measured a few pixels wide as the page was enlarged, misses three wiped distances by more
//   than their rule allows. The page's distance places them, and all nine staves are found.
// - A LilyPond page thinned as by a light scan: most staves kept two or three of their lines, so twice the
//   line distance is as common a gap as the distance itself. The page keeps the distance, and each stave
//   with two lines left is found with its wiped lines on the rows where stems and barlines kept stubs of
//   them; the stave that kept one line alone (the seventh) is found too, its wiped lines on the side of
//   that line where their stubs stand.
// - A LilyPond page thinned so that nearly every stave kept two lines, one to three distances apart: too
//   few gaps of one distance voted, and the window of distances comes out above the page's distance. A
//   pair of lines two or three distances apart is one stave with its lines between wiped where stubs of
//   them stand on the rows between, and the last stave, two lines at the page's foot, is tried too. The
//   tenth stave kept one line, its third: a beam stands out on the row a line distance above its top, but
//   not as sharply as the stubs of its bottom line, and the stave is found in its place.
TEST(PagePreparation, FindsTheStavesOfPagesWhoseScanWipedLines)
{
    struct WipedPage
    {
        const char* name;
        std::vector<int> tops;
        int staves;
    };
    for (const WipedPage& page : {WipedPage{"musescore-150dpi-lines-wiped-page.tif", {}, 9},
                                  WipedPage{"lilypond-thin-lines-wiped-page.tif",
                                            {232, 443, 655, 866, 1078, 1290, 1502, 1714, 1925, 2137},
                                            10},
                                  WipedPage{"lilypond-thinned-pairs-of-lines-page.tif",
                                            {212, 423, 635, 847, 1058, 1270, 1482, 1694, 1905, 2117},
                                            10}}) {
        SCOPED_TRACE(page.name);
        CPageRecognizer recognizer;
        ASSERT_NE(prepareStavesFile(recognizer, page.name), 0);
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.ValidCount(), page.staves);
        for (int s = 0; s < page.staves; ++s)
            for (int j = 0; j < block.records[s].ValidSliceCount(); ++j) {
                const TStaveSlice& slice = block.records[s].slices[j];
                ASSERT_EQ(slice.lineCount, 5) << "stave " << s << " slice " << j;
                for (int l = 1; l < 5; ++l)
                    EXPECT_NEAR(slice.lineY[l] - slice.lineY[l - 1], block.records[s].lineDistance, 3)
                        << "stave " << s << " slice " << j << " line " << l;
                if (!page.tops.empty()) {
                    EXPECT_NEAR(slice.lineY[0], page.tops[std::size_t(s)], 3)
                        << "stave " << s << " slice " << j;
                }
            }
    }
}

// Two guitar systems of a MuseScore page bowed by a staff space across its width, at the size of their
// staves of notes (tests/data/recognition/staves): towards the right end the trace of the first stave's
// top line keeps its row while the bowed lines rise, until it runs into the line below. The line is set
// back at its stave's gap and every stave is found, the tablature with its six lines.
TEST(PagePreparation, FindsEveryStaveOfBowedGuitarSystems)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "musescore-guitar-systems-bowed.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 4);
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE(s % 2 ? IsTablatureStave(block.records[s]) : IsEvenStave(block.records[s], 5))
            << "stave " << s;
}

// The top of a LilyPond page bowed by a staff space (tests/data/recognition/staves): its first stave is
// indented beside the word "Voice". Between its slices the bowed lines stray a row or two from the rows
// the slices give, which must not pass for a scan's dashes: the page read again with its row gaps closed
// joined the word's letters to the lines, and the stave then began inside the word, its fourth line
// taken from a letter over the key signature.
TEST(PagePreparation, ABowedIndentedStaveBeginsAfterTheWordBesideIt)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "lilypond-bowed-page-named-stave.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_GE(block.ValidCount(), 2);
    const TStaveRecord& named = block.records[0];
    EXPECT_GE(named.left, 285);
    EXPECT_LE(named.left, 300);
    const TStaveSlice& first = named.slices[0];
    ASSERT_EQ(TStaveRecord::ValidLineCount(first), 5);
    for (int l = 1; l < 5; ++l)
        EXPECT_NEAR(first.lineY[l] - first.lineY[l - 1], 23, 2) << "line " << l;
}

// LilyPond guitar pages (tests/data/recognition/staves): the instrument's name stands left of the first
// stave at the height of its third and fourth lines, and its letters, the clef's strokes and the heads
// chain on from one line to the other. The segment finder still reads five even lines over each
// tablature's six:
// - the top of a page at 23 pt: the chain steps from line to line on pieces of line thickness;
// - a whole page at 14 pt, levelled as the run does it: the pieces the chain takes beside the lines are
//   twice as thick as a line (the clef and the key signature touch them there); the page was lost with
//   tablature on;
// - a MuseScore page in Gonville whose beams lie in a space a few rows over a line: the line runs on
//   under them.
TEST(PagePreparation, NameBeforeTheLinesJoinsNoTwoLines)
{
    struct NamedPage
    {
        const char* name;
        int systems;
    };
    vl::test::SegmentFinderChosen setting;
    for (const NamedPage& page : {NamedPage{"lilypond-23pt-guitar-name-before-the-lines.tif", 1},
                                  NamedPage{"lilypond-14pt-guitar-page-name-before-the-lines.tif", 4},
                                  NamedPage{"musescore-gonville-guitar-page-beam-in-a-space.tif", 4}}) {
        SCOPED_TRACE(page.name);
        CGear holder;
        CPageRecognizer recognizer;
        ASSERT_TRUE(prepareLevelledStavesFile(holder, recognizer, page.name));
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.ValidCount(), 2 * page.systems);
        for (int s = 0; s < block.ValidCount(); s += 2) {
            EXPECT_TRUE(IsEvenStave(block.records[s], 5)) << "stave " << s;
            EXPECT_TRUE(IsTablatureStave(block.records[s + 1])) << "stave " << s + 1;
        }
    }
}

// Guitar systems of MuseScore pages that lost lines (tests/data/recognition/staves); every stave of notes
// keeps five even lines and every tablature six:
// - a blurred system: the tablature's thin third string vanished, and the classic finder reads its five
//   lines from the top with the wiped one placed; the string below them is inked as a staff line;
// - a thinned page whose tablature distance wins the page: two staves of notes kept their top and two
//   bottom lines only, three of their distances apart and two of the tablature's too, and their
//   tablatures lost their top and fifth strings, so that no line beyond the five found is inked and the
//   barlines' feet on the bottom string tell where the sixth goes;
// - a page bowed by more than a staff space: two tablatures kept five even lines and lost their top
//   string, left a pixel thin and stepping with the bow, to both finders, and their staves of notes read
//   a short distance; the string beyond is inked as a staff line;
// - two speckled systems whose lines are all whole: specks kept the segment finder from reading the first
//   tablature, which the classic finder trims to five lines; the second, read with six, gives the page's
//   string distance, and the first gets its bottom string back.
TEST(PagePreparation, GuitarTablaturesThatLostStringsKeepTheirSixLines)
{
    struct GuitarPage
    {
        const char* name;
        int systems;
    };
    for (const GuitarPage& page : {GuitarPage{"musescore-guitar-tablature-string-wiped.tif", 1},
                                   GuitarPage{"musescore-guitar-page-thin-lines-wiped.tif", 4},
                                   GuitarPage{"musescore-guitar-page-bowed.tif", 4},
                                   GuitarPage{"musescore-guitar-systems-speckled.tif", 2}}) {
        SCOPED_TRACE(page.name);
        CPageRecognizer recognizer;
        ASSERT_NE(prepareStavesFile(recognizer, page.name), 0);
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.ValidCount(), 2 * page.systems);
        for (int s = 0; s < block.ValidCount(); s += 2) {
            SCOPED_TRACE("system " + std::to_string(s / 2));
            EXPECT_TRUE(IsEvenStave(block.records[s], 5));
            ASSERT_TRUE(IsTablatureStave(block.records[s + 1]));
            const TStaveSlice& slice = block.records[s + 1].slices[0];
            EXPECT_NEAR(slice.lineY[5] - slice.lineY[0], 5 * 31.2, 4);
        }
    }
}

// Two guitar systems of a MuseScore page scanned at 150 dpi (tests/data/recognition/staves), levelled as
// recognition levels it. In one, the second tablature's top string, a pixel thin, left no pixel at all, so
// that its five strings read as an even stave of five lines with none wiped. Spaced like the first
// tablature under a staff of notes at two thirds of its distance, it gets its sixth line above, where the
// barlines' heads stand. In the other, the second staff of notes lost its second and third lines whole:
// its first two lines found stand three of its distances apart, and the gap below them, read two pixels
// wide on the enlarged page, lies off two thirds of the page's distance (which lies between the notes' and
// the tablature's); the gap still tells a staff of notes, whose two wiped lines are placed between.
TEST(PagePreparation, AGuitarPageThatLostLinesWholeKeepsItsStaves)
{
    for (const char* name :
         {"musescore-guitar-150dpi-string-lost.tif", "musescore-guitar-150dpi-middle-lines-wiped.tif"}) {
        SCOPED_TRACE(name);
        CGear holder;
        vl::TPageLevelling done;
        ASSERT_TRUE(vl::test::loadLevelled(
            holder, vl::test::sourceDir() + "/tests/data/recognition/staves/" + name, done));
        CPageRecognizer recognizer;
        ASSERT_NE(vl::test::prepare(recognizer, *holder.GetImageHandle()), 0);
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.ValidCount(), 4);
        for (int s = 0; s < 4; s += 2) {
            EXPECT_TRUE(IsEvenStave(block.records[s], 5)) << "stave " << s;
            ASSERT_TRUE(IsTablatureStave(block.records[s + 1])) << "stave " << s + 1;
            const TStaveSlice& notes = block.records[s].slices[0];
            const TStaveSlice& strings = block.records[s + 1].slices[0];
            // The top string stands as far under the staff of notes in both systems.
            EXPECT_NEAR(strings.lineY[0] - notes.lineY[4],
                        block.records[1].slices[0].lineY[0] - block.records[0].slices[0].lineY[4], 4)
                << "stave " << s + 1;
        }
    }
}

// A LilyPond piano system (tests/data/recognition/staves) with a long hairpin under the treble stave, a
// little farther below its bottom line than a line distance: taken in as a sixth line and dropped again, it
// leaves each stave's line distance that of the five lines kept.
TEST(PagePreparation, AHairpinUnderTheStaveLeavesItsLineDistance)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "lilypond-hairpin-under-stave.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 2);
    for (int s = 0; s < 2; ++s) {
        const TStaveRecord& record = block.records[s];
        for (int j = 0; j < record.ValidSliceCount(); ++j) {
            const TStaveSlice& slice = record.slices[j];
            ASSERT_EQ(slice.lineCount, 5) << "stave " << s << " slice " << j;
            EXPECT_NEAR(record.lineDistance, (slice.lineY[4] - slice.lineY[0]) / 4.0, 1)
                << "stave " << s << " slice " << j;
        }
    }
}

// A MuseScore lead sheet in Bravura (tests/data/recognition/staves) whose last system holds two measures, a
// third of the page wide: only the segment finder reaches it, and there its fourth line, cut at the left by
// the clef, starts too late to be gathered; completed before the staves are judged, the stave keeps it and
// all six staves are found.
TEST(PagePreparation, AShortLastSystemIsFoundWithTheLineItsClefCuts)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "musescore-bravura-short-last-system.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 6);
    EXPECT_EQ(TStaveRecord::ValidLineCount(block.records[5].slices[0]), 5);
}

// The last page of a MuseScore piano piece (tests/data/recognition/staves): one system of two measures a
// third of the page wide at its left, the page's right half blank (its top rows) or strewn with specks (the
// whole page, speckled). Such a half aligns about as well at any slope, and its tilt, taken for a bow
// against the other half's, turned the page by four degrees, where no stave was found. The page stays
// level and both staves are found.
TEST(PagePreparation, AShortSystemBesideAHalfPageWithoutLinesKeepsThePageLevel)
{
    for (const char* name : {"musescore-short-system-at-the-left-of-a-blank-page.tif",
                             "musescore-speckled-page-short-system-at-the-left.tif"}) {
        CGear holder;
        vl::TPageLevelling done;
        ASSERT_TRUE(vl::test::loadLevelled(
            holder, vl::test::sourceDir() + "/tests/data/recognition/staves/" + name, done))
            << name;
        EXPECT_FALSE(done.turned) << name;
        EXPECT_NEAR(done.tiltDegrees, 0.0, 0.05) << name;
        CPageRecognizer recognizer;
        ASSERT_NE(vl::test::prepare(recognizer, *holder.GetImageHandle()), 0) << name;
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.ValidCount(), 2) << name;
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(TStaveRecord::ValidLineCount(block.records[s].slices[0]), 5) << name << " stave " << s;
            EXPECT_LT(block.records[s].left, 140) << name << " stave " << s;
            EXPECT_GT(block.records[s].right, 1050) << name << " stave " << s;
        }
    }
}

// The same kind of last page (one piano system of two measures a third of the page wide, at its left),
// blurred or thinned until most of its lines are wiped: no line crosses the page's middle, and the lines
// left are too few for the segment finder. The classic finder looks for them where the page's long
// strokes stand and places the wiped ones, so both staves are found whole.
TEST(PagePreparation, AShortSystemWhoseLinesWereMostlyWipedIsFoundAtItsSide)
{
    for (const char* name : {"musescore-blurred-short-last-system-lines-wiped.tif",
                             "musescore-thinned-short-last-system-lines-wiped.tif"}) {
        CGear holder;
        CPageRecognizer recognizer;
        ASSERT_TRUE(prepareLevelledStavesFile(holder, recognizer, name)) << name;
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.ValidCount(), 2) << name;
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(TStaveRecord::ValidLineCount(block.records[s].slices[0]), 5) << name << " stave " << s;
            EXPECT_LT(block.records[s].left, 200) << name << " stave " << s;
            EXPECT_GT(block.records[s].right, 900) << name << " stave " << s;
        }
    }
}

TEST(PagePreparation, RejectsATextBlockBySolidArea)
{
    DrawnPage page(2480, 1400);
    page.stave(200, 2280, 200, 20, 3);
    // Rows of a dark block look like lines across the middle.
    page.stave(200, 2280, 800, 20, 3);
    page.stave(200, 2280, 1100, 20, 3);
    // Five dark stripes at the distance of staff lines: a picture or a text block.
    for (int y = 500; y < 600; y += 20)
        page.fill(400, y, 2000, y + 19);
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.count, 3);
    EXPECT_LE(std::abs(block.records[0].slices[0].lineY[0] - 200), 2);
    EXPECT_LE(std::abs(block.records[1].slices[0].lineY[0] - 800), 2);
}

TEST(PagePreparation, FindsAStaveTouchingTheLeftEdge)
{
    DrawnPage page(2480, 500);
    const std::vector<int> rows = page.stave(0, 2200, 200, 20, 3);
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    expectStaves(*recognizer.GetStaveBlock(), {rows}, 0, 2200, 20, 2);
}

TEST(PagePreparation, CutsTwoColumnsSideBySide)
{
    DrawnPage page(2480, 500);
    page.stave(100, 1150, 200, 20, 3);
    page.stave(1330, 2380, 200, 20, 3);
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.count, 2);
    const TStaveRecord& left = block.records[0];
    const TStaveRecord& right = block.records[1];
    EXPECT_EQ(left.splitFlags, kSplitLeftPart | kSplitLeftFirst | kSplitLeftLast);
    EXPECT_EQ(right.splitFlags, kSplitRightPart | kSplitRightFirst | kSplitRightLast);
    EXPECT_GE(left.right, 1150 - 10);
    EXPECT_LE(left.right, 1330);
    EXPECT_GE(right.left, 1150);
    EXPECT_LE(right.left, 1330 + 10);
    EXPECT_EQ(left.slices[left.sliceCount - 1].x, left.right);
    EXPECT_EQ(right.slices[0].x, right.left);
    EXPECT_LE(std::abs(left.left - 100), 40);
    EXPECT_LE(std::abs(right.right - 2380), 40);
}

TEST(PagePreparation, KeepsThirtySixStavesAndWarnsOnce)
{
    DrawnPage page(1200, 37 * 130 + 200);
    for (int s = 0; s < 37; ++s)
        page.stave(100, 1100, 100 + 130 * s, 14, 2);
    RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    EXPECT_EQ(block.count, 36);
    ASSERT_EQ(questions.texts.size(), 1u);
    EXPECT_EQ(questions.texts[0], "This version recognize up to 36 staves on page.");
    EXPECT_EQ(questions.captions[0], "WARNING");
    EXPECT_LE(std::abs(block.records[35].slices[0].lineY[0] - (100 + 130 * 35)), 2);
}

TEST(PagePreparation, SecondPageSeesNothingOfTheFirst)
{
    DrawnPage first(2480, 1200);
    for (int top : {200, 500, 800})
        first.stave(200, 2280, top, 20, 3);
    DrawnPage second(2480, 600);
    const std::vector<int> rows = second.stave(300, 2100, 300, 18, 3);
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, first, 300), 1);
    ASSERT_EQ(recognizer.GetStaveBlock()->count, 3);
    recognizer.GetBarlineTable()[2].slots[0].left = 5; // as barline detection would
    recognizer.GetSpaceBarlineTable()[1].slots[3].kind = 2;
    ASSERT_EQ(vl::test::prepare(recognizer, second, 300), 1);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    expectStaves(block, {rows}, 300, 2100, 18, 2);
    for (int s = 1; s < kMaxStaves; ++s)
        EXPECT_EQ(block.records[s].sliceCount, 0);
    EXPECT_EQ(recognizer.GetBarlineTable()[2].slots[0].left, 0);
    EXPECT_EQ(recognizer.GetSpaceBarlineTable()[1].slots[3].kind, 0);
}

class PageResolution : public testing::TestWithParam<int>
{
};

TEST_P(PageResolution, FindsTheSameStaves)
{
    const int dpi = GetParam();
    const auto at = [&](int pixels300) { return pixels300 * dpi / 300; };
    DrawnPage page(at(2100), at(900));
    std::vector<std::vector<int>> rows;
    for (int top : {200, 550})
        rows.push_back(page.stave(at(150), at(1950), at(top), at(20), std::max(1, at(3))));
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, dpi), 1);
    expectStaves(*recognizer.GetStaveBlock(), rows, at(150), at(1950), at(20), std::max(2, at(20) / 4));
}

INSTANTIATE_TEST_SUITE_P(Dpi, PageResolution, testing::Values(150, 300, 600, 1200));

// A stave is five even lines long against their own spacing, wherever it stands on the page: short
// staves that do not reach the page's middle are found, a stack of ledger lines is not.
TEST(PagePreparation, FindsShortStavesWhereverTheyStand)
{
    struct Stave
    {
        int x0, x1, top;
    };
    struct Case
    {
        const char* name;
        std::vector<Stave> staves;
        // Three notes high above a stave, each with five ledger lines.
        bool ledgerStack;
    };
    const std::vector<Case> cases = {
        {"one measure at the left", {{150, 650, 200}}, false},
        {"eight spaces at the left", {{150, 310, 200}}, false},
        {"a short piece at the right", {{1600, 2300, 200}, {1600, 2300, 500}}, false},
        {"an indented first system beside the middle",
         {{1400, 2300, 200}, {150, 2300, 500}, {150, 2300, 800}},
         false},
        {"ledger lines above a short stave", {{150, 900, 500}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnPage page(2480, 1000);
        for (const Stave& s : c.staves)
            page.stave(s.x0, s.x1, s.top, 20, 3);
        if (c.ledgerStack)
            for (int note = 0; note < 3; ++note)
                for (int y = 200; y < 300; y += 20)
                    page.line(300 + 84 * note, 344 + 84 * note, y, 3);
        CPageRecognizer recognizer;
        ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.count, int(c.staves.size()));
        for (int s = 0; s < block.count; ++s) {
            const Stave& drawn = c.staves[std::size_t(s)];
            const TStaveRecord& record = block.records[s];
            EXPECT_LE(std::abs(record.left - drawn.x0), 40) << "stave " << s;
            EXPECT_LE(std::abs(record.right - drawn.x1), 40) << "stave " << s;
            EXPECT_EQ(record.slices[0].lineCount, 5) << "stave " << s;
            EXPECT_LE(std::abs(record.slices[0].lineY[0] - drawn.top), 2) << "stave " << s;
        }
    }
}

// Engraved pages (tests/data/recognition/short-staves, their LilyPond sources beside them): one measure
// at the head of an A4 page, and a short piece whose first system is indented past the page's middle.
TEST(PagePreparation, FindsTheStavesOfShortEngravedPages)
{
    struct Case
    {
        const char* file;
        int staves;
        int firstLeftAtLeast; // the first stave's left end
    };
    for (const Case& c : {Case{"one-measure.tif", 1, 0}, Case{"indented.tif", 2, 1240}}) {
        SCOPED_TRACE(c.file);
        RasterImage* page =
            vl::test::loadPage(vl::test::sourceDir() + "/tests/data/recognition/short-staves/" + c.file);
        ASSERT_NE(page, nullptr);
        CPageRecognizer recognizer;
        ASSERT_NE(vl::test::prepare(recognizer, page), 0);
        DeleteImage(page);
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.count, c.staves);
        EXPECT_GE(block.records[0].left, c.firstLeftAtLeast);
        for (int s = 0; s < block.count; ++s)
            EXPECT_EQ(block.records[s].slices[0].lineCount, 5) << "stave " << s;
    }
}

// Two one-measure examples engraved side by side on one line of the page (the example of
// tests/data/recognition/short-staves twice): two staves, marked as the left and the right part of the
// line, each with its own barline, whether the right one stands clear of the page's middle (no stave
// crosses it) or across it (the classic finder reads that one and the other is added to it).
TEST(PagePreparation, FindsTwoShortStavesSideBySide)
{
    RasterImage* example =
        vl::test::loadPage(vl::test::sourceDir() + "/tests/data/recognition/short-staves/one-measure.tif");
    ASSERT_NE(example, nullptr);
    const int left = kSplitLeftPart | kSplitLeftFirst | kSplitLeftLast;
    const int right = kSplitRightPart | kSplitRightFirst | kSplitRightLast;
    for (const int shift : {1300, 1000}) {
        SCOPED_TRACE(shift);
        // The example's first 700 columns and 300 rows hold its stave, clef, notes and barline.
        DrawnPage page(2480, 800);
        for (int y = 0; y < 300; ++y) {
            const BYTE* row = GetImageRow(example, y);
            for (int x = 0; x < 700; ++x)
                if ((row[x >> 3] & (0x80 >> (x & 7))) == 0) {
                    page.ink(x, y + 200);
                    page.ink(x + shift, y + 200);
                }
        }
        CPageRecognizer recognizer;
        ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.count, 2);
        EXPECT_EQ(block.records[0].splitFlags, left);
        EXPECT_EQ(block.records[1].splitFlags, right);
        EXPECT_LT(block.records[0].right, shift);
        EXPECT_GE(block.records[1].left, shift);
        EXPECT_EQ(block.records[0].slices[0].lineY[0], block.records[1].slices[0].lineY[0]);
        ASSERT_EQ(recognizer.GetBarlines(), 1);
        for (int s = 0; s < 2; ++s) {
            const TBarlineList& bars = recognizer.GetBarlineTable()[s];
            ASSERT_GE(BarlineCount(bars), 2) << "stave " << s;
            for (int b = 1; b < BarlineCount(bars); ++b) {
                EXPECT_GE(bars.slots[b].left, block.records[s].left - 20) << "stave " << s;
                EXPECT_LE(bars.slots[b].right, block.records[s].right + 20) << "stave " << s;
            }
        }
    }
    DeleteImage(example);
}

TEST(PagePreparation, OddPagesRunWithoutAStave)
{
    struct Case
    {
        int width, height;
        bool ink;
    };
    for (const Case& c : {Case{2480, 3508, true}, Case{2480, 3508, false}, Case{2480, 1, true},
                          Case{1, 3508, true}, Case{1, 1, true}, Case{40, 40, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        DrawnPage page(c.width, c.height);
        if (c.ink)
            page.fill(0, 0, c.width, c.height);
        RecordingQuestions questions;
        CPageRecognizer recognizer(&questions);
        vl::test::prepare(recognizer, page, 300);
        EXPECT_TRUE(questions.texts.empty());
        if (recognizer.GetStaveBlock()) {
            EXPECT_EQ(recognizer.GetStaveBlock()->count, 0);
        }
    }
}

TEST(PagePreparation, RefusesAPageTooLargeForPageCoordinates)
{
    RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    recognizer.SetDpi(300);
    recognizer.SetPageSize(40000, 100);
    std::vector<BYTE> bits(5000 * 100, 0xff);
    EXPECT_EQ(recognizer.PreparePage(bits.data()), 0);
    ASSERT_EQ(questions.texts.size(), 1u);
    recognizer.SetPageSize(100, 12000);
    EXPECT_EQ(recognizer.PreparePage(bits.data()), 0);
    EXPECT_EQ(questions.texts.size(), 2u);
}

TEST(PageRecognizer, ScaleValuesFromTheResolution)
{
    CPageRecognizer recognizer;
    recognizer.SetResolution(0, 0);
    EXPECT_EQ(recognizer.GetDpi(), 300);
    EXPECT_EQ(recognizer.GetPageUnit(), 4);
    EXPECT_EQ(recognizer.GetDpiSixth(), 50);
    recognizer.SetResolution(7874, 7874); // 200 dpi
    EXPECT_EQ(recognizer.GetDpi(), 200);
    EXPECT_EQ(recognizer.GetPageUnit(), 3);
    EXPECT_EQ(recognizer.GetDpiSixth(), 33);
    // The image library's own headers (whole dpi x 39, as the levelling stores its choice) read exactly,
    // true pixels per metre as their nearest dpi, each direction on its own.
    struct Case
    {
        long x, y;
        int dpi;
    };
    for (const Case c : {Case{300 * 39, 300 * 39, 300}, Case{384 * 39, 384 * 39, 384},
                         Case{11811, 11811, 300}, Case{300 * 39, 15748, 350}, Case{-5, -5, 300}}) {
        recognizer.SetResolution(c.x, c.y);
        EXPECT_EQ(recognizer.GetDpi(), c.dpi) << c.x << " " << c.y;
    }
    recognizer.SetResolution(384 * 39, 384 * 39);
    EXPECT_EQ(recognizer.GetPageUnit(), 6);
    recognizer.SetDpi(127);
    EXPECT_EQ(recognizer.GetPageUnit(), 1);
    recognizer.SetDpi(128);
    EXPECT_EQ(recognizer.GetPageUnit(), 2);
    recognizer.SetPageSize(2550, 3300);
    EXPECT_EQ(recognizer.GetPageInfo().bytesPerRow, 320);
    EXPECT_EQ(recognizer.GetPageInfo().imageSize, 320u * 3300u);
}

TEST(ClassicStaffFinder, MergeThresholdFallsBackToTheResolutionDefault)
{
    struct Case
    {
        int dpi, threshold;
    };
    for (const Case& c :
         {Case{150, 1 + 4 + 2}, Case{300, 11}, Case{400, 3 + 12 - 4}, Case{600, 4 + 18 - 8}}) {
        DrawnPage page(2480, 400);
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, page, c.dpi);
        // Short candidates only: no pair to estimate the gap from.
        TLongRunList list{};
        for (int k = 1; k <= 3; ++k) {
            TLongRun& run = list[std::size_t(k)];
            run.w[kRunLeftX] = run.w[kRunCentreLeft] = 1100;
            run.w[kRunRightX] = run.w[kRunCentreRight] = 1300;
            run.w[kRunLeftY] = run.w[kRunRightY] = run.w[kRunMiddleY] = std::int16_t(100 + 20 * k);
        }
        list[0].w[kRunsCount] = 4;
        EXPECT_EQ(recognizer.EstimateLineGap(list), 0);
        recognizer.MergeCloseLongRuns(list);
        EXPECT_EQ(list[0].w[kRunsMergeGap], c.threshold) << c.dpi << " dpi";
        EXPECT_EQ(list[0].w[kRunsCount], 4) << "lines 20 rows apart stay apart";
    }
}

TEST(ClassicStaffFinder, SteepLinesDoNotStartAStave)
{
    DrawnPage page(2480, 600);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    for (const int rise : {100, 140}) {
        TLongRunList list{};
        for (int k = 1; k <= 5; ++k) {
            TLongRun& run = list[std::size_t(k)];
            run.w[kRunLeftX] = 200;
            run.w[kRunRightX] = 2200;
            run.w[kRunCentreLeft] = 1140;
            run.w[kRunCentreRight] = 1340;
            run.w[kRunLeftY] = std::int16_t(100 + 20 * k);
            run.w[kRunRightY] = std::int16_t(100 + 20 * k + rise);
            run.w[kRunMiddleY] = run.w[kRunSecondMiddleY] = std::int16_t(100 + 20 * k + rise / 2);
        }
        list[0].w[kRunsCount] = 6;
        list[0].w[kRunsLineDistance] = 20;
        list[0].w[kRunsMergeGap] = 11;
        TWorkStave stave;
        // 100 rows over 2000 is a slope of 51/1024; 140 rows is 71/1024, steeper than 63.
        EXPECT_EQ(recognizer.GroupStaveLines(1, stave, list), rise == 100 ? 5 : 0) << rise;
    }
}

// On a guitar page the page's line distance can come out below the window of distances (8 rows against a
// window from 11): a line 24 rows, three such distances, under a first pair 20 rows apart is the stave's
// third line, not the end of three gaps with two wiped lines in them.
TEST(ClassicStaffFinder, APageDistanceBelowTheWindowPlacesNoWipedLines)
{
    DrawnPage page(2480, 600);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    TLongRunList list{};
    const int rows[] = {120, 140, 164};
    for (int k = 1; k <= 3; ++k) {
        TLongRun& run = list[std::size_t(k)];
        run.w[kRunLeftX] = 200;
        run.w[kRunRightX] = 2200;
        run.w[kRunCentreLeft] = 1140;
        run.w[kRunCentreRight] = 1340;
        run.w[kRunLeftY] = run.w[kRunRightY] = run.w[kRunMiddleY] = run.w[kRunSecondMiddleY] =
            std::int16_t(rows[k - 1]);
    }
    list[0].w[kRunsCount] = 4;
    list[0].w[kRunsLineDistance] = 8;
    list[0].w[kRunsMergeGap] = 11;
    TWorkStave stave;
    ASSERT_EQ(recognizer.GroupStaveLines(1, stave, list), 3);
    EXPECT_EQ(stave.w[kWsEnd] - stave.w[kWsFirst], 3);
}

TEST(StaveSlice, InterpolatesBetweenSlicesAndCopiesEnds)
{
    TStaveRecord record;
    record.left = 100;
    record.right = 300;
    record.sliceCount = 3;
    const int xs[3] = {105, 200, 300};
    const int tops[3] = {100, 103, 100};
    for (int j = 0; j < 3; ++j) {
        record.slices[j].x = xs[j];
        record.slices[j].lineCount = 2;
        record.slices[j].lineY[0] = tops[j];
        record.slices[j].lineY[1] = tops[j] + 20;
        record.slices[j].lineDistance = 7;
    }
    struct Case
    {
        int x, result, x_out, line0;
    };
    for (const Case& c : {Case{100, 0, 105, 100}, Case{50, 0, 105, 100}, Case{300, 0, 300, 100},
                          Case{400, 0, 300, 100}, Case{152, 1, 152, 101}, Case{250, 1, 250, 102}}) {
        TStaveSlice slice;
        slice.x = c.x;
        EXPECT_EQ(GetStaveSliceAtX(slice, record), c.result) << c.x;
        EXPECT_EQ(slice.x, c.x_out) << c.x;
        EXPECT_EQ(slice.lineY[0], c.line0) << c.x;
        EXPECT_EQ(slice.lineCount, 2);
        EXPECT_EQ(slice.lineDistance, 7);
    }
    // 103 to 100 halfway: 102 (truncation toward zero).
    TStaveSlice slice;
    slice.x = 250;
    GetStaveSliceAtX(slice, record);
    EXPECT_EQ(slice.lineY[1], 122);

    // A slice without lines gives only its count and distance; a record of one slice copies slice 0.
    record.slices[0].lineCount = 0;
    slice = TStaveSlice();
    slice.x = 150;
    EXPECT_EQ(GetStaveSliceAtX(slice, record), 1);
    EXPECT_EQ(slice.lineCount, 0);
    EXPECT_EQ(slice.lineY[0], 0);
    record.sliceCount = 1;
    slice.x = 150;
    EXPECT_EQ(GetStaveSliceAtX(slice, record), 0);
    EXPECT_EQ(slice.x, 105);
    record.sliceCount = 500; // a damaged count never reads past the record
    slice.x = 299;
    EXPECT_EQ(GetStaveSliceAtX(slice, record), 1);

    TStaveBlock block;
    block.records[1] = record;
    block.count = 2;
    block.currentIndex = 1;
    slice.x = 50;
    EXPECT_EQ(GetCurrentStaveSliceAtX(block, slice), 0);
    EXPECT_EQ(slice.x, 105);
    block.currentIndex = 36;
    EXPECT_EQ(GetCurrentStaveSliceAtX(block, slice), 0);
    EXPECT_EQ(slice.lineCount, 0);
}

TEST(Rect16, Operations)
{
    TRect16 r;
    SetRect16(r, 10, 20, 30, 40);
    EXPECT_EQ(OffsetRect16(r, -5, 5), 1);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 25);
    EXPECT_EQ(r.right, 25);
    EXPECT_EQ(r.bottom, 45);
    EXPECT_TRUE(IsRect16Empty(TRect16{5, 5, 5, 10}));
    EXPECT_TRUE(IsRect16Empty(TRect16{5, 10, 6, 10}));
    EXPECT_FALSE(IsRect16Empty(TRect16{5, 5, 6, 6}));

    const TRect16 a{0, 0, 10, 10}, touching{10, 0, 20, 10}, apart{11, 0, 20, 10}, empty{3, 3, 3, 3};
    EXPECT_TRUE(Rect16OverlapInX(a, touching));
    EXPECT_TRUE(Rect16OverlapInX(touching, a));
    EXPECT_FALSE(Rect16OverlapInX(a, apart));
    EXPECT_FALSE(Rect16OverlapInX(a, empty));
    EXPECT_TRUE(Rect16OverlapInX(a, TRect16{2, 50, 4, 60}));

    TRect16 result{1, 2, 3, 4};
    EXPECT_FALSE(IntersectRect16(result, a, touching));
    EXPECT_EQ(result.left, 10);
    EXPECT_EQ(result.right, 10);
    EXPECT_TRUE(IntersectRect16(result, a, TRect16{5, 5, 15, 15}));
    EXPECT_EQ(result.left, 5);
    EXPECT_EQ(result.bottom, 10);
    result = TRect16{1, 2, 3, 4};
    EXPECT_FALSE(UnionRect16(result, empty, a));
    EXPECT_EQ(result.left, 1);
    EXPECT_EQ(result.bottom, 4);
    EXPECT_TRUE(UnionRect16(result, a, apart));
    EXPECT_EQ(result.left, 0);
    EXPECT_EQ(result.right, 20);

    CPageRecognizer recognizer;
    recognizer.SetPageSize(100, 50);
    TRect16 clip;
    EXPECT_TRUE(recognizer.ClipRectToPage(clip, TRect16{-5, -5, 120, 60}));
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.right, 100);
    EXPECT_EQ(clip.bottom, 50);
    EXPECT_FALSE(recognizer.ClipRectToPage(clip, TRect16{105, 0, 120, 10})) << "clipped away";
    clip = TRect16{7, 7, 7, 7};
    EXPECT_FALSE(recognizer.ClipRectToPage(clip, TRect16{5, 5, 5, 9}));
    EXPECT_EQ(clip.left, 7);

    TRect16 inside{10, 10, 20, 20};
    EXPECT_TRUE(recognizer.InflateRectInsidePage(inside, 0, 0));
    TRect16 crossing{90, 10, 98, 20};
    EXPECT_FALSE(recognizer.InflateRectInsidePage(crossing, 5, 0));
    EXPECT_EQ(crossing.left, 85);
    EXPECT_EQ(crossing.right, 100);
    TRect16 shrunk{10, 10, 20, 20};
    EXPECT_TRUE(recognizer.InflateRectInsidePage(shrunk, -6, 0));
    EXPECT_EQ(shrunk.left, 16);
    EXPECT_EQ(shrunk.right, 14);
}

TEST(ClassicStaffFinder, MeasuresThePageSkew)
{
    CPageRecognizer recognizer;
    recognizer.SetDpi(300);
    struct Case
    {
        std::vector<int> drifts;
        int skew;
    };
    for (const Case& c : {Case{{20, 20, 20}, 100}, Case{{-20, -20, -20}, -100}, Case{{0, 15, -15, 3}, 0},
                          Case{{20, 20, 0, 0, 0}, 0}, Case{{40, 41, 16}, 75}}) {
        TStaveBlock block;
        block.count = int(c.drifts.size());
        for (std::size_t k = 0; k < c.drifts.size(); ++k) {
            TStaveRecord& record = block.records[k];
            record.left = 100;
            record.right = 2100;
            record.sliceCount = 3;
            record.slices[0].x = 100;
            record.slices[0].lineY[0] = 500;
            record.slices[2].x = 2100;
            record.slices[2].lineY[0] = 500 + c.drifts[k];
        }
        EXPECT_EQ(recognizer.MeasurePageSkew(block), c.skew);
        EXPECT_EQ(block.pageSkew, c.skew);
        EXPECT_EQ(block.records[0].drift, c.drifts[0]);
    }
    // A stave no longer than 16 x dpi/6 keeps a drift of 0.
    TStaveBlock block;
    block.count = 1;
    block.records[0].right = 800;
    block.records[0].sliceCount = 2;
    block.records[0].slices[1].lineY[0] = 30;
    EXPECT_EQ(recognizer.MeasurePageSkew(block), 0);
    EXPECT_EQ(block.records[0].drift, 0);
}

TEST(PageImage, ReleasedOnceRecognized)
{
    CGear gear;
    CGear* holder = &gear;
    EXPECT_FALSE(ReleasePageImage(holder)) << "no image";
    EXPECT_EQ(holder, &gear);
    RasterImage* image = CreateBilevelImage(10, 10);
    ASSERT_EQ(gear.SetImageFrom(&image), 0);
    DeleteImage(image);
    EXPECT_TRUE(ReleasePageImage(holder));
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(gear.GetImageBits(), nullptr);
}

} // namespace

namespace {

// Small pages of random ink, stripes and noise at every resolution run through preparation without a
// read outside the page (the sanitizers watch) and leave a consistent block.
TEST(PagePreparation, RandomSmallPagesRunSafely)
{
    unsigned seed = 12345;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) & 0x7fff);
    };
    const int dpis[4] = {150, 300, 600, 1200};
    for (int round = 0; round < 60; ++round) {
        const int width = 1 + next() % 700, height = 1 + next() % 500;
        DrawnPage page(width, height);
        const int kind = round % 3;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool ink = kind == 0   ? next() % 7 == 0
                                 : kind == 1 ? (y % 9) < 2 || next() % 50 == 0
                                             : (y % 6) == 0 && x % 40 < 38;
                if (ink)
                    page.ink(x, y);
            }
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, page, dpis[round % 4]);
        const TStaveBlock* block = recognizer.GetStaveBlock();
        ASSERT_NE(block, nullptr);
        ASSERT_GE(block->count, 0);
        ASSERT_LE(block->count, kMaxStaves);
        for (int s = 0; s < block->count; ++s) {
            const TStaveRecord& record = block->records[s];
            EXPECT_GE(record.sliceCount, 1);
            EXPECT_LE(record.sliceCount, kMaxStaveSlices);
            for (int j = 1; j < record.sliceCount; ++j)
                EXPECT_GT(record.slices[j].x, record.slices[j - 1].x);
        }
    }
}

} // namespace

namespace {

// Setting 531 chooses the segment finder.
TEST(PagePreparation, SettingChoosesTheStaffFinder)
{
    IPropertiesOwner program;
    program.CreateSettingsSet(0);
    program.GetBuilder().AddBool(531, 0, TRUE);
    IPropertiesOwner::SetProgramSettings(&program);
    DrawnPage page(2480, 500);
    page.stave(200, 2280, 200, 20, 3);
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    ASSERT_EQ(recognizer.GetStaveBlock()->count, 1);
    // The segment finder exports nine slices with every line's row.
    EXPECT_EQ(recognizer.GetStaveBlock()->records[0].sliceCount, 9);
    EXPECT_EQ(recognizer.GetStaveBlock()->records[0].slices[4].lineCount, 5);
    program.SetSettingBool(531, false);
    EXPECT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    EXPECT_EQ(recognizer.GetStaveBlock()->count, 1);
    IPropertiesOwner::SetProgramSettings(nullptr);
}

} // namespace

namespace {

// The split copies a group into the block: a full block refuses it and stays as it was.
TEST(ClassicStaffFinder, SplitNeedsRoomInTheBlock)
{
    DrawnPage page(2480, 500);
    page.stave(100, 1150, 200, 20, 3);
    page.stave(1330, 2380, 200, 20, 3);
    CPageRecognizer recognizer;
    ASSERT_EQ(vl::test::prepare(recognizer, page, 300), 1);
    TStaveRecord whole;
    whole.left = 100;
    whole.right = 2380;
    whole.lineDistance = 20;
    whole.sliceCount = 3;
    const int xs[3] = {100, 1240, 2380};
    for (int j = 0; j < 3; ++j) {
        whole.slices[j].x = xs[j];
        whole.slices[j].lineCount = 5;
        for (int l = 0; l < 5; ++l)
            whole.slices[j].lineY[l] = 200 + 20 * l;
    }
    for (const int count : {35, 36}) {
        TStaveBlock block;
        block.count = count;
        for (int s = 0; s < count; ++s)
            block.records[s] = whole;
        EXPECT_EQ(recognizer.SplitSideBySideSystems(block), 1);
        if (count == 35) {
            ASSERT_EQ(block.count, 36);
            EXPECT_EQ(block.records[0].splitFlags, kSplitLeftPart | kSplitLeftFirst | kSplitLeftLast);
            EXPECT_EQ(block.records[1].splitFlags, kSplitRightPart | kSplitRightFirst | kSplitRightLast);
            EXPECT_EQ(block.records[2].splitFlags, 0);
            EXPECT_EQ(block.records[35].splitFlags, 0);
        } else {
            EXPECT_EQ(block.count, 36);
            for (int s = 0; s < 36; ++s)
                EXPECT_EQ(block.records[s].splitFlags, 0);
        }
    }
}

} // namespace

// Three staves of a thinned MuseScore page (tests/data/recognition/staves). The middle one lost its two
// top lines; the stems of the notes on its three lines end in heads and beams two distances below them,
// where its wiped lines would stand if they lay below. Only the barlines, whose ends stand free, tell
// where the wiped lines lay: above.
TEST(PagePreparation, SeatsTheWipedLinesOfAThinnedStaveByItsBarlinesNotItsStems)
{
    CPageRecognizer recognizer;
    ASSERT_NE(prepareStavesFile(recognizer, "musescore-thinned-lines-wiped-above.tif"), 0);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 3);
    const TStaveRecord& record = block.records[1];
    for (int j = 0; j < record.ValidSliceCount(); ++j) {
        ASSERT_EQ(record.slices[j].lineCount, 5) << "slice " << j;
        EXPECT_NEAR(record.slices[j].lineY[0], 494, 3) << "slice " << j;
        EXPECT_NEAR(record.slices[j].lineY[4], 578, 3) << "slice " << j;
    }
}

// Staves of blurred 200-dpi MuseScore pages turned level (tests/data/recognition/staves) whose bottom line
// was wiped out. The guitar staff's barlines that tell are a start repeat's thick line, half a distance
// wide from end to end; the other stave's stems that mislead are a half note's, ending in the top of its
// hollow head above the stave. The wiped line is placed below the four left, not above them.
TEST(PagePreparation, SeatsAWipedBottomLineByThickBarlinesNotHalfNoteStems)
{
    struct WipedBelow
    {
        const char* file;
        int top, bottom; // the printed rows of the stave's outer lines
    };
    const WipedBelow cases[] = {
        {"musescore-guitar-blurred-line-wiped-below-repeat.tif", 119, 199},
        {"musescore-blurred-line-wiped-below-half-note.tif", 104, 184},
    };
    for (const WipedBelow& c : cases) {
        SCOPED_TRACE(c.file);
        CPageRecognizer recognizer;
        ASSERT_NE(prepareStavesFile(recognizer, c.file), 0);
        const TStaveRecord& record = recognizer.GetStaveBlock()->records[0];
        ASSERT_GE(record.ValidSliceCount(), 3);
        for (int j = 0; j < record.ValidSliceCount(); ++j) {
            ASSERT_EQ(record.slices[j].lineCount, 5) << "slice " << j;
            EXPECT_NEAR(record.slices[j].lineY[0], c.top, 3) << "slice " << j;
            EXPECT_NEAR(record.slices[j].lineY[4], c.bottom, 3) << "slice " << j;
        }
    }
}

// MuseScore piano pages whose staff lines a blur or a thinning wiped out everywhere, levelled and scaled as
// the run does it: the stubs that the stems and barlines keep of the lines find every stave, none in the
// gaps between the staves of a system, each on its printed rows where it crosses the page's middle.
TEST(PagePreparation, FindsTheStavesOfPagesWithEveryLineWipedFromTheirStubs)
{
    struct WipedPage
    {
        const char* file;
        // The top and the bottom line of every stave, as printed, at the page's middle.
        std::vector<std::pair<int, int>> staves;
    };
    const WipedPage pages[] = {
        // Blurred; the levelling, which finds no line to measure, turns the page a degree.
        {"musescore-blurred-piano-page-every-line-wiped.tif",
         {{472, 555},
          {690, 774},
          {1060, 1143},
          {1278, 1362},
          {1648, 1731},
          {1866, 1950},
          {2236, 2318},
          {2454, 2538},
          {2824, 2906},
          {3042, 3126}}},
        // Thinned, a violin and a cello: the stubs' rows stand out as much at half the distance (heads on
        // the lines and in the spaces), and the barlines, a stave long, tell the one from the other.
        {"musescore-thinned-duo-page-every-line-wiped.tif",
         {{472, 555},
          {690, 774},
          {1060, 1143},
          {1278, 1362},
          {1648, 1731},
          {1866, 1950},
          {2236, 2318},
          {2454, 2538},
          {2824, 2906},
          {3042, 3126}}},
        // Thinned piano page whose fourth system holds a stretch of long notes in both staves, where no
        // stroke crosses the wiped lines: its staves run on across it, not split as two systems side by side.
        {"musescore-thinned-piano-page-long-notes-every-line-wiped.tif",
         {{263, 346},
          {482, 565},
          {878, 961},
          {1096, 1180},
          {1492, 1576},
          {1711, 1794},
          {2107, 2190},
          {2326, 2409},
          {2721, 2805},
          {2940, 3024}}},
        // Thinned, one system: the rows of most stubs stood half a distance over the cello's stave, which
        // its barlines' ends seat.
        {"musescore-thinned-duo-system-every-line-wiped.tif", {{264, 346}, {482, 565}}},
        // The top of a LilyPond piano page turned under a degree, blurred and noisy: most of its barlines,
        // broken where the blur thinned them, stepped aside at the break; each is one stroke from its top
        // to its bottom and pairs with the others of its system.
        {"lilypond-noisy-tilted-piano-half-page-every-line-wiped.tif",
         {{252, 330}, {429, 508}, {666, 744}, {882, 961}}},
    };
    for (const WipedPage& page : pages) {
        SCOPED_TRACE(page.file);
        CGear holder;
        CPageRecognizer recognizer;
        ASSERT_TRUE(prepareLevelledStavesFile(holder, recognizer, page.file));
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.ValidCount(), int(page.staves.size()));
        const int middle = recognizer.GetPageInfo().width / 2;
        for (int s = 0; s < block.ValidCount(); ++s) {
            TStaveSlice slice;
            slice.x = middle;
            GetStaveSliceAtX(slice, block.records[s]);
            ASSERT_EQ(slice.lineCount, 5) << "stave " << s;
            EXPECT_NEAR(slice.lineY[0], page.staves[std::size_t(s)].first, 3) << "stave " << s;
            EXPECT_NEAR(slice.lineY[4], page.staves[std::size_t(s)].second, 3) << "stave " << s;
        }
    }
}

// A LilyPond piano page turned 1.7 degrees, blurred and noisy, whose staff lines and most barlines were
// wiped: a reading of notes on guessed staves is worse than none, so no stave is found.
TEST(PagePreparation, RefusesTheStubsOfAPageWhoseBarlinesWereWipedWithItsLines)
{
    const char* const files[] = {
        // The top half: the few strokes left that pair cannot seat its eight staves, and the letters of
        // the title, on five rows at even gaps, are spaced unlike the stubs.
        "lilypond-noisy-tilted-half-page-lines-and-barlines-wiped.tif",
        // The whole page, levelled by its true tilt: the strokes that pair are the stems of beamed pairs
        // and the two strokes of a double barline, which seat a stave or two of each system but cross it
        // at one place only.
        "lilypond-noisy-tilted-page-lines-and-barlines-wiped.tif",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        CGear holder;
        vl::TPageLevelling done;
        ASSERT_TRUE(vl::test::loadLevelled(
            holder, vl::test::sourceDir() + "/tests/data/recognition/staves/" + file, done));
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, *holder.GetImageHandle());
        EXPECT_EQ(recognizer.GetStaveBlock()->ValidCount(), 0);
    }
}

// Pages scanned with several kinds of damage at once (tests/data/recognition/staves), levelled
// and scaled as the run does it: one stave of each is found on its printed rows at every slice.
TEST(PagePreparation, FindsTheStavesOfDamagedScansOnTheirRows)
{
    struct DamagedPage
    {
        const char* file;
        int staves;
        int stave;
        int rows[5];
    };
    const DamagedPage pages[] = {
        // A degree off, blurred and thresholded thin: the fourth stave lost its two bottom lines, and its
        // three others were traced a fifth of the page between breaks. Once its ends are traced on along
        // the lines left, its barlines, which end two distances below its third line, seat the wiped
        // lines below, not above.
        {"musescore-blurred-tilted-lines-wiped-below.tif", 10, 3, {1328, 1349, 1370, 1391, 1412}},
        // The last page of a piece, one system, scanned at 200 dpi a degree off and blurred: its lines,
        // turned once enlarged, break into dashes on two rows each. The plain reading takes three rows of
        // dashes among the beams and triplet brackets over the upper stave for its top lines; closing the
        // row gaps finds the stave on its lines, as long and inked along nearly all of them, and that
        // reading stands for the page.
        {"musescore-200dpi-tilted-system-dashes-among-beams.tif", 2, 0, {254, 274, 294, 314, 334}},
        // Blurred: two rows just over the sixth stave, at the page's distance, whose wiped neighbours the
        // ink test does not pass, are no stave of their own, though stems cross them like stubs: made one,
        // they took the stave's place, three and a half spaces up.
        {"musescore-blurred-two-line-stave-top.tif", 10, 5, {1866, 1886, 1907, 1928, 1949}},
        // A degree off, blurred and specked: under the first stave's bottom line, which the scan broke
        // into dashes, a beam runs aslant across a slice and outweighs the line in the slice's rows. Its
        // rows ramp up from the paper over many; a line's rise within two, and the line keeps its row.
        {"musescore-blurred-beam-along-a-dashed-line.tif", 2, 0, {171, 192, 213, 234, 255}},
        // Two degrees off, blurred and broken: the fourth stave kept its first and two bottom lines, and
        // a beam across the page's middle lies between the first and the fourth, off the page's distance
        // from both and twice as thick as a line. Taken for the second line, it set the stave at a
        // distance and a half, two empty rows above its top line; it is no line, and the two lines
        // standing three distances apart have the wiped ones placed between them.
        {"musescore-blurred-beam-over-wiped-lines.tif", 5, 3, {866, 887, 907, 928, 949}},
        // A guitar page at 200 dpi, two and a half degrees off and specked: the tablature's distance wins
        // the page, the notes' standing at two thirds of it. A beam across the page's middle hides the
        // first staff's second line there, so the first pair found stands two of the notes' distances
        // apart, inside the window of distances; the next gap at the notes' distance tells the line
        // between, and the staff no longer takes every other line down to the tablature's top string.
        {"lilypond-guitar-200dpi-beam-over-second-line.tif", 6, 0, {218, 233, 249, 264, 279}},
        // Two degrees off and blurred: the fourth stave kept its second and third lines, the others only
        // the stubs of its stems. Its two lines stand a row farther apart than the page's distance, and
        // the stubs three of that gap below, then two rows off its bottom line's, did not count: looked
        // for at the page's distance, they do.
        {"lilypond-tilted-blurred-stave-of-two-lines.tif", 10, 3, {1089, 1112, 1135, 1158, 1180}},
        // At 200 dpi, blurred and noisy, enlarged: the fourth and fifth staves kept two lines each, the
        // others dotted, likewise.
        {"lilypond-200dpi-blurred-staves-of-two-lines.tif", 9, 3, {962, 982, 1002, 1022, 1041}},
        // Three degrees off, blurred and broken into dashes: the title's letters over the page's middle
        // stand on three rows a line distance apart, and their stems' stubs complete them to five lines.
        // That stave, fourteen spaces long and its lines a third ink, is none: every later stave and
        // measure stood one down.
        {"musescore-tilted-blurred-dashed-page-title-on-even-rows.tif", 10, 0, {471, 492, 513, 534, 555}},
    };
    for (const DamagedPage& page : pages) {
        SCOPED_TRACE(page.file);
        CGear holder;
        CPageRecognizer recognizer;
        ASSERT_TRUE(prepareLevelledStavesFile(holder, recognizer, page.file));
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.ValidCount(), page.staves);
        const TStaveRecord& record = block.records[page.stave];
        for (int j = 0; j < record.ValidSliceCount(); ++j) {
            ASSERT_EQ(record.slices[j].lineCount, 5) << "slice " << j;
            for (int l = 0; l < 5; ++l)
                EXPECT_NEAR(record.slices[j].lineY[l], page.rows[l], 3) << "slice " << j << " line " << l;
        }
    }
}
