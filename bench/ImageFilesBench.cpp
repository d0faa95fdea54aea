// Page images: reading and writing a 300-dpi A4 Group 4 page against bare libtiff doing the same in
// the same run (ratio ours / libtiff), and thresholding plus a quarter turn of an 8-bit grey A4 page.

#include "bench/BenchClock.h"
#include "bench/BenchPages.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/ImageRotate.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kImageFilesWidth = vl::bench::kA4Width, kImageFilesHeight = vl::bench::kA4Height;

// The process id in the name keeps benchmark processes running at the same time from overwriting
// each other's files. The callers remove what they create.
std::string scratchFile(const char* name) { return "/tmp/velmora-bench-" + std::to_string(getpid()) + "-" + name; }

// Decodes the page row by row into one contiguous buffer. The caller keeps the buffer between
// iterations, so later calls for the same page reuse its allocation. The row count comes from the
// constant, not from the file, so the file must hold at least kImageFilesHeight rows.
void bareRead(const std::string& path, std::vector<BYTE>& rows)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    const tmsize_t line = TIFFScanlineSize(tif);
    rows.resize(std::size_t(line) * kImageFilesHeight);
    for (int y = 0; y < kImageFilesHeight; ++y)
        TIFFReadScanline(tif, rows.data() + std::size_t(y) * line, std::uint32_t(y), 0);
    TIFFClose(tif);
}

void bareWrite(const std::string& path, const RasterImage* page)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(kImageFilesWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(kImageFilesHeight));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // The whole page goes into a single strip. Group 4 codes each row against the one above and
    // starts afresh at every strip, so more strips would change both the work and the file size.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(kImageFilesHeight));
    // TIFFWriteScanline takes a non-const buffer, so each row is copied out of the const page
    // first. The stride must cover a full scanline, (width + 7) / 8 bytes, because libtiff reads
    // that many.
    std::vector<BYTE> row(std::size_t(page->stride));
    for (int y = 0; y < kImageFilesHeight; ++y) {
        std::copy_n(GetImageRow(page, y), row.size(), row.begin());
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    }
    // Closing flushes the pending data and writes the directory, so it belongs to the measured
    // cost.
    TIFFClose(tif);
}

void BM_ReadGroup4A4(benchmark::State& state)
{
    RasterImage* page = vl::bench::musicLikePage();
    const std::string path = scratchFile("read.tif");
    SaveImage(path.c_str(), page, kFormatTiffGroup4);
    std::vector<BYTE> rows;
    double ours = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        RasterImageSet* set = LoadImageFile(path.c_str(), false, nullptr);
        auto t1 = std::chrono::steady_clock::now();
        bareRead(path, rows);
        auto t2 = std::chrono::steady_clock::now();
        // Freed after the last clock reading, so the release counts towards neither side.
        DeleteImageSet(set);
        ours += vl::bench::seconds(t1 - t0);
        bare += vl::bench::seconds(t2 - t1);
    }
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["libtiff_ms"] = 1000 * bare / double(state.iterations());
    // Both sums cover the same iterations, so the count cancels out: 0.6 s against 0.5 s gives
    // 1.2.
    state.counters["ratio"] = ours / bare;
    std::remove(path.c_str());
    DeleteImage(page);
}
BENCHMARK(BM_ReadGroup4A4)->Unit(benchmark::kMillisecond);

void BM_WriteGroup4A4(benchmark::State& state)
{
    RasterImage* page = vl::bench::musicLikePage();
    const std::string ourPath = scratchFile("ours.tif"), barePath = scratchFile("bare.tif");
    double ours = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        SaveImage(ourPath.c_str(), page, kFormatTiffGroup4);
        auto t1 = std::chrono::steady_clock::now();
        bareWrite(barePath, page);
        auto t2 = std::chrono::steady_clock::now();
        ours += vl::bench::seconds(t1 - t0);
        bare += vl::bench::seconds(t2 - t1);
    }
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["libtiff_ms"] = 1000 * bare / double(state.iterations());
    state.counters["ratio"] = ours / bare;
    std::remove(ourPath.c_str());
    std::remove(barePath.c_str());
    DeleteImage(page);
}
BENCHMARK(BM_WriteGroup4A4)->Unit(benchmark::kMillisecond);

void BM_ThresholdAndQuarterTurnGreyA4(benchmark::State& state)
{
    RasterImage* ink = vl::bench::musicLikePage();
    RasterImage grey;
    CreateImage(&grey, kImageFilesHeight, kImageFilesWidth, kPixelGrey8);
    for (int y = 0; y < kImageFilesHeight; ++y)
        for (int x = 0; x < kImageFilesWidth; ++x) {
            // The leftmost pixel is the byte's highest bit: x = 10 reads byte 1, shifted right by
            // 5. Set pixels become 25 to 54 and clear ones 215 to 249, so the two ranges vary but
            // stay well apart.
            const bool set = (GetImageRow(ink, y)[x / 8] >> (7 - x % 8)) & 1;
            GetImageRow(&grey, y)[x] = BYTE(set ? 25 + (x + y) % 30 : 215 + (x * 3 + y) % 35);
        }
    DeleteImage(ink);
    for (auto _ : state) {
        state.PauseTiming();
        // Thresholding and turning change the page in place, so each iteration needs a fresh grey
        // copy, made with the clock stopped.
        RasterImage* page = NewImageRecord();
        CopyImage(page, &grey);
        state.ResumeTiming();
        ThresholdPageImage(&page, ComputeAutoThreshold(page));
        RotateImageInPlace(page, 90);
        benchmark::DoNotOptimize(page->bits);
        state.PauseTiming();
        DeleteImage(page);
        state.ResumeTiming();
    }
    // Counts one byte per pixel of the grey input.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kImageFilesWidth * kImageFilesHeight);
    FreeImagePixels(&grey);
}
BENCHMARK(BM_ThresholdAndQuarterTurnGreyA4)->Unit(benchmark::kMillisecond);

} // namespace
