// The classic staff finder on the shared corpus: every staff of every clean page is found, in order,
// with its lines on the engraved rows and its ends at the engraved ends. Degraded pages are measured,
// not judged: their figures are printed.
#include "images/RasterImage.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"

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

struct TruthStave
{
    std::vector<double> rows;
    int left = 0, right = 0;
    bool tablature = false;
};

struct Truth
{
    std::vector<TruthStave> staves;
    double interline = 0;
    double rotation = 0;
    int dpi = 300; // of the image itself: some degraded images were made at 200 dpi but say 300
};

QJsonObject readJson(const std::string& file)
{
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object();
}

Truth readTruth(const std::string& file, const std::string& image)
{
    const QJsonObject page = readJson(file);
    Truth truth;
    truth.interline = page["interline_px"].toDouble();
    for (const QJsonValue& system : page["systems"].toArray())
        for (const QJsonValue& staffValue : system.toObject()["staves"].toArray()) {
            const QJsonObject staff = staffValue.toObject();
            TruthStave stave;
            for (const QJsonValue& row : staff["lines_y"].toArray())
                stave.rows.push_back(row.toDouble());
            stave.left = staff["x_range"].toArray()[0].toInt();
            stave.right = staff["x_range"].toArray()[1].toInt();
            stave.tablature = staff["kind"].toString() == "tab";
            truth.staves.push_back(stave);
        }
    for (const QJsonValue& entry : page["images"].toArray()) {
        const QJsonObject object = entry.toObject();
        if (object["file"].toString().toStdString() == image) {
            truth.rotation = object["degradation"].toObject()["rotation_deg"].toDouble();
            truth.dpi = object["dpi"].toInt(300);
        }
    }
    return truth;
}

struct PageFile
{
    std::string dir, json, image;
};

std::vector<PageFile> corpusPages(bool degraded)
{
    std::vector<PageFile> pages;
    const std::string root = vl::test::omrDir();
    if (root.empty())
        return pages;
    std::vector<std::filesystem::path> cases;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.is_directory() && entry.path().filename().string().rfind("dev-", 0) == 0)
            cases.push_back(entry.path());
    std::sort(cases.begin(), cases.end());
    for (const auto& dir : cases)
        for (int page = 1; page <= 2; ++page) {
            const std::string stem = "page-" + std::to_string(page);
            if (!std::filesystem::exists(dir / (stem + ".json")))
                continue;
            const std::vector<std::string> images =
                degraded ? std::vector<std::string>{stem + ".deg1.tif", stem + ".deg1.grey.tif"}
                         : std::vector<std::string>{stem + ".tif", stem + ".bmp", stem + ".grey.tif"};
            for (const std::string& image : images)
                if (std::filesystem::exists(dir / image))
                    pages.push_back(PageFile{dir.string(), stem + ".json", image});
        }
    return pages;
}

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
            for (const TStaveSlice* slice : {&record.slices[0], &record.slices[n - 1]}) {
                ASSERT_EQ(slice->lineCount, 5);
                // The tablature's six lines are cut to five of them, in order.
                int match = -1;
                for (std::size_t k = 0; k + 5 <= expected.rows.size(); ++k)
                    if (std::abs(slice->lineY[0] - expected.rows[k]) <= tolerance)
                        match = int(k);
                ASSERT_GE(match, 0) << "top line at " << slice->lineY[0];
                for (int l = 0; l < 5; ++l)
                    EXPECT_LE(std::abs(slice->lineY[l] - expected.rows[std::size_t(match + l)]), tolerance)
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
