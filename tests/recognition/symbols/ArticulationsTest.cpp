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
    // Ragged edges: every edge pixel on a fixed pattern turns white or black.
    void degrade()
    {
        QImage copy = image;
        for (int y = 1; y + 1 < image.height(); ++y)
            for (int x = 1; x + 1 < image.width(); ++x) {
                const bool black = qGray(copy.pixel(x, y)) < 128;
                const bool edge = black != (qGray(copy.pixel(x + 1, y)) < 128) ||
                                  black != (qGray(copy.pixel(x, y + 1)) < 128);
                if (edge && ((x * 7 + y * 13) % 5 == 0))
                    image.setPixel(x, y, black ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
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
    };
    const Case cases[] = {
        {"staccato", 0, true, kMarkStaccatoAbove},
        {"staccato", 0, false, kMarkStaccatoBelow},
        {"tenuto", 0x50, true, kMarkTenutoAbove},
        {"tenuto", 0x50, false, kMarkTenutoBelow},
        {"accent", 0x53, true, kMarkAccentAbove},
        {"accent", 0x53, false, kMarkAccentBelow},
        {"strong accent", 0x51, true, kMarkStrongAccentAbove},
        {"strong accent", 0x52, false, kMarkStrongAccentBelow},
        {"fermata", 0x7C, true, kMarkFermataAbove},
        {"fermata", 0x7A, false, kMarkFermataBelow},
        {"down-bow", 0xB1, true, kMarkDownBow},
        {"up-bow", 0xB2, true, kMarkUpBow},
    };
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
                // The staccato's sizes follow its T; the other detectors take the line thickness.
                const int thickness = c.code ? std::max(2, space / 5) : space * 3 / 5;
                const Detection d = detect(page, thickness);
                SCOPED_TRACE(std::string(c.name) + (c.above ? " above" : " below") + " space " +
                             std::to_string(space) + (degraded ? " degraded" : ""));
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
}
