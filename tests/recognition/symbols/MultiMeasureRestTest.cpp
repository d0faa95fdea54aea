// The multi-measure rest finder on drawn staves at the corpus's smallest and largest interlines (17, 23):
// a bar between two strokes is found with its number read above it, or counted 2 when unread; a whole rest,
// a plain stave, a six-line stave and a beam on the middle line between two stems stepped at a tilt give
// nothing; the number's digits and the ratios that accept a bar.
#include "recognition/symbols/MultiMeasureRest.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/PageLocalizer.h"
#include "render/MusicGlyphMap.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

struct MultiMeasureRestDrawn
{
    CPageRecognizer recognizer;
    TStaveRecord record;
    std::vector<int> rows; // top row of each line
};

enum class DrawnMark { Bar, WholeRest, SteppedStems, Nothing };

// A stave from x 100 to 1100 with its top line at 200; the mark in 400..700.
void draw(MultiMeasureRestDrawn& d, int interline, int lines, DrawnMark mark)
{
    const int thickness = 3;
    vl::test::DrawnPage page(1200, 500);
    d.rows = page.stave(100, 1100, 200, interline, thickness, lines);
    const int mid = d.rows[2] + thickness / 2;
    const int y1 = d.rows[1] + thickness / 2, y3 = d.rows[3] + thickness / 2;
    if (mark == DrawnMark::Bar) {
        const int stroke = std::max(2, interline / 8), half = 7 * interline / 20;
        page.fill(400, y1 - 1, 400 + stroke, y3 + 2);
        page.fill(400 + stroke, mid - half, 700 - stroke, mid + half + 1);
        page.fill(700 - stroke, y1 - 1, 700, y3 + 2);
    } else if (mark == DrawnMark::SteppedStems) {
        // Each stem's column on the outer side runs up to its head two spaces above; its other columns
        // start at the second line, where a scan turned level stepped the stem sideways.
        const int head = y1 - 2 * interline, half = 7 * interline / 20;
        page.fill(400, head, 401, y3 + 2);
        page.fill(401, y1 - 1, 403, y3 + 2);
        page.fill(403, mid - half, 697, mid + half + 1);
        page.fill(697, y1 - 1, 699, y3 + 2);
        page.fill(699, head, 700, y3 + 2);
    } else if (mark == DrawnMark::WholeRest) {
        page.fill(520, y1, 520 + 6 * interline / 5, y1 + interline / 2);
    }
    ASSERT_NE(vl::test::prepare(d.recognizer, page, 300), 0);
    ASSERT_GE(d.recognizer.GetStaveBlock()->ValidCount(), 1);
    d.record = d.recognizer.GetStaveBlock()->records[0];
    // The barline stage measures the five lines' thickness together.
    d.record.lineThickness = 5 * thickness;
}

} // namespace

TEST(MultiMeasureRest, BarFoundAndNumberRead)
{
    for (int interline : {17, 23}) {
        MultiMeasureRestDrawn d;
        draw(d, interline, 5, DrawnMark::Bar);
        CMultiMeasureRestFinder finder(d.recognizer.GetRunLengthImage(), d.record);
        const TRect32 measure{130, 60, 1080, 400};
        ASSERT_TRUE(finder.TryMeasure(measure, TGlyphReader())) << interline;
        EXPECT_NEAR(finder.Bar().left, 400, 1) << interline;
        EXPECT_NEAR(finder.Bar().right, 700, 1) << interline;
        EXPECT_EQ(finder.Count(), 2) << interline;
        // The reader is asked over the bar's middle half, above the top line.
        TRect32 asked;
        const auto reader = [&](const TRect32& r) {
            asked = r;
            return std::vector<TReadGlyph>{{{}, "1", ""}, {{}, "2", ""}};
        };
        ASSERT_TRUE(finder.TryMeasure(measure, reader));
        EXPECT_EQ(finder.Count(), 12);
        EXPECT_NEAR(asked.left, 475, 2);
        EXPECT_NEAR(asked.right, 625, 2);
        EXPECT_LE(asked.bottom, d.rows[0]);
        EXPECT_EQ(asked.top, 55);
        // Nothing readable, and a number too long for a count, count 2.
        const auto unreadable = [](const TRect32&) {
            return std::vector<TReadGlyph>{{{}, "?", "x"}, {{}, "", ""}};
        };
        ASSERT_TRUE(finder.TryMeasure(measure, unreadable));
        EXPECT_EQ(finder.Count(), 2);
        const auto tooLong = [](const TRect32&) {
            return std::vector<TReadGlyph>(11, TReadGlyph{{}, "9", ""});
        };
        ASSERT_TRUE(finder.TryMeasure(measure, tooLong));
        EXPECT_EQ(finder.Count(), 2);
    }
}

TEST(MultiMeasureRest, OtherInkAndOtherStavesGiveNothing)
{
    const std::pair<int, DrawnMark> cases[] = {{5, DrawnMark::WholeRest},
                                               {5, DrawnMark::Nothing},
                                               {6, DrawnMark::Bar},
                                               {5, DrawnMark::SteppedStems}};
    for (int interline : {17, 23})
        for (const auto& [lines, mark] : cases) {
            MultiMeasureRestDrawn d;
            draw(d, interline, lines, mark);
            // The staff finder keeps five of six lines; a tablature stave's record holds all six.
            if (lines == 6)
                for (TStaveSlice& slice : d.record.slices) {
                    slice.lineY[5] = 2 * slice.lineY[4] - slice.lineY[3];
                    slice.lineCount = 6;
                }
            CMultiMeasureRestFinder finder(d.recognizer.GetRunLengthImage(), d.record);
            EXPECT_FALSE(finder.TryMeasure(TRect32{130, 60, 1080, 400}, TGlyphReader()))
                << interline << " " << lines << " lines, mark " << int(mark);
        }
}

TEST(MultiMeasureRest, DigitsAndRatios)
{
    const auto read = [](std::vector<std::pair<std::string, std::string>> cs) {
        std::vector<TReadGlyph> characters;
        for (const auto& [text, alternatives] : cs)
            characters.push_back(TReadGlyph{{}, text.c_str(), alternatives.c_str()});
        return ReadMeasureCount(characters);
    };
    EXPECT_EQ(read({{"1", ""}, {"2", ""}}), 12);
    EXPECT_EQ(read({{"B", ""}, {"l", ""}}), 91);
    EXPECT_EQ(read({{"O", ""}, {"g", ""}, {"I", ""}, {"t", ""}}), 311);
    EXPECT_EQ(read({{"", "7"}, {"x", "4"}, {"?", "?"}}), 74);
    EXPECT_EQ(read({}), 0);
    // The largest count, and one more.
    const auto digits = [](const char* number) {
        std::vector<std::pair<std::string, std::string>> cs;
        for (const char* c = number; *c; ++c)
            cs.emplace_back(std::string(1, *c), "");
        return cs;
    };
    EXPECT_EQ(read(digits("2147483647")), 2147483647);
    EXPECT_EQ(read(digits("2147483648")), 0);
    struct Case
    {
        double r1, r2, r3;
        bool accepted;
    } cases[] = {
        {0.40, 0.45, 0.5, false}, {0.40, 0.45, 0.6, true}, {0.32, 1, 1, false},
        {1, 0.39, 1, false},      {1, 0.4, 0.49, false},   {1, 0.4, 0.5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMultiMeasureRestFinder::Accepts(c.r1, c.r2, c.r3), c.accepted)
            << c.r1 << " " << c.r2 << " " << c.r3;
}

// The localizer's pass reads the count above the bar with the text recognizer, from the page image it is
// given: printed in a text face, or engraved in the music font's digits; without a number the count is 2.
TEST(MultiMeasureRest, LocalizerReadsTheNumberOverTheBar)
{
    // Printed in a text face or engraved in the music font: every digit, and 0 inside a number.
    const std::vector<const char*> numbers{"2", "3",  "4",  "5",  "6",  "7",  "8",
                                           "9", "10", "12", "16", "19", "24", ""};
    for (int interline : {17, 23})
        for (bool printed : {false, true})
            for (const char* number : numbers) {
                vl::test::GlyphPage picture(1200, 500);
                const int top = 200, thickness = 3;
                for (int l = 0; l < 5; ++l)
                    picture.fill(100, top + l * interline, 1000, thickness);
                const int mid = top + 2 * interline + thickness / 2;
                const int y1 = top + interline + thickness / 2, y3 = top + 3 * interline + thickness / 2;
                const int stroke = std::max(2, interline / 8), half = 7 * interline / 20;
                picture.fill(400, y1 - 1, stroke, y3 + 2 - (y1 - 1));
                picture.fill(400 + stroke, mid - half, 300 - 2 * stroke, 2 * half + 1);
                picture.fill(700 - stroke, y1 - 1, stroke, y3 + 2 - (y1 - 1));
                const int digits = int(std::strlen(number));
                if (printed && digits > 0)
                    picture.text(number, 550 - digits * interline / 2, top - 1.6 * interline, 2 * interline);
                // Engraved digits stand apart as the font sets them, the number centred on 550.
                const double gap = 0.25 * interline;
                std::vector<std::pair<BYTE, double>> engraved; // code and width of each digit
                double width = 0.0;
                for (int k = 0; k < digits && !printed; ++k) {
                    const BYTE code = vl::kMusicGlyphMap[std::size_t(number[k] - '0')];
                    engraved.push_back({code, vl::test::GlyphPage::glyphBox(code, interline).width()});
                    width += engraved.back().second + (k ? gap : 0.0);
                }
                double x = 550 - width / 2;
                for (const auto& [code, w] : engraved) {
                    picture.glyph(code, x + w / 2, top - 1.6 * interline, interline);
                    x += w + gap;
                }
                const vl::test::DrawnPage page = picture.drawn();
                CPageRecognizer recognizer;
                ASSERT_NE(vl::test::prepare(recognizer, page, 300), 0);
                ASSERT_GE(recognizer.GetStaveBlock()->ValidCount(), 1);
                std::vector<BYTE> dib = page.packedDib();
                TStaveRecord record = recognizer.GetStaveBlock()->records[0];
                record.lineThickness = 5 * thickness;
                std::int16_t zones[16] = {};
                const std::int16_t above[4] = {130, 60, 1080, std::int16_t(top)};
                const std::int16_t on[4] = {130, std::int16_t(top), 1080, 400};
                std::copy(above, above + 4, zones + kZoneAbove);
                std::copy(on, on + 4, zones + kZoneOn);
                CPageLocalizer localizer(recognizer);
                TRect32 rest;
                int count = 0;
                ASSERT_TRUE(localizer.TestMultiRestMeasure(reinterpret_cast<BITMAPINFOHEADER*>(dib.data()),
                                                           record, zones, rest, count))
                    << interline << " " << number;
                EXPECT_EQ(count, *number ? std::atoi(number) : 2)
                    << interline << (printed ? " printed " : " engraved ") << number;
            }
}
