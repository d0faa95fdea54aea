// The page's text reader on a lead sheet (title, chord names, lyrics under every system) and the word
// builder alone, each against the component extraction and grouping of the same bands in the same run.
// Reported in ms per page and as that ratio.

#include "bench/CorpusPage.h"
#include "recognition/text/ComponentGrouper.h"
#include "recognition/text/TextRecognizer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// Runs the step once and returns its wall time in seconds; whatever the step produces has to leave
// through its captures.
template <typename Step> double timed(Step&& step)
{
    const auto t0 = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Cuts the page's text bands into components and groups them into lines, as the reader does first.
double groupBands(const RasterImage* page, const std::vector<TComponentBand>& bands)
{
    return timed([&] {
        // The crop covers the whole page and is the image that gets inverted; the page itself is
        // const and is read again by later iterations. Cropping and inverting both count towards
        // the grouping time.
        RasterImage* crop = CropImage(page, 0, 0, GetImageWidth(page), GetImageHeight(page));
        InvertImage(crop);
        auto image = std::make_unique<CImage>();
        image->Attach(crop);
        CComponentGrouper grouper;
        grouper.SetBands(bands);
        // The unique_ptr gives up the image here, so nothing in this function deletes it
        // afterwards.
        grouper.SetImage(image.release());
        grouper.Run();
        benchmark::DoNotOptimize(grouper.GetLines().size());
    });
}

void report(benchmark::State& state, const char* name, double stage, double grouping, std::size_t count)
{
    // Both times arrive as sums in seconds over all iterations. With 0.6 s of stage and 0.2 s of
    // grouping over 10 iterations this gives 60 ms, 20 ms and a ratio of 3.
    state.counters[name] = 1000 * stage / double(state.iterations());
    state.counters["grouping_ms"] = 1000 * grouping / double(state.iterations());
    state.counters["ratio"] = stage / grouping;
    state.counters["words"] = double(count);
}

std::size_t wordCount(const std::vector<CTextLine>& lines)
{
    std::size_t n = 0;
    for (const CTextLine& line : lines)
        n += line.words.size();
    return n;
}

void BM_RecognizePageText(benchmark::State& state, const char* name)
{
    vl::bench::CorpusPage prepared;
    if (!prepared.Prepare(state, name))
        return;
    prepared.recognizer.FindStavesClassic();
    const TStaveBlock& block = *prepared.recognizer.GetStaveBlock();
    const RasterImage* page = prepared.Page();
    double text = 0, grouping = 0;
    std::size_t words = 0;
    for (auto _ : state) {
        // A new reader for each iteration keeps results of the previous pass out of this one.
        CTextRecognizer reader(nullptr);
        text += timed([&] { reader.RecognizePageText(GetImageDib(page), block, nullptr); });
        // The grouping gets the bands this reader has just found, so it must follow the reading.
        // The benchmark's own time covers both steps; the counters tell them apart.
        grouping += groupBands(page, reader.GetBands());
        words = wordCount(reader.GetLineList());
    }
    report(state, "text_ms", text, grouping, words);
}

void BM_BuildWords(benchmark::State& state, const char* name)
{
    vl::bench::CorpusPage prepared;
    if (!prepared.Prepare(state, name))
        return;
    prepared.recognizer.FindStavesClassic();
    const RasterImage* page = prepared.Page();
    CTextRecognizer read(nullptr);
    read.RecognizePageText(GetImageDib(page), *prepared.recognizer.GetStaveBlock(), nullptr);
    // One untimed reading supplies the glyphs. They are kept in a const list and assigned to a
    // fresh recognizer each time, so every BuildWords call starts from the same input, and the
    // copying stays outside its time.
    const CGlyphRecordList glyphs = read.GetResultList();
    double build = 0, grouping = 0;
    std::size_t words = 0;
    for (auto _ : state) {
        CCharRecognizer reader;
        reader.GetGlyphs() = glyphs;
        build += timed([&] { reader.BuildWords(); });
        // The bands come from the earlier full reading, because the recognizer timed here is given
        // glyphs only and never the page.
        grouping += groupBands(page, read.GetBands());
        words = wordCount(reader.GetLines());
    }
    report(state, "words_ms", build, grouping, words);
}

BENCHMARK_CAPTURE(BM_RecognizePageText, leadsheet_l4_001, "dev-l4-001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildWords, leadsheet_l4_001, "dev-l4-001")->Unit(benchmark::kMillisecond);

} // namespace
