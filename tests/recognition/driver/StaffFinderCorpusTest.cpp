// Page preparation's staff finding on the shared corpus: every staff of every clean page is found, in
// order, with its lines (six on a tablature stave) on the engraved rows and its ends at the engraved ends.
// Degraded pages are measured, not judged: their figures are printed.
#include "images/RasterImage.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/driver/StaffTruth.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

using namespace vl::test::staff_truth;

class StaffFinderCleanPage : public testing::TestWithParam<int>
{
};

TEST_P(StaffFinderCleanPage, FindsEveryStaffOnItsLines)
{
    const std::vector<PageFile> pages = corpusPages(false);
    if (pages.empty())
        GTEST_SKIP() << "no shared test pages";
    // Each instance takes every fourth page, so that the pages are checked in parallel.
    for (std::size_t p = std::size_t(GetParam()); p < pages.size(); p += 4) {
        const PageFile& file = pages[p];
        SCOPED_TRACE(file.dir + "/" + file.image);
        const Truth truth = readTruth(file.dir + "/" + file.json, file.image);
        RasterImage* page = vl::test::loadPage(file.dir + "/" + file.image);
        ASSERT_NE(page, nullptr);
        vl::test::RecordingQuestions questions;
        CPageRecognizer recognizer(&questions);
        ASSERT_NE(vl::test::prepare(recognizer, page), 0);
        DeleteImage(page);
        EXPECT_TRUE(questions.texts.empty());
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(block.count, int(truth.staves.size()));
        EXPECT_EQ(block.pageSkew, 0);
        for (int s = 0; s < block.count; ++s) {
            SCOPED_TRACE("stave " + std::to_string(s));
            const TStaveRecord& record = block.records[s];
            const TruthStave& expected = truth.staves[std::size_t(s)];
            const double d = expected.tablature ? (expected.rows.back() - expected.rows.front()) / 5
                                                : (expected.rows.back() - expected.rows.front()) / 4;
            const double tolerance = std::max(2.0, d / 4);
            const int n = record.sliceCount;
            ASSERT_GE(n, 3);
            // A tablature stave keeps its six lines; a five-line stave never becomes tablature.
            EXPECT_EQ(IsTablatureStave(record), expected.tablature);
            for (const TStaveSlice* slice : {&record.slices[0], &record.slices[n - 1]}) {
                ASSERT_EQ(std::size_t(slice->lineCount), expected.rows.size());
                for (std::size_t l = 0; l < expected.rows.size(); ++l)
                    EXPECT_LE(std::abs(slice->lineY[l] - expected.rows[l]), tolerance)
                        << "line " << l << " at x " << slice->x;
            }
            EXPECT_LE(std::abs(record.left - expected.left), 2 * d) << "left end " << record.left;
            EXPECT_LE(std::abs(record.right - expected.right), 2 * d) << "right end " << record.right;
            // Without a barline at the start, the system search puts the left end on the last blank
            // column before the lines and leaves the first slice where the lines begin.
            EXPECT_LE(std::abs(record.left - record.slices[0].x), 2);
            EXPECT_EQ(record.right, record.slices[n - 1].x);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Quarters, StaffFinderCleanPage, testing::Range(0, 4));

// Figures for the degraded pages: staves found against expected, the mean distance of found lines to
// the nearest engraved row (rows of rotated pages shift, so this is only indicative), and the page
// skew against the rotation. Only the run itself is checked.
TEST(StaffFinderDegradedPages, ReportsFigures)
{
    const std::vector<PageFile> pages = corpusPages(true);
    if (pages.empty())
        GTEST_SKIP() << "no shared test pages";
    for (const PageFile& file : pages) {
        const Truth truth = readTruth(file.dir + "/" + file.json, file.image);
        RasterImage* page = vl::test::loadPage(file.dir + "/" + file.image);
        ASSERT_NE(page, nullptr);
        vl::test::RecordingQuestions questions;
        CPageRecognizer recognizer(&questions);
        const int prepared = vl::test::prepare(recognizer, page);
        const double scale = 300.0 / truth.dpi;
        DeleteImage(page);
        const TStaveBlock* block = recognizer.GetStaveBlock();
        const int found = prepared && block ? block->count : 0;
        double error = 0;
        int lines = 0;
        for (int s = 0; s < found; ++s) {
            const TStaveSlice& slice = block->records[s].slices[0];
            for (int l = 0; l < std::min(slice.lineCount, 12); ++l) {
                double best = 1e9;
                for (const TruthStave& stave : truth.staves)
                    for (double row : stave.rows)
                        best = std::min(best, std::abs(slice.lineY[l] * scale - row));
                error += best;
                ++lines;
            }
        }
        std::printf("[figures] %s/%s staves %d/%zu row error %.1f skew %d rotation %.2f\n",
                    std::filesystem::path(file.dir).filename().c_str(), file.image.c_str(), found,
                    truth.staves.size(), lines ? error / lines : 0.0, block ? block->pageSkew : 0,
                    truth.rotation);
    }
}

} // namespace
