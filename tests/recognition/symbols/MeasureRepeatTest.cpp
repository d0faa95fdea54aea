// The measure-repeat test on drawn signs of the music font, and its row scores.
#include "recognition/symbols/MeasureRepeat.h"
#include "platform/music_font/MusicFont.h"
#include "recognition/driver/PageRecognizer.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>

namespace {

// Draws a five- or four-line stave with a music-font sign on it, turns the picture into page ink,
// and runs the measure-repeat test over the sign's box. The row scores are checked separately on
// hand-given runs. This row places the top line both in the picture and in the stave record, so
// the two must keep using the same value.
constexpr int kMeasureRepeatTop = 100;

struct RepeatPage
{
    int space;
    int lines;
    QImage image{800, 300, QImage::Format_RGB32};
    TRect32 box;
    // The box is computed even when no sign is drawn, so the empty case tests the very area the
    // sign would have filled.
    RepeatPage(int staffSpace, int lineCount, bool sign = true) : space(staffSpace), lines(lineCount)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int l = 0; l < lines; ++l)
            painter.fillRect(40, kMeasureRepeatTop + space * l - 1, 720, 2, Qt::black);
        const vl::MusicFont& font = vl::MusicFont::instance();
        const BYTE code = 0x8B;
        QRectF glyph;
        font.glyphMetrics(code, 4.0 * space, &glyph, nullptr);
        const double cx = 400, cy = kMeasureRepeatTop + 2 * space;
        // The pen is the glyph's origin, not its corner, so the box's own centre is subtracted to
        // put the sign on the third line: at space 20 that is y 140.
        const QPointF pen(cx - (glyph.left() + glyph.right()) / 2, cy - (glyph.top() + glyph.bottom()) / 2);
        if (sign) {
            // Without smoothing the sign has no grey rim for the later threshold of 128 to cut.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::black);
            font.draw(painter, pen, &code, 1, 4.0 * space);
        }
        const QRectF r = glyph.translated(pen);
        box = {int(r.left()), int(r.top()) + 1, int(r.right()), int(r.bottom())};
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

struct RepeatResult
{
    bool found = false;
    int flag = -1;
    double score = 0.0;
};

// The stave record is built from the drawn rows, not taken from the staff finder. The block holds
// one record, so 0 is the only index with a stave behind it.
RepeatResult runTest(const RepeatPage& page, int stave = 0)
{
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page.drawn(), 300);
    auto block = std::make_unique<TStaveBlock>();
    std::vector<int> rows;
    for (int l = 0; l < page.lines; ++l)
        rows.push_back(kMeasureRepeatTop + page.space * l);
    block->count = 1;
    block->records[0] = vl::test::staveFromRows(rows, 40, 760);
    int owner = 0;
    TMeasureRepeatTest test(&recognizer.GetPageInfo(), &recognizer.GetRunLengthImage(), block.get(), &owner);
    RepeatResult r;
    r.found = test.Test(stave, page.box);
    r.flag = test.GetFlag();
    return r;
}

} // namespace

TEST(TMeasureRepeatTest, DrawnSignsOnTwoStaveSizes)
{
    for (const int space : {20, 14}) {
        SCOPED_TRACE(space);
        const RepeatResult clean = runTest(RepeatPage(space, 5));
        EXPECT_TRUE(clean.found);
        // Either flag value passes; only the sign's detection is pinned.
        EXPECT_TRUE(clean.flag == 0 || clean.flag == 1);
        EXPECT_FALSE(runTest(RepeatPage(space, 5, false)).found) << "an empty box";
        EXPECT_FALSE(runTest(RepeatPage(space, 4)).found) << "a four-line stave";
        EXPECT_FALSE(runTest(RepeatPage(space, 5), -1).found) << "a negative stave index";
        EXPECT_FALSE(runTest(RepeatPage(space, 5), 36).found);
    }
    // Without its context the test refuses.
    TMeasureRepeatTest bare;
    EXPECT_FALSE(bare.Test(0, {10, 10, 50, 50}));
}

TEST(TMeasureRepeatTest, RowScores)
{
    EXPECT_DOUBLE_EQ(TMeasureRepeatTest::SlashRunScore(0, 10, 20, 5, 15), 0.0);
    // The first pair of columns is the previous row's run, the second this row's: 10..20 to 8..18
    // moves two left and scores full, standing still 0.75, moving right 0.5.
    EXPECT_DOUBLE_EQ(TMeasureRepeatTest::SlashRunScore(1, 10, 20, 8, 18), 1.0) << "moved left";
    EXPECT_DOUBLE_EQ(TMeasureRepeatTest::SlashRunScore(1, 10, 20, 10, 20), 0.75);
    EXPECT_DOUBLE_EQ(TMeasureRepeatTest::SlashRunScore(1, 10, 20, 12, 22), 0.5);
    TMeasureRepeatTest test;
    test.K = 2;
    // Passed by reference and changed by the calls, so their order matters: it goes from 1 to 2,
    // then to -2.
    int phase = 1;
    // Widening on both sides, then the switch to narrowing once K rows widened.
    EXPECT_DOUBLE_EQ(test.DotRunScore(2, 10, 20, 9, 21, phase), 0.25 + 0.25 + 0.5);
    EXPECT_EQ(phase, 2);
    EXPECT_DOUBLE_EQ(test.DotRunScore(2, 9, 21, 10, 20, phase), 0.25 + 0.25 + 0.5);
    EXPECT_EQ(phase, -2);
    EXPECT_DOUBLE_EQ(test.DotRunScore(0, 0, 0, 0, 0, phase), 1.0) << "the dot closed after K narrowing rows";
    // An empty row scores only after enough narrowing: with K at 2, phase -2 gives 1 but -1 gives
    // 0.
    phase = -1;
    EXPECT_DOUBLE_EQ(test.DotRunScore(0, 0, 0, 0, 0, phase), 0.0);
}
