// The image view's zoom step (a 300-dpi A4 bilevel page stretched into the page bitmap) against one
// rubber-band step of the selection tool (the frame drawn into that bitmap and taken away again).

#include "bench/BenchApplication.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "images/ui/ImageDoc.h"
#include "images/ui/ImageView.h"
#include "platform/docview/FrameWnd.h"

#include <benchmark/benchmark.h>

namespace {

struct ImageViewRig
{
    CImageDoc* doc = nullptr;
    CImageView* view = nullptr;
};

// An A4 page at 300 dpi with staff-like lines, shown at 33 %.
ImageViewRig& rig()
{
    static ImageViewRig made = [] {
        vl::bench::Application();
        ImageViewRig r;
        auto* frame = new CFrameWnd;
        frame->Create(nullptr, "bench", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 800));
        r.doc = new CImageDoc;
        RasterImage* page = CreateBilevelImage(3508, 2480);
        SetBitsInRect(page, 0, 0, 2480, 3508, 0);
        for (int y = 200; y < 3300; y += 24)
            SetBitsInRect(page, 150, y, 2180, 3, 1);
        r.doc->AddPage(page);
        CCreateContext context;
        context.m_pCurrentDoc = r.doc;
        r.view = new CImageView;
        r.view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 700), frame, 0xE900, &context);
        r.view->OnUpdate(nullptr, 0, nullptr);
        r.view->GetTracker().rect = CRect(100, 100, 400, 300);
        return r;
    }();
    return made;
}

void BM_ImageZoomStepRender(benchmark::State& state)
{
    ImageViewRig& r = rig();
    const RasterImage* page = r.doc->GetCurrentImage();
    const CRect source(0, 0, GetImageWidth(page), GetImageHeight(page));
    for (auto _ : state)
        r.view->StretchImageToBitmap(r.view->GetPageBitmap(), page, source, r.view->GetZoomedPageRect());
}
BENCHMARK(BM_ImageZoomStepRender)->Unit(benchmark::kMillisecond);

void BM_ImageRubberBandStep(benchmark::State& state)
{
    ImageViewRig& r = rig();
    r.view->StretchImageToBitmap(r.view->GetPageBitmap(), r.doc->GetCurrentImage(), CRect(0, 0, 2480, 3508),
                                 r.view->GetZoomedPageRect());
    for (auto _ : state) {
        // Erase, move, draw: what one mouse move of the selection tool costs.
        r.view->DrawToolFeedback();
        r.view->GetTracker().rect.right += 1;
        r.view->DrawToolFeedback();
    }
}
BENCHMARK(BM_ImageRubberBandStep)->Unit(benchmark::kMillisecond);

} // namespace
