// The trained jump-sign and grace-note tables on glyphs of the music font.
#include "platform/music_font/MusicFont.h"
#include "recognition/classify/GlyphClassifier.h"
#include "tests/recognition/classify/GlyphTestImages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// The glyph alone, cropped to its ink, at a staff space of `space` pixels.
std::unique_ptr<CImage> glyphImage(BYTE code, int space)
{
    // The canvas is 12 staff spaces square with the drawing origin at (4, 8) spaces, which leaves
    // room on all sides. At 14 pixels it measures 168 x 168 with the origin at (56, 112).
    QImage image(12 * space, 12 * space, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, which the ink scan would pick up.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::black);
        vl::MusicFont::instance().draw(painter, QPointF(4 * space, 8 * space), &code, 1, 4.0 * space);
    }
    // The bounds start inside out, so right stays negative when no ink is found.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return vl::test::blankImage(1, 1);
    // Both edges belong to the glyph, hence the + 1.
    auto out = vl::test::blankImage(right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                out->SetPixel(x - left, y - top, 1);
    return out;
}

} // namespace

TEST(SymbolClassifiers, DrawnSegnoAndCodaWithTheTrainedTable)
{
    if (!vl::GetClassifierModels().GetJumpSigns())
        GTEST_SKIP() << "no jump-sign table";
    CJumpSignClassifier classifier;
    int right = 0, total = 0;
    for (const int space : {14, 17, 20, 24}) {
        // The temporary image lives until the end of the statement, long enough for Classify to
        // use the raw pointer.
        const char coda = classifier.Classify(glyphImage(0x7D, space).get());
        const char segno = classifier.Classify(glyphImage(0x7E, space).get());
        const char other = classifier.Classify(glyphImage(0x72, space).get()); // a sharp
        right += (coda == 'C') + (segno == 'S') + (other == '0');
        total += 3;
        // Taking a sharp for a coda fails at any size, while other misreadings only lower the
        // count.
        EXPECT_NE(other, 'C') << "a sharp is no coda (space " << space << ")";
        std::printf("space %d: coda '%c' segno '%c' sharp '%c'\n", space, coda, segno, other);
    }
    // Four sizes with three glyphs make 12 readings, of which at least 9 must be right: 4 * 9 = 3
    // * 12. Multiplying avoids a rounded division.
    EXPECT_GE(4 * right, 3 * total);
}
