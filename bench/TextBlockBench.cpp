// A page of lyric syllables through text block painters, one painter per syllable (construct, measure,
// draw, as the lyric drawing does) against TextOut of the same strings in one font made once, in the
// same run; "ratio" is the painters' overhead.

#include "bench/BenchApplication.h"
#include "platform/gdi/DC.h"
#include "render/TextBlockPainter.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/TextLines.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int kTextBlockWidth = 2480, kTextBlockHeight = 3508, kTextBlockSyllables = 500,
              kTextBlockLyricStyle = 1;
constexpr double kScale = 3.0; // a printer page at 300 dots per inch

struct Syllable
{
    CTextLines text;
    int x, y;
};

std::vector<Syllable> makeSyllables()
{
    static const char* const kWords[] = {
        "Glo-", "ri-", "a",   "in",  "ex-", "cel-", "sis",  "De-", "o",         "et",          "pax", "ho-",
        "mi-",  "ni-", "bus", "bo-", "nae", "vo-",  "lun-", "ta-", "tis",       "Lau-",        "da-", "mus",
        "te",   "Be-", "ne-", "di-", "ci-", "Ky-",  "ri-",  "e",   "\xC3\xA9-", "l\xC3\xA9i-", "son"};
    // The fixed seed gives the same words at the same places in every run, so figures from
    // different runs describe the same page.
    std::mt19937 rng(7);
    std::vector<Syllable> out;
    out.reserve(kTextBlockSyllables);
    for (int i = 0; i < kTextBlockSyllables; ++i) {
        const char* word = kWords[rng() % std::size(kWords)];
        out.push_back({CTextLines(word, kTextBlockLyricStyle),
                       static_cast<int>(rng() % (kTextBlockWidth - 200)) + 20,
                       static_cast<int>(rng() % (kTextBlockHeight - 200)) + 20});
    }
    return out;
}

int paintBlocks(CDC& dc, const std::vector<Syllable>& syllables, const CETextStyleMgr& styles)
{
    // The sum of the measurements is returned so that the caller can hand it to DoNotOptimize,
    // which keeps the measuring from being dropped as unused.
    int measured = 0;
    for (const Syllable& s : syllables) {
        CTextBlockPainter painter(&dc, &s.text, &styles, kScale, false);
        measured += painter.GetLineExtent(0) + painter.GetBlockHeight();
        painter.Draw(s.x, s.y);
    }
    return measured;
}

int textOutBlocks(CDC& dc, const std::vector<Syllable>& syllables, const CETextStyleMgr& styles)
{
    LOGFONT lf = styles.GetAt(kTextBlockLyricStyle).font;
    // The height is cut to a whole number twice, after the factor 127 and after the scaling. A
    // height of -12 gives -1524, then -1524 * 3.0 * 0.0075 = -34.29, which becomes -34.
    lf.lfHeight = static_cast<LONG>(static_cast<LONG>(lf.lfHeight * 127) * kScale * 0.0075);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_BOTTOM | TA_LEFT);
    int measured = 0;
    for (const Syllable& s : syllables) {
        const CString line = s.text.GetLine(0);
        measured += dc.GetTextExtent(line).cx - lf.lfHeight;
        // TA_BOTTOM makes the given y the bottom of the text. With a negative lfHeight the
        // subtraction moves that point down by the character height, so s.y stays near the top of
        // the line.
        dc.TextOut(s.x, s.y - lf.lfHeight, line);
    }
    // The earlier font goes back before the local one is destroyed at the end of the function,
    // since a font must not be deleted while a device context has it selected.
    dc.SelectObject(old);
    return measured;
}

void BM_LyricTextBlocks(benchmark::State& state)
{
    vl::bench::Application();
    const auto syllables = makeSyllables();
    const CETextStyleMgr styles;
    QImage page(kTextBlockWidth, kTextBlockHeight, QImage::Format_RGB32);
    {
        // Glyph caches warm for both sides before anything is timed.
        CDC dc;
        dc.attachImage(&page);
        textOutBlocks(dc, syllables, styles);
        paintBlocks(dc, syllables, styles);
        dc.detachImage();
    }
    using Clock = std::chrono::steady_clock;
    double painters = 0, direct = 0;
    for (auto _ : state) {
        // Clearing the page and attaching it happen before the first clock reading, so neither
        // side is charged for them. Both sides then draw on the same page, the painters over the
        // TextOut result.
        page.fill(Qt::white);
        CDC dc;
        dc.attachImage(&page);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(textOutBlocks(dc, syllables, styles));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(paintBlocks(dc, syllables, styles));
        const auto t2 = Clock::now();
        dc.detachImage();
        const double p = std::chrono::duration<double>(t2 - t1).count();
        direct += std::chrono::duration<double>(t1 - t0).count();
        painters += p;
        // Only the painters' share is given as the iteration's time, which UseManualTime below
        // makes the benchmark's main figure; the TextOut share appears only in the counters. With
        // 20 ms direct and 25 ms for the painters the ratio is 1.25.
        state.SetIterationTime(p);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["textout_ms"] = direct * 1000 / n;
    state.counters["painters_ms"] = painters * 1000 / n;
    state.counters["ratio"] = direct > 0 ? painters / direct : 0;
}
BENCHMARK(BM_LyricTextBlocks)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
