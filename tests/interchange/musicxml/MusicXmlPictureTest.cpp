// Imported scores drawn as printed pages: a lead sheet and a piano piece of the shared corpus, the piano
// fixture and the marks and directions of the engraving collection, and voltas. The pages are written to
// VELMORA_PICTURE_DIR, when it names a folder, for a person to look at; the tests check that staves and
// notes were drawn and that volta brackets run over their measures.
#include "tests/images/ImageTestSupport.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using vl::test::EngravedScore;

namespace {

// Dark pixels of the page.
int inkOf(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ink += row[x] < 128;
    }
    return ink;
}

} // namespace

TEST(MusicXmlPicture, ImportedScoresDrawAsPages)
{
    struct Case
    {
        std::string file;
        const char* picture;
    } cases[] = {
        {vl::test::sourceDir() + "/tests/data/musicxml/piano.xml", "musicxml-piano-fixture.png"},
        {vl::test::sourceDir() + "/tests/data/musicxml/engraving/articulations-and-directions.musicxml",
         "musicxml-articulations-and-directions.png"},
        {vl::test::omrDir() + "/dev-l4-001/score.musicxml", "musicxml-lead-sheet.png"},
        {vl::test::omrDir() + "/dev-l3-001/score.musicxml", "musicxml-piano.png"},
    };
    for (const Case& c : cases) {
        if (!std::filesystem::exists(c.file))
            continue;
        SCOPED_TRACE(c.file);
        EngravedScore s(1, 1);
        CScore* score = s.document.GetScore();
        CString message;
        ASSERT_TRUE(score->ImportMusicXml(CString(c.file), nullptr, message)) << message.str();
        s.part = score->GetPart(score->GetPartCount() - 1);
        s.layOut();
        ASSERT_GE(s.part->GetPageCount(), 1);
        const QImage page = s.drawPage(0, 100);
        // Staff lines and notes: far more ink than an empty page's furniture.
        EXPECT_GT(inkOf(page), 4000);
        if (const char* dir = std::getenv("VELMORA_PICTURE_DIR"); dir && *dir)
            page.save(QString::fromUtf8(dir) + "/" + c.picture);
    }
}

namespace {

// A horizontal stretch of ink on a page: its row and first and last column.
struct PictureRun
{
    int y, left, right;
};

// The dark runs of the row at least `least` pixels long.
std::vector<PictureRun> pictureRunsOf(const QImage& image, int y, int least)
{
    std::vector<PictureRun> runs;
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width();) {
        if (row[x * 4] >= 128) {
            ++x;
            continue;
        }
        const int left = x;
        while (x < image.width() && row[x * 4] < 128)
            ++x;
        if (x - left >= least)
            runs.push_back({y, left, x - 1});
    }
    return runs;
}

} // namespace

TEST(MusicXmlPicture, VoltaBracketsRunAcrossTheirMeasures)
{
    // First and second endings, one of them over two measures, one carried into the next line, and a third:
    // each bracket line runs over its measures, not a few spaces past its number.
    EngravedScore s(1, 1);
    CScore* score = s.document.GetScore();
    CString message;
    ASSERT_TRUE(score->ImportMusicXml(
        CString(vl::test::sourceDir() + "/tests/data/musicxml/engraving/voltas.musicxml"), nullptr, message))
        << message.str();
    s.part = score->GetPart(score->GetPartCount() - 1);
    s.layOut();
    const QImage page = s.drawPage(0, 150).convertToFormat(QImage::Format_RGB32);
    if (const char* dir = std::getenv("VELMORA_PICTURE_DIR"); dir && *dir)
        page.save(QString::fromUtf8(dir) + "/musicxml-voltas.png");
    // Staff lines are the rows dark over most of the page's width; five make a staff.
    std::vector<int> lines;
    for (int y = 0; y < page.height(); ++y)
        if (!pictureRunsOf(page, y, page.width() / 2).empty() && (lines.empty() || lines.back() < y - 1))
            lines.push_back(y);
    ASSERT_GE(lines.size(), 10u);
    std::vector<PictureRun> brackets;
    for (std::size_t staff = 0; staff + 4 < lines.size(); staff += 5) {
        const int top = lines[staff], space = (lines[staff + 4] - top) / 4;
        // The bracket hangs about four spaces above the top line; merged over the rows it is drawn on.
        std::vector<PictureRun> found;
        for (int y = top - 5 * space; y < top - 3 * space; ++y)
            for (const PictureRun& run : pictureRunsOf(page, y, 2 * space)) {
                auto same = std::find_if(found.begin(), found.end(), [&](const PictureRun& other) {
                    return run.left <= other.right && other.left <= run.right;
                });
                if (same == found.end()) {
                    found.push_back(run);
                } else {
                    same->left = std::min(same->left, run.left);
                    same->right = std::max(same->right, run.right);
                }
            }
        for (const PictureRun& run : found) {
            EXPECT_GT(run.right - run.left, 10 * space) << "a bracket at " << run.left << "," << run.y;
            brackets.push_back(run);
        }
    }
    // 1. over two measures, 2. over one, "1. 2." over two (perhaps in two lines), 3. over one.
    EXPECT_GE(brackets.size(), 4u);
}
