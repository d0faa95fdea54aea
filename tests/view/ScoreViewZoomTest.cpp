// The score view on its zoom base inside the running program: a new score opens at a zoom, Ctrl+wheel
// changes it for good, and the cursor paints at the view's zoom with a scroll size that reaches every page.

#include "app/Velmora4Doc.h"
#include "tests/app/AppFixture.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <gtest/gtest.h>

using vl::test::AppFixture;
using vl::test::DialogAnswer;

namespace {
using ScoreView = AppFixture;
} // namespace

TEST_F(ScoreView, CtrlWheelZoomsTheScoreAndTheCursorFollows)
{
    ASSERT_TRUE(start());
    DialogAnswer ok("OK");
    auto* doc = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    auto* view = dynamic_cast<CVelmora4View*>(doc->GetNextView(pos));
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0, nullptr);
    const double before = view->GetZoom();
    ASSERT_GT(before, 0);
    ASSERT_NE(view->GetCursor(), nullptr);
    EXPECT_EQ(view->GetCursor()->GetZoom(), before);

    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), 0);
    view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_DOUBLE_EQ(view->GetZoom(), before * CScrollZoomView::kZoomInStep);
    EXPECT_EQ(view->GetCursor()->GetZoom(), view->GetZoom());
    // The scroll size covers the canvas of every page at the zoom.
    const CSize canvas = view->GetCursor()->GetPageSizePixels();
    EXPECT_GT(canvas.cx, 0);
    EXPECT_GE(view->GetDocSize().cx, canvas.cx);
    EXPECT_GE(view->GetDocSize().cy, canvas.cy);
    doc->OnCloseDocument();
}
