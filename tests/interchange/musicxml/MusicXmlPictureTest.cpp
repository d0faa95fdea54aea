// Imported scores drawn as printed pages: a lead sheet and a piano piece of the shared corpus, the piano
// fixture and the marks and directions of the engraving collection. The pages are written to
// VELMORA_PICTURE_DIR, when it names a folder, for a person to look at; the test itself checks that
// staves and notes were drawn.
#include "tests/images/ImageTestSupport.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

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
