#pragma once
// Page 1 of a case of the shared corpus beside the source tree, prepared for recognition, with a second
// run-length encoding that each benchmark times its stage against in the same run.

#include "bench/BenchPages.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace vl::bench {

inline std::string corpusPagePath(const std::string& name)
{
    const std::string path = sharedCorpusFolder() + "/" + name + "/page-1.tif";
    return std::filesystem::exists(path) ? path : std::string();
}

// Another image of a case (a degraded or grey scan beside page-1.tif), black on white; null, with the
// benchmark skipped, when the corpus has no such file.
inline RasterImage* loadCaseImage(benchmark::State& state, const char* name, const char* image)
{
    std::string file = corpusPagePath(name);
    file.replace(file.size() - std::string("page-1.tif").size(), std::string::npos, image);
    RasterImage* source = LoadImageFilePage(file.c_str(), 1, false, nullptr);
    if (!source) {
        state.SkipWithError("no such corpus image");
        return nullptr;
    }
    NormalizeBilevelPolarity(&source, nullptr);
    return source;
}

// A corpus page prepared for recognition, with its run-length encoding: each benchmark times its stage
// against one encoding of the same page.
class CorpusPage
{
public:
    ~CorpusPage()
    {
        if (m_page)
            DeleteImage(m_page);
    }
    bool Prepare(benchmark::State& state, const char* name)
    {
        const std::string file = corpusPagePath(name);
        m_page = file.empty() ? nullptr : LoadImageFilePage(file.c_str(), 1, false, nullptr);
        if (!m_page) {
            state.SkipWithError("no shared test pages");
            return false;
        }
        NormalizeBilevelPolarity(&m_page, nullptr);
        recognizer.SetDpi(300);
        recognizer.SetPageSize(GetImageWidth(m_page), GetImageHeight(m_page));
        if (!recognizer.PreparePage(GetImageBits(m_page))) {
            state.SkipWithError("page not prepared");
            return false;
        }
        m_encoding.emplace(recognizer.GetPageInfo(), m_sixth, m_unit);
        return true;
    }
    // Page 1 prepared and the case's other image loaded (owned by the caller); null, with the benchmark
    // skipped, when either is missing.
    RasterImage* PrepareWithImage(benchmark::State& state, const char* name, const char* image)
    {
        return Prepare(state, name) ? loadCaseImage(state, name, image) : nullptr;
    }
    // Seconds for one run-length encoding of the page.
    double Encode()
    {
        const auto t0 = std::chrono::steady_clock::now();
        m_encoding->Rebuild(recognizer.GetPageInfo(), GetImageBits(m_page));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    CPageRecognizer recognizer;
    // The page as prepared: a bottom-up one-bit record whose 0 bits are black.
    const RasterImage* Page() const { return m_page; }

private:
    // The encoding keeps references to these for its lifetime.
    const std::int16_t m_sixth = 50, m_unit = 4;
    RasterImage* m_page = nullptr;
    std::optional<CRunLengthImage> m_encoding;
};

// A fresh copy of a case image (the symbol stage erases what it recognizes from its page) with the job
// that recognizes it as a later attempt at page 1; the copy goes with the object.
class CorpusPageRun
{
public:
    explicit CorpusPageRun(const RasterImage* source) : m_page(NewImageRecord())
    {
        CopyImage(m_page, source);
        job.imageHeader = GetImageDib(m_page);
        job.pageNumber = 1;
        job.firstAttempt = false;
    }
    ~CorpusPageRun() { DeleteImage(m_page); }
    CorpusPageRun(const CorpusPageRun&) = delete;
    CorpusPageRun& operator=(const CorpusPageRun&) = delete;

    void Recognize(CPageRecognizer& recognizer)
    {
        CRecogPageResult result{nullptr, 0};
        result.BeginPart();
        recognizer.RecognizePage(job, nullptr, result);
    }

    TRecogPageJob job;

private:
    RasterImage* m_page;
};

// A stage's ms per run against the encoding's of the same runs, and their ratio.
inline void reportAgainstEncoding(benchmark::State& state, const char* stageName, double stage, double encode)
{
    state.counters[stageName] = 1000 * stage / double(state.iterations());
    state.counters["encoding_ms"] = 1000 * encode / double(state.iterations());
    state.counters["ratio"] = stage / encode;
}

} // namespace vl::bench
