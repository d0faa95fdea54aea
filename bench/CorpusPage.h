#pragma once
// Page 1 of a case of the shared corpus beside the source tree, prepared for recognition, with a second
// run-length encoding that each benchmark times its stage against in the same run.

#include "bench/BenchPages.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"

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

} // namespace vl::bench
