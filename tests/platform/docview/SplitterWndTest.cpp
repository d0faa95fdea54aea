#include "platform/docview/SplitterWnd.h"
#include "platform/docview/View.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QSplitter>

namespace {
class PaneView : public CView
{
    DECLARE_DYNCREATE(PaneView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(PaneView, CView)

class SplitFrame : public CFrameWnd
{
public:
    CSplitterWnd split;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        return split.CreateStatic(this, 1, 2) &&
               split.CreateView(0, 1, RUNTIME_CLASS(PaneView), CSize(100, 100), context) &&
               split.CreateView(0, 0, RUNTIME_CLASS(PaneView), CSize(150, 100), context);
    }
};
} // namespace

TEST(SplitterWnd, TwoPanesSitSideBySideInTheFrame)
{
    auto* frame = new SplitFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Split"));
    CSplitterWnd& split = frame->split;
    auto* window = qobject_cast<QMainWindow*>(frame->widget());
    EXPECT_EQ(window->centralWidget(), split.widget());
    CWnd* left = split.GetPane(0, 0);
    CWnd* right = split.GetPane(0, 1);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(right->GetDlgCtrlID(), AFX_IDW_PANE_FIRST + 1);
    auto* s = qobject_cast<QSplitter*>(split.widget());
    ASSERT_EQ(s->count(), 2);
    EXPECT_EQ(s->widget(0), left->widget()); // in pane order although made last
    EXPECT_EQ(left->GetParentFrame(), frame);
    frame->ShowWindow(SW_SHOW);
    window->resize(400, 300);
    split.SetColumnInfo(0, 120, 20);
    split.RecalcLayout();
    EXPECT_NEAR(s->sizes().front(), 120, 2); // the handle takes its share
    EXPECT_FALSE(split.CreateView(0, 1, RUNTIME_CLASS(PaneView), CSize(1, 1), nullptr)); // taken
    frame->DestroyWindow();
}

// A pane removed while it is the frame's active view hands that role to a pane that stays, so that the
// frame's commands still reach a view; removing another pane leaves the active one as it is.
TEST(SplitterWnd, ARemovedActivePaneLeavesTheFrameAnotherActiveView)
{
    for (const bool removeActive : {true, false}) {
        SCOPED_TRACE(removeActive);
        auto* frame = new SplitFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Split"));
        CSplitterWnd& split = frame->split;
        auto* left = dynamic_cast<CView*>(split.GetPane(0, 0));
        auto* right = dynamic_cast<CView*>(split.GetPane(0, 1));
        ASSERT_TRUE(left && right);
        frame->SetActiveView(removeActive ? right : left, FALSE);
        split.DeleteColumn(1);
        EXPECT_EQ(split.GetColumnCount(), 1);
        EXPECT_EQ(frame->GetActiveView(), left);
        frame->DestroyWindow();
    }
}
