/*
 * Feeds small bitmaps to the character recognizer and checks the score it returns and the glyph
 * records it files. Some bitmaps are drawn pixel by pixel and need no corpus; the others are
 * letters cut from corpus pages, and those tests skip when no corpus directory is set. For the
 * lead sheet, the page reader first locates the glyphs, a glyph is then looked up by its text, its
 * box is cropped from the page, and the crop goes to a fresh recognizer. The caller has to fill in
 * the record's pixel count before a component is added, either as a worked-out number or by
 * counting the ink.
 */
#include "recognition/text/CharRecognizer.h"

#include "images/ImageOps.h"
#include "recognition/text/Image.h"
#include "recognition/text/TextRecognizer.h"
#include "tests/recognition/text/TextCorpusSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// With `hollow` the inside is cleared and a frame one pixel thick stays: 5 by 5 leaves 25 - 9 = 16
// set pixels, the pixel count the first test passes for it.
std::unique_ptr<CImage> solid(int width, int height, bool hollow = false)
{
    auto image = std::make_unique<CImage>(width, height);
    image->Fill(1);
    if (hollow)
        for (int y = 1; y < height - 1; ++y)
            for (int x = 1; x < width - 1; ++x)
                image->SetPixel(x, y, 0);
    return image;
}

// A lyric line of a lead sheet, read by the page reader: its glyphs and the page they come from.
struct CorpusGlyphs
{
    // Stays null when there is no corpus or the page fails to load. Cut dereferences it unchecked,
    // so a test has to check it first.
    std::unique_ptr<vl::test::text_corpus::Page> page;
    CGlyphRecordList glyphs;

    // The glyph's box cut from the page, ink as set pixels.
    std::unique_ptr<CImage> Cut(const RECT& rect) const
    {
        // Right and bottom are exclusive: a box from 2168 to 2207 is 39 pixels wide.
        RasterImage* crop = CropImage(page->image.get(), int(rect.left), int(rect.top),
                                      int(rect.right - rect.left), int(rect.bottom - rect.top));
        auto image = std::make_unique<CImage>();
        image->Attach(crop);
        // The inversion goes through `crop` after it was attached, so it counts on `image` still
        // referring to that same raster.
        InvertImage(crop);
        return image;
    }
    // The text and status tests come before `skip--`, so just the matching glyphs use up the skip:
    // 1 gives the second match. Records with status -1 are passed over. The pointer leads into
    // `glyphs` and holds as long as that list is unchanged.
    const CGlyphRecord* Find(const char* text, int skip = 0) const
    {
        for (const CGlyphRecord& g : glyphs)
            if (g.text == text && g.status >= 1 && skip-- == 0)
                return &g;
        return nullptr;
    }
};

CorpusGlyphs readLeadSheet()
{
    CorpusGlyphs corpus;
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        return corpus;
    corpus.page = vl::test::text_corpus::loadPage(dir + "/dev-l4-001", "page-1.json", "page-1.tif");
    if (!corpus.page)
        return corpus;
    CTextRecognizer reader(nullptr);
    reader.RecognizePageText(corpus.page->Dib(), corpus.page->block, nullptr);
    // The list is stored in the corpus because the reader ends with this function. Its boxes are
    // used later as page coordinates by Cut.
    corpus.glyphs = reader.GetResultList();
    return corpus;
}

// Sums the pixel values, which equals the ink count as long as a set pixel reads as 1.
int inkOf(const CImage& image)
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            n += image.GetPixel(x, y);
    return n;
}

} // namespace

TEST(CharRecognizer, SmallMarksAreToldByTheirShape)
{
    CCharRecognizer reader;
    // This origin is added to each filed box: left 100 becomes 1100 and top 50 becomes 2050.
    reader.SetSource(nullptr, 1000, 2000);
    CGlyphRecord record;
    record.pixelCount = 9;
    EXPECT_DOUBLE_EQ(reader.AddComponent(*solid(3, 3), RECT{100, 50, 103, 53}, record, true), 0.25);
    record.pixelCount = 27;
    EXPECT_DOUBLE_EQ(reader.AddComponent(*solid(9, 3), RECT{100, 60, 109, 63}, record, true), 0.25);
    record.pixelCount = 16;
    record.italicVotes = 1; // left by an earlier glyph
    EXPECT_DOUBLE_EQ(reader.AddComponent(*solid(5, 5, true), RECT{120, 50, 125, 55}, record, true), 0.0);
    const CGlyphRecordList& glyphs = reader.GetGlyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].text, ".");
    EXPECT_EQ(glyphs[0].rect.left, 1100) << "moved by the origin";
    EXPECT_EQ(glyphs[0].rect.top, 2050);
    EXPECT_EQ(glyphs[1].text, "-") << "equal left edges keep the filing order";
    EXPECT_EQ(glyphs[2].text, "*");
    EXPECT_EQ(glyphs[2].status, -1);
    EXPECT_EQ(glyphs[2].italicVotes, 0) << "a glyph that never reaches the italic test";

    // The same 3 by 3 square was filed as a point above. With the offset at 0 it returns -1 and
    // files nothing; the offset 6 used further down turns an o into "ö".
    record.dotPairOffset = 0;
    EXPECT_DOUBLE_EQ(reader.AddComponent(*solid(3, 3), RECT{0, 0, 3, 3}, record, true), -1.0);
    EXPECT_EQ(reader.GetGlyphs().size(), 3u) << "a pair of dots belongs to the letter below it";
}

// The "sz" and plain "s" rows guard against treating every label that begins with s as a sign, as
// "sc" or "sm" are.
TEST(CharRecognizer, ClassLabelsMapToCharacters)
{
    const struct
    {
        const char* label;
        const char* character;
    } cases[] = {{"_B", "B"},  {"sc", ","}, {"sa", "'"}, {"sm", "-"}, {"ss", "/"},
                 {"sz", "sz"}, {"7", "7"},  {"e", "e"},  {"s", "s"}};
    for (const auto& c : cases)
        EXPECT_EQ(MapClassLabel(c.label), c.character) << c.label;
}

// Letters cut from a lead sheet's lyrics.
TEST(CharRecognizer, ReadsLettersOfAPage)
{
    const CorpusGlyphs corpus = readLeadSheet();
    if (!corpus.page)
        GTEST_SKIP() << "no corpus";
    const CGlyphRecord* o = corpus.Find("o");
    ASSERT_TRUE(o);
    std::unique_ptr<CImage> letter = corpus.Cut(o->rect);
    CCharRecognizer reader;
    CGlyphRecord record;
    record.pixelCount = inkOf(*letter);
    record.dotPairOffset = 6;
    const RECT box{0, 0, letter->GetWidth(), letter->GetHeight()};
    EXPECT_DOUBLE_EQ(reader.AddComponent(*letter, box, record, true), 1.0);
    ASSERT_EQ(reader.GetGlyphs().size(), 1u);
    EXPECT_EQ(reader.GetGlyphs()[0].text, "ö") << "a pair of dots above an o";

    // Two letters pushed together into one component are cut apart again.
    const CGlyphRecord* d = corpus.Find("d");
    ASSERT_TRUE(d);
    std::unique_ptr<CImage> first = corpus.Cut(d->rect);
    const int height = std::max(first->GetHeight(), letter->GetHeight());
    // One column less than both widths together, so the o's first column falls on the d's last:
    // widths 20 and 18 give 37, with the o starting at column 19. Both letters stand on the bottom
    // row.
    CImage pair(first->GetWidth() + letter->GetWidth() - 1, height);
    pair.Fill(0);
    pair.Paste(0, height - first->GetHeight(), *first);
    for (int y = 0; y < letter->GetHeight(); ++y)
        for (int x = 0; x < letter->GetWidth(); ++x)
            if (letter->GetPixel(x, y))
                pair.SetPixel(first->GetWidth() - 1 + x, height - letter->GetHeight() + y, 1);
    // A new recognizer, since the first one already holds the "ö" and the glyph count below must
    // cover this component alone.
    CCharRecognizer splitter;
    splitter.SetSource(nullptr, 300, 400);
    CGlyphRecord joined;
    joined.pixelCount = inkOf(pair);
    splitter.AddComponent(pair, RECT{10, 20, 10 + pair.GetWidth(), 20 + height}, joined, true);
    const CGlyphRecordList& glyphs = splitter.GetGlyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].text, "d");
    EXPECT_EQ(glyphs[1].text, "o");
    for (const CGlyphRecord& g : glyphs)
        EXPECT_EQ(g.status, 2) << "pieces of one component";
    EXPECT_EQ(glyphs[0].rect.left, 310) << "moved by the origin";
    EXPECT_NEAR(glyphs[1].rect.left, 310 + first->GetWidth() - 1, 2) << "cut where the letters touch";
    EXPECT_EQ(joined.text, "*") << "the component itself stands for several characters";
}

// Calls the split directly, so the outcome does not depend on whether a whole component would be
// sent there. Each mark has 5 set pixels in each of its 5 rows, 25 in total, and the two meet at
// column 15, the middle of the image. The counter and the candidate list must stay as they were.
TEST(CharRecognizer, ASplitWhosePartsCountNothingScoresNothing)
{
    // Two sparse marks of five rows, one high on the left and one low on the right: each half is a small
    // mark that is neither point nor dash.
    CImage image(30, 14);
    image.Fill(0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 15; ++x)
            if ((x + y) % 3 == 0) {
                image.SetPixel(x, y, 1);
                image.SetPixel(15 + x, 9 + y, 1);
            }
    CCharRecognizer reader;
    CGlyphRecord record;
    int counter = 0;
    const double score = reader.SplitGlyph(image, RECT{0, 0, 30, 14}, record, counter, 0, 0);
    EXPECT_EQ(score, 0.0);
    EXPECT_EQ(counter, 0);
    EXPECT_TRUE(reader.GetCandidates().empty());
}

TEST(CharRecognizer, AReadingOfSeveralPiecesStandsOnlyWithAFairScore)
{
    // One piece stands even with score 0. Several pieces need at least 0.5, and seven are refused
    // even at 1.0.
    const struct
    {
        int count;
        double score;
        bool confident;
    } cases[] = {{1, 0.0, true}, {2, 0.4, false}, {2, 0.5, true}, {6, 0.5, true}, {7, 1.0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CCharRecognizer::IsConfident(c.count, c.score), c.confident) << c.count << " " << c.score;

    // Two bars joined by a thin stroke, one high and one low: the whole is doubted, and its two pieces
    // are dashes, whose readings score a quarter each.
    CImage image(30, 11);
    image.Fill(0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 14; ++x) {
            image.SetPixel(x, y, 1);
            image.SetPixel(16 + x, 8 + y, 1);
        }
    // This pixel touches the upper bar at its corner (13, 2), and the stroke in column 15 runs
    // down to row 7, touching the lower bar at (16, 8). The joint is therefore diagonal at both
    // ends.
    image.SetPixel(14, 3, 1);
    for (int y = 3; y < 8; ++y)
        image.SetPixel(15, y, 1);
    CCharRecognizer reader;
    CGlyphRecord record;
    // Two bars of 14 by 3 make 84 pixels, and the joining stroke adds 1 + 5.
    record.pixelCount = 90;
    // Under 0.5, two pieces fail the limit in the table above, so the component is filed once,
    // undivided, with status -1.
    EXPECT_LT(reader.AddComponent(image, RECT{0, 0, 30, 11}, record, true), 0.5);
    ASSERT_EQ(reader.GetGlyphs().size(), 1u) << "the pieces are not filed";
    EXPECT_EQ(reader.GetGlyphs()[0].status, -1);
    EXPECT_EQ(reader.GetGlyphs()[0].rect.right, 30) << "the whole component";
}

// The M of a composer's initial is wider than the class of M allows; cut in two, its left half reads
// as "%".
TEST(CharRecognizer, ALetterCutIntoASignIsReadWhole)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    // The glyph list stays empty here: the letter is cut by a fixed box in page pixels, which
    // needs just the page.
    CorpusGlyphs corpus;
    corpus.page = vl::test::text_corpus::loadPage(dir + "/dev-l2-003", "page-1.json", "page-1.tif");
    ASSERT_TRUE(corpus.page);
    std::unique_ptr<CImage> letter = corpus.Cut(RECT{2168, 168, 2207, 199});
    CCharRecognizer reader;
    CGlyphRecord record;
    record.pixelCount = inkOf(*letter);
    EXPECT_DOUBLE_EQ(reader.AddComponent(*letter, RECT{0, 0, letter->GetWidth(), letter->GetHeight()}, record, true),
                     1.0);
    ASSERT_EQ(reader.GetGlyphs().size(), 1u);
    EXPECT_EQ(reader.GetGlyphs()[0].text, "M");
    // Status 1 shows a reading in one piece; the letters cut apart in the joined pair carry 2.
    EXPECT_EQ(reader.GetGlyphs()[0].status, 1);
}
