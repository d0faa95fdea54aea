// Key and time signatures on the shared corpus: every stave of every page is given to the passes alone,
// its stave record made from the truth's line rows and its clef kind taken from the truth (until clefs
// are recognized, the clef's box is estimated from the ink at the stave's start). Clean pages are
// judged; degraded pages are measured and their figures printed.
#include "tests/recognition/symbols/SignCorpus.h"
#include "images/RasterImage.h"
#include "recognition/symbols/KeySignatures.h"
#include "recognition/symbols/TimeSignatures.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

using namespace vl::test::signs;

namespace {

// Zero stands for "no sign" on both sides, so a stave without a sign on which none is found
// changes no counter.
struct SignCorpusTally
{
    int truth = 0, found = 0, right = 0;
    // Values are compared whole: expected 0x102 and got 0x202 (two sharps against two flats)
    // raises truth and found but not right, which lowers both recall and precision. A sign found
    // where none is expected raises found alone.
    void add(int expected, int got)
    {
        truth += expected != 0;
        found += got != 0;
        right += got != 0 && got == expected;
    }
    // With nothing expected the ratio is 1.0, which also avoids a division by zero; precision does
    // the same when nothing was found.
    double recall() const { return truth ? double(right) / truth : 1.0; }
    double precision() const { return found ? double(right) / found : 1.0; }
};

// The misses are keyed by their text, so they print in sorted order and equal texts merge; the
// mapped number carries no information.
struct SignResult
{
    SignCorpusTally keys, times, systemTimes;
    std::map<std::string, int> misses;
};

// The right edge of the clef and key together, where the search for a time signature begins. The
// low byte of the key value is the number of accidentals: 0x203 has three, so entries[2].right is
// taken. With key 0 the entries are not read and the clef's own edge is used.
int keyEnd(const TRect16* entries, int key, const TRect16& clef)
{
    const int count = key & 0xff;
    return count > 0 ? entries[count - 1].right : clef.right;
}

// Runs the passes in their order of dependence: the clef estimate feeds the key search, the key's
// end feeds the time search, and the staves' times feed the vote of their system.
SignResult runPages(bool degraded, bool print)
{
    SignResult result;
    forEachCorpusPage(degraded, [&](const auto& page, CPageRecognizer& recognizer,
                                    const std::vector<StaveTruth>& staves) {
        const CRunLengthImage& runs = recognizer.GetRunLengthImage();
        std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(runs)));
        // The time values of the staves of each system that shows its time signature, and its truth.
        std::map<int, std::vector<std::int16_t>> systemVotes;
        // Each stave that shows a time overwrites its system's entry, so the last one's truth is
        // what the vote is judged against.
        std::map<int, int> systemTruth;
        for (std::size_t s = 0; s < staves.size(); ++s) {
            const StaveTruth& truth = staves[s];
            if (truth.tablature || truth.clefKind == 0)
                continue;
            TStaveRecord record;
            // A degraded page whose staves do not match the truth's is left out of the tallies
            // altogether, so its signs do not count as missed.
            if (!corpusStaveRecord(recognizer, staves, s, degraded, record))
                continue;
            TRect16 entries[kKeyEntries] = {};
            const TRect16 clef = clefBoxEstimate(runs, record);
            // The first entry carries the clef box into the key search and holds the first
            // accidental after a key is found, so the clef is also kept in its own variable.
            entries[0] = clef;
            const int key = FindKeySignature(recognizer, 1, truth.clefKind, entries, record, P.data());
            result.keys.add(truth.key == 0 ? 0 : truth.key, key);
            if (key != truth.key) {
                char text[160];
                std::snprintf(text, sizeof text, "%s %s stave %zu: key %#x, truth %#x", page.dir.c_str(),
                              page.image.c_str(), s, key, truth.key);
                result.misses[text] = 1;
            }
            // Times are searched only where the truth shows one, so these figures say nothing
            // about times found on other staves.
            if (truth.timeShown) {
                TRect16 box = clef;
                // The key found is used here, not the truth's, so a wrong key can also spoil the
                // time.
                box.right = std::int16_t(keyEnd(entries, key, clef));
                const int time = FindTimeSignatureAfter(recognizer, box, P.data(), record);
                result.times.add(truth.time, time);
                // A stave on which no time was found still votes, with 0.
                systemVotes[truth.system].push_back(std::int16_t(time));
                systemTruth[truth.system] = truth.time;
                if (time != truth.time) {
                    char text[160];
                    std::snprintf(text, sizeof text, "%s %s stave %zu: time %#x, truth %#x", page.dir.c_str(),
                                  page.image.c_str(), s, time, truth.time);
                    result.misses[text] = 1;
                }
            }
        }
        for (const auto& [system, votes] : systemVotes)
            result.systemTimes.add(systemTruth[system],
                                   VoteSystemTimeSignature(votes.data(), int(votes.size())));
    });
    if (print) {
        for (const auto& [text, n] : result.misses)
            std::printf("%s\n", text.c_str());
        std::printf(
            "%s keys per stave: recall %.3f precision %.3f (%d of %d, %d found); time per stave: recall "
            "%.3f precision %.3f (%d of %d, %d found)\n",
            degraded ? "degraded" : "clean", result.keys.recall(), result.keys.precision(), result.keys.right,
            result.keys.truth, result.keys.found, result.times.recall(), result.times.precision(),
            result.times.right, result.times.truth, result.times.found);
        std::printf(
            "%s time per system (the staves' vote): recall %.3f precision %.3f (%d of %d, %d found)\n",
            degraded ? "degraded" : "clean", result.systemTimes.recall(), result.systemTimes.precision(),
            result.systemTimes.right, result.systemTimes.truth, result.systemTimes.found);
    }
    return result;
}

} // namespace

TEST(SignCorpus, KeyAndTimeSignaturesOfCleanPages)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    // Printing is on so that a failed limit comes with the list of the staves that missed.
    const SignResult r = runPages(false, true);
    // Measured when written: keys 0.964 / 0.964, times per stave 1.0 / 1.0.
    EXPECT_GE(r.keys.recall(), 0.9);
    EXPECT_GE(r.keys.precision(), 0.9);
    EXPECT_GE(r.times.recall(), 0.95);
    EXPECT_GE(r.times.precision(), 0.95);
    EXPECT_GE(r.systemTimes.recall(), 0.95);
}

TEST(SignCorpus, KeyAndTimeSignaturesOfDegradedPagesAreMeasured)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    // The result is dropped on purpose: no limit applies to degraded pages, only the printed
    // figures matter.
    runPages(true, true);
}

// Every box the sign passes find on one page, drawn over it (sign-overlay.png in the build's bin folder):
// clef estimates grey-blue, key accidentals red, time signatures green.
TEST(SignCorpus, OverlayOfTheBoxesFound)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    const char* name = std::getenv("VELMORA_SIGN_OVERLAY_CASE");
    const std::string page = dir + "/" + (name ? name : "dev-l2-002") + "/page-1";
    RasterImage* image = vl::test::loadPage(page + ".tif");
    // Stops the test here, before a null image reaches the recognizer.
    ASSERT_NE(image, nullptr);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, image);
    // The image can go once the recognizer is prepared, since everything below reads the runs.
    DeleteImage(image);
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    Overlay overlay(runs);
    std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(runs)));
    // Counts staves with a key, not accidentals.
    int keys = 0;
    for (const StaveTruth& truth : readStaves(page + ".json")) {
        if (truth.tablature || truth.clefKind == 0)
            continue;
        const TStaveRecord record = vl::test::staveFromRows(truth.rows, truth.left, truth.right);
        TRect16 entries[kKeyEntries] = {};
        const TRect16 clef = clefBoxEstimate(runs, record);
        entries[0] = clef;
        overlay.box(clef, QColor(60, 90, 200));
        const int key = FindKeySignature(recognizer, 1, truth.clefKind, entries, record, P.data());
        keys += key != 0;
        for (int k = 0; k < (key & 0xff); ++k)
            overlay.box(entries[k], Qt::red);
        TRect16 box = clef;
        box.right = std::int16_t(keyEnd(entries, key, clef));
        // The box goes in spanning clef and key, and is drawn as it stands after the call, only
        // when a time was found.
        if (FindTimeSignatureAfter(recognizer, box, P.data(), record))
            overlay.box(box, QColor(0, 160, 0));
    }
    EXPECT_TRUE(overlay.image.save(QString::fromStdString(vl::test::programDir()) + "/sign-overlay.png"));
    // The starts of the staves, where the signatures stand, at full size.
    EXPECT_TRUE(overlay.image.copy(0, 0, std::min(overlay.image.width(), 1000), overlay.image.height() / 2)
                    .save(QString::fromStdString(vl::test::programDir()) + "/sign-overlay-starts.png"));
    EXPECT_GT(keys, 0);
}
