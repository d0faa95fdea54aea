// Start clefs on the shared corpus: every stave of every page, its record made from the truth's line
// rows (clean pages) or taken from the staff finder (degraded pages, where its staves match the truth's),
// compared with the truth's clef. The matchers read the truth's octave treble clef as a treble clef; the
// small 8 under it then makes it the octave clef the score is given.
#include "images/ImageOps.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/symbols/ClefLocator.h"
#include "recognition/symbols/FlagCount.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemStore.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/CorpusStems.h"
#include "tests/recognition/symbols/SignCorpus.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace vl::test::signs;

namespace {

struct ClefTally
{
    int staves = 0, found = 0, right = 0, octave = 0, octaveRight = 0, tabs = 0, tabsFound = 0;
    // Staves whose clef entered the score an octave lower, with the truth's octave clef and without.
    int octaveFigures = 0, falseFigures = 0;
    std::map<std::pair<int, int>, int> confusion; // (truth, found) -> staves
    double recall() const { return staves ? double(right) / staves : 1.0; }
    double precision() const { return found ? double(right) / found : 1.0; }
};

ClefTally runPages(bool degraded)
{
    ClefTally tally;
    const bool verbose = std::getenv("VELMORA_CLEF_ALL_STAVES") != nullptr;
    forEachCorpusPage(degraded, [&](const auto& page, CPageRecognizer& recognizer,
                                    const std::vector<StaveTruth>& staves) {
        for (std::size_t s = 0; s < staves.size(); ++s) {
            const StaveTruth& truth = staves[s];
            TStaveRecord record;
            if (!corpusStaveRecord(recognizer, staves, s, degraded, record))
                continue;
            TRect16 rect;
            const int kind = LocateStaveStartClef(recognizer, record, rect);
            if (truth.tablature) {
                ++tally.tabs;
                tally.tabsFound += kind != 0;
                continue;
            }
            if (truth.clefKind == 0)
                continue;
            const int expected = truth.clefKind == 7 ? kClefG2 : truth.clefKind;
            ++tally.staves;
            tally.found += kind != 0;
            tally.right += kind == expected;
            const bool figure = StartClefWithOctave(recognizer, record, rect, kind) == kClefG2OctaveDown;
            if (truth.clefKind == 7) {
                ++tally.octave;
                tally.octaveRight += kind == expected;
                tally.octaveFigures += figure;
            } else {
                tally.falseFigures += figure;
            }
            ++tally.confusion[{truth.clefKind, kind}];
            if (verbose || kind != expected || figure != (truth.clefKind == 7))
                std::printf("%s %s stave %zu: clef %d, truth %d (%d %d %d %d)\n", page.dir.c_str(),
                            page.image.c_str(), s, kind, truth.clefKind, rect.left, rect.top, rect.right,
                            rect.bottom);
        }
    });
    std::printf("%s start clefs: recall %.3f precision %.3f (%d of %d staves, %d found); octave treble as "
                "treble %d of %d, its 8 found %d, an 8 found on %d other staves; tablature staves given a clef %d of %d\n",
                degraded ? "degraded" : "clean", tally.recall(), tally.precision(), tally.right, tally.staves,
                tally.found, tally.octaveRight, tally.octave, tally.octaveFigures, tally.falseFigures, tally.tabsFound,
                tally.tabs);
    for (const auto& [key, n] : tally.confusion)
        std::printf("  truth %d found %d: %d\n", key.first, key.second, n);
    return tally;
}

} // namespace

TEST(ClefCorpus, StartClefsOfCleanPages)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    const ClefTally t = runPages(false);
    // Measured when written: 233 of 233 staves (132 treble, 73 bass, 18 alto, 10 octave treble).
    EXPECT_GE(t.recall(), 0.99);
    EXPECT_GE(t.precision(), 0.99);
    EXPECT_EQ(t.octaveRight, t.octave);
    EXPECT_EQ(t.octaveFigures, t.octave);
    EXPECT_EQ(t.falseFigures, 0);
}

// A piano system engraved by LilyPond at 23 and 26 pt staff sizes (bass-clef-23pt.ly, bass-clef-26pt.ly):
// the bass clef's profile holds level runs of more columns than at the usual sizes, which still make one
// candidate, so both start clefs are read.
TEST(ClefCorpus, StartClefsOfALargeStaffSize)
{
    for (const char* file : {"bass-clef-23pt.tif", "bass-clef-26pt.tif"}) {
        SCOPED_TRACE(file);
        CPageRecognizer recognizer;
        ASSERT_TRUE(
            preparePage(recognizer, vl::test::sourceDir() + "/tests/data/recognition/engraved/" + file));
        const TStaveBlock* block = recognizer.GetStaveBlock();
        ASSERT_EQ(block->ValidCount(), 2);
        TRect16 rect;
        EXPECT_EQ(LocateStaveStartClef(recognizer, block->records[0], rect), kClefG2);
        EXPECT_EQ(LocateStaveStartClef(recognizer, block->records[1], rect), kClefF4);
    }
}

namespace {

// The first stave of a clean corpus page whose truth clef is `clefKind`, read as a treble clef, and the page
// to strew specks of ink on under it.
struct TrebleStave
{
    TStaveRecord record;
    TRect16 rect;
    int octave = 0; // the clef with its octave read on the clean page
    RasterImage* page = nullptr;
    int space = 0, bottom = 0, middle = 0, ink = 0;
    ~TrebleStave() { DeleteImage(page); }

    void Read(const std::string& folder, int clefKind)
    {
        const std::vector<StaveTruth> staves = readStaves(folder + "page-1.json");
        const auto stave = std::find_if(staves.begin(), staves.end(),
                                        [&](const StaveTruth& t) { return t.clefKind == clefKind; });
        ASSERT_NE(stave, staves.end());
        CPageRecognizer clean;
        ASSERT_TRUE(preparePage(clean, folder + "page-1.tif"));
        ASSERT_TRUE(corpusStaveRecord(clean, staves, std::size_t(stave - staves.begin()), false, record));
        ASSERT_EQ(LocateStaveStartClef(clean, record, rect), kClefG2);
        octave = StartClefWithOctave(clean, record, rect, kClefG2);
        page = vl::test::loadPage(folder + "page-1.tif");
        ASSERT_NE(page, nullptr);
        space = record.lineDistance;
        bottom = record.slices[0].lineY[4];
        middle = (rect.left + rect.right) / 2;
        ink = Pixel((record.left + record.right) / 2, record.slices[0].lineY[0]);
    }
    int Pixel(int x, int y) const { return (GetImageRow(page, y)[x / 8] >> (7 - x % 8)) & 1; }
    // The clef with its octave read on the page with 9-pixel specks whose top left corners are `specks`.
    int OctaveWithSpecks(const std::vector<std::pair<int, int>>& specks)
    {
        for (const auto& [x, y] : specks)
            SetBitsInRect(page, x, y, 9, 9, ink);
        CPageRecognizer dirty;
        vl::test::prepare(dirty, page);
        return StartClefWithOctave(dirty, record, rect, kClefG2);
    }
};

} // namespace

// Specks of dirt under a treble clef's tail are no octave figure: a figure inks all its rows.
TEST(ClefCorpus, SpecksUnderATrebleClefAreNoOctaveFigure)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    TrebleStave t;
    ASSERT_NO_FATAL_FAILURE(t.Read(vl::test::omrDir() + "/dev-l1-001/", 1));
    ASSERT_EQ(t.octave, kClefG2);
    // Two specks a space and a half under the bottom line, four blank rows apart.
    const int y = t.bottom + 3 * t.space / 2 - 4;
    EXPECT_EQ(t.OctaveWithSpecks({{t.middle - 4, y}, {t.middle - 4, y + 13}}), kClefG2);
}

// A speck of dirt a blank row under an octave treble clef's figure leaves the figure read: the ink under
// the clef is cut at that blank row, where the figure alone is no taller than one.
TEST(ClefCorpus, ASpeckUnderAnOctaveFigureLeavesItRead)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    TrebleStave t;
    ASSERT_NO_FATAL_FAILURE(t.Read(vl::test::omrDir() + "/dev-l4-002/", 7));
    ASSERT_EQ(t.octave, kClefG2OctaveDown);
    const auto inked = [&](int y) {
        for (int x = t.middle - t.space / 2; x <= t.middle + t.space / 2; ++x)
            if (t.Pixel(x, y) == t.ink)
                return true;
        return false;
    };
    // The figure's last inked row, three spaces under the bottom line at most.
    int last = t.bottom + 3 * t.space;
    while (last > t.bottom && !inked(last))
        --last;
    ASSERT_GT(last, t.bottom + t.space);
    EXPECT_EQ(t.OctaveWithSpecks({{t.middle - 4, last + 2}}), kClefG2OctaveDown);
}

TEST(ClefCorpus, StartClefsOfDegradedPagesAreMeasured)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    const ClefTally t = runPages(true);
    // Measured when written: recall 0.843, precision 0.982 (107 of 127 staves the finder matched); with
    // the treble clef's full height and reach above the stave in the rules, 0.937 and 1.000 (149 of 159).
    EXPECT_GE(t.recall(), 0.9);
    EXPECT_GE(t.precision(), 0.99);
    // Measured when written: the 8 under each of the 3 octave clefs read as treble, on no other stave.
    EXPECT_EQ(t.octaveFigures, t.octaveRight);
    EXPECT_EQ(t.falseFigures, 0);
}

// The corpus has no clef change: every change the measure search records on a clean page, over every
// measure of the staff finder's barlines, is a false one.
TEST(ClefCorpus, MeasureClefChangesOfCleanPages)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    int measures = 0, changes = 0;
    std::map<int, int> kinds;
    forEachCorpusPage(false, [&](const auto& page, CPageRecognizer& recognizer,
                                 const std::vector<StaveTruth>&) {
        const TStaveBlock* block = recognizer.GetStaveBlock();
        const TBarlineList* table = recognizer.GetBarlines() ? recognizer.GetBarlineTable() : nullptr;
        if (!block || !table)
            return;
        CLocMgrClef manager;
        std::vector<std::int16_t> list(kClefChangeWords);
        for (int s = 0; s < block->ValidCount() && s < kMaxStaves; ++s) {
            ResetClefChanges(list.data());
            const TBarlineList& barlines = table[s];
            // The first measure (from the line's opening barline) is searched after the start clef, as
            // the symbol stage searches it after the start signatures.
            TRect16 start;
            const int kind = LocateStaveStartClef(recognizer, block->records[s], start);
            for (int m = 1; m < BarlineCount(barlines); ++m) {
                TRect16 window = vl::test::measureWindow(barlines, m);
                if (kind != 0)
                    window.left = std::max(window.left, start.right);
                LocateMeasureStartClef(recognizer, block->records[s], s, window, list.data(), manager);
                ++measures;
            }
        }
        for (int i = 0; i < manager.Count(); ++i) {
            const TLocMgrData& d = manager.At(i);
            ++kinds[d.value];
            std::printf("%s %s stave %d: clef change %d at (%d %d %d %d)\n", page.dir.c_str(), page.image.c_str(),
                        d.stave, d.value, d.rect.left, d.rect.top, d.rect.right, d.rect.bottom);
        }
        changes += manager.Count();
    });
    std::printf("clean clef changes: %d false in %d measures\n", changes, measures);
    for (const auto& [kind, n] : kinds)
        std::printf("  value %d: %d\n", kind, n);
    // Measured when written: 1 false change (a treble clef in a piano measure of dev-l4-004) in 875.
    EXPECT_GT(measures, 800);
    EXPECT_LE(changes, 3);
}

// Start clefs (blue), clef changes (red) and the flags of every stem candidate (green; both directions
// are tried, as no head has told the stem's) on one page, drawn over it (clef-flag-overlay.png in the
// build's bin folder).
TEST(ClefCorpus, OverlayOfClefsAndFlags)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    const char* name = std::getenv("VELMORA_CLEF_OVERLAY_CASE");
    CPageRecognizer recognizer;
    CSymbolWorkBuffers buffers;
    ASSERT_TRUE(vl::test::preparePage(dir + "/" + (name ? name : "dev-l4-003") + "/page-1.tif", recognizer, buffers));
    ASSERT_TRUE(recognizer.GetBarlines());
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    const std::vector<std::vector<TRect16>> stems = vl::test::stemsOfStaves(recognizer, buffers);
    Overlay overlay(recognizer.GetRunLengthImage());
    CLocMgrClef manager;
    std::vector<std::int16_t> list(kClefChangeWords);
    int clefs = 0, flagged = 0;
    for (int s = 0; s < block.ValidCount() && s < kMaxStaves; ++s) {
        const TStaveRecord& record = block.records[s];
        TRect16 start;
        if (LocateStaveStartClef(recognizer, record, start) != 0) {
            overlay.box(start, QColor(40, 80, 220));
            ++clefs;
        }
        ResetClefChanges(list.data());
        const TBarlineList& barlines = recognizer.GetBarlineTable()[s];
        for (int m = 1; m < BarlineCount(barlines); ++m) {
            TRect16 window = vl::test::measureWindow(barlines, m);
            window.left = std::max(window.left, start.right);
            LocateMeasureStartClef(recognizer, record, s, window, list.data(), manager);
        }
        TStaveContext context;
        context.stave = &record;
        context.page = &recognizer.GetPageInfo();
        context.height = record.slices[0].lineY[std::max(record.slices[0].lineCount - 1, 0)] -
                         record.slices[0].lineY[0];
        context.workBuffers = buffers.Data();
        for (const TRect16& stem : stems[std::size_t(s)])
            for (int direction = 0; direction <= 1; ++direction) {
                TRect32 box;
                if (CountFlags(recognizer, TRect32{stem.left, stem.top, stem.right, stem.bottom}, direction, box,
                               context) > 0) {
                    overlay.box(TRect16{std::int16_t(box.left), std::int16_t(box.top), std::int16_t(box.right),
                                        std::int16_t(box.bottom)},
                                QColor(0, 170, 0));
                    ++flagged;
                }
            }
    }
    for (int i = 0; i < manager.Count(); ++i) {
        const TRect32& r = manager.At(i).rect;
        overlay.box(TRect16{std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right), std::int16_t(r.bottom)},
                    Qt::red);
    }
    std::printf("overlay: %d start clefs, %d clef changes, %d flagged stem ends\n", clefs, manager.Count(), flagged);
    EXPECT_TRUE(overlay.image.save(QString::fromStdString(vl::test::programDir()) + "/clef-flag-overlay.png"));
    EXPECT_GT(clefs, 0);
}
