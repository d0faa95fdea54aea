// The clef locator's decisions and bounds: the start-clef decision table, the profile run search, the
// clef-change list, a percussion clef drawn on a stave, staves or windows it must refuse, the start clefs
// lost on some systems taken from the others, octave figures settled by the other systems (a tenor's 8
// hidden by the bass stave close beneath too), a flag beside a natural, a beamed note beside a rest and
// pieces of broken lines beside a flag that are no clef changes, and the start clefs of degraded lines.
#include "recognition/symbols/ClefLocator.h"
#include "elements/ClefChunk.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SignatureChanges.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// A page of tests/data/recognition/clefs, its staves found; false when it cannot be read.
bool prepareClefPage(CPageRecognizer& recognizer, const std::string& file)
{
    RasterImage* page = vl::test::loadPage(vl::test::sourceDir() + "/tests/data/recognition/clefs/" + file);
    if (!page)
        return false;
    const bool prepared = vl::test::prepare(recognizer, page) != 0;
    DeleteImage(page);
    return prepared;
}

} // namespace

TEST(ClefLocator, StartClefDecisionTable)
{
    struct Case
    {
        double g, f, c;
        int cKind, kind;
        bool fBesideC = false;
    };
    const Case cases[] = {
        {0.64, 0.66, 0.55, 4, -1}, // every score exactly at its threshold: the percussion test decides
        {0.65, 0.64, 0.55, 4, 1},  // G just above
        {0.65, 0.66, 0.55, 4, 0},  // G above its threshold but below an F that is not: nothing
        {0.64, 0.67, 0.55, 4, 2},  // F just above
        {0.64, 0.66, 0.56, 5, 5},  // C just above: its kind
        {0.80, 0.90, 0.10, 3, 2},  // F beats a G above its threshold
        {0.80, 0.80, 0.10, 3, 1},  // equal G and F: G
        {0.70, 0.75, 0.60, 3, 2},  // F above its threshold and above C
        {0.65, 0.66, 0.60, 3, 3},  // G above 0.64 but below C, F not above 0.66: the C kind
        {0.65, 0.70, 0.70, 5, 2},  // equal F and C: F
        {0.65, 0.60, 0.65, 4, 1},  // equal G and C: G
        {0.65, 0.66, 0.65, 4, 4},  // G below F, F not above its threshold: the C kind although c = g
        {0.50, 0.60, 0.50, 4, -1},
        {0.57, 0.80, 0.76, 4, 4, true}, // an F hit beside a C hit that passes: the C clef's right half
        {0.37, 0.93, 0.56, 4, 4, true},
        {0.27, 0.97, 0.32, 4, 2, true}, // beside a C hit that does not pass: F
        {0.80, 0.70, 0.76, 4, 1, true}, // G still beats both
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideStartClef(c.g, c.f, c.c, c.cKind, c.fBesideC), c.kind)
            << c.g << " " << c.f << " " << c.c << " " << c.fBesideC;
}

TEST(ClefLocator, ProfileRunsStopBelowFiveSixthsOrAfterALongShallowDip)
{
    //                                  0  1  2   3   4   5   6   7   8  9  10  11 12
    const std::vector<std::int16_t> p = {0, 5, 20, 30, 12, 25, 40, 20, 20, 9, 30, 30, 0};
    const int n = int(p.size());
    int start = 0, last = 0, peak = 0;
    EXPECT_EQ(FindProfileRunAt(p.data(), start, n, 12, last, peak), -1) << "not above the threshold";
    start = 3;
    // t = 12: 5t/6 = 10, so index 9 (9) ends the run; the walk left stops at index 1 (5).
    EXPECT_EQ(FindProfileRunAt(p.data(), start, n, 12, last, peak), 40);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(last, 8);
    EXPECT_EQ(peak, 6);
    start = 3;
    // t = 24: the dip at 4 (12) is at most 5t/6 = 20 and ends the run at once.
    EXPECT_EQ(FindProfileRunAt(p.data(), start, n, 24, last, peak), 30);
    EXPECT_EQ(last, 3);
    start = 11;
    EXPECT_EQ(FindProfileRunAt(p.data(), start, n, 12, last, peak), 30);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(peak, 11) << "equal values: the one found first, at the start index";
    start = n;
    EXPECT_EQ(FindProfileRunAt(p.data(), start, n, 0, last, peak), -1) << "start past the end";
}

TEST(ClefLocator, ChangeListKeepsLeftXOrderAndRefusesWhenFull)
{
    std::vector<std::int16_t> list(kClefChangeWords);
    ResetClefChanges(list.data());
    EXPECT_TRUE(InsertRectSorted(list.data(), TRect16{50, 10, 60, 40}));
    EXPECT_TRUE(InsertRectSorted(list.data(), TRect16{20, 10, 30, 40}));
    EXPECT_TRUE(InsertRectSorted(list.data(), TRect16{50, 5, 60, 40}));
    EXPECT_EQ(list[0], 16);
    EXPECT_EQ(list[1], 8) << "the last inserted entry";
    EXPECT_EQ(list[4], 20);
    EXPECT_EQ(list[8], 50);
    EXPECT_EQ(list[9], 5);
    EXPECT_EQ(list[12], 50);
    EXPECT_EQ(list[13], 10);
    while (list[0] + 4 <= kClefChangeWords)
        ASSERT_TRUE(InsertRectSorted(list.data(), TRect16{100, 0, 110, 40}));
    const std::vector<std::int16_t> full = list;
    EXPECT_FALSE(InsertRectSorted(list.data(), TRect16{0, 0, 10, 40}));
    EXPECT_EQ(list, full) << "a full list is left as it was";
    list[0] = 2;
    EXPECT_FALSE(InsertRectSorted(list.data(), TRect16{0, 0, 10, 40})) << "a damaged header";
}

namespace {

constexpr int kClefLocatorLeft = 100, kClefLocatorRight = 900, kClefLocatorTop = 100, kClefLocatorSpace = 20;

struct StavePage
{
    vl::test::DrawnPage page{1000, 400};
    std::vector<int> rows =
        page.stave(kClefLocatorLeft, kClefLocatorRight, kClefLocatorTop, kClefLocatorSpace, 1);
};

} // namespace

TEST(ClefLocator, PercussionBarsOnAStaveAreKind10)
{
    StavePage p;
    // Two bars from just under the second line down through the fourth, 0.55 spaces apart.
    const int s = kClefLocatorSpace;
    p.page.fill(kClefLocatorLeft + 30, kClefLocatorTop + s + 3, kClefLocatorLeft + 30 + 6,
                kClefLocatorTop + 3 * s + 2);
    p.page.fill(kClefLocatorLeft + 30 + 17, kClefLocatorTop + s + 3, kClefLocatorLeft + 30 + 23,
                kClefLocatorTop + 3 * s + 2);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, p.page, 300);
    const TStaveRecord record = vl::test::staveFromRows(p.rows, kClefLocatorLeft, kClefLocatorRight);
    TRect16 rect;
    EXPECT_EQ(LocateStaveStartClef(recognizer, record, rect), kClefPercussion);
    EXPECT_GE(rect.left, kClefLocatorLeft);
    EXPECT_LE(rect.left, kClefLocatorLeft + 36);
    EXPECT_GE(rect.right, kClefLocatorLeft + 42);
    // Bars 0.4 spaces apart or closer are not a pair.
    StavePage q;
    q.page.fill(kClefLocatorLeft + 30, kClefLocatorTop + s + 3, kClefLocatorLeft + 30 + 6,
                kClefLocatorTop + 3 * s + 2);
    q.page.fill(kClefLocatorLeft + 30 + 13, kClefLocatorTop + s + 3, kClefLocatorLeft + 30 + 19,
                kClefLocatorTop + 3 * s + 2);
    CPageRecognizer second;
    vl::test::prepare(second, q.page, 300);
    TRect16 none;
    EXPECT_NE(LocateStaveStartClef(
                  second, vl::test::staveFromRows(q.rows, kClefLocatorLeft, kClefLocatorRight), none),
              kClefPercussion);
}

TEST(ClefLocator, DegenerateStavesAndWindowsFindNothing)
{
    StavePage p;
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, p.page, 300);
    TRect16 rect{1, 2, 3, 4};
    // An empty stave: no clef; the out rectangle keeps what it had but never starts left of the stave.
    const TStaveRecord record = vl::test::staveFromRows(p.rows, kClefLocatorLeft, kClefLocatorRight);
    EXPECT_EQ(LocateStaveStartClef(recognizer, record, rect), 0);
    EXPECT_EQ(rect.left, kClefLocatorLeft);
    EXPECT_EQ(rect.top, 2);
    // Four lines, all lines on one row, a stave off the page's right.
    TStaveRecord four = vl::test::staveFromRows(std::vector<int>(p.rows.begin(), p.rows.end() - 1),
                                                kClefLocatorLeft, kClefLocatorRight);
    EXPECT_EQ(LocateStaveStartClef(recognizer, four, rect), 0);
    TStaveRecord flat =
        vl::test::staveFromRows(std::vector<int>(5, kClefLocatorTop), kClefLocatorLeft, kClefLocatorRight);
    EXPECT_EQ(LocateStaveStartClef(recognizer, flat, rect), 0);
    TStaveRecord off = vl::test::staveFromRows(p.rows, 5000, 6000);
    EXPECT_EQ(LocateStaveStartClef(recognizer, off, rect), 0);
    // Measure windows: reversed, off the page, on a degenerate stave; nothing is recorded.
    CLocMgrClef manager;
    std::vector<std::int16_t> list(kClefChangeWords);
    ResetClefChanges(list.data());
    LocateMeasureStartClef(recognizer, record, 0, TRect16{500, 0, 400, 0}, list.data(), manager);
    LocateMeasureStartClef(recognizer, record, 0, TRect16{2000, 0, 3000, 0}, list.data(), manager);
    LocateMeasureStartClef(recognizer, record, 0, TRect16{-300, 0, -100, 0}, list.data(), manager);
    LocateMeasureStartClef(recognizer, flat, 0, TRect16{200, 0, 400, 0}, list.data(), manager);
    LocateMeasureStartClef(recognizer, record, 0, TRect16{200, 0, 800, 0}, list.data(), manager);
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(list[0], 4);
}

// Every system repeats its staves' clefs: a start clef the matchers lost is the one the same stave starts
// with most often in the systems with as many staves, on a tie the nearest earlier system's, else the
// nearest later one's, its box moved along.
TEST(ClefLocator, LostStartClefsAreTheSameStavesClefInTheNeighbouringSystems)
{
    // Three systems of two staves, then one of a single stave; staves 120 pixels apart, each system
    // 10 pixels further right.
    const std::vector<TSystemStaves> systems{{0, 2}, {2, 2}, {4, 2}, {6, 1}};
    std::vector<TStaveRecord> records;
    for (int s = 0; s < 7; ++s) {
        const int top = 100 + 120 * s, left = 50 + 10 * (s / 2);
        records.push_back(vl::test::staveFromRows(
            std::vector<int>{top, top + 20, top + 40, top + 60, top + 80}, left, 2000));
    }
    records[5].slices[0].lineCount = 0; // a stave whose start has no lines takes nothing
    const auto clef = [](int kind, int value, int left, int top) {
        return TStartClef{
            kind, value,
            TRect16{std::int16_t(left), std::int16_t(top), std::int16_t(left + 40), std::int16_t(top + 120)}};
    };
    std::vector<TStartClef> clefs(7);
    clefs[2] = clef(kClefG2, kClefG2OctaveDown, 62, 330); // the second system's treble clef with its 8
    clefs[3] = clef(kClefF4, kClefF4, 64, 460);
    clefs[4] = clef(kClefC3, kClefC3, 75, 580);
    BorrowLostStartClefs(systems, records.data(), clefs);

    struct Case
    {
        int stave, kind, value, left, top;
    };
    for (const Case c :
         {Case{0, kClefG2, kClefG2OctaveDown, 52, 90}, // lost before the first found: the next
          Case{1, kClefF4, kClefF4, 54, 220}, Case{2, kClefG2, kClefG2OctaveDown, 62, 330}, // found: kept
          Case{4, kClefC3, kClefC3, 75, 580}, // found: kept, though the earlier differs
          Case{5, 0, 0, 0, 0},                // no lines at its start
          Case{6, 0, 0, 0, 0}}) {             // no system of one stave found it
        const TStartClef& got = clefs[std::size_t(c.stave)];
        EXPECT_EQ(got.kind, c.kind) << c.stave;
        EXPECT_EQ(got.value, c.value) << c.stave;
        if (c.kind != 0) {
            EXPECT_EQ(got.box.left, c.left) << c.stave;
            EXPECT_EQ(got.box.top, c.top) << c.stave;
            EXPECT_EQ(got.box.right - got.box.left, 40) << c.stave;
        }
    }

    // A lost clef after found ones takes the nearest earlier system's, not a later one's.
    std::vector<TStartClef> later(7);
    later[0] = clef(kClefF4, kClefF4, 50, 90);
    later[4] = clef(kClefC4, kClefC4, 70, 570);
    BorrowLostStartClefs(systems, records.data(), later);
    EXPECT_EQ(later[2].kind, kClefF4);
    EXPECT_EQ(later[2].box.left, 60);
    EXPECT_EQ(later[2].box.top, 330);

    // One misread start clef does not spread: the clef the stave starts with most often wins.
    const std::vector<TSystemStaves> single{{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    std::vector<TStartClef> misread(4);
    misread[0] = clef(kClefG2, kClefG2, 50, 90);
    misread[1] = clef(kClefF4, kClefF4, 50, 210);
    misread[3] = clef(kClefG2, kClefG2, 60, 450);
    BorrowLostStartClefs(single, records.data(), misread);
    EXPECT_EQ(misread[2].kind, kClefG2);
    EXPECT_EQ(misread[2].box.top, 330);
}

// A stave engraved by LilyPond (tests/data/recognition/clefs) with a natural before a flagged eighth in
// its first measure: the flag crosses the upper spaces beside the natural's stem where a bass clef's dots
// would stand, but no dot stands apart in its space, so no measure of the stave gets a clef change.
TEST(ClefLocator, NaturalBeforeAFlaggedNoteIsNoBassClef)
{
    CPageRecognizer recognizer;
    ASSERT_TRUE(prepareClefPage(recognizer, "lilypond-natural-and-flag.tif"));
    ASSERT_EQ(recognizer.GetStaveBlock()->ValidCount(), 1);
    ASSERT_NE(recognizer.GetBarlines(), 0);
    const TStaveRecord& record = recognizer.GetStaveBlock()->records[0];
    TRect16 start;
    EXPECT_EQ(LocateStaveStartClef(recognizer, record, start), kClefG2);
    // Every measure from the start clef on, the last one up to the stave's end.
    const TBarlineList& barlines = recognizer.GetBarlineTable()[0];
    std::vector<int> ends{start.right};
    for (int b = 1; b < BarlineCount(barlines); ++b)
        if (barlines.slots[b].left > start.right)
            ends.push_back(barlines.slots[b].left);
    ends.push_back(record.right);
    CLocMgrClef manager;
    std::vector<std::int16_t> list(kClefChangeWords);
    ResetClefChanges(list.data());
    for (std::size_t m = 1; m < ends.size(); ++m)
        LocateMeasureStartClef(recognizer, record, 0,
                               TRect16{std::int16_t(ends[m - 1] + 8), 0, std::int16_t(ends[m]), 0},
                               list.data(), manager);
    EXPECT_EQ(manager.Count(), 0);
}

// Two lines of a LilyPond page in the alto clef, bowed across the page as a curled scan bows them
// (tests/data/recognition/clefs), with no time signature after the first line: the measures' clef search
// starts past each line's start signs, so the start clef is not found again there and read against the
// lines far into the bowed stave, where they stand a space higher, as a clef change to another C clef.
TEST(ClefLocator, ABowedLinesStartClefIsNoClefChange)
{
    CRecogPageResult result(nullptr, 0);
    ASSERT_TRUE(vl::test::recognizeDataPage("clefs/lilypond-alto-clefs-bowed.tif", result));
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    ASSERT_GE(grid.GetSystemCount(), 6);
    int clefs = 0;
    for (int i = 0; i < grid.GetSystemCount(); ++i)
        for (const CMeasureChunk* chunk : grid.GetSystem(i)->GetMeasureAt(0)->GetChunks())
            if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk)) {
                ++clefs;
                EXPECT_EQ(clef->GetKind() & ~128, CClefChunk::kAlto) << "measure column " << i;
            }
    EXPECT_EQ(clefs, 2);
}

// Lines of degraded pages (tests/data/recognition/clefs) whose start clefs each stave must read: a bass
// clef printed thin by LilyPond, whose head and arc the stroke's waist parts, the same on a thinned scan
// of a large staff, where the arc rises out of the waist's valley a column later, and MuseScore treble
// clefs on a bowed scan, which reach further above the stave than the rules once allowed, and a LilyPond
// alto clef scanned at 200 dpi with specks about it, whose bows and the sharp after them score above its
// threshold as a bass clef's head and dots, a quarter of the stave's height right of the C clef found.
TEST(ClefLocator, StartClefsOfDegradedLines)
{
    struct Case
    {
        const char* file;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"lilypond-bass-clef-thin.tif", {kClefG2, kClefF4}},
        {"lilypond-bass-clef-thinned-large-staff.tif", {kClefG2, kClefF4}},
        {"musescore-treble-clefs-bowed.tif", {kClefG2, kClefG2, kClefG2, kClefF4}},
        {"lilypond-200dpi-specked-alto-clef.tif", {kClefC3}},
    };
    for (const Case& c : cases) {
        CPageRecognizer recognizer;
        ASSERT_TRUE(prepareClefPage(recognizer, c.file)) << c.file;
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.ValidCount(), int(c.kinds.size())) << c.file;
        for (int s = 0; s < block.ValidCount(); ++s) {
            TRect16 rect;
            EXPECT_EQ(LocateStaveStartClef(recognizer, block.records[s], rect), c.kinds[std::size_t(s)])
                << c.file << " stave " << s;
        }
    }
}

// A MuseScore system turned on the scan (tests/data/recognition/clefs) whose bass stave has a beamed
// eighth with its stem up beside a rest: its head, stem and beam end resemble a bass clef's head and arc,
// and the rest's dots stand by it, but not as a bass clef's two dots, so no measure gets a clef change.
TEST(ClefLocator, ABeamedNoteBesideARestIsNoBassClef)
{
    CPageRecognizer recognizer;
    ASSERT_TRUE(prepareClefPage(recognizer, "musescore-beamed-notes-rotated.tif"));
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    ASSERT_EQ(block.ValidCount(), 4);
    ASSERT_NE(recognizer.GetBarlines(), 0);
    CLocMgrClef manager;
    std::vector<std::int16_t> list(kClefChangeWords);
    int measures = 0;
    for (int s = 0; s < block.ValidCount(); ++s) {
        ResetClefChanges(list.data());
        TRect16 start;
        EXPECT_NE(LocateStaveStartClef(recognizer, block.records[s], start), 0) << "stave " << s;
        const TBarlineList& barlines = recognizer.GetBarlineTable()[s];
        for (int m = 1; m < BarlineCount(barlines); ++m, ++measures) {
            TRect16 window = vl::test::measureWindow(barlines, m);
            window.left = std::max(window.left, start.right);
            LocateMeasureStartClef(recognizer, block.records[s], s, window, list.data(), manager);
        }
    }
    EXPECT_GT(measures, 8);
    EXPECT_EQ(manager.Count(), 0);
}

// A LilyPond line of a turned low-resolution scan with broken staff lines (tests/data/recognition/clefs):
// a flagged eighth beside an eighth rest opens two measures, and pieces of the broken lines stand flat in
// the upper spaces beside the flag where a bass clef's dots would. A dot is about as tall as it is wide,
// so the line keeps its treble clef throughout.
TEST(ClefLocator, PiecesOfBrokenLinesAreNoBassClefsDots)
{
    CRecogPageResult result(nullptr, 0);
    ASSERT_TRUE(
        vl::test::recognizeDataPage("clefs/lilypond-flags-and-rests-broken-lines.tif", result, false, true));
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 3);
    for (int i = 0; i < grid.GetSystemCount(); ++i) {
        for (const CMeasureChunk* chunk : grid.GetSystem(i)->GetMeasureAt(0)->GetChunks()) {
            if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk)) {
                EXPECT_EQ(clef->GetKind() & ~128, CClefChunk::kTreble) << "measure column " << i;
            }
        }
    }
}

// A choir page engraved by LilyPond at 26 pt with its staves pressed together (crowded-choir-26pt.ly in
// tests/data/recognition/engraved): in the first two systems the tenor's 8 touches the bass stave beneath,
// its lines and its clef, so that neither the 8 nor the bass clef is read there; the third system, spaced
// wider, shows both. Every system starts with the same four clefs, the tenor's an octave lower.
TEST(ClefLocator, ATenorsOctaveClefTouchingTheBassStaveBelow)
{
    CRecogPageResult result(nullptr, 0);
    ASSERT_TRUE(vl::test::recognizeDataPage("engraved/crowded-choir-26pt.tif", result));
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 6); // measure columns, two to a line
    const int kinds[4] = {CClefChunk::kTreble, CClefChunk::kTreble, CClefChunk::kTrebleOctaveDown,
                          CClefChunk::kBass};
    for (int staff = 0; staff < 4; ++staff) {
        std::vector<int> found;
        for (int i = 0; i < grid.GetSystemCount(); ++i) {
            ASSERT_EQ(grid.GetSystem(i)->GetMeasureCount(), 4) << "measure column " << i;
            for (const CMeasureChunk* chunk : grid.GetSystem(i)->GetMeasureAt(staff)->GetChunks())
                if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                    found.push_back(clef->GetKind());
        }
        EXPECT_EQ(found, std::vector<int>(3, kinds[staff])) << "staff " << staff;
    }
}

// A part keeps its octave treble clef from line to line: a small 8 found or missed on one system's stave
// is what the same stave shows in every other system with as many staves, when two or more agree; one
// whose figure was hidden takes what one other shows, when no other shows the plain clef.
TEST(ClefLocator, OctaveFiguresAreSettledByTheOtherSystems)
{
    const auto treble = [](bool octave) {
        return TStartClef{kClefG2, octave ? kClefG2OctaveDown : kClefG2, {}};
    };
    const TStartClef bass{kClefF4, kClefF4, {}};
    // A treble clef whose band under the tail ran on into the next stave.
    const TStartClef hidden{kClefG2, kClefG2, {}, true};
    struct Case
    {
        const char* name;
        std::vector<TSystemStaves> systems;
        std::vector<TStartClef> clefs;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"a false 8 on one of four systems",
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {treble(false), treble(true), treble(false), treble(false)},
         {kClefG2, kClefG2, kClefG2, kClefG2}},
        {"a lost 8 on the lower stave of three systems",
         {{0, 2}, {2, 2}, {4, 2}},
         {treble(false), treble(true), treble(false), treble(false), treble(false), treble(true)},
         {kClefG2, kClefG2OctaveDown, kClefG2, kClefG2OctaveDown, kClefG2, kClefG2OctaveDown}},
        {"two systems: one other is no majority",
         {{0, 1}, {1, 1}},
         {treble(false), treble(true)},
         {kClefG2, kClefG2OctaveDown}},
        {"the others disagree, a bass clef or a shorter system is no vote",
         {{0, 1}, {1, 1}, {2, 1}, {3, 2}},
         {treble(true), treble(false), bass, treble(true), treble(false)},
         {kClefG2OctaveDown, kClefG2, kClefF4, kClefG2OctaveDown, kClefG2}},
        {"a hidden figure takes the 8 one other system shows, and gives no vote",
         {{0, 1}, {1, 1}, {2, 1}},
         {hidden, hidden, treble(true)},
         {kClefG2OctaveDown, kClefG2OctaveDown, kClefG2OctaveDown}},
        {"a hidden figure keeps the plain clef where another system shows it",
         {{0, 1}, {1, 1}, {2, 1}},
         {hidden, treble(false), treble(true)},
         {kClefG2, kClefG2, kClefG2OctaveDown}},
    };
    for (const Case& c : cases) {
        std::vector<TStartClef> clefs = c.clefs;
        SettleStartClefOctaves(c.systems, clefs);
        for (std::size_t s = 0; s < clefs.size(); ++s) {
            EXPECT_EQ(clefs[s].value, c.values[s]) << c.name << " stave " << s;
            EXPECT_EQ(clefs[s].kind, c.clefs[s].kind) << c.name << " stave " << s;
        }
    }
}

// MuseScore lines whose first note stands close behind the sign before it: a G behind the treble clef in
// Bravura and in Gonville, whose lower curl reads as a sharp in front of the head, and an A behind six-eight
// in Gonville, whose eight does. The sign found stands in the clef's or the time signature's box and is no
// sign of the note's.
TEST(ClefLocator, AClefsOrTimeSignaturesStrokeBeforeTheFirstNoteIsNoSharp)
{
    const std::pair<const char*, int> cases[] = {{"note-close-behind-the-clef-bravura-musescore.tif", 67},
                                                 {"note-close-behind-the-clef-gonville-musescore.tif", 67},
                                                 {"note-close-behind-six-eight-gonville-musescore.tif", 69}};
    for (const auto& [page, pitch] : cases) {
        SCOPED_TRACE(page);
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(page, result));
        const std::vector<const CStemChunk*> chords = vl::test::staffChords(result, 0);
        ASSERT_FALSE(chords.empty());
        ASSERT_EQ(chords.front()->GetNotes().size(), 1u);
        EXPECT_EQ(chords.front()->GetNotes().front()->GetMidiPitch(false), pitch);
    }
}
