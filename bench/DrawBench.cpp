// A full 300-dpi A4 page of 10,000 mixed music glyphs, text, lines and curves drawn through CDC, and
// the same work drawn with QPainter directly, in the same run; the counter "ratio" is the overhead.

#include "bench/BenchApplication.h"
#include "platform/gdi/DC.h"
#include "platform/music_font/MusicFont.h"

#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kDrawWidth = 2480, kDrawHeight = 3508, kDrawItems = 10000, kDrawSpace = 25;
const BYTE kCodes[] = {0x4D, 0x4D, 0x4D, 0x4F, 0x6F, 0x70, 0x73, 0x42, 0x33, 0x34};
const char* const kWords[] = {"Allegro", "dolce", "cresc.", "Violin I", "rit.", "a tempo"};

// One drawing step. p[0] anchors each kind; a line also uses p[1] and a curve all four points.
// index selects from kCodes for a glyph and from kWords for a word.
struct Item
{
    int kind; // 0 glyph, 1 line, 2 curve, 3 word
    QPoint p[4];
    int index;
};

std::vector<Item> makePage()
{
    // The fixed seed makes every run of the same build time the same items.
    std::mt19937 rng(7);
    auto coord = [&](int max) { return static_cast<int>(rng() % static_cast<unsigned>(max)); };
    std::vector<Item> items(kDrawItems);
    for (Item& it : items) {
        const unsigned r = rng() % 100;
        // Out of 100 draws about 45 are glyphs, 35 lines, 12 curves and 8 words; r = 83 fails the
        // first two tests and becomes a curve.
        it.kind = r < 45 ? 0 : r < 80 ? 1 : r < 92 ? 2 : 3;
        it.p[0] = QPoint(coord(kDrawWidth - 200) + 50, coord(kDrawHeight - 200) + 100);
        // An odd draw gives a horizontal line of 0 to 599 pixels, an even one a vertical line
        // going up 0 to 89.
        if (it.kind == 1) // staff lines and stems
            it.p[1] = rng() % 2 ? it.p[0] + QPoint(coord(600), 0) : it.p[0] + QPoint(0, -coord(90));
        // The kind test in the loop condition skips everything but curves, whose points land at
        // +40, +80 and +120 across, with the two control points raised by 30.
        for (int i = 1; it.kind == 2 && i < 4; ++i)
            it.p[i] = it.p[0] + QPoint(40 * i, i == 3 ? 0 : -30);
        it.index = static_cast<int>(rng() % (it.kind == 3 ? std::size(kWords) : std::size(kCodes)));
    }
    return items;
}

// Replays the items in order through CDC, selecting the font or pen anew for each item; creating
// those objects is part of the call and so of its measured time.
void drawWithCdc(QImage& page, const std::vector<Item>& items)
{
    CDC dc;
    dc.attachImage(&page);
    LOGFONT lf{};
    // Gives 25 * 480 / 75 = 160. The multiplication comes first because 480 / 75 alone would
    // truncate to 6 and yield 150.
    lf.lfHeight = kDrawSpace * 480 / 75;
    std::strcpy(lf.lfFaceName, vl::MusicFont::kFaceName);
    CFont music;
    music.CreateFontIndirect(&lf);
    LOGFONT tf{};
    // A negative height means the em height in GDI, matching the 40-pixel size set in
    // drawWithQPainter.
    tf.lfHeight = -40;
    std::strcpy(tf.lfFaceName, "Times New Roman");
    CFont text;
    text.CreateFontIndirect(&tf);
    CPen thin(PS_SOLID, 0, RGB(0, 0, 0)), thick(PS_SOLID, 3, RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_BASELINE);
    for (const Item& it : items) {
        switch (it.kind) {
        case 0: {
            dc.SelectObject(&music);
            const char c = static_cast<char>(kCodes[it.index]);
            dc.TextOut(it.p[0].x(), it.p[0].y(), &c, 1);
            break;
        }
        case 1:
            dc.SelectObject(&thin);
            dc.MoveTo(it.p[0].x(), it.p[0].y());
            dc.LineTo(it.p[1].x(), it.p[1].y());
            break;
        case 2: {
            dc.SelectObject(&thick);
            const POINT pts[4] = {{it.p[0].x(), it.p[0].y()},
                                  {it.p[1].x(), it.p[1].y()},
                                  {it.p[2].x(), it.p[2].y()},
                                  {it.p[3].x(), it.p[3].y()}};
            dc.PolyBezier(pts, 4);
            break;
        }
        default:
            dc.SelectObject(&text);
            dc.TextOut(it.p[0].x(), it.p[0].y(), kWords[it.index]);
        }
    }
    dc.detachImage();
}

// The baseline of the ratio: the same items in the same order, with glyphs running parallel to
// kCodes so that one index serves both versions.
void drawWithQPainter(QImage& page, const std::vector<Item>& items, const QRawFont& music,
                      const std::vector<quint32>& glyphs)
{
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    // Liberation Serif has the same character widths as Times New Roman, so words take up similar
    // space in both versions.
    QFont text(QStringLiteral("Liberation Serif"));
    text.setPixelSize(40);
    text.setKerning(false);
    p.setFont(text);
    const QPen thin(Qt::black, 0, Qt::SolidLine, Qt::FlatCap),
        thick(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (const Item& it : items) {
        switch (it.kind) {
        case 0: {
            QGlyphRun run;
            run.setRawFont(music);
            run.setGlyphIndexes({glyphs[static_cast<size_t>(it.index)]});
            run.setPositions({QPointF(0, 0)});
            p.drawGlyphRun(it.p[0], run);
            break;
        }
        case 1:
            p.setPen(thin);
            p.drawLine(it.p[0], it.p[1]);
            break;
        case 2: {
            p.setPen(thick);
            QPainterPath path(it.p[0]);
            path.cubicTo(it.p[1], it.p[2], it.p[3]);
            p.drawPath(path);
            break;
        }
        default:
            p.setPen(Qt::black);
            p.drawText(it.p[0], QString::fromUtf8(kWords[it.index]));
        }
    }
}

void BM_DrawPageOverhead(benchmark::State& state)
{
    // Qt needs its GUI application before fonts can be loaded or text drawn.
    vl::bench::Application();
    const auto items = makePage();
    QFile file(QString::fromStdString(vl::MusicFont::locateFontFile()));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("music font not found");
        return;
    }
    const QRawFont music(file.readAll(), 4.0 * kDrawSpace, QFont::PreferNoHinting);
    std::vector<quint32> glyphs;
    for (BYTE c : kCodes)
        glyphs.push_back(vl::MusicFont::instance().glyphIndex(c));
    QImage page(kDrawWidth, kDrawHeight, QImage::Format_RGB32);
    using Clock = std::chrono::steady_clock;
    double cdcTime = 0, qtTime = 0;
    for (auto _ : state) {
        page.fill(Qt::white);
        auto t0 = Clock::now();
        drawWithQPainter(page, items, music, glyphs);
        auto t1 = Clock::now();
        page.fill(Qt::white);
        auto t2 = Clock::now();
        drawWithCdc(page, items);
        auto t3 = Clock::now();
        const double cdc = std::chrono::duration<double>(t3 - t2).count();
        qtTime += std::chrono::duration<double>(t1 - t0).count();
        cdcTime += cdc;
        // Only the CDC drawing is reported as the iteration's time; the page fills lie outside
        // both timed spans, and the QPainter time goes to the counters alone.
        state.SetIterationTime(cdc);
    }
    state.counters["qpainter_ms"] = qtTime * 1000 / static_cast<double>(state.iterations());
    state.counters["cdc_ms"] = cdcTime * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = qtTime > 0 ? cdcTime / qtTime : 0;
}
// With manual time, the two-second minimum counts the CDC seconds passed to SetIterationTime.
BENCHMARK(BM_DrawPageOverhead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
