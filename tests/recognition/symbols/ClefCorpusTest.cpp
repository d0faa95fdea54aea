// Start clefs on the shared corpus: every stave of every page, its record made from the truth's line
// rows (clean pages) or taken from the staff finder (degraded pages, where its staves match the truth's),
// compared with the truth's clef. The truth's octave treble clef comes out as a plain treble clef: the
// matchers make no octave clefs.
#include "recognition/symbols/ClefLocator.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SignCorpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

using namespace vl::test::signs;

namespace {

struct ClefTally
{
    int staves = 0, found = 0, right = 0, octave = 0, octaveRight = 0, tabs = 0, tabsFound = 0;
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
            if (truth.clefKind == 7) {
                ++tally.octave;
                tally.octaveRight += kind == expected;
            }
            ++tally.confusion[{truth.clefKind, kind}];
            if (verbose || kind != expected)
                std::printf("%s %s stave %zu: clef %d, truth %d (%d %d %d %d)\n", page.dir.c_str(),
                            page.image.c_str(), s, kind, truth.clefKind, rect.left, rect.top, rect.right,
                            rect.bottom);
        }
    });
    std::printf("%s start clefs: recall %.3f precision %.3f (%d of %d staves, %d found); octave treble as "
                "treble %d of %d; tablature staves given a clef %d of %d\n",
                degraded ? "degraded" : "clean", tally.recall(), tally.precision(), tally.right, tally.staves,
                tally.found, tally.octaveRight, tally.octave, tally.tabsFound, tally.tabs);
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
}

TEST(ClefCorpus, StartClefsOfDegradedPagesAreMeasured)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    const ClefTally t = runPages(true);
    // Measured when written: recall 0.843, precision 0.982 (107 of 127 staves the finder matched).
    EXPECT_GE(t.recall(), 0.8);
    EXPECT_GE(t.precision(), 0.95);
}
