// Glyphs classified per second on one core over the components of a rendered page: the whole path
// (picture, features, tree, envelope, italic test) against feature extraction alone (ratio whole /
// features), with the tree's nodes deciding by their folded weight vectors; the same path deciding
// support vector by support vector is reported beside it.

#include "bench/BenchClock.h"
#include "bench/BenchPages.h"
#include "images/ImageOps.h"
#include "recognition/classify/DigitClassifier.h"
#include "recognition/classify/SVM.h"
#include "recognition/text/ConnectedComponent.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

struct Glyph
{
    std::unique_ptr<CImage> picture;
};

// The page's text-sized components, each inverted into its own picture as the recognizer classifies it.
std::vector<Glyph> pageGlyphs()
{
    RasterImage* page = vl::bench::musicLikePage();
    CImage ink(page);
    DeleteImage(page);
    std::vector<Glyph> glyphs;
    for (const CConnectedComponent& c : ExtractConnectedComponents(ink)) {
        if (c.height < 8 || c.height > 80 || c.width > 80)
            continue;
        auto picture = std::make_unique<CImage>(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                picture->SetPixel(x, y, 1 - c.image->GetPixel(x, y));
        glyphs.push_back({std::move(picture)});
    }
    return glyphs;
}

void BM_ClassifyPageGlyphs(benchmark::State& state)
{
    const std::vector<Glyph> glyphs = pageGlyphs();
    const bool haveModels = vl::GetClassifierModels().HasTextModels();
    CSVM66 root;
    CNormalizedPictureInterface picture;
    CGlyphFeatures features;
    CVector vector(kGlyphFeatureCount);
    double whole = 0, extraction = 0, bySupportVectors = 0;
    long long count = 0;
    int sink = 0;
    for (auto _ : state) {
        for (const Glyph& g : glyphs) {
            const CImage& image = *g.picture;
            int width = 0, height = 0;
            auto t0 = std::chrono::steady_clock::now();
            picture.AttachAndNormalize(&image, RECT{0, 0, image.GetWidth(), image.GetHeight()}, 0, 0);
            features.SetPicture(&picture);
            features.Compute();
            features.Collect(kGlyphFeatureCount, vector, width, height);
            auto t1 = std::chrono::steady_clock::now();
            const CString label = ClassifyGlyph(root, vector);
            const char* text = label.c_str() + (label[0] == '*' ? 1 : 0);
            const bool twoChars = text[0] && text[1];
            sink += IsOutsideEnvelope(vector, twoChars ? text[0] : 0, twoChars ? text[1] : text[0]);
            sink += IsItalicGlyph(vector);
            auto t2 = std::chrono::steady_clock::now();
            double svSum = 0;
            for (CSVM* node = &root; node; node = node->GetChildFor(vector))
                svSum += node->GetDecisionBySupportVectors(vector);
            benchmark::DoNotOptimize(svSum);
            auto t3 = std::chrono::steady_clock::now();
            extraction += vl::bench::seconds(t1 - t0);
            whole += vl::bench::seconds(t2 - t0);
            bySupportVectors += vl::bench::seconds(t1 - t0) + vl::bench::seconds(t3 - t2);
            ++count;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["glyphs"] = double(glyphs.size());
    state.counters["models"] = haveModels ? 1 : 0;
    state.counters["glyphs_per_s"] = double(count) / whole;
    state.counters["features_per_s"] = double(count) / extraction;
    state.counters["ratio"] = whole / extraction;
    state.counters["sv_glyphs_per_s"] = double(count) / bySupportVectors;
}
BENCHMARK(BM_ClassifyPageGlyphs)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
