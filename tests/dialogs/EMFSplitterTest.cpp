// The score window's splitter with real score views of one document: which pane is the image pane after
// each split, removal and change of orientation, and which view command the arrangement marks.

#include "dialogs/EMFSplitter.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScannedScoreFixtures.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/Velmora4View.h"

#include <QCoreApplication>
#include <QSplitter>
#include <QWidget>

using vl::test::EngravedScore;
using vl::test::SplitScoreFrame;

namespace {

class ScoreSplit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        score.document.m_bAutoDelete = FALSE;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CVelmora4View);
        context.m_pCurrentDoc = &score.document;
        frame = new SplitScoreFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Score", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400), nullptr, nullptr,
                                  0, &context));
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(600, 400);
        QCoreApplication::processEvents();
        first = view(0, 0);
    }
    void TearDown() override
    {
        frame->DestroyWindow();
        QCoreApplication::processEvents();
    }
    CEMFSplitter& split() { return frame->split; }
    CVelmora4View* view(int row, int col) { return dynamic_cast<CVelmora4View*>(split().GetPane(row, col)); }
    // (pane count, pane index) of the view.
    static std::pair<int, int> role(const CVelmora4View* v) { return {v->GetPaneCount(), v->GetPaneIndex()}; }
    void settle()
    {
        QCoreApplication::processEvents();
        split().RecalcLayout();
        QCoreApplication::processEvents();
    }

    vl::test::ProgramSettings program;
    EngravedScore score{1, 4};
    SplitScoreFrame* frame = nullptr;
    CVelmora4View* first = nullptr;
};

} // namespace

TEST_F(ScoreSplit, ANewWindowHasOneScorePaneAndASplitAddsTheImagePaneOnTop)
{
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(split().GetOrientation(), CEMFSplitter::kHorizontal);
    EXPECT_FALSE(split().BothShown());
    EXPECT_EQ(split().CurrentView(), CEMFSplitter::View::kScoreOnly);
    EXPECT_EQ(first->GetDocument(), &score.document);

    // A split that would leave a pane under ten pixels does not happen.
    split().Split(5);
    EXPECT_FALSE(split().BothShown());

    // The view's request, posted as a message.
    ::PostMessage(split().GetSafeHwnd(), CEMFSplitter::WM_SPLIT_REQUEST, 150, 0);
    settle();
    ASSERT_TRUE(split().BothShown());
    CVelmora4View* top = view(0, 0);
    CVelmora4View* bottom = view(1, 0);
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(bottom, first) << "the older view moves down";
    EXPECT_TRUE(top->IsImagePane());
    EXPECT_EQ(role(bottom), std::make_pair(2, 1));
    EXPECT_EQ(top->GetDocument(), &score.document);
    EXPECT_EQ(split().CurrentView(), CEMFSplitter::View::kBoth);
    frame->widget()->grab().save(QString::fromStdString(vl::test::picturePath("score-window-two-panes.png")));
    // A second request with two panes does nothing.
    split().SendMessage(CEMFSplitter::WM_SPLIT_REQUEST, 50);
    EXPECT_EQ(split().GetRowCount(), 2);

    // Removing the score pane's row removes the image pane instead.
    split().DeleteRow(1);
    settle();
    EXPECT_EQ(split().GetRowCount(), 1);
    EXPECT_EQ(view(0, 0), first);
    EXPECT_EQ(role(first), std::make_pair(1, 0));
    EXPECT_FALSE(first->IsImagePane());
}

TEST_F(ScoreSplit, TheViewCommandsShareTheWindowAndMarkTheArrangement)
{
    split().ShowBoth();
    settle();
    ASSERT_TRUE(split().BothShown());
    int top = 0, minimum = 0;
    split().GetRowInfo(0, top, minimum);
    CRect client;
    split().GetClientRect(&client);
    EXPECT_NEAR(top, client.Height() / 2, 4);
    EXPECT_EQ(minimum, 10);

    split().ShowImageLarge(); // horizontal: the score keeps the bottom 40 pixels
    settle();
    EXPECT_EQ(split().CurrentView(), CEMFSplitter::View::kImageOnly);
    EXPECT_TRUE(view(0, 0)->IsImagePane());

    // Vertical: the score a strip 20 pixels wide at the left.
    split().SetVertical();
    settle();
    EXPECT_EQ(split().GetColumnCount(), 2);
    EXPECT_FALSE(view(0, 0)->IsImagePane());
    EXPECT_TRUE(view(0, 1)->IsImagePane());
    split().ShowImageLarge();
    settle();
    int left = 0;
    split().GetColumnInfo(0, left, minimum);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(split().CurrentView(), CEMFSplitter::View::kImageOnly);
    EXPECT_EQ(view(0, 0), first) << "the score stays in the first view";

    // Back to horizontal: image on top, score below, each half high.
    split().SetHorizontal();
    settle();
    ASSERT_EQ(split().GetRowCount(), 2);
    EXPECT_TRUE(view(0, 0)->IsImagePane());
    EXPECT_EQ(view(1, 0), first);
    int bottom = 0;
    split().GetRowInfo(0, top, minimum);
    split().GetRowInfo(1, bottom, minimum);
    EXPECT_NEAR(top, bottom, 6); // the bar takes its share
    EXPECT_EQ(split().CurrentView(), CEMFSplitter::View::kBoth);

    split().ShowScoreOnly();
    settle();
    EXPECT_FALSE(split().BothShown());
    EXPECT_EQ(view(0, 0), first);
    EXPECT_EQ(split().CurrentView(), CEMFSplitter::View::kScoreOnly);
}

TEST_F(ScoreSplit, DraggingTheBarOverTheScorePaneRemovesTheImagePane)
{
    split().ShowBoth();
    settle();
    ASSERT_TRUE(split().BothShown());
    auto* s = qobject_cast<QSplitter*>(split().widget());
    const int total = s->sizes()[0] + s->sizes()[1];
    s->setSizes({total, 0}); // the score pane (bottom) collapsed
    Q_EMIT s->splitterMoved(total, 1);
    settle();
    EXPECT_FALSE(split().BothShown());
    EXPECT_EQ(view(0, 0), first);
    EXPECT_FALSE(first->IsImagePane());
}
