// The articulation detectors beside a stem on drawn glyphs of the music font (staff space 20 or 14
// pixels, clean and with ragged edges), the dot core and the extent searches.
#include "recognition/symbols/Articulations.h"
#include "platform/music_font/MusicFont.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>

namespace {

constexpr int kHeadX = 300, kHeadY = 250;

struct MarkPage
{
    int space;
    QImage image{700, 500, QImage::Format_RGB32};
    explicit MarkPage(int staffSpace = 20) : space(staffSpace)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The note head, 1.2 spaces wide and 0.9 high, centred on (kHeadX, kHeadY).
        painter.drawEllipse(QPointF(kHeadX, kHeadY), 0.6 * space, 0.45 * space);
    }
    TRect16 group() const
    {
        TRect16 g;
        SetRect16(g, kHeadX - int(0.6 * space), kHeadY - int(0.45 * space), kHeadX + int(0.6 * space) + 1,
                  kHeadY + int(0.45 * space) + 1);
        return g;
    }
    // A glyph with its black box centred on (x, y).
    void glyph(BYTE c, double x, double y)
    {
        const vl::MusicFont& font = vl::MusicFont::instance();
        QRectF box;
        double advance = 0;
        font.glyphMetrics(c, 4.0 * space, &box, &advance);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::black);
        font.draw(painter, QPointF(x - (box.left() + box.right()) / 2, y - (box.top() + box.bottom()) / 2),
                  &c, 1, 4.0 * space);
    }
    void dot(double x, double y, double diameter)
    {
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(x, y), diameter / 2, diameter / 2);
    }
    // As a scanned page: blurred over 3 x 3 pixels and thresholded at 40 % (strokes a little thicker,
    // edges ragged).
    void degrade()
    {
        const QImage copy = image;
        for (int y = 1; y + 1 < image.height(); ++y)
            for (int x = 1; x + 1 < image.width(); ++x) {
                int black = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        black +=
                            (qGray(copy.pixel(x + dx, y + dy)) < 128 ? 1 : 0) * (dx == 0 && dy == 0 ? 2 : 1);
                // Weights sum to 10: black from 4 on, with a fixed speckle pattern at the boundary.
                const bool ink = black > 4 || (black == 4 && (x * 7 + y * 13) % 3 != 0);
                image.setPixel(x, y, ink ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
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

struct Detection
{
    std::uint32_t bits = 0;
    TRect32 zones[16] = {};
};

Detection detect(const MarkPage& page, int thickness, bool bowings = true)
{
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page.drawn(), 300);
    CSymbolWorkBuffers buffers;
    EXPECT_TRUE(buffers.Allocate(page.image.width(), page.image.height()));
    TArticulationInput in;
    in.group = page.group();
    in.thickness = thickness;
    in.average = page.space;
    in.yTop = in.group.top;
    in.yBottom = in.group.bottom;
    in.buffers = buffers.Data();
    in.bufferWords = buffers.ProfileWords();
    Detection d;
    d.bits = DetectStemArticulations(recognizer, in, bowings, d.zones);
    return d;
}

} // namespace

TEST(Articulations, DrawnMarksAboveAndBelowTheNote)
{
    struct Case
    {
        const char* name;
        BYTE code; // 0: a round dot
        bool above;
        std::uint32_t bits;
        int tenths = 3; // T in tenths of a staff space
    };
    // The staccato's dot sizes and the tenuto's thickness limit follow T: these two need a larger T than
    // the line thickness (about 0.1 space) to accept marks of the usual size.
    const Case cases[] = {
        {"staccato", 0, true, kMarkStaccatoAbove, 6},
        {"staccato", 0, false, kMarkStaccatoBelow, 6},
        {"tenuto", 0x50, true, kMarkTenutoAbove, 4},
        {"tenuto", 0x50, false, kMarkTenutoBelow, 4},
        {"accent", 0x53, true, kMarkAccentAbove},
        {"accent", 0x53, false, kMarkAccentBelow},
        {"strong accent", 0x51, true, kMarkStrongAccentAbove},
        {"strong accent", 0x52, false, kMarkStrongAccentBelow},
        {"fermata", 0x7C, true, kMarkFermataAbove},
        {"fermata", 0x7A, false, kMarkFermataBelow},
        {"down-bow", 0xB1, true, kMarkDownBow},
        {"up-bow", 0xB2, true, kMarkUpBow},
    };
    int degradedCases = 0, degradedFound = 0;
    for (const int space : {20, 14})
        for (const bool degraded : {false, true})
            for (const Case& c : cases) {
                MarkPage page(space);
                const TRect16 g = page.group();
                const double gap = 0.3 * space;
                QRectF box(0, 0, 0.4 * space, 0.4 * space);
                if (c.code)
                    vl::MusicFont::instance().glyphMetrics(c.code, 4.0 * space, &box, nullptr);
                const double y = c.above ? g.top - gap - box.height() / 2 : g.bottom + gap + box.height() / 2;
                if (c.code)
                    page.glyph(c.code, kHeadX, y);
                else
                    page.dot(kHeadX, y, 0.4 * space);
                if (degraded)
                    page.degrade();
                const int thickness = space * c.tenths / 10;
                const Detection d = detect(page, thickness);
                SCOPED_TRACE(std::string(c.name) + (c.above ? " above" : " below") + " space " +
                             std::to_string(space) + (degraded ? " degraded" : ""));
                if (degraded) {
                    ++degradedCases;
                    degradedFound += d.bits == c.bits ? 1 : 0;
                    EXPECT_EQ(d.bits & ~c.bits, 0u) << "a mark found that is not there";
                    continue;
                }
                EXPECT_EQ(d.bits, c.bits);
                if (d.bits == c.bits) {
                    int k = 0;
                    while (!(c.bits & (1u << k)))
                        ++k;
                    const TRect32& z = d.zones[k];
                    EXPECT_LT(z.left, kHeadX);
                    EXPECT_GT(z.right, kHeadX);
                    EXPECT_TRUE(c.above ? z.bottom <= g.top + 1 : z.top >= g.bottom - 1)
                        << z.left << "," << z.top << "," << z.right << "," << z.bottom;
                }
            }
    std::printf("degraded marks found: %d of %d\n", degradedFound, degradedCases);
    EXPECT_GE(2 * degradedFound, degradedCases);
}
