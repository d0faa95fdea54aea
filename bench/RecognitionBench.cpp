// The first steps of recognising a page: run-length encoding of a 300-dpi A4 page (rows and columns)
// and the extraction of its connected components, against one pass that only counts the ink pixels
// of the same page in the same run (ratio ours / count). Then the symbol stage's passes on a piano
// page of the corpus, each as a ratio to one run-length encoding of the same page in the same run.

#include "bench/BenchPages.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/KeySignatures.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/StemCandidates.h"
#include "recognition/symbols/TimeSignatures.h"
#include "recognition/symbols/WholeHeads.h"
#include "recognition/symbols/WorkBuffers.h"
#include "recognition/text/ConnectedComponent.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::int64_t countInk(const RasterImage* page)
{
    std::int64_t ink = 0;
    const std::size_t bytes = std::size_t(page->stride) * GetImageHeight(page);
    for (std::size_t i = 0; i < bytes; ++i)
        ink += std::popcount(unsigned(page->bits[i]));
    return ink;
}

void BM_RunLengthAndComponentsA4(benchmark::State& state)
{
    RasterImage* ink = vl::bench::musicLikePage();
    // The page holder's copy keeps the paper as set bits.
    RasterImage* paper = NewImageRecord();
    CopyImage(paper, ink);
    NormalizeBilevelPolarity(&paper, nullptr);
    const TPageBitmapInfo info = PageBitmapInfoOf(paper);
    const std::int16_t dpiSixth = 50, unit = 4;
    CRunLengthImage runs(info, dpiSixth, unit);
    double ours = 0, baseline = 0, components = 0, encoding = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CImage scratch(ink);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        runs.Rebuild(info, GetImageBits(paper));
        auto tRuns = std::chrono::steady_clock::now();
        const auto found = ExtractConnectedComponents(scratch);
        auto t1 = std::chrono::steady_clock::now();
        encoding += seconds(tRuns - t0);
        benchmark::DoNotOptimize(countInk(ink));
        auto t2 = std::chrono::steady_clock::now();
        ours += seconds(t1 - t0);
        baseline += seconds(t2 - t1);
        components = double(found.size());
    }
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["runs_ms"] = 1000 * encoding / double(state.iterations());
    state.counters["count_ms"] = 1000 * baseline / double(state.iterations());
    state.counters["ratio"] = ours / baseline;
    state.counters["components"] = components;
    DeleteImage(paper);
    DeleteImage(ink);
}
BENCHMARK(BM_RunLengthAndComponentsA4)->Unit(benchmark::kMillisecond);

std::string corpusPage(const std::string& name)
{
    for (const char* relative : {"/../shared/omr/", "/../../shared/omr/"}) {
        const std::string path = std::string(VELMORA_SOURCE_DIR) + relative + name + "/page-1.tif";
        if (std::filesystem::exists(path))
            return path;
    }
    return {};
}

// The passes of the symbol stage on every stave the staff finder found and every measure of its
// barlines: key and time signatures after the stave's start, measure zones with their blobs, stem
// candidates, and the stemless head finder (with its moments) on every blob.
void BM_SymbolStagePasses(benchmark::State& state, const char* name)
{
    const std::string file = corpusPage(name);
    RasterImage* page = file.empty() ? nullptr : LoadImageFilePage(file.c_str(), 1, false, nullptr);
    if (!page) {
        state.SkipWithError("no shared test pages");
        return;
    }
    NormalizeBilevelPolarity(&page, nullptr);
    CPageRecognizer recognizer;
    recognizer.SetDpi(300);
    recognizer.SetPageSize(GetImageWidth(page), GetImageHeight(page));
    if (!recognizer.PreparePage(GetImageBits(page)) || !recognizer.GetBarlines()) {
        state.SkipWithError("page not prepared");
        DeleteImage(page);
        return;
    }
    const std::int16_t sixth = 50, unit = 4;
    CRunLengthImage encoding(recognizer.GetPageInfo(), sixth, unit);
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    const TBarlineList* table = recognizer.GetBarlineTable();
    CSymbolWorkBuffers buffers;
    buffers.Allocate(recognizer.GetPageInfo().width, recognizer.GetPageInfo().height);
    auto finder = std::make_unique<TStemCandidateFinder>(recognizer.GetRunLengthImage());
    TWholeHeadFinder heads(recognizer.GetRunLengthImage(), block);
    std::int16_t* P = buffers.Buffer(5);
    double encode = 0, signs = 0, zones = 0, stems = 0, whole = 0;
    int keys = 0, candidates = 0, found = 0;
    const auto now = [] { return std::chrono::steady_clock::now(); };
    for (auto _ : state) {
        auto t0 = now();
        encoding.Rebuild(recognizer.GetPageInfo(), GetImageBits(page));
        encode += seconds(now() - t0);
        keys = candidates = found = 0;
        for (int s = 0; s < block.ValidCount(); ++s) {
            const TStaveRecord& record = block.records[s];
            const TStaveRefs refs{&record, s > 0 ? &block.records[s - 1] : nullptr,
                                  s + 1 < block.ValidCount() ? &block.records[s + 1] : nullptr};
            // Signatures after a start box three line distances into the stave (where a clef ends).
            t0 = now();
            TRect16 entries[kKeyEntries] = {};
            const int start = record.left + 3 * record.lineDistance;
            SetRect16(entries[0], start - record.lineDistance, record.slices[0].lineY[0], start,
                      record.slices[0].lineY[std::max(record.slices[0].lineCount - 1, 0)]);
            const int key = FindKeySignature(recognizer, 1, 1, entries, record, P);
            keys += key != 0;
            TRect16 box = entries[0];
            if (key & 0xff)
                box = entries[(key & 0xff) - 1];
            FindTimeSignatureAfter(recognizer, box, P, record);
            signs += seconds(now() - t0);

            buffers.ClearLists();
            finder->ResetForStave(s);
            const TBarlineList& list = table[s];
            for (int m = 1; m <= BarlineCount(list); ++m) {
                std::int16_t zoneArray[16] = {};
                t0 = now();
                const bool built = BuildMeasureZones(recognizer, m, refs, zoneArray, list) &&
                                   SegmentMeasureZones(recognizer, refs, buffers.Data(), zoneArray);
                zones += seconds(now() - t0);
                if (!built)
                    continue;
                t0 = now();
                finder->FindStemCandidates(refs, buffers.Data(), zoneArray);
                stems += seconds(now() - t0);
                t0 = now();
                const std::int16_t* blobs = buffers.Buffer(0);
                for (int w = blobs[1]; w + 4 <= blobs[0]; w += 4) {
                    TRect16 blob;
                    SetRect16(blob, blobs[w], blobs[w + 3] - blobs[w + 2] / 2, blobs[w] + blobs[w + 1],
                              blobs[w + 3] + blobs[w + 2] / 2 + 1);
                    if (heads.FindStemlessHeads(blob, s))
                        found += heads.GetFoundCount();
                }
                whole += seconds(now() - t0);
            }
            t0 = now();
            finder->RemoveContainedCandidates();
            stems += seconds(now() - t0);
            candidates += finder->Count();
        }
    }
    const double n = double(state.iterations());
    state.counters["encode_ms"] = 1000 * encode / n;
    state.counters["signs_ratio"] = signs / encode;
    state.counters["zones_ratio"] = zones / encode;
    state.counters["stems_ratio"] = stems / encode;
    state.counters["whole_heads_ratio"] = whole / encode;
    state.counters["together_ratio"] = (signs + zones + stems + whole) / encode;
    state.counters["staves"] = block.ValidCount();
    state.counters["keys"] = keys;
    state.counters["candidates"] = candidates;
    state.counters["heads"] = found;
    DeleteImage(page);
}
BENCHMARK_CAPTURE(BM_SymbolStagePasses, piano_l3_006, "dev-l3-006")->Unit(benchmark::kMillisecond);

} // namespace
