// The segment staff finder on the shared corpus: every staff of every clean page is found with all its
// lines (six on the tablature staff) on the engraved rows and its ends near the engraved ends. Degraded
// pages are measured, not judged: their figures are printed.
#include "images/RasterImage.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/driver/StaffTruth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace vl::test::staff_truth;

// The parameter is the index of the first page to check, not a page count: each instance then
// strides through the list, so the instances share the corpus without overlap.
class SegmentFinderCleanPage : public testing::TestWithParam<int>
{
};

TEST_P(SegmentFinderCleanPage, FindsEveryStaffWithAllItsLines)
{
    const std::vector<PageFile> pages = corpusPages(false);
    if (pages.empty())
        GTEST_SKIP() << "no shared test pages";
    vl::test::SegmentFinderChosen setting;
    // With ten pages, parameter 1 checks pages 1, 5 and 9. A parameter past the end of a short
    // list checks nothing and passes.
    for (std::size_t p = std::size_t(GetParam()); p < pages.size(); p += 4) {
        const PageFile& file = pages[p];
        SCOPED_TRACE(file.dir + "/" + file.image);
        const Truth truth = readTruth(file.dir + "/" + file.json, file.image);
        RasterImage* page = vl::test::loadPage(file.dir + "/" + file.image);
        ASSERT_NE(page, nullptr);
        vl::test::RecordingQuestions questions;
        CPageRecognizer recognizer(&questions);
        ASSERT_NE(vl::test::prepare(recognizer, page), 0);
        // The image is released once preparation is done; everything checked from here on is read
        // from the recognizer.
        DeleteImage(page);
        EXPECT_TRUE(questions.texts.empty());
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        // Fatal, because the loop below pairs staves by index and would read past the truth list
        // if the counts differed.
        ASSERT_EQ(block.count, int(truth.staves.size()));
        for (int s = 0; s < block.count; ++s) {
            SCOPED_TRACE("stave " + std::to_string(s));
            const TStaveRecord& record = block.records[s];
            const TruthStave& expected = truth.staves[std::size_t(s)];
            const int lines = int(expected.rows.size());
            // Mean distance between engraved rows, which needs at least two of them: five rows
            // spanning 80 give 80 / 4 = 20. The row tolerance is then 5 and each end may be off by
            // 40. Rows 6 apart would give 1.5, so the floor of 2 applies.
            const double d = (expected.rows.back() - expected.rows.front()) / (lines - 1);
            const double tolerance = std::max(2.0, d / 4);
            ASSERT_EQ(record.sliceCount, kMaxStaveSlices);
            // Only the two outermost slices are compared with the engraved rows.
            for (const TStaveSlice* slice : {&record.slices[0], &record.slices[kMaxStaveSlices - 1]}) {
                ASSERT_EQ(slice->lineCount, lines);
                for (int l = 0; l < lines; ++l)
                    EXPECT_LE(std::abs(slice->lineY[l] - expected.rows[std::size_t(l)]), tolerance)
                        << "line " << l << " at x " << slice->x;
            }
            EXPECT_LE(std::abs(record.left - expected.left), 2 * d) << "left end " << record.left;
            EXPECT_LE(std::abs(record.right - expected.right), 2 * d) << "right end " << record.right;
            EXPECT_EQ(record.splitFlags, 0);
        }
    }
}

// The range excludes 4, and its size must equal the stride of the page loop, or pages would be
// missed or checked twice.
INSTANTIATE_TEST_SUITE_P(Quarters, SegmentFinderCleanPage, testing::Range(0, 4));

// Staves found against expected and the mean distance of the first slice's rows to the nearest
// engraved row, per degraded page. Only the run itself is checked.
TEST(SegmentFinderDegradedPages, ReportsFigures)
{
    const std::vector<PageFile> pages = corpusPages(true);
    if (pages.empty())
        GTEST_SKIP() << "no shared test pages";
    vl::test::SegmentFinderChosen setting;
    for (const PageFile& file : pages) {
        const Truth truth = readTruth(file.dir + "/" + file.json, file.image);
        RasterImage* page = vl::test::loadPage(file.dir + "/" + file.image);
        ASSERT_NE(page, nullptr);
        vl::test::RecordingQuestions questions;
        CPageRecognizer recognizer(&questions);
        const int prepared = vl::test::prepare(recognizer, page);
        // Brings found rows to 300 dpi before they are compared: at 150 dpi the factor is 2, so
        // row 100 is compared as 200.
        const double scale = 300.0 / truth.dpi;
        DeleteImage(page);
        const TStaveBlock* block = recognizer.GetStaveBlock();
        // A failed preparation counts as zero staves, so the page still gets its line of figures.
        const int found = prepared && block ? block->count : 0;
        double error = 0;
        int lines = 0;
        for (int s = 0; s < found; ++s) {
            const TStaveSlice& slice = block->records[s].slices[0];
            ASSERT_LE(slice.lineCount, kMaxSliceLines);
            for (int l = 0; l < slice.lineCount; ++l) {
                // The nearest row is sought across all staves, so a misplaced stave is measured
                // against whatever lies closest.
                double best = 1e9;
                for (const TruthStave& stave : truth.staves)
                    for (double row : stave.rows)
                        best = std::min(best, std::abs(slice.lineY[l] * scale - row));
                error += best;
                ++lines;
            }
        }
        // With no lines measured the error prints as 0.0, so it means something only beside a
        // nonzero stave count.
        std::printf("[figures] segment %s/%s staves %d/%zu row error %.1f\n",
                    std::filesystem::path(file.dir).filename().c_str(), file.image.c_str(), found,
                    truth.staves.size(), lines ? error / lines : 0.0);
    }
}

} // namespace
