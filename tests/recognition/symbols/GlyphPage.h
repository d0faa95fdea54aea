#pragma once
// A page drawn with the program's music font for the symbol tests: glyphs placed by the centre of their
// black box, filled ellipses for heads and dots, the degradation of a scanned page, and the page as the
// recognizer takes it.

#include "platform/music_font/MusicFont.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <vector>

namespace vl::test {

struct GlyphPage
{
    QImage image;
    GlyphPage(int width, int height) : image(width, height, QImage::Format_RGB32) { image.fill(Qt::white); }

    // The black box of a glyph at the size of a stave whose spaces are `space` pixels, at the origin.
    static QRectF glyphBox(BYTE c, int space)
    {
        QRectF box;
        vl::MusicFont::instance().glyphMetrics(c, 4.0 * space, &box, nullptr);
        return box;
    }
    // A glyph with its black box centred on (x, y).
    void glyph(BYTE c, double x, double y, int space)
    {
        const QRectF box = glyphBox(c, space);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::black);
        vl::MusicFont::instance().draw(
            painter, QPointF(x - (box.left() + box.right()) / 2, y - (box.top() + box.bottom()) / 2), &c, 1,
            4.0 * space);
    }
    // Letters of the music font's dynamics face (p, f, m, s, z, r), their black box centred on (x, y);
    // the black box, or an empty one when the font cannot be read.
    QRectF letters(const QString& text, double x, double y, int space)
    {
        const QRawFont font(QString::fromStdString(vl::MusicFont::locateFontFile()), 4.0 * space);
        if (!font.isValid())
            return {};
        const QList<quint32> glyphs = font.glyphIndexesForString(text);
        const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
        QList<QPointF> positions;
        QRectF box;
        QPointF pen;
        for (qsizetype k = 0; k < glyphs.size(); ++k) {
            positions.append(pen);
            box |= font.boundingRect(glyphs[k]).translated(pen);
            pen += advances[k];
        }
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        const QPointF origin(x - box.center().x(), y - box.center().y());
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::black);
        painter.drawGlyphRun(origin, run);
        return box.translated(origin);
    }
    // Printed text in a serif face `size` pixels high, its black box starting at x and centred on row y;
    // `clear`: on paper wiped around it first (a fret on its string). The black box.
    QRect text(const QString& text, int x, int y, int size, bool clear = false)
    {
        QFont font("Liberation Serif");
        font.setPixelSize(size);
        const QRect box = QFontMetrics(font).tightBoundingRect(text);
        const QPoint origin(x - box.left(), y - box.center().y());
        QPainter painter(&image);
        if (clear)
            painter.fillRect(box.translated(origin).adjusted(-2, -2, 2, 2), Qt::white);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(origin, text);
        return box.translated(origin);
    }
    // A tuplet number in the italic serif face, 30 pixels, its baseline at (x, y).
    void tupletNumber(int x, int y, const QString& text)
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        QFont font("DejaVu Serif");
        font.setPixelSize(30);
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x, y), text);
    }
    // `count` lines two pixels thick, `space` apart from row `top`; their rows.
    std::vector<int> stave(int left, int right, int top, int space, int count)
    {
        std::vector<int> rows;
        for (int l = 0; l < count; ++l) {
            rows.push_back(top + l * space);
            fill(left, top + l * space, right - left, 2);
        }
        return rows;
    }
    void ellipse(double x, double y, double rx, double ry)
    {
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(x, y), rx, ry);
    }
    void fill(int left, int top, int width, int height)
    {
        QPainter(&image).fillRect(left, top, width, height, Qt::black);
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
    DrawnPage drawn() const
    {
        DrawnPage page(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    page.ink(x, y);
        return page;
    }
};

} // namespace vl::test
