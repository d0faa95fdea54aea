// Lines and words of recognized characters: the glyph lists are made here, so no picture is read.
#include "recognition/text/CharRecognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CGlyphRecord glyph(const char* text, int left, int top, int width, int height, int status = 1)
{
    CGlyphRecord g;
    g.text = text;
    g.rect = RECT{left, top, left + width, top + height};
    g.status = status;
    return g;
}

// Characters of width 10 and height 20 on the row from `top`, separated by the given gaps.
std::vector<CGlyphRecord> row(const std::string& letters, const std::vector<int>& gaps, int top = 100)
{
    std::vector<CGlyphRecord> glyphs;
    int x = 50;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        glyphs.push_back(glyph(letters.substr(i, 1).c_str(), x, top, 10, 20));
        x += 10 + (i < gaps.size() ? gaps[i] : 0);
    }
    return glyphs;
}

std::vector<std::string> wordsOf(const std::vector<CGlyphRecord>& glyphs)
{
    CCharRecognizer reader;
    reader.GetGlyphs() = glyphs;
    reader.BuildWords();
    std::vector<std::string> words;
    for (const CTextLine& line : reader.GetLines())
        for (const CGlyphRecord& word : line.words)
            words.push_back(word.text.str());
    return words;
}

using Words = std::vector<std::string>;

} // namespace

TEST(TextWords, GapsEndWordsOnlyWhenTheLineHasTwoGapSizes)
{
    EXPECT_EQ(wordsOf(row("caenmo", {2, 3, 2, 12, 3})), (Words{"caen", "mo"}));
    EXPECT_EQ(wordsOf(row("caenm", {4, 5, 4, 5})), (Words{"caenm"}));
    // A word ending in f needs a wider gap: the same 7 pixels end "af" but not "ae".
    EXPECT_EQ(wordsOf(row("caenem", {2, 12, 2, 2, 7})), (Words{"ca", "enem"}));
    EXPECT_EQ(wordsOf(row("caenfm", {2, 12, 2, 2, 7})), (Words{"ca", "enf", "m"}));
    // One gap alone is no second size: the digits of a bar number stay one word.
    EXPECT_EQ(wordsOf(row("21", {6})), (Words{"21"}));
}

TEST(TextWords, AGapWiderThanTheLettersAreTallEndsAWordOnAnyLine)
{
    EXPECT_EQ(wordsOf(row("ab", {21})), (Words{"a", "b"}));
    EXPECT_EQ(wordsOf(row("ab", {20})), (Words{"ab"}));
    // A bar number and a long unreadable mark further along its line (a hairpin's end).
    std::vector<CGlyphRecord> bar = row("5", {});
    bar.push_back(glyph("*", 200, 102, 120, 16, -1));
    EXPECT_EQ(wordsOf(bar), (Words{"5"}));
}

TEST(TextWords, DigitsAndLettersAreToldApartInsideAWord)
{
    const struct
    {
        const char* letters;
        const char* word;
    } cases[] = {{"O5", "05"}, {"l2", "12"}, {"Il", "II"}, {"all", "all"}, {"mO", "mO"},
                 {"1O", "10"}, {"1OO", "100"}, {"IO", "IO"}, {"Al", "AI"}, // bar 10; "AI" finds "al" in the table
                 {"1o", "10"}, {"1of", "1of"}};
    for (const auto& c : cases)
        EXPECT_EQ(wordsOf(row(c.letters, {1, 1})), Words{c.word}) << c.letters;
}

TEST(TextWords, PunctuationAndCapitalsFollowTheirPlaceOnTheLine)
{
    std::vector<CGlyphRecord> glyphs = row("nam", {2, 2});
    glyphs.push_back(glyph("l", 86, 116, 4, 9)); // low and small: a comma
    glyphs.push_back(glyph("l", 91, 96, 4, 9));  // high and small: an apostrophe
    glyphs.push_back(glyph("-", 97, 117, 8, 3)); // on the baseline: an underscore
    EXPECT_EQ(wordsOf(glyphs), (Words{"nam,'_"}));

    // With five capitals on the line, a small letter of their height is a capital.
    std::vector<CGlyphRecord> capitals;
    int x = 50;
    for (const char* letter : {"A", "B", "E", "F", "G", "c", "c"}) {
        const bool small = letter[0] == 'c' && x > 120;
        capitals.push_back(glyph(letter, x, small ? 108 : 100, 12, small ? 20 : 28));
        x += 14;
    }
    EXPECT_EQ(wordsOf(capitals), (Words{"ABEFGCc"}));
}

TEST(TextWords, LinesAreRankedByTheirBaselines)
{
    std::vector<CGlyphRecord> glyphs = row("ma", {2}, 100);     // baseline 120
    const std::vector<CGlyphRecord> upper = row("en", {2}, 60); // baseline 80, filed after
    for (CGlyphRecord g : upper) {
        g.rect.left += 200;
        g.rect.right += 200;
        glyphs.push_back(g);
    }
    glyphs.push_back(glyph("*", 900, 500, 10, 20, -1)); // far from every line
    CCharRecognizer reader;
    reader.GetGlyphs() = glyphs;
    reader.BuildWords();
    ASSERT_EQ(reader.GetGlyphs().size(), 4u) << "the rejected glyph far from every line is dropped";
    EXPECT_EQ(reader.GetGlyphs()[0].text, "e");
    EXPECT_EQ(reader.GetGlyphs()[0].lineRank, 101);
    EXPECT_EQ(reader.GetGlyphs()[2].text, "m");
    EXPECT_EQ(reader.GetGlyphs()[2].lineRank, 102);
    ASSERT_EQ(reader.GetLines().size(), 2u);
    EXPECT_EQ(reader.GetLines()[0].words[0].text, "en");
    EXPECT_EQ(reader.GetLines()[1].words[0].text, "ma");
}

TEST(TextWords, LinesWithoutLettersAndEmptyListsGiveNoWords)
{
    EXPECT_TRUE(wordsOf({}).empty());
    std::vector<CGlyphRecord> marks{glyph("-", 50, 110, 12, 3), glyph(".", 70, 116, 4, 4),
                                    glyph("*", 80, 100, 10, 20)};
    EXPECT_TRUE(wordsOf(marks).empty());
    EXPECT_TRUE(
        wordsOf({glyph("a", 50, 100, 10, 20), glyph(",", 62, 116, 4, 8), glyph(".", 90, 116, 4, 4)}).size() ==
        1);
}

TEST(TextLineModel, ABaselineOfTwoPointsOnOneColumnIsLevel)
{
    CTextLineModel model;
    model.InitFromGlyph(1, glyph("a", 50, 100, 10, 20));
    model.baseline1 = POINT{55, 118};
    model.baseline2 = POINT{55, 130};
    EXPECT_DOUBLE_EQ(model.BaselineAt(500), 118.0) << "no slope from one column";
    model.baseline2 = POINT{155, 128};
    EXPECT_DOUBLE_EQ(model.BaselineAt(105), 123.0);
}

// A chord's extension is set smaller and higher than its name (the corpus's "Fm7"): it joins the chord's
// word and leaves the line's baseline where the letters stand.
TEST(TextWords, ARaisedExtensionJoinsItsChord)
{
    CCharRecognizer reader;
    reader.GetGlyphs() = {glyph("F", 2038, 203, 21, 34), glyph("m", 2068, 212, 30, 25),
                          glyph("7", 2102, 193, 16, 23), glyph("A", 2500, 203, 26, 34),
                          glyph("b", 2528, 201, 18, 36)};
    reader.BuildWords();
    ASSERT_EQ(reader.GetLines().size(), 1u);
    std::vector<std::string> words;
    for (const CGlyphRecord& word : reader.GetLines()[0].words)
        words.push_back(word.text.str());
    EXPECT_EQ(words, (Words{"Fm7", "Ab"}));
    const CTextLineModel* model = reader.FindLineModel(reader.GetLines()[0].words[0].lineId);
    ASSERT_NE(model, nullptr);
    EXPECT_DOUBLE_EQ(model->BaselineAt(2300), 237.0) << "the raised 7 is no point of the baseline";
}
