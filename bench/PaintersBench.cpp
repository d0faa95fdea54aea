// Score symbols through the painters (an Attach before each, as element drawers do) against the same
// glyphs drawn with TextOut in one selected font, in the same run; "ratio" is the painters' overhead.
// And thick slurs against GDI's thin Bezier.

#include "bench/BenchApplication.h"
#include "platform/gdi/DC.h"
#include "render/MusicGlyphMap.h"
#include "render/ScoreFontSet.h"
#include "render/ThickBezier.h"

#include <QGuiApplication>
#include <QImage>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Both benchmarks draw fixed-seed data on one page image through a CDC attached to it, time two
// ways of drawing back to back within an iteration, and hand the second time to the harness as the
// manual iteration time. For symbols, one list feeds both ways: paintSymbols switches on a
// record's kind to call a painter, and textOutSymbols looks the same record up through glyphOf.
// The two switches have to be changed together, or the ratio compares different glyphs. The slur
// benchmark keeps its curves on the page and divides the accumulated times in the same way.
constexpr int kPaintersWidth = 2480, kPaintersHeight = 3508, kPaintersSymbols = 10000, kPaintersSpace = 25;

struct Symbol
{
    int kind; // 0 head, 1 rest, 2 accidental, 3 dot, 4 flags, 5 clef
    int x, y, value;
};

// The seed is fixed and the calls to rng follow one order, so each run draws the same page; adding
// or reordering a call changes every symbol after it and makes older figures incomparable.
std::vector<Symbol> makeSymbols()
{
    std::mt19937 rng(11);
    std::vector<Symbol> out(kPaintersSymbols);
    for (Symbol& s : out) {
        const unsigned r = rng() % 100;
        // The thresholds are cumulative percentages: 50 heads, 12 rests, 15 accidentals, 13 dots,
        // 7 flags and 3 clefs in a hundred. A draw of 80 passes 77 and stays under 90, so it
        // becomes a dot.
        s.kind = r < 50 ? 0 : r < 62 ? 1 : r < 77 ? 2 : r < 90 ? 3 : r < 97 ? 4 : 5;
        // x falls in 50..2329 and y in 150..3357, which leaves room around the anchor point for
        // the glyph itself.
        s.x = static_cast<int>(rng() % (kPaintersWidth - 200)) + 50;
        s.y = static_cast<int>(rng() % (kPaintersHeight - 300)) + 150;
        s.value = static_cast<int>(rng() % 4);
    }
    return out;
}

// The glyph index and alignment each symbol ends up drawing.
std::pair<int, UINT> glyphOf(const Symbol& s)
{
    switch (s.kind) {
    case 0:
        return {13, TA_BASELINE | TA_RIGHT};
    case 1:
        return {44 + s.value, TA_BASELINE | TA_LEFT};
    case 2:
        return {31 + 2 * s.value, TA_BASELINE | TA_RIGHT};
    case 3:
        return {52, TA_BASELINE | TA_CENTER};
    case 4:
        return {14 + s.value, TA_BASELINE | TA_LEFT};
    default:
        // The remainder folds value 3 back onto glyph 24, matching kClefs in paintSymbols, where
        // values 0 and 3 both select clef 1.
        return {24 + s.value % 3, TA_BASELINE | TA_LEFT};
    }
}

void paintSymbols(CDC& dc, const std::vector<Symbol>& symbols)
{
    static constexpr int kAccidentals[] = {0x80, 0xC0, 0x20, 0x30};
    static constexpr int kClefs[] = {1, 2, 4, 1};
    CScoreFontSet set;
    for (const Symbol& s : symbols) {
        set.Attach(&dc, kPaintersSpace);
        switch (s.kind) {
        case 0:
            set.DrawNoteHead(s.x, s.y, 0, true, false, 2);
            break;
        case 1:
            set.DrawRest(s.x, s.y, 2 + s.value);
            break;
        case 2:
            set.DrawAccidental(s.x, s.y, kAccidentals[s.value], true);
            break;
        case 3:
            set.DrawDot(s.x, s.y);
            break;
        case 4:
            set.DrawFlags(s.x, s.y, 1 + s.value, false);
            break;
        default:
            set.DrawClef(kClefs[s.value], false, s.x, s.y);
            break;
        }
    }
}

void textOutSymbols(CDC& dc, const std::vector<Symbol>& symbols)
{
    LOGFONT lf{};
    // The multiplication has to come first: 25 * 480 / 75 gives 160, while 480 / 75 in integers
    // would be 6 and the height 150.
    lf.lfHeight = kPaintersSpace * 480 / 75;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Kadeno11");
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    // With an opaque background each TextOut would also fill the character's cell, covering
    // neighbouring glyphs and adding work to the reference.
    dc.SetBkMode(TRANSPARENT);
    for (const Symbol& s : symbols) {
        const auto [index, align] = glyphOf(s);
        const char code = static_cast<char>(vl::kMusicGlyphMap[index]);
        dc.SetTextAlign(align);
        dc.TextOut(s.x, s.y, &code, 1);
    }
    // The font is a local object, so it is selected out of the DC before its destructor runs at
    // the end of this function.
    dc.SelectStockObject(SYSTEM_FONT);
}

void BM_PaintersOverhead(benchmark::State& state)
{
    vl::bench::Application();
    const auto symbols = makeSymbols();
    QImage page(kPaintersWidth, kPaintersHeight, QImage::Format_RGB32);
    {
        // Glyph caches warm for both sides before anything is timed.
        CDC dc;
        dc.attachImage(&page);
        textOutSymbols(dc, symbols);
        paintSymbols(dc, symbols);
        dc.detachImage();
    }
    using Clock = std::chrono::steady_clock;
    double painters = 0, direct = 0;
    for (auto _ : state) {
        // Clearing the page happens before t0, so neither side pays for it.
        page.fill(Qt::white);
        CDC dc;
        dc.attachImage(&page);
        const auto t0 = Clock::now();
        textOutSymbols(dc, symbols);
        const auto t1 = Clock::now();
        paintSymbols(dc, symbols);
        const auto t2 = Clock::now();
        dc.detachImage();
        const double p = std::chrono::duration<double>(t2 - t1).count();
        direct += std::chrono::duration<double>(t1 - t0).count();
        painters += p;
        // The harness sees the painters' seconds alone, so MinTime counts those; the TextOut time
        // shows up just in the counters.
        state.SetIterationTime(p);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["textout_ms"] = direct * 1000 / n;
    state.counters["painters_ms"] = painters * 1000 / n;
    state.counters["ratio"] = direct > 0 ? painters / direct : 0;
}
BENCHMARK(BM_PaintersOverhead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 200 slurs of a page, thick (width in the argument) against thin.
void BM_ThickSlurs(benchmark::State& state)
{
    vl::bench::Application();
    const int width = static_cast<int>(state.range(0));
    QImage page(kPaintersWidth, kPaintersHeight, QImage::Format_RGB32);
    std::mt19937 rng(5);
    std::vector<std::array<POINT, 4>> slurs(200);
    for (auto& c : slurs) {
        // Starts reach x 1999 and lengths 459, so a slur ends at 2458 at most, inside the page
        // width of 2480.
        const LONG x = static_cast<LONG>(rng() % 2000), y = static_cast<LONG>(rng() % 3300) + 100;
        const LONG len = static_cast<LONG>(rng() % 400) + 60;
        // The control points sit at a quarter and three quarters of the length, raised by a fifth
        // of it. With x 1000, y 500 and len 200 they are (1050, 460) and (1150, 460), and the end
        // is (1200, 500).
        c = {POINT{x, y}, POINT{x + len / 4, y - len / 5}, POINT{x + 3 * len / 4, y - len / 5},
             POINT{x + len, y}};
    }
    using Clock = std::chrono::steady_clock;
    double thick = 0, thin = 0;
    for (auto _ : state) {
        page.fill(Qt::white);
        CDC dc;
        dc.attachImage(&page);
        const auto t0 = Clock::now();
        for (const auto& c : slurs)
            dc.PolyBezier(c.data(), 4);
        const auto t1 = Clock::now();
        for (const auto& c : slurs)
            DrawThickBezier(&dc, c.data(), width, true);
        const auto t2 = Clock::now();
        dc.detachImage();
        const double t = std::chrono::duration<double>(t2 - t1).count();
        thin += std::chrono::duration<double>(t1 - t0).count();
        thick += t;
        state.SetIterationTime(t);
    }
    state.counters["ratio_to_thin"] = thin > 0 ? thick / thin : 0;
}
BENCHMARK(BM_ThickSlurs)->Arg(3)->Arg(6)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
