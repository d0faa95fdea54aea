// The mordent search on drawn mordents of the music font above and below stems, and its plateau scores.
#include "recognition/symbols/OrnamentSearch.h"
#include "platform/music_font/MusicFont.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/StemStore.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Draws a synthetic staff with one stem and optional ornament glyphs, then checks which mark bits
// the articulation search reports at that stem. A page is painted with Qt, reduced to black and
// white, and loaded into a recognizer whose run-length image is searched against a stave record
// built from the same rows. Further checks call the plateau scores directly and feed staves or
// contexts that lack the data a search needs.
constexpr int kOrnamentSearchTop = 200, kStemX = 300;

struct OrnamentPage
{
    int space;
    QImage image{700, 500, QImage::Format_RGB32};
    TRect32 stem;
    explicit OrnamentPage(int staffSpace) : space(staffSpace)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        // Each line covers the row above its nominal row and that row itself, so the top line
        // fills rows 199 and 200.
        for (int l = 0; l < 5; ++l)
            painter.fillRect(40, kOrnamentSearchTop + space * l - 1, 620, 2, Qt::black);
        // A stem from the middle line up 3.5 spaces.
        stem = {kStemX, kOrnamentSearchTop + 2 * space - 7 * space / 2, kStemX + 2,
                kOrnamentSearchTop + 2 * space};
        painter.fillRect(stem.left, stem.top, 2, stem.bottom - stem.top, Qt::black);
    }
    // The glyph's black box centred at (x, y).
    void glyph(BYTE c, double x, double y)
    {
        // The font draws from an origin, not from the box centre, so the glyph's measured box is
        // subtracted to place its ink exactly. Metrics and drawing must use the same size, four
        // staff spaces, or the centring drifts.
        const vl::MusicFont& font = vl::MusicFont::instance();
        QRectF box;
        font.glyphMetrics(c, 4.0 * space, &box, nullptr);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::black);
        font.draw(painter, QPointF(x - (box.left() + box.right()) / 2, y - (box.top() + box.bottom()) / 2),
                  &c, 1, 4.0 * space);
    }
    vl::test::DrawnPage drawn() const
    {
        vl::test::DrawnPage page(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    page.ink(x, y);
        return page;
    }
};

std::uint32_t search(const OrnamentPage& page, int part, TRect32& zone)
{
    // The context only points at the record and the recognizer's page info, so both locals have to
    // outlive the search call.
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page.drawn(), 300);
    std::vector<int> rows;
    for (int l = 0; l < 5; ++l)
        rows.push_back(kOrnamentSearchTop + page.space * l);
    const TStaveRecord record = vl::test::staveFromRows(rows, 40, 660);
    TStaveContext context;
    context.stave = &record;
    context.page = &recognizer.GetPageInfo();
    // The stem's box serves as both rectangles, since no note head is drawn.
    return DetectArticulation7(recognizer.GetRunLengthImage(), context, page.stem, page.stem, part, zone);
}

} // namespace

TEST(TOrnamentSearch, DrawnMordentsAboveAndBelow)
{
    struct Case
    {
        BYTE code;
        bool above;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {0x78, true, kMarkMordentAbove},
        {0x77, true, kMarkInvertedMordentAbove},
        {0x78, false, kMarkMordentBelow},
    };
    // At space 20 the stem spans rows 170 to 240, and a mark below starts at 240 + 50 = 290, ten
    // rows under the bottom line at 280. At space 14 the integer division gives 179 to 228, and
    // the mark starts at 263, seven rows under 256.
    for (const int space : {20, 14})
        for (const Case& c : cases) {
            OrnamentPage page(space);
            QRectF box;
            vl::MusicFont::instance().glyphMetrics(c.code, 4.0 * space, &box, nullptr);
            // Above the stem's top, or with its top half a space below the bottom line.
            const double y =
                c.above ? page.stem.top - space : page.stem.bottom + 2.5 * space + box.height() / 2;
            page.glyph(c.code, kStemX + 1, y);
            TRect32 zone;
            SCOPED_TRACE(std::to_string(space) + (c.above ? " above " : " below ") + std::to_string(c.code));
            EXPECT_EQ(search(page, 2, zone), c.bits);
        }
    // With only staff lines and a stem on the page, neither may be mistaken for a mark.
    OrnamentPage empty(20);
    TRect32 zone;
    EXPECT_EQ(search(empty, 0, zone), 0u);
    EXPECT_EQ(search(empty, 1, zone), 0u);
}

TEST(TOrnamentSearch, CountAndOrderScores)
{
    using P = TOrnamentSearch::Plateau;
    const TOrnamentSearch::PlateauList three{P{0, 2, 0}, P{4, 6, 0}, P{8, 10, 0}};
    const TOrnamentSearch::PlateauList five{P{0, 1, 0}, P{2, 3, 0}, P{4, 5, 0}, P{6, 7, 0}, P{8, 9, 0}};
    EXPECT_DOUBLE_EQ(TOrnamentSearch::CountScore(three, three, three, three), 1.0);
    // Two plateaus too many in one list bring the score to zero, while one too few, below, costs
    // just an eighth.
    EXPECT_DOUBLE_EQ(TOrnamentSearch::CountScore(three, five, three, three), 0.0);
    const TOrnamentSearch::PlateauList two{P{0, 2, 0}, P{4, 6, 0}};
    EXPECT_DOUBLE_EQ(TOrnamentSearch::CountScore(two, three, three, three), 0.875);
    EXPECT_DOUBLE_EQ(TOrnamentSearch::OrderScore({}, {}, {}, {}), 0.0);
}

TEST(TOrnamentSearch, DegenerateStavesFindNothing)
{
    OrnamentPage page(20);
    // A mordent is really drawn here, so the zero results below come from the stave data and not
    // from a blank page.
    page.glyph(0x78, kStemX + 1, page.stem.top - 20);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page.drawn(), 300);
    TStaveRecord record = vl::test::staveFromRows(std::vector<int>{200, 220, 240, 260, 280}, 40, 660);
    TStaveContext context;
    context.stave = &record;
    context.page = &recognizer.GetPageInfo();
    TOrnamentSearch search(recognizer.GetRunLengthImage(), context);
    // The end row is exclusive, and the integer division makes the limit 0 + 1 = 1 row.
    EXPECT_FALSE(search.IsStaffLineRun(100, 199, 201)) << "two rows exceed 2 / 5 + 1";
    EXPECT_TRUE(search.IsStaffLineRun(100, 200, 201));
    // The search reads the record through the context's pointer at each call, so this change
    // reaches the object already built.
    record.slices[0].lineCount = 0;
    EXPECT_FALSE(search.IsStaffLineRun(100, 200, 201)) << "no lines: nothing is a staff line";
    record.lineDistance = 0;
    TRect32 zone;
    EXPECT_EQ(DetectArticulation7(recognizer.GetRunLengthImage(), context, page.stem, page.stem, 0, zone),
              0u);
    // A context with neither stave nor page set must yield no marks.
    TStaveContext empty;
    EXPECT_EQ(DetectArticulation7(recognizer.GetRunLengthImage(), empty, page.stem, page.stem, 2, zone), 0u);
}
