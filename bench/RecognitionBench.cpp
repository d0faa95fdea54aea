// The first steps of recognising a page: run-length encoding of a 300-dpi A4 page (rows and columns)
// and the extraction of its connected components, against one pass that only counts the ink pixels
// of the same page in the same run (ratio ours / count). Then the symbol stage's passes on a piano
// page of the corpus, each as a ratio to one run-length encoding of the same page in the same run, and
// the marks at its stems and the accidentals in front of its heads.

#include "bench/BenchClock.h"
#include "bench/BenchPages.h"
#include "bench/CorpusPage.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "recognition/classify/GlyphClassifier.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/symbols/ClefLocator.h"
#include "recognition/symbols/FlagCount.h"
#include "recognition/symbols/FretboardDiagram.h"
#include "recognition/symbols/KeySignatures.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/OrnamentSearch.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SignProfiles.h"
#include "recognition/symbols/StemCandidates.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/symbols/TimeSignatures.h"
#include "recognition/symbols/WholeHeads.h"
#include "recognition/symbols/WorkBuffers.h"
#include "recognition/text/ConnectedComponent.h"
#include "recognition/text/Image.h"
#include "tests/recognition/symbols/CorpusHeads.h"
#include "tests/recognition/symbols/CorpusStems.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times stages of page recognition and relates them to a reference step measured in the same
// iteration, which takes much of the machine's speed out of the result. For the generated page the
// reference is this function, which adds up the set bits of whole rows, padding included. The
// corpus benchmarks prepare a page once and then walk its staves, summing seconds per stage over
// the iterations while starting their counts afresh, so counts describe one page. Stages share the
// page's work buffers, so the order in which a stave's zones, blobs and stems are produced
// matters.
std::int64_t countInk(const RasterImage* page)
{
    std::int64_t ink = 0;
    const std::size_t bytes = std::size_t(page->stride) * GetImageHeight(page);
    for (std::size_t i = 0; i < bytes; ++i)
        ink += std::popcount(unsigned(page->bits[i]));
    return ink;
}

// Works on two forms of one page: the run-length encoder reads the copy with normalised polarity,
// while component extraction and the ink count read the original.
void BM_RunLengthAndComponentsA4(benchmark::State& state)
{
    RasterImage* ink = vl::bench::musicLikePage();
    // The page holder's copy keeps the paper as set bits.
    RasterImage* paper = NewImageRecord();
    CopyImage(paper, ink);
    // The function is given the pointer's address, so anything derived from paper, such as info
    // below, is taken after this call.
    NormalizeBilevelPolarity(&paper, nullptr);
    const TPageBitmapInfo info = PageBitmapInfoOf(paper);
    // The first value is a sixth of the page's 300 dpi.
    const std::int16_t dpiSixth = 50, unit = 4;
    CRunLengthImage runs(info, dpiSixth, unit);
    double ours = 0, baseline = 0, components = 0, encoding = 0;
    for (auto _ : state) {
        // Each iteration extracts from a new CImage, so an extraction cannot depend on what the
        // one before left; building it is kept out of the harness's time.
        state.PauseTiming();
        CImage scratch(ink);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        runs.Rebuild(info, GetImageBits(paper));
        auto tRuns = std::chrono::steady_clock::now();
        const auto found = ExtractConnectedComponents(scratch);
        auto t1 = std::chrono::steady_clock::now();
        // This is a part of what ours sums up, so the time of component extraction alone is
        // ours_ms less runs_ms.
        encoding += vl::bench::seconds(tRuns - t0);
        // DoNotOptimize keeps the compiler from dropping a count whose result is not used. The
        // pass is inside the harness's iteration time, so that time covers more than ours_ms.
        benchmark::DoNotOptimize(countInk(ink));
        auto t2 = std::chrono::steady_clock::now();
        ours += vl::bench::seconds(t1 - t0);
        baseline += vl::bench::seconds(t2 - t1);
        components = double(found.size());
    }
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["runs_ms"] = 1000 * encoding / double(state.iterations());
    state.counters["count_ms"] = 1000 * baseline / double(state.iterations());
    // Both sums cover the same iterations, so they can be divided without averaging first.
    state.counters["ratio"] = ours / baseline;
    state.counters["components"] = components;
    // Image records are freed by hand, and both belong to this function.
    DeleteImage(paper);
    DeleteImage(ink);
}
BENCHMARK(BM_RunLengthAndComponentsA4)->Unit(benchmark::kMillisecond);

// A corpus page prepared with its staves and barlines, and the symbol stage's work buffers.
class CorpusStagePage : public vl::bench::CorpusPage
{
public:
    // False (the state skipped) when the page cannot be read or prepared.
    bool Prepare(benchmark::State& state, const char* name)
    {
        if (!CorpusPage::Prepare(state, name))
            return false;
        // The symbol passes index the barline table stave by stave, so a page without one is
        // refused here and not in each benchmark.
        if (!recognizer.GetBarlines()) {
            state.SkipWithError("no barlines");
            return false;
        }
        // The buffers are sized from the page's width and height, which are known only after the
        // base class has prepared the page.
        buffers.Allocate(recognizer.GetPageInfo().width, recognizer.GetPageInfo().height);
        return true;
    }

    // One set serves the whole page: passes leave lists in it for later passes, and callers clear
    // it between staves.
    CSymbolWorkBuffers buffers;
};

// The passes of the symbol stage on every stave the staff finder found and every measure of its
// barlines: key and time signatures after the stave's start, measure zones with their blobs, stem
// candidates, and the stemless head finder (with its moments) on every blob.
void BM_SymbolStagePasses(benchmark::State& state, const char* name)
{
    CorpusStagePage prepared;
    if (!prepared.Prepare(state, name))
        return;
    CPageRecognizer& recognizer = prepared.recognizer;
    CSymbolWorkBuffers& buffers = prepared.buffers;
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    const TBarlineList* table = recognizer.GetBarlineTable();
    // The finder and the head finder are built once, outside the timing; the finder is reset for
    // each stave instead.
    auto finder = std::make_unique<TStemCandidateFinder>(recognizer.GetRunLengthImage());
    TWholeHeadFinder heads(recognizer.GetRunLengthImage(), block);
    // Scratch space for the two signature searches; the blob list read further down is in buffer
    // 0, so they do not collide.
    std::int16_t* P = buffers.Buffer(5);
    double encode = 0, signs = 0, zones = 0, stems = 0, whole = 0;
    int keys = 0, candidates = 0, found = 0;
    const auto now = [] { return std::chrono::steady_clock::now(); };
    for (auto _ : state) {
        // One encoding per iteration gives the denominator of the ratios below.
        encode += prepared.Encode();
        auto t0 = now();
        // The counts start again with each iteration while the times go on adding up, so the
        // counters show one page's finds however many iterations run.
        keys = candidates = found = 0;
        for (int s = 0; s < block.ValidCount(); ++s) {
            const TStaveRecord& record = block.records[s];
            // The first stave has no neighbour above and the last none below; those places are
            // null.
            const TStaveRefs refs{&record, s > 0 ? &block.records[s - 1] : nullptr,
                                  s + 1 < block.ValidCount() ? &block.records[s + 1] : nullptr};
            // Signatures after a start box three line distances into the stave (where a clef ends).
            t0 = now();
            // The other entries stay zero. The first becomes a box one line distance wide that
            // ends at start: with left 100 and a distance of 20 it runs from 140 to 160, from the
            // first staff line to the last.
            TRect16 entries[kKeyEntries] = {};
            const int start = record.left + 3 * record.lineDistance;
            // The lower bound of 0 keeps the index valid for a slice without lines, whose box then
            // has no height.
            SetRect16(entries[0], start - record.lineDistance, record.slices[0].lineY[0], start,
                      record.slices[0].lineY[std::max(record.slices[0].lineCount - 1, 0)]);
            const int key = FindKeySignature(recognizer, 1, 1, entries, record, P);
            keys += key != 0;
            TRect16 box = entries[0];
            // The low byte of the result is used as a one-based index of the last key entry: 3
            // selects entries[2], and the time signature is searched after that box. With a low
            // byte of 0 the search starts after the start box.
            if (key & 0xff)
                box = entries[(key & 0xff) - 1];
            FindTimeSignatureAfter(recognizer, box, P, record);
            signs += vl::bench::seconds(now() - t0);

            // Lists and finder are cleared per stave, not per measure, so the candidates of a
            // stave's measures gather until they are thinned out below.
            buffers.ClearLists();
            finder->ResetForStave(s);
            const TBarlineList& list = table[s];
            for (int m = 1; m <= BarlineCount(list); ++m) {
                std::int16_t zoneArray[16] = {};
                t0 = now();
                // Segmentation runs only on zones that were built, as the test stops at the first
                // failure. The time is added before the result is looked at, so a failed attempt
                // counts too.
                const bool built = BuildMeasureZones(recognizer, m, refs, zoneArray, list) &&
                                   SegmentMeasureZones(recognizer, refs, buffers.Data(), zoneArray);
                zones += vl::bench::seconds(now() - t0);
                if (!built)
                    continue;
                t0 = now();
                finder->FindStemCandidates(refs, buffers.Data(), zoneArray);
                stems += vl::bench::seconds(now() - t0);
                t0 = now();
                const std::int16_t* blobs = buffers.Buffer(0);
                // Word 0 holds the end of the used part and word 1 the offset of the first record.
                // Each record has four words, and the bound stops the loop before an incomplete
                // one.
                for (int w = blobs[1]; w + 4 <= blobs[0]; w += 4) {
                    TRect16 blob;
                    // A record gives left, width, height and centre row. With 100, 12, 11 and 50
                    // the box runs from 100 to 112 and from 45 to 56, the bottom being one past
                    // the last row.
                    SetRect16(blob, blobs[w], blobs[w + 3] - blobs[w + 2] / 2, blobs[w] + blobs[w + 1],
                              blobs[w + 3] + blobs[w + 2] / 2 + 1);
                    if (heads.FindStemlessHeads(blob, s))
                        found += heads.GetFoundCount();
                }
                whole += vl::bench::seconds(now() - t0);
            }
            t0 = now();
            // Runs once a stave's measures are all searched, so that candidates from different
            // measures are compared too; the count is taken afterwards and leaves out the removed
            // ones.
            finder->RemoveContainedCandidates();
            stems += vl::bench::seconds(now() - t0);
            candidates += finder->Count();
        }
    }
    const double n = double(state.iterations());
    // Times are averaged over the iterations, while the ratios divide sums directly.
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
}
BENCHMARK_CAPTURE(BM_SymbolStagePasses, piano_l3_006, "dev-l3-006")->Unit(benchmark::kMillisecond);

// The marks at stems and the accidentals in front of heads on a piano page of the corpus: the six
// articulation detectors and the mordent search over every stem candidate, the accidental search over
// every filled head, each as a ratio to one run-length encoding of the same page in the same run; and
// one grace-note classification of a head-sized picture alone.
void BM_StemMarksAndAccidentals(benchmark::State& state, const char* name)
{
    CorpusStagePage prepared;
    if (!prepared.Prepare(state, name))
        return;
    CPageRecognizer& recognizer = prepared.recognizer;
    CSymbolWorkBuffers& buffers = prepared.buffers;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    // The stems and, below, the heads are found once before the loop, so the ratios hold the cost
    // of the marks and accidentals without the searches that lead to them.
    const std::vector<std::vector<TRect16>> stems = vl::test::stemsOfStaves(recognizer, buffers);
    std::vector<std::vector<vl::test::SolidHead>> heads;
    int stemCount = 0, headCount = 0;
    for (int s = 0; s < block.ValidCount(); ++s) {
        const TStaveRecord& record = block.records[s];
        // Heads are searched from four line distances inside the stave: with left 100 and a
        // distance of 20, from column 180.
        heads.push_back(vl::test::findSolidHeads(runs, record, record.left + 4 * record.lineDistance));
        headCount += int(heads.back().size());
        stemCount += int(stems[std::size_t(s)].size());
    }
    CImage glyph(24, 32);
    // Draws a filled oval centred on (12, 22), covering columns 3 to 21 and rows 16 to 28, and a
    // one-pixel stem in column 20 from the top down to row 21.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 24; ++x)
            glyph.SetPixel(x, y,
                           (x - 12) * (x - 12) * 4 + (y - 22) * (y - 22) * 9 < 400 || (x == 20 && y < 22));
    // The classifier is built before the loop, so the classification time leaves out its
    // construction.
    CGraceNoteClassifier classifier(vl::GetClassifierModels().GetGraceNotes());

    std::int16_t* P = buffers.Buffer(5);
    double encode = 0, marks = 0, mordents = 0, accidentals = 0, classify = 0;
    int found = 0;
    const auto now = [] { return std::chrono::steady_clock::now(); };
    for (auto _ : state) {
        encode += prepared.Encode();
        auto t0 = now();
        found = 0;
        for (int s = 0; s < block.ValidCount(); ++s) {
            const TStaveRecord& record = block.records[s];
            // The distance is kept at 1 or more because the sizes below derive from it.
            const int d = std::max(record.lineDistance, 1);
            TStaveContext context;
            context.stave = &record;
            context.page = &recognizer.GetPageInfo();
            context.workBuffers = buffers.Data();
            t0 = now();
            for (const TRect16& stem : stems[std::size_t(s)]) {
                // The input is built from the stem alone: its box is the group and its ends give
                // yTop and yBottom. With a line distance of 20 the thickness is 8 and the average
                // 20.
                TArticulationInput in;
                in.group = stem;
                in.thickness = 4 * d / 10;
                in.average = d;
                in.yTop = stem.top;
                in.yBottom = stem.bottom;
                in.buffers = buffers.Data();
                in.bufferWords = buffers.ProfileWords();
                TRect32 zones[16];
                // Adds one for a stem with at least one mark, however many zones were filled, so
                // found is not a count of marks.
                found += DetectStemArticulations(recognizer, in, true, zones) != 0;
            }
            // Each clock reading ends one pass and starts the next, so the three times lie side by
            // side without overlap.
            auto t1 = now();
            for (const TRect16& stem : stems[std::size_t(s)]) {
                const TRect32 r{stem.left, stem.top, stem.right, stem.bottom};
                TRect32 zone;
                found += DetectArticulation7(runs, context, r, r, 0, zone) != 0;
            }
            auto t2 = now();
            for (const vl::test::SolidHead& h : heads[std::size_t(s)]) {
                TRect16 zone;
                // The band is centred on the head's row and about a line distance high: row 200
                // and distance 20 give 190 to 211. Its left edge is the head's own, and the right
                // one is passed as 0.
                SetRect16(zone, h.left, int(h.row) - d / 2, 0, int(h.row) + d / 2 + 1);
                std::int16_t code = std::int16_t(h.position);
                // Each head goes in as a chord of one note, so heads that share a stem are
                // searched separately. Unlike the two passes above, the returned value itself is
                // added to found.
                found += FindChordAccidentals(recognizer, &zone, &code, 1, P, record);
            }
            auto t3 = now();
            marks += vl::bench::seconds(t1 - t0);
            mordents += vl::bench::seconds(t2 - t1);
            accidentals += vl::bench::seconds(t3 - t2);
        }
        // Outside the stave loop, so there is one classification per iteration and classify_us is
        // the time of a single call.
        t0 = now();
        benchmark::DoNotOptimize(classifier.Classify(&glyph));
        classify += vl::bench::seconds(now() - t0);
    }
    const double n = double(state.iterations());
    state.counters["encode_ms"] = 1000 * encode / n;
    state.counters["marks_ratio"] = marks / encode;
    state.counters["mordents_ratio"] = mordents / encode;
    state.counters["accidentals_ratio"] = accidentals / encode;
    // Classification is left out of this sum and has a ratio of its own.
    state.counters["together_ratio"] = (marks + mordents + accidentals) / encode;
    state.counters["classify_us"] = 1e6 * classify / n;
    state.counters["classify_ratio"] = classify / encode;
    state.counters["stems"] = stemCount;
    state.counters["heads"] = headCount;
    state.counters["found"] = found;
}
BENCHMARK_CAPTURE(BM_StemMarksAndAccidentals, piano_l3_006, "dev-l3-006")->Unit(benchmark::kMillisecond);

} // namespace

// Clefs, flags and fretboards on a corpus page: the start clef of every stave, the clef-change search over
// every measure of its barlines, the flag count of every stem candidate (both directions, as no head has
// told it yet) and the fretboard search above every stave, each as a ratio to one run-length encoding of
// the same page in the same run.
void BM_ClefsFlagsAndFretboards(benchmark::State& state, const char* name)
{
    CorpusStagePage prepared;
    if (!prepared.Prepare(state, name))
        return;
    CPageRecognizer& recognizer = prepared.recognizer;
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    const TBarlineList* table = recognizer.GetBarlineTable();
    const std::vector<std::vector<TRect16>> stems = vl::test::stemsOfStaves(recognizer, prepared.buffers);
    // One array serves the whole page; it is reset at each stave, and the reset is timed as part
    // of the measure search.
    std::vector<std::int16_t> changes(kClefChangeWords);
    CLocMgrClef manager;
    double encode = 0, starts = 0, measures = 0, flags = 0, fretboards = 0;
    int clefs = 0, flagged = 0, stemCount = 0, diagrams = 0;
    const auto now = [] { return std::chrono::steady_clock::now(); };
    for (auto _ : state) {
        encode += prepared.Encode();
        clefs = flagged = stemCount = diagrams = 0;
        // The manager collects clef changes across the staves, so it is emptied per iteration;
        // otherwise clef_changes would grow with the number of iterations.
        manager.Clear();
        for (int s = 0; s < block.ValidCount(); ++s) {
            const TStaveRecord& record = block.records[s];
            auto t0 = now();
            TRect16 rect;
            // The rectangle is used further down only when this is true, so a stave without a
            // start clef searches its full windows.
            const bool clef = LocateStaveStartClef(recognizer, record, rect) != 0;
            clefs += clef;
            starts += vl::bench::seconds(now() - t0);
            t0 = now();
            ResetClefChanges(changes.data());
            const TBarlineList& list = table[s];
            // A window lies between two neighbouring barlines, so five barlines give four windows
            // and slots[m] stays within the list.
            for (int m = 1; m < BarlineCount(list); ++m) {
                // The line's first measure is searched after its start clef, as the symbol stage does.
                TRect16 window;
                SetRect16(window, list.slots[m - 1].right, 0, list.slots[m].left, 0);
                // With barlines at 100 and 400 and a clef ending at 150, the window becomes 150 to
                // 400. Windows further right already start beyond the clef and are unchanged.
                if (clef)
                    window.left = std::max(window.left, rect.right);
                LocateMeasureStartClef(recognizer, record, s, window, changes.data(), manager);
            }
            measures += vl::bench::seconds(now() - t0);
            TStaveContext context;
            context.stave = &record;
            context.page = &recognizer.GetPageInfo();
            context.height = record.slices[0].lineY[std::max(record.slices[0].lineCount - 1, 0)] -
                             record.slices[0].lineY[0];
            context.workBuffers = prepared.buffers.Data();
            t0 = now();
            for (const TRect16& stem : stems[std::size_t(s)])
                for (int direction = 0; direction <= 1; ++direction) {
                    TRect32 box;
                    // Each direction is counted by itself, so a stem can add two and flagged can
                    // exceed the number of stems.
                    flagged += CountFlags(recognizer, TRect32{stem.left, stem.top, stem.right, stem.bottom},
                                          direction, box, context) > 0;
                }
            flags += vl::bench::seconds(now() - t0);
            stemCount += int(stems[std::size_t(s)].size());
            t0 = now();
            const TStaveRefs refs{&record, s > 0 ? &block.records[s - 1] : nullptr,
                                  s + 1 < block.ValidCount() ? &block.records[s + 1] : nullptr};
            // Reuses the height worked out for the stave context; the page unit is raised to at
            // least 1.
            const TFretboardPlace place{&record, refs.above, context.height, std::max(recognizer.GetPageUnit(), 1)};
            // A new list per stave, so its size is this stave's number of diagrams.
            std::vector<TFretboardDiagram> found;
            LocateFretboardDiagrams(recognizer, refs, place, 6, found, nullptr, 0);
            diagrams += int(found.size());
            fretboards += vl::bench::seconds(now() - t0);
        }
    }
    state.counters["encode_ms"] = 1000 * encode / double(state.iterations());
    state.counters["start_clefs_ratio"] = starts / encode;
    state.counters["measure_clefs_ratio"] = measures / encode;
    state.counters["flags_ratio"] = flags / encode;
    state.counters["fretboards_ratio"] = fretboards / encode;
    state.counters["together_ratio"] = (starts + measures + flags + fretboards) / encode;
    state.counters["diagrams"] = diagrams;
    state.counters["clefs"] = clefs;
    // Read after the loop, so this is the count the last iteration left in the manager.
    state.counters["clef_changes"] = manager.Count();
    state.counters["stems"] = stemCount;
    state.counters["flagged"] = flagged;
}
BENCHMARK_CAPTURE(BM_ClefsFlagsAndFretboards, piano_l3_006, "dev-l3-006")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClefsFlagsAndFretboards, guitar_l4_003, "dev-l4-003")->Unit(benchmark::kMillisecond);

// The note groups of every stem candidate of a page: beam segments and page beams, heads, accidentals and
// flags, against the stem search of the same page in the same run (the candidates the groups start from).
void BM_NoteGroups(benchmark::State& state, const char* name)
{
    CorpusStagePage prepared;
    if (!prepared.Prepare(state, name))
        return;
    CPageRecognizer& recognizer = prepared.recognizer;
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    const auto now = [] { return std::chrono::steady_clock::now(); };
    double search = 0, groups = 0;
    int stems = 0, heads = 0, beams = 0;
    for (auto _ : state) {
        // Here the stem search is the reference, so unlike in the benchmarks above it runs inside
        // the loop and is timed; no encoding takes place.
        auto t0 = now();
        const std::vector<std::vector<TRect16>> found = vl::test::stemsOfStaves(recognizer, prepared.buffers);
        search += vl::bench::seconds(now() - t0);
        t0 = now();
        // A new localizer per iteration starts with empty stores, and its construction is included
        // in the groups' time.
        CPageLocalizer localizer(recognizer);
        stems = heads = 0;
        // There are kMaxStemStores stores, so staves beyond that number are left out; the head
        // count below has to use the same bound.
        for (int s = 0; s < block.ValidCount() && s < kMaxStemStores; ++s) {
            const TStaveRecord& record = block.records[s];
            CLocStemStore& store = localizer.GetStemStore(s);
            // An exception from Setup does not end the run: the stave still gets its work buffers
            // and its stems.
            try {
                store.Context().Setup(&record, &recognizer.GetPageInfo(), record.lineDistance * 13 / 10,
                                      record.lineDistance * 13 / 10);
            } catch (const CLocExc&) {
            }
            store.Context().workBuffers = prepared.buffers.Data();
            for (const TRect16& r : found[std::size_t(s)]) {
                CLocStem stem(&localizer);
                stem.stem = TRect32{r.left, r.top, r.right, r.bottom};
                // Once the store is full, further stems are skipped, so the stems counter can be
                // lower than the number found.
                if (store.Count() < kStemStoreFull)
                    store.InsertAt(store.Count(), stem);
            }
            stems += store.Count();
        }
        // Both calls work on the page as a whole, so they come after the stores of the staves are
        // filled, beams before heads.
        localizer.LocateBeams();
        localizer.RecognizeHeads();
        groups += vl::bench::seconds(now() - t0);
        // The totals are read while the localizer still exists but after the clock has been read,
        // so gathering them is not timed.
        beams = localizer.beams.BeamCount();
        for (int s = 0; s < block.ValidCount() && s < kMaxStemStores; ++s)
            for (int i = 0; i < localizer.GetStemStore(s).Count(); ++i)
                heads += localizer.GetStemStore(s).At(i).headCount;
    }
    const double n = double(state.iterations());
    state.counters["stem_search_ms"] = 1000 * search / n;
    state.counters["groups_ms"] = 1000 * groups / n;
    state.counters["groups_ratio"] = groups / search;
    // Half a second over 10 iterations with 500 stems is 100 microseconds a stem; a page without
    // stems reports 0.
    state.counters["us_per_stem"] = stems > 0 ? 1e6 * groups / n / stems : 0;
    state.counters["stems"] = stems;
    state.counters["heads"] = heads;
    state.counters["beams"] = beams;
    // sizeof gives the store's own footprint, without memory it may hold elsewhere.
    state.counters["store_kib"] = double(sizeof(CLocStemStore)) / 1024;
}
BENCHMARK_CAPTURE(BM_NoteGroups, clean_l3_003, "dev-l3-003")->Unit(benchmark::kMillisecond);
