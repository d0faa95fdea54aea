// The dynamics matchers of the marks ending in an f, per candidate: the glyph's box fitted on the page, its
// features computed, and the five matchers (mf, f, ff, sf, sfz) asked. The candidates are the dynamics
// marks the symbol stage found on a clean level-3 page, judged on the page as it was before the stage
// erased them; ms per candidate, as a ratio to one run-length encoding of the page timed in the same run.

#include "bench/CorpusPage.h"
#include "recognition/symbols/DynamicsFit.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SymbolMatchers.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Keeps the staves and the stave and box of every dynamics mark the page recorded.
class MarkKeepingLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    std::vector<TLocMgrData> marks;
    TStaveBlock staves;
    void CommitAll(CRecogPageResult& result) override
    {
        staves.count = 0;
        for (int s = 0; s < std::min(StemStoreCount(), kMaxStaves); ++s)
            if (const TStaveRecord* record = GetStemStore(s).Context().stave)
                staves.records[staves.count++] = *record;
        for (int m = 0; m <= int(EMark::Star); ++m) {
            const CSymbol& matcher = MarkMatcher(EMark(m));
            for (int i = 0; i < matcher.Count(); ++i)
                marks.push_back(matcher.Head(i));
        }
        CPageLocalizer::CommitAll(result);
    }
};

void BM_DynamicsMatch(benchmark::State& state, const char* name)
{
    vl::bench::CorpusPage prepared;
    if (!prepared.Prepare(state, name))
        return;
    std::vector<TLocMgrData> marks;
    TStaveBlock staves;
    {
        vl::bench::CorpusPageRun run(prepared.Page());
        CPageRecognizer recognizer;
        auto owned = std::make_unique<MarkKeepingLocalizer>(recognizer);
        MarkKeepingLocalizer& localizer = *owned;
        recognizer.SetLocalizer(std::move(owned));
        run.Recognize(recognizer);
        marks = localizer.marks;
        staves = localizer.staves;
    }
    if (marks.empty()) {
        state.SkipWithError("no dynamics marks found");
        return;
    }
    const CRunLengthImage& runs = prepared.recognizer.GetRunLengthImage();
    const EMark kForte[] = {EMark::MF, EMark::F, EMark::FF, EMark::SF, EMark::SFZ};
    double match = 0;
    int accepted = 0;
    for (auto _ : state) {
        accepted = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (const TLocMgrData& mark : marks) {
            TRect32 box = mark.rect;
            if (mark.stave < 0 || mark.stave >= staves.ValidCount() ||
                !FitDynamicsBox(runs, staves, box, mark.stave))
                continue;
            const TDynamicsFeatures features = ComputeDynamicsFeatures(runs, box);
            const int d = staves.records[mark.stave].lineDistance;
            for (const EMark forte : kForte)
                accepted += MatchForteMark(forte, runs, box, features, d) >= 0;
        }
        match += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(accepted);
    }
    // A candidate takes under a millisecond, the encoding tens of milliseconds: the encoding is timed after
    // the loop, as often as the loop ran but at most five times, and scaled to the loop's iterations.
    const int encodings = int(std::min<benchmark::IterationCount>(state.iterations(), 5));
    double encode = 0;
    for (int k = 0; k < encodings; ++k)
        encode += prepared.Encode();
    encode *= double(state.iterations()) / encodings;
    state.counters["candidates"] = double(marks.size());
    state.counters["accepted"] = accepted;
    vl::bench::reportAgainstEncoding(state, "candidate_ms", match / double(marks.size()), encode);
}

BENCHMARK_CAPTURE(BM_DynamicsMatch, clean_l3_006, "dev-l3-006")->Unit(benchmark::kMillisecond);

} // namespace
