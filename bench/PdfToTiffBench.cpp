// PDF pages into a TIFF file: a 10-page A4 score-like PDF at 350 dpi through the renderer loaded by name,
// against poppler's page renderer alone drawing the same pages at the same settings without writing any
// file, in the same run (ratio renderer / poppler; ms per page).

#include "bench/BenchApplication.h"
#include "bench/BenchClock.h"
#include "pdf2image/Pdf2Image.h"
#include "platform/dl/Module.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <string>
#include <unistd.h>

namespace {

// The benchmark makes its own input with writeScorePdf, finds the converter at run time, and then
// alternates one full conversion with one pass of poppler over the pages. Setup failures skip the
// benchmark with a message instead of ending the program. Both scratch files carry the process id
// and are removed after the loop, once the counters are set.
constexpr int kPages = 10;
constexpr int kDpi = 350;

// The process id in the name keeps two runs started side by side from overwriting each other's
// files.
std::string scratchFile(const char* name)
{
    return "/tmp/velmora-bench-" + std::to_string(getpid()) + "-" + name;
}

// Ten staves a page with note-like ovals and stems, drawn as vectors.
bool writeScorePdf(const std::string& path)
{
    vl::bench::Application();
    QPdfWriter writer(QString::fromStdString(path));
    // At 72 units to the inch a unit is one point, so A4 is about 595 by 842 and staff lines from
    // 50 to 545 leave equal margins.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    for (int p = 0; p < kPages; ++p) {
        // The writer already stands on its first page, so calling newPage for page 0 too would put
        // a blank page in front.
        if (p > 0)
            writer.newPage();
        for (int staff = 0; staff < 10; ++staff) {
            const double top = 80 + staff * 72;
            painter.setPen(QPen(Qt::black, 0.8));
            for (int line = 0; line < 5; ++line)
                painter.drawLine(QPointF(50, top + 6 * line), QPointF(545, top + 6 * line));
            painter.setBrush(Qt::black);
            for (int note = 0; note < 24; ++note) {
                const double x = 80 + note * 19.5;
                // The offset runs from -3 to 21 in steps of half a line gap. Note 3 on the first
                // staff of page 0 gives 21 % 9 = 3, so y is top + 6; the oval's centre, 3 lower,
                // thus stays between the first and last staff line.
                const double y = top + ((note * 7 + p + staff) % 9) * 3 - 3;
                painter.drawEllipse(QPointF(x, y + 3), 4.0, 3.0);
                painter.drawLine(QPointF(x + 3.6, y + 3), QPointF(x + 3.6, y - 18));
            }
        }
    }
    return painter.end();
}

void BM_PdfToTiff10PagesA4(benchmark::State& state)
{
    const std::string pdf = scratchFile("score.pdf");
    const std::string tiff = scratchFile("score.tif");
    HMODULE module = LoadLibrary("pdf2image.dll");
    auto convert =
        module ? reinterpret_cast<PDFToImageConverterExProc>(GetProcAddress(module, "PDFToImageConverterEx"))
               : nullptr;
    // The PDF is written only if the converter was found, because the test stops at the first
    // failure.
    if (!convert || !writeScorePdf(pdf)) {
        state.SkipWithError("the renderer or the PDF is missing");
        return;
    }
    // The document is loaded once, outside the loop, so poppler's time holds page creation and
    // rendering but no load, whereas convert is given the path anew each time.
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    double ours = 0, bare = 0;
    long checksum = 0;
    for (auto _ : state) {
        // Removing the last output before t0 makes each conversion start without an existing file
        // and keeps the deletion out of its time.
        std::remove(tiff.c_str());
        const auto t0 = std::chrono::steady_clock::now();
        const int result =
            convert(pdf.c_str(), tiff.c_str(), nullptr, 0, 0, kDpi, kDpi, 8, 5, 100, 1, 1, -1, -1);
        const auto t1 = std::chrono::steady_clock::now();
        for (int p = 0; p < doc->pages(); ++p) {
            std::unique_ptr<poppler::page> page(doc->create_page(p));
            const poppler::image image = renderer.render_page(page.get(), kDpi, kDpi);
            checksum += image.height();
        }
        const auto t2 = std::chrono::steady_clock::now();
        // The check comes before the sums, so a failed conversion adds nothing to either side.
        if (result != kPdf2ImageOk) {
            state.SkipWithError("the conversion failed");
            break;
        }
        ours += vl::bench::seconds(t1 - t0);
        bare += vl::bench::seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(checksum);
    // Turns total seconds into milliseconds per page: with 3 iterations of 10 pages the factor is
    // 33.3, so 6 seconds become 200 ms. The lower bound of 1 avoids a division by zero.
    const double perPage =
        1000.0 / double(kPages) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ours_ms_per_page"] = ours * perPage;
    state.counters["poppler_ms_per_page"] = bare * perPage;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
    std::remove(pdf.c_str());
    std::remove(tiff.c_str());
}
// No manual time is set, so the time the harness prints for an iteration includes both the
// conversion and poppler's pass; the counters separate them.
BENCHMARK(BM_PdfToTiff10PagesA4)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
