// The region readers on a real page (bar numbers and the title of a level-2 page) and on drawn marks.
#include "recognition/text/TextRecognizer.h"

#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/text/TextCorpusSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PageWords
{
    std::unique_ptr<vl::test::text_corpus::Page> page;
    CGlyphRecordList glyphs;
    std::vector<CTextLine> lines;

    const CGlyphRecord* Word(const char* text) const
    {
        for (const CTextLine& line : lines)
            for (const CGlyphRecord& word : line.words)
                if (word.text == text)
                    return &word;
        return nullptr;
    }
};

PageWords readPage(const char* name)
{
    PageWords words;
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        return words;
    words.page = vl::test::text_corpus::loadPage(dir + "/" + name, "page-1.json", "page-1.tif");
    if (!words.page)
        return words;
    CTextRecognizer reader(nullptr);
    reader.RecognizePageText(words.page->Dib(), words.page->block, nullptr);
    words.glyphs = reader.GetResultList();
    words.lines = reader.GetLineList();
    return words;
}

} // namespace

TEST(TextRegionReader, NumbersTitlesAndGlyphsOfAPage)
{
    const PageWords words = readPage("dev-l2-001");
    if (!words.page)
        GTEST_SKIP() << "no corpus";
    const BITMAPINFOHEADER* dib = words.page->Dib();

    const CGlyphRecord* seven = words.Word("7");
    ASSERT_TRUE(seven);
    EXPECT_EQ(CTextRecognizer(nullptr).ReadNumber(dib, seven->rect), 7);
    // The zero of bar number 10: the character reader takes it for a capital O, the word beside the 1 is 10.
    const CGlyphRecord* ten = words.Word("10");
    ASSERT_TRUE(ten);
    const CGlyphRecord* zero = nullptr;
    for (const CGlyphRecord& g : words.glyphs)
        if (g.text == "O" && g.rect.left >= ten->rect.left && g.rect.right <= ten->rect.right)
            zero = &g;
    ASSERT_TRUE(zero);
    EXPECT_EQ(CTextRecognizer(nullptr).ReadNumber(dib, zero->rect), 0);
    // The whole rectangle is one glyph: two digits are never read as a number of two digits.
    const CGlyphRecord* thirteen = words.Word("13");
    ASSERT_TRUE(thirteen);
    EXPECT_NE(CTextRecognizer(nullptr).ReadNumber(dib, thirteen->rect), 13);

    // One glyph, in page coordinates.
    CTextRecognizer glyph(nullptr);
    glyph.RecognizeGlyph(dib, int(seven->rect.left), int(seven->rect.top), int(seven->rect.right),
                         int(seven->rect.bottom));
    ASSERT_EQ(glyph.GetResultList().size(), 1u);
    EXPECT_EQ(glyph.GetResultList()[0].text, "7");
    EXPECT_EQ(glyph.GetResultList()[0].rect.left, seven->rect.left);

    // A rectangle: the title, its characters in page coordinates; a rectangle reaching off the page is
    // clipped to it, and one wholly off the page reads nothing.
    const CGlyphRecord* title = words.Word("Morning");
    ASSERT_TRUE(title);
    CTextRecognizer region(nullptr);
    region.RecognizeRect(dib, int(title->rect.left) - 20, int(title->rect.top) - 10, 4000,
                         int(title->rect.bottom) + 10);
    ASSERT_EQ(region.GetLineList().size(), 1u);
    ASSERT_EQ(region.GetLineList()[0].words.size(), 2u);
    EXPECT_EQ(region.GetLineList()[0].words[1].text, "Garden");
    EXPECT_EQ(region.GetLineList()[0].words[0].rect.left, title->rect.left);
    CTextRecognizer outside(nullptr);
    outside.RecognizeRect(dib, 5000, 5000, 5200, 5100);
    EXPECT_TRUE(outside.GetResultList().empty());
    EXPECT_EQ(CTextRecognizer(nullptr).ReadNumber(dib, RECT{-50, -50, -10, -10}), -1);
}

TEST(TextRegionReader, MarksThatAreNoDigitReadAsNone)
{
    vl::test::DrawnPage page(400, 300);
    page.fill(100, 100, 104, 104); // a point
    page.fill(200, 100, 230, 104); // a dash
    const std::vector<BYTE> dib = page.packedDib();
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    EXPECT_EQ(CTextRecognizer(nullptr).ReadNumber(header, RECT{98, 98, 106, 106}), -1);
    EXPECT_EQ(CTextRecognizer(nullptr).ReadNumber(header, RECT{198, 98, 232, 106}), -1);
    EXPECT_EQ(CTextRecognizer(nullptr).ReadNumber(header, RECT{300, 200, 330, 240}), -1) << "blank paper";
}

TEST(TextRegionReader, PagesWithoutStavesOrBandsReadNothing)
{
    vl::test::DrawnPage page(400, 300);
    page.fill(100, 100, 140, 140);
    const std::vector<BYTE> dib = page.packedDib();
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    CTextRecognizer reader(nullptr);
    TStaveBlock none;
    reader.RecognizePageText(header, none, nullptr);
    EXPECT_TRUE(reader.GetBands().empty());
    EXPECT_TRUE(reader.GetResultList().empty());
    // A stave filling the page from its top to its bottom leaves bands of no height.
    TStaveBlock block;
    block.count = 1;
    TStaveRecord& stave = block.records[0];
    stave.sliceCount = 1;
    stave.slices[0].lineCount = 2;
    stave.slices[0].lineY[0] = 0;
    stave.slices[0].lineY[1] = 300;
    CTextRecognizer full(nullptr);
    full.RecognizePageText(header, block, nullptr);
    EXPECT_EQ(full.GetBands().size(), 2u);
    EXPECT_TRUE(full.GetResultList().empty());
}
