// The score view as a window: a fresh view opens at 100%, the image pane takes its companion's zoom,
// zooming and scrolling one pane of a split pair repeats once in the other (by orientation), Shift's
// release ends the temporary mode, timer 5 waits for the document and asks the retrieved-file question
// once, and the pane rules of a static splitter with two score views.

#include "app/settings/ProgramCatalogue.h"
#include "app/toolbars/Palette.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/SplitterWnd.h"
#include "platform/gdi/DC.h"
#include "tests/render/EngravedScore.h"
#include "view/NoteEntryPreview.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <cmath>

using vl::test::EngravedScore;

namespace {

void fillPages(EngravedScore& s)
{
    s.begin();
    for (int y = 0; y < s.grid().GetSystemCount(); ++y)
        s.note(0, y, 60 + y % 7, 0.0, vl::test::kWholeMask);
    s.end();
    s.layOut();
}

// A frame whose client is a static splitter of two score views: side by side (columns) or one above
// the other (rows). Pane 0 is the image pane.
class SplitFrame : public CFrameWnd
{
public:
    explicit SplitFrame(bool columns) : m_columns(columns) {}
    CSplitterWnd split;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        const int rows = m_columns ? 1 : 2, cols = m_columns ? 2 : 1;
        return split.CreateStatic(this, rows, cols) &&
               split.CreateView(0, 0, RUNTIME_CLASS(CVelmora4View), CSize(200, 200), context) &&
               split.CreateView(m_columns ? 0 : 1, m_columns ? 1 : 0, RUNTIME_CLASS(CVelmora4View),
                                CSize(200, 200), context);
    }

private:
    bool m_columns;
};

struct SplitWindow
{
    SplitWindow(CDocument* document, bool columns)
    {
        document->m_bAutoDelete = FALSE;
        CCreateContext context;
        context.m_pCurrentDoc = document;
        frame = new SplitFrame(columns);
        frame->Create(nullptr, "Split", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 500), nullptr, nullptr, 0,
                      &context);
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(600, 500);
        QCoreApplication::processEvents();
        image = dynamic_cast<CVelmora4View*>(frame->split.GetPane(0, 0));
        score =
            dynamic_cast<CVelmora4View*>(columns ? frame->split.GetPane(0, 1) : frame->split.GetPane(1, 0));
        if (image && score) {
            image->SetPane(2, 0);
            score->SetPane(2, 1);
        }
    }
    ~SplitWindow()
    {
        frame->DestroyWindow();
        QCoreApplication::processEvents();
    }
    SplitFrame* frame = nullptr;
    CVelmora4View* image = nullptr;
    CVelmora4View* score = nullptr;
};

struct SingleWindow
{
    explicit SingleWindow(CDocument* document)
    {
        document->m_bAutoDelete = FALSE;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CVelmora4View);
        context.m_pCurrentDoc = document;
        frame = new CFrameWnd;
        frame->Create(nullptr, "Score", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr, nullptr, 0,
                      &context);
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(500, 400);
        QCoreApplication::processEvents();
        view = dynamic_cast<CVelmora4View*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    }
    ~SingleWindow()
    {
        frame->DestroyWindow();
        QCoreApplication::processEvents();
    }
    CFrameWnd* frame = nullptr;
    CVelmora4View* view = nullptr;
};

struct ProgramSettings
{
    ProgramSettings()
    {
        BuildProgramPreferences(owner, 0);
        BuildProgramSettings(owner, CString());
        IPropertiesOwner::SetProgramSettings(&owner);
    }
    ~ProgramSettings() { IPropertiesOwner::SetProgramSettings(nullptr); }
    IPropertiesOwner owner;
};

// Message boxes answered by the test, counted.
struct QuestionCounter
{
    explicit QuestionCounter(int answer)
    {
        vl::setMessageBoxHook([this, answer](const vl::MessageBoxRequest& request) {
            ++asked;
            text = request.text;
            return answer;
        });
    }
    ~QuestionCounter() { vl::setMessageBoxHook({}); }
    int asked = 0;
    CString text;
};

} // namespace

TEST(ScoreViewWindow, AFreshViewOpensAtOneHundredPercent)
{
    ProgramSettings program;
    EngravedScore s(1, 4);
    fillPages(s);
    SingleWindow window(&s.document);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->OnInitialUpdate();
    EXPECT_EQ(std::ceil(view->GetZoomPercent() - 1e-9), 100.0);
    ASSERT_NE(view->GetCursor(), nullptr);
    EXPECT_EQ(view->GetCursor()->GetZoom(), view->GetZoom());
    // The scroll size is the canvas and a quarter of the window on each axis.
    CRect client;
    view->GetClientRect(&client);
    const CSize canvas = view->GetCursor()->GetPageSizePixels();
    EXPECT_EQ(view->GetDocSize(), CSize(canvas.cx + client.Width() / 4, canvas.cy + client.Height() / 4));
    // The paint covers the window: no erasing.
    EXPECT_EQ(view->SendMessage(WM_ERASEBKGND, 0, 0), 1);
}

TEST(ScoreViewWindow, PaneRulesOfTwoViewsInASplitter)
{
    EngravedScore s(1, 4);
    fillPages(s);
    for (bool columns : {false, true}) {
        SplitWindow window(&s.document, columns);
        ASSERT_NE(window.image, nullptr);
        ASSERT_NE(window.score, nullptr);
        EXPECT_EQ(window.image->GetSplitOrientation(), columns ? 1 : 0);
        EXPECT_EQ(window.image->GetCompanionPane(), window.score);
        EXPECT_EQ(window.score->GetCompanionPane(), window.image);
        EXPECT_TRUE(window.image->IsImagePane());
        EXPECT_FALSE(window.score->IsImagePane());
        // The image pane takes its companion's zoom.
        window.score->OnInitialUpdate();
        const double zoom = window.score->GetZoom() * 2;
        window.score->SetZoom(zoom);
        window.image->OnInitialUpdate();
        EXPECT_DOUBLE_EQ(window.image->GetZoom(), zoom);
        // Hint 3: the image pane makes a window slot per part image again.
        window.image->OnUpdate(nullptr, CVelmora4View::kHintPageImages, nullptr);
        EXPECT_EQ(window.image->GetCursor()->GetPartImageWindows().size(), 1u);
        EXPECT_TRUE(window.score->GetCursor()->GetPartImageWindows().empty());
    }
    // One pane alone is its own companion; collapsing the split leaves the score pane alone.
    SplitWindow window(&s.document, false);
    CVelmora4View::CollapseSplit(&window.frame->split);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.frame->split.GetPane(0, 0), nullptr);
    EXPECT_EQ(window.score->GetPaneCount(), 1);
    EXPECT_FALSE(window.score->IsImagePane());
    EXPECT_EQ(window.score->GetCompanionPane(), window.score);
    window.image = nullptr;
}

TEST(ScoreViewWindow, ZoomAndScrollRepeatOnceInTheCompanion)
{
    EngravedScore s(2, 20);
    fillPages(s);
    for (bool columns : {false, true}) {
        SplitWindow window(&s.document, columns);
        ASSERT_NE(window.image, nullptr);
        window.score->OnInitialUpdate();
        window.image->OnInitialUpdate();
        const double zoom = window.score->GetZoom() * 1.5;
        window.score->ZoomAt(zoom, 20000, 20000, 0, true);
        EXPECT_DOUBLE_EQ(window.score->GetZoom(), zoom);
        EXPECT_DOUBLE_EQ(window.image->GetZoom(), zoom);
        // Without propagation only the pane itself.
        window.image->ZoomAt(zoom * 2, 20000, 20000, 0, false);
        EXPECT_DOUBLE_EQ(window.score->GetZoom(), zoom);
        window.score->ZoomAt(zoom, 20000, 20000, 0, true);
        window.score->ScrollToPixels(0, 0);
        window.image->ScrollToPixels(0, 0);
        window.score->CenterOn(300, 400, 2, true);
        EXPECT_EQ(window.image->GetScrollPosition(), window.score->GetScrollPosition());

        // Along the split both panes scroll; across it only the pane itself.
        window.score->ScrollToPixels(0, 0);
        window.image->ScrollToPixels(0, 0);
        window.score->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        window.score->SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
        const CPoint moved = window.score->GetScrollPosition();
        const CPoint other = window.image->GetScrollPosition();
        ASSERT_GT(moved.x, 0);
        ASSERT_GT(moved.y, 0);
        if (columns)
            EXPECT_EQ(other, CPoint(moved.x, 0));
        else
            EXPECT_EQ(other, CPoint(0, moved.y));
        // The wheel scrolls both panes once.
        window.score->ScrollToPixels(0, 0);
        window.image->ScrollToPixels(0, 0);
        window.score->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
        EXPECT_GT(window.score->GetScrollPosition().y, 0);
        EXPECT_EQ(window.image->GetScrollPosition().y, window.score->GetScrollPosition().y);
        EXPECT_TRUE(window.score->GetCursor()->GetNoteEntryPreview().IsEnabled());
    }
}

TEST(ScoreViewWindow, ReleasingShiftEndsOnlyTheTemporaryMode)
{
    EngravedScore s(1, 2);
    fillPages(s);
    SingleWindow window(&s.document);
    ASSERT_NE(window.view, nullptr);
    CPalette& palette = CPalette::Instance();
    palette.Reset();
    palette.SelectTool(16403);
    palette.SetFlags(CPalette::kExclusiveModes, CPalette::kModeInsert);
    palette.SaveToolSnapshot();
    // Shift turned nudge mode on for the while it is held.
    palette.SetFlags(CPalette::kExclusiveModes | CPalette::kModeShiftTools,
                     CPalette::kModeNudge | CPalette::kModeShiftTools);
    palette.ClearToolChecks(true);
    window.view->SendMessage(WM_KEYUP, VK_SHIFT, 0);
    EXPECT_EQ(palette.GetMode() & CPalette::kModeShiftTools, 0u);
    EXPECT_EQ(palette.GetMode() & CPalette::kExclusiveModes, CPalette::kModeInsert);
    EXPECT_TRUE(palette.IsChecked(16403));
    // Without the temporary mode a release changes nothing.
    palette.SetFlags(CPalette::kExclusiveModes, CPalette::kModeNudge);
    const std::uint32_t before = palette.GetMode();
    window.view->SendMessage(WM_KEYUP, VK_SHIFT, 0);
    window.view->SendMessage(WM_KEYUP, 'A', 0);
    EXPECT_EQ(palette.GetMode(), before);
    palette.Reset();
}

TEST(ScoreViewWindow, StartupTimerWaitsForTheDocumentAndAsksOnce)
{
    EngravedScore s(1, 2);
    fillPages(s);
    SingleWindow window(&s.document);
    ASSERT_NE(window.view, nullptr);
    QuestionCounter questions(IDNO);
    s.document.SetRetrieved(true);
    s.document.SetReady(false);
    for (int tick = 0; tick < 3; ++tick)
        window.view->SendMessage(WM_TIMER, CVelmora4View::kStartupTimer, 0);
    EXPECT_EQ(questions.asked, 0);
    s.document.SetReady(true);
    window.view->SendMessage(WM_TIMER, CVelmora4View::kStartupTimer, 0);
    EXPECT_EQ(questions.asked, 1);
    EXPECT_NE(std::string(questions.text.c_str()).find("retrieved file"), std::string::npos);
    EXPECT_FALSE(s.document.IsRetrieved());
    window.view->SendMessage(WM_TIMER, CVelmora4View::kStartupTimer, 0);
    EXPECT_EQ(questions.asked, 1);

    // The image pane never asks.
    s.document.SetRetrieved(true);
    window.view->SetPane(2, 0);
    window.view->SendMessage(WM_TIMER, CVelmora4View::kStartupTimer, 0);
    EXPECT_EQ(questions.asked, 1);
    EXPECT_TRUE(s.document.IsRetrieved());
}
