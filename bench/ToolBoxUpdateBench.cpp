// The idle command-update pass of a frame with all tool boxes, the mini console, the palette bars and
// their fly-outs, against the same frame without them.

#include "bench/BenchApplication.h"
#include "app/toolbars/Palette.h"
#include "app/toolbars/ToolBoxContents.h"
#include "app/toolbars/VLMiniConsole.h"
#include "app/toolbars/VLToolBox.h"
#include "platform/docview/FrameWnd.h"
#include "platform/msg/Messages.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

CFrameWnd* makeFrame(bool withBars)
{
    vl::bench::Application();
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, "bench", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600));
    if (!withBars)
        return frame;
    // The bars are static so that they outlive this function along with the frame they are created
    // in. A second call with bars would create the same objects again, so this branch is meant to
    // run once.
    static std::array<CVLToolBox, 5> boxes;
    static CVLMiniConsole console;
    const vl::toolbox::BoxContents* boxContents[5] = {&vl::toolbox::kNavigatorBox, &vl::toolbox::kMainBox,
                                            &vl::toolbox::kZarBox, &vl::toolbox::kImageBox,
                                            &vl::toolbox::kPrintPreviewBox};
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i].CreateFilled(frame, *boxContents[i]);
    console.Create(frame, CVLToolBox::kToolBoxStyle, 501);
    CPalette::Instance().Build(frame);
    return frame;
}

void updatePass(benchmark::State& state, bool withBars)
{
    // Function-local statics build both frames on the first call, whichever benchmark comes first,
    // and outside the timed loop. Later calls reuse them, which also keeps makeFrame from running
    // twice for the same kind of frame.
    static CFrameWnd* bare = makeFrame(false);
    static CFrameWnd* full = makeFrame(true);
    CFrameWnd* frame = withBars ? full : bare;
    // The message is sent, not posted, so one iteration ends when the handlers have returned. The
    // last TRUE makes it reach nested child windows as well as direct ones.
    for (auto _ : state)
        frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
}

void BM_IdleUpdateWithoutBars(benchmark::State& state)
{
    updatePass(state, false);
}
BENCHMARK(BM_IdleUpdateWithoutBars)->Unit(benchmark::kMicrosecond);

void BM_IdleUpdateWithAllBars(benchmark::State& state)
{
    updatePass(state, true);
}
BENCHMARK(BM_IdleUpdateWithAllBars)->Unit(benchmark::kMicrosecond);

} // namespace
