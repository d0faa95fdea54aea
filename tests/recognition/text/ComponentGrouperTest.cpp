/*
 * Tests how a bilevel image is split into connected components and how these are gathered into
 * lines of text. Most pictures are built from rows of characters, one is painted by Qt. The
 * component tests call ExtractConnectedComponents directly and look at boxes, pixel counts and
 * polarity. Most grouper tests hand an image to SetImage, call Run, and then find the grouped
 * components in GetLines and the remaining ones in GetComponents.
 */
#include "recognition/text/ComponentGrouper.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <string>

namespace {

// A picture from rows of '#' (ink, set) and '.'.
CImage* imageFrom(const std::vector<std::string>& rows)
{
    // The first row sets the width, so there must be at least one row and no later one may be
    // longer. The caller has to take charge of the returned image.
    auto* image = new CImage(int(rows.at(0).size()), int(rows.size()));
    image->Fill(0);
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[y].size()); ++x)
            image->SetPixel(x, y, rows[y][x] == '#');
    return image;
}

std::vector<std::string> blank(int width, int height)
{
    return std::vector<std::string>(height, std::string(width, '.'));
}

// Inks the w by h box with its top left corner at (x, y). Nothing is clipped, so the box must lie
// within rows.
void box(std::vector<std::string>& rows, int x, int y, int w, int h)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            rows[j][i] = '#';
}

// The components come in the order in which a scan by rows meets their first pixels: the diagonal
// pair at the top left, the two pixels of column 5, then the two single pixels of the last row.
// Their own images have the opposite polarity to the source, with ink 0 and background 1.
TEST(ConnectedComponents, CornersConnectAndTheImageIsConsumed)
{
    std::unique_ptr<CImage> image(imageFrom({"#....#", ".#...#", "......", "...#.#"}));
    auto components = ExtractConnectedComponents(*image);
    ASSERT_EQ(components.size(), 4u);
    EXPECT_EQ(components[0].x, 0);
    EXPECT_EQ(components[0].width, 2);
    EXPECT_EQ(components[0].pixelCount, 2);
    EXPECT_EQ(components[0].image->GetPixel(1, 0), 1) << "background of the box is set";
    EXPECT_EQ(components[0].image->GetPixel(1, 1), 0) << "the component's own pixels are clear";
    EXPECT_EQ(components[1].x, 5) << "the last column joins its neighbour rows";
    EXPECT_EQ(components[1].height, 2);
    EXPECT_EQ(components[2].y, 3);
    EXPECT_EQ(components[3].x, 5);
    // Extraction leaves the source blank, so a caller that still needs the picture must keep a
    // copy.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(image->GetPixel(x, y), 0);
    std::unique_ptr<CImage> empty(imageFrom(blank(5, 5)));
    EXPECT_TRUE(ExtractConnectedComponents(*empty).empty());
}

// The ring's 16 pixels are the 5 by 5 box less its 3 by 3 hole. The speck at (2, 2) has a blank
// pixel on every side and so touches the ring not even at a corner.
TEST(ConnectedComponents, HolesStayBackground)
{
    std::unique_ptr<CImage> image(imageFrom({"#####", "#...#", "#.#.#", "#...#", "#####"}));
    auto components = ExtractConnectedComponents(*image);
    ASSERT_EQ(components.size(), 2u) << "the ring and the speck in its hole";
    EXPECT_EQ(components[0].pixelCount, 16);
    EXPECT_EQ(components[0].image->GetPixel(1, 1), 1);
    EXPECT_EQ(components[0].image->GetPixel(2, 2), 1) << "another component inside the box is background";
    EXPECT_EQ(components[1].x, 2);
    EXPECT_EQ(components[1].y, 2);
}

// The limit is exact: a stroke 350 pixels wide is kept and one of 351 is dropped.
TEST(ConnectedComponents, LongStrokesAreDropped)
{
    for (int length : {350, 351}) {
        auto rows = blank(360, 2);
        box(rows, 0, 0, length, 1);
        std::unique_ptr<CImage> image(imageFrom(rows));
        EXPECT_EQ(ExtractConnectedComponents(*image).size(), length == 350 ? 1u : 0u) << length;
    }
}

TEST(CComponentGrouper, DropsSpecksAndKeepsBands)
{
    auto rows = blank(40, 30);
    box(rows, 0, 0, 2, 4);   // area 8: a speck
    box(rows, 5, 0, 3, 3);   // area 9: kept
    box(rows, 10, 8, 3, 5);  // inside the band 8..14
    box(rows, 15, 6, 3, 5);  // straddles the band's top
    box(rows, 20, 25, 3, 3); // after the last band
    CComponentGrouper grouper;
    grouper.SetImage(imageFrom(rows));
    grouper.Run();
    // Lines and leftovers are added up, so the check does not depend on how the four remaining
    // boxes are grouped.
    std::size_t total = grouper.GetComponents().size();
    for (const auto& line : grouper.GetLines())
        total += line->GetComponents().size();
    EXPECT_EQ(total, 4u);

    CComponentGrouper banded;
    // A component must lie wholly within the band. The box at x 10 fills rows 8 to 12 and fits;
    // the one at x 15 fills rows 6 to 10 and begins too high.
    banded.SetBands({TComponentBand{0, 8, 40, 14}});
    banded.SetImage(imageFrom(rows));
    banded.Run();
    ASSERT_EQ(banded.GetLines().size(), 1u);
    ASSERT_EQ(banded.GetLines()[0]->GetComponents().size(), 1u);
    EXPECT_EQ(banded.GetLines()[0]->GetComponents()[0].x, 10);
}

// Both shape and filling count: the ring has 8 of its 9 pixels and still fails, and the bar is
// solid but fails at 7 by 3.
TEST(CComponentGrouper, FilledDots)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        bool filled;
    } cases[] = {
        {"solid 3 x 3", {"###", "###", "###"}, true},
        {"ring", {"###", "#.#", "###"}, false},
        {"too flat", {"#######", "#######", "#######"}, false},
    };
    for (const Case& c : cases) {
        auto rows = c.rows;
        // The blank rows enlarge the picture but not the component's box, so the shape tested
        // stays the one in the table.
        for (int i = 0; i < 4; ++i)
            rows.push_back(std::string(rows[0].size(), '.'));
        std::unique_ptr<CImage> image(imageFrom(rows));
        auto components = ExtractConnectedComponents(*image);
        ASSERT_EQ(components.size(), 1u) << c.name;
        CComponentGrouper grouper;
        grouper.SetImage(imageFrom(rows));
        EXPECT_EQ(grouper.IsFilledDot(components[0]), c.filled) << c.name;
        // After the call the component itself holds the same answer, as 1 or 0.
        EXPECT_EQ(components[0].filledDot, c.filled ? 1 : 0);
    }
}

TEST(CComponentGrouper, DotAboveAStemJoinsIt)
{
    auto rows = blank(10, 24);
    box(rows, 2, 0, 3, 3);  // dot, bottom row 2
    box(rows, 2, 6, 3, 12); // stem from row 6: d = 4 - 1 ... three blank rows between
    CComponentGrouper grouper;
    grouper.SetImage(imageFrom(rows));
    grouper.Run();
    ASSERT_EQ(grouper.GetLines().size(), 1u);
    const auto& line = grouper.GetLines()[0]->GetComponents();
    ASSERT_EQ(line.size(), 1u);
    // The joined box runs from the dot's row 0 to the stem's row 17. The blank rows 3 to 5 add to
    // the height but not to the pixel count, which is the sum of the two parts.
    EXPECT_EQ(line[0].height, 18);
    EXPECT_EQ(line[0].pixelCount, 9 + 36);
    EXPECT_EQ(line[0].image->GetPixel(0, 4), 1) << "the gap stays background";
}

// The dots at columns 0 to 3 and 7 to 10 become one component 11 wide with offset 0. The letter
// stays separate and, when linked, holds the distance from the pair's top to its own, here 6. A
// letter 10 high is linked; one 8 high is not and keeps -1.
TEST(CComponentGrouper, UmlautPairAboveItsLetter)
{
    for (int letterHeight : {10, 8}) {
        auto rows = blank(14, 6 + letterHeight + 4);
        box(rows, 0, 0, 4, 4);
        box(rows, 7, 0, 4, 4);
        box(rows, 0, 6, 11, letterHeight);
        CComponentGrouper grouper;
        grouper.SetImage(imageFrom(rows));
        grouper.Run();
        // The pair and the letter may be in a line or among the leftovers, so both places are
        // gathered, and the pair is then told by its top row 0.
        std::vector<CConnectedComponent> all = grouper.GetComponents();
        for (const auto& line : grouper.GetLines())
            all.insert(all.end(), line->GetComponents().begin(), line->GetComponents().end());
        ASSERT_EQ(all.size(), 2u) << letterHeight;
        const auto& pair = all[0].y == 0 ? all[0] : all[1];
        const auto& letter = all[0].y == 0 ? all[1] : all[0];
        EXPECT_EQ(pair.dotPairOffset, 0);
        EXPECT_EQ(pair.width, 11);
        EXPECT_EQ(letter.dotPairOffset, letterHeight == 10 ? 6 : -1) << letterHeight;
    }
}

// A line of text drawn by Qt, read back as ink bits.
CImage* renderedLine(const QString& text)
{
    QImage picture(420, 60, QImage::Format_Grayscale8);
    picture.fill(255);
    QPainter painter(&picture);
    // If this font is not installed, Qt substitutes another, and the component counts and heights
    // expected below may no longer hold.
    QFont font("Liberation Serif");
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, 42, text);
    painter.end();
    auto* image = new CImage(picture.width(), picture.height());
    // Painted text can have grey edges; a pixel darker than 128 becomes ink.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            image->SetPixel(x, y, qGray(picture.pixel(x, y)) < 128);
    return image;
}

TEST(CComponentGrouper, GroupsARenderedLineWithItsDots)
{
    CComponentGrouper grouper;
    grouper.SetImage(renderedLine(QString::fromUtf8("Mix: jäh!")));
    grouper.Run();
    ASSERT_EQ(grouper.GetLines().size(), 1u);
    const auto& line = grouper.GetLines()[0]->GetComponents();
    // M, i and j with their dots, x, the colon's two dots (too far apart at this size to be one
    // mark), a with its umlaut pair beside it, h, and ! with its dot.
    ASSERT_EQ(line.size(), 10u);
    for (std::size_t k = 1; k < line.size(); ++k)
        EXPECT_GE(line[k].x, line[k - 1].x) << "left to right";
    // Offset 0 marks the joined pair and a positive one the letter under it, so a component with
    // -1 adds to neither sum.
    int pairs = 0, underPair = 0, tall = 0;
    for (const auto& c : line) {
        pairs += c.dotPairOffset == 0;
        underPair += c.dotPairOffset > 0;
        tall += c.height >= 21;
    }
    EXPECT_EQ(pairs, 1);
    EXPECT_EQ(underPair, 1) << "the a under its umlaut";
    EXPECT_EQ(tall, 5) << "M, i, j, h and ! reach from the dots or ascenders down";
}

TEST(CComponentGrouper, TwoLinesComeOutTopFirst)
{
    auto rows = blank(60, 50);
    // Five boxes to a line, the lower ones moved 3 to the right, so the last of them starts at 40
    // + 3 = 43.
    for (int x = 0; x < 50; x += 10) {
        box(rows, x, 2, 6, 10);
        box(rows, x + 3, 30, 6, 10);
    }
    CComponentGrouper grouper;
    grouper.SetImage(imageFrom(rows));
    grouper.Run();
    ASSERT_EQ(grouper.GetLines().size(), 2u);
    EXPECT_EQ(grouper.GetLines()[0]->GetComponents().size(), 5u);
    EXPECT_EQ(grouper.GetLines()[0]->GetComponents()[0].y, 2);
    EXPECT_EQ(grouper.GetLines()[1]->GetComponents()[4].x, 43);
    // All ten boxes found a line, so nothing is left over.
    EXPECT_TRUE(grouper.GetComponents().empty());
}

} // namespace
