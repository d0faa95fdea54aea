// The score window's frame in the program: a score with page images opens split, the "View Panes" and
// "Split screen" commands arrange the panes and mark the arrangement, a resize centres the split again,
// and "Close Overlay" asks until told not to.

#include "dialogs/EMFFrame.h"
#include "app/CheckedMessageBox.h"
#include "platform/wnd/SystemMetrics.h"
#include "score/Part.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/Velmora4View.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace vl::test;

namespace {

// What an update handler did to a menu item.
struct Marks : CCmdUI
{
    // Each mark starts at -1, so an item whose handler never set it differs from one set off; the
    // 0s expected below need an explicit off.
    int enabled = -1, radio = -1, check = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetRadio(BOOL on) override { radio = on ? 1 : 0; }
    void SetCheck(int on) override { check = on; }
};

// Drives the frame as the menus would: open() saves a score and opens it in a window, command()
// sends a menu command, and allMarks() reads back what the update handlers report. The tests
// compare those marks with the state of the splitter itself.
class ScoreFrame : public AppFixture
{
protected:
    // Opens a score of one part; with an image, its first page refers to a scanned page.
    CEMFFrame* open(bool withImage)
    {
        EngravedScore s(1, 6);
        // The reference goes in before the score is written, so the frame finds it in the file it
        // opens. No page.tif is written here; the reference is enough for the window to split.
        if (withImage)
            s.part->AddImage(0, CString(folder.path().toStdString() + "/page.tif"), 1);
        // Two calls in one test write the same file name, the second over the first. Opening
        // through the template still gives the second call a document of its own.
        const std::string path = writeLaidOut(s, folder, "scanned.zar");
        CDocument* doc = scoreTemplate()->OpenDocumentFile(path.c_str());
        if (!doc)
            return nullptr;
        // A frame of another class gives null here, which the callers' ASSERT_NE catches.
        auto* frame = dynamic_cast<CEMFFrame*>(frameOf(doc));
        if (frame)
            frame->widget()->resize(800, 600);
        // The resize must be handled before a test reads pane sizes or marks.
        settle();
        return frame;
    }
    static void settle()
    {
        // Handling one event can post others, so one pass may not be enough; the fixed count keeps
        // the loop from waiting forever on a window that goes on posting.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static Marks marks(CEMFFrame& frame, UINT id)
    {
        Marks ui;
        ui.m_nID = id;
        // Asks the frame to update this one command without opening a menu. The handler calls the
        // virtual methods that Marks overrides, so its answer stays in ui.
        frame.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui;
    }
    // The radio marks of the three view commands and the check marks of the two orientations.
    static std::vector<int> allMarks(CEMFFrame& frame)
    {
        // The order is image and score, image only, score only, horizontal, vertical. So {1, 0, 0,
        // 1, 0} reads as both panes shown, one above the other.
        return {marks(frame, CEMFFrame::ID_VIEW_IMAGE_AND_SCORE).radio,
                marks(frame, CEMFFrame::ID_VIEW_IMAGE_ONLY).radio,
                marks(frame, CEMFFrame::ID_VIEW_SCORE_ONLY).radio,
                marks(frame, CEMFFrame::ID_SPLIT_HORIZONTAL).check,
                marks(frame, CEMFFrame::ID_SPLIT_VERTICAL).check};
    }
    static void command(CEMFFrame& frame, UINT id)
    {
        // The handler has run when SendMessage returns; settle() then delivers the events it left
        // in the queue.
        frame.SendMessage(WM_COMMAND, id);
        settle();
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(ScoreFrame, AScoreWithoutImagesOpensInOnePaneAndOneWithImagesSplitsInTheMiddle)
{
    ASSERT_TRUE(start());
    CEMFFrame* plain = open(false);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->GetSplitter().BothShown());
    // Horizontal is ticked even though there is only one pane: the orientation is kept apart from
    // whether the window is split.
    EXPECT_EQ(allMarks(*plain), (std::vector<int>{0, 0, 1, 1, 0}));
    // The image command stays available for a score that refers to no image.
    EXPECT_EQ(marks(*plain, CEMFFrame::ID_VIEW_IMAGE_ONLY).enabled, 1);

    CEMFFrame* scanned = open(true);
    ASSERT_NE(scanned, nullptr);
    CEMFSplitter& split = scanned->GetSplitter();
    ASSERT_TRUE(split.BothShown());
    // Pane (0, 0) is the upper one in a horizontal split, so the scan lies above the score.
    auto* top = dynamic_cast<CVelmora4View*>(split.GetPane(0, 0));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->IsImagePane());
    EXPECT_EQ(allMarks(*scanned), (std::vector<int>{1, 0, 0, 1, 0}));
}

// The steps build on one another: each command starts from the arrangement the last one left, so
// their order matters.
TEST_F(ScoreFrame, TheCommandsArrangeThePanesAndAResizeCentresTheSplitAgain)
{
    ASSERT_TRUE(start());
    CEMFFrame* frame = open(true);
    ASSERT_NE(frame, nullptr);
    CEMFSplitter& split = frame->GetSplitter();
    ASSERT_TRUE(split.BothShown());

    command(*frame, CEMFFrame::ID_SPLIT_VERTICAL);
    EXPECT_EQ(split.GetOrientation(), CEMFSplitter::kVertical);
    // Only the orientation pair changes; the radio mark for both panes stays where it was.
    EXPECT_EQ(allMarks(*frame), (std::vector<int>{1, 0, 0, 0, 1}));

    // The score a strip 20 pixels wide at the left.
    command(*frame, CEMFFrame::ID_VIEW_IMAGE_ONLY);
    // GetColumnInfo fills both values, but only the current width is checked.
    int left = 0, minimum = 0;
    split.GetColumnInfo(0, left, minimum);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(allMarks(*frame), (std::vector<int>{0, 1, 0, 0, 1}));

    // A resize shares the window evenly again.
    frame->widget()->resize(700, 500);
    // The column is centred while the resize event is handled, so the events must run before the
    // client area and the column are read.
    settle();
    CRect client;
    frame->GetClientRect(&client);
    split.GetColumnInfo(0, left, minimum);
    // With a client width of 700 and a scroll bar of 16, for example, this expects (700 - 16 - 10)
    // / 2 = 337 and accepts 331 to 343.
    EXPECT_NEAR(left, (client.Width() - GetSystemMetrics(SM_CXVSCROLL) - 10) / 2, 6);
    // No command was sent, yet the mark moved from image only back to image and score: the resize
    // undoes that arrangement.
    EXPECT_EQ(allMarks(*frame), (std::vector<int>{1, 0, 0, 0, 1}));

    command(*frame, CEMFFrame::ID_VIEW_SCORE_ONLY);
    EXPECT_FALSE(split.BothShown());
    // With one pane left, the score view is found at (0, 0), where the image pane was when the
    // window opened.
    auto* kept = dynamic_cast<CVelmora4View*>(split.GetPane(0, 0));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->IsImagePane());
    // Vertical stays ticked while a single pane is shown.
    EXPECT_EQ(allMarks(*frame), (std::vector<int>{0, 0, 1, 0, 1}));

    command(*frame, CEMFFrame::ID_VIEW_IMAGE_AND_SCORE);
    EXPECT_TRUE(split.BothShown());
    command(*frame, CEMFFrame::ID_SPLIT_HORIZONTAL);
    EXPECT_EQ(split.GetOrientation(), CEMFSplitter::kHorizontal);
    EXPECT_EQ(allMarks(*frame), (std::vector<int>{1, 0, 0, 1, 0}));
}

// The cases run in order on one frame and share the stored settings. The first leaves asking on,
// so the second gets its box; the second turns it off, which the last steps rely on.
TEST_F(ScoreFrame, CloseOverlayAsksUntilToldNotToAndAlwaysTurnsTheSplitHorizontal)
{
    ASSERT_TRUE(start());
    CEMFFrame* frame = open(true);
    ASSERT_NE(frame, nullptr);
    const struct
    {
        const char* button;
        bool tick;
        bool keepOverlay;
        bool askAfter;
    } cases[] = {{"Keep  Overlay", false, true, true}, {"Split screen ", true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Starting from vertical makes the horizontal check at the end of the case show a real
        // change.
        command(*frame, CEMFFrame::ID_SPLIT_VERTICAL);
        std::vector<std::string> labels;
        std::string title;
        // The answer has to be prepared before the command is sent, because the box is modal and
        // the command returns only after it closes. The callback therefore runs inside command(),
        // while the locals it captures still exist.
        whenReady(
            [] { return dynamic_cast<CCheckedMessageBox*>(shownModalDialog()) != nullptr; },
            [&] {
                auto& box = *dynamic_cast<CCheckedMessageBox*>(shownModalDialog());
                CString text;
                box.GetWindowText(text);
                title = text.c_str();
                // OK is read before Cancel, which fixes the order of the labels compared below.
                for (UINT id : {UINT(IDOK), UINT(IDCANCEL)}) {
                    box.GetDlgItem(static_cast<int>(id))->GetWindowText(text);
                    labels.push_back(text.c_str());
                }
                // The tick has to be set before the click that closes the box. The click is
                // posted, not sent, so this callback finishes before the box acts on it.
                if (c.tick)
                    box.CheckDlgButton(CCheckedMessageBox::IDC_CHECK, BST_CHECKED);
                ::PostMessage(
                    box.GetDlgItem(std::string(c.button) == "Keep  Overlay" ? IDOK : IDCANCEL)->GetSafeHwnd(),
                    BM_CLICK, 0, 0);
            });
        command(*frame, CEMFFrame::ID_CLOSE_OVERLAY);
        EXPECT_EQ(title, "Overlay");
        EXPECT_EQ(labels, (std::vector<std::string>{"Keep  Overlay", "Split screen "}));
        // Cancel counts as an answer here: with the tick set, it stores false for keeping the
        // overlay and also turns the question off.
        EXPECT_EQ(app->GetPrefBool(CEMFFrame::kPrefKeepOverlay), c.keepOverlay);
        EXPECT_EQ(app->GetSettingBool(CEMFFrame::kSettingAskOverlay), c.askAfter);
        EXPECT_EQ(frame->GetSplitter().GetOrientation(), CEMFSplitter::kHorizontal);
    }
    // Told not to ask: no box, and still horizontal.
    command(*frame, CEMFFrame::ID_SPLIT_VERTICAL);
    // No answer is prepared this time, since the second case turned asking off and no box should
    // come.
    command(*frame, CEMFFrame::ID_CLOSE_OVERLAY);
    EXPECT_EQ(frame->GetSplitter().GetOrientation(), CEMFSplitter::kHorizontal);
    EXPECT_FALSE(dynamic_cast<CCheckedMessageBox*>(shownModalDialog()));
}

TEST_F(ScoreFrame, TheFirstScoreWindowOpensMaximizedAndIsTheMainFramesViewUntilItCloses)
{
    ASSERT_TRUE(start());
    EngravedScore s(1, 6);
    const std::string path = writeLaidOut(s, folder, "first.zar");
    CDocument* first = scoreTemplate()->OpenDocumentFile(path.c_str());
    ASSERT_NE(first, nullptr);
    // The window state is read only after the pending events have run. This test opens the
    // document itself because open() would resize the window.
    settle();
    CFrameWnd* firstFrame = frameOf(first);
    ASSERT_NE(firstFrame, nullptr);
    EXPECT_TRUE(firstFrame->widget()->isMaximized());
    POSITION pos = first->GetFirstViewPosition();
    // GetNextView returns the view at pos and moves pos on, so this compares with the document's
    // first view.
    EXPECT_EQ(frame()->GetActiveView(), first->GetNextView(pos));

    // With a window shown at its size, the next opens at its own.
    dynamic_cast<CMDIChildWnd*>(firstFrame)->MDIRestore();
    settle();
    CDocument* second = scoreTemplate()->OpenDocumentFile(writeLaidOut(s, folder, "second.zar").c_str());
    ASSERT_NE(second, nullptr);
    settle();
    EXPECT_FALSE(frameOf(second)->widget()->isMaximized());

    // Closing the documents takes their views from the main frame.
    first->OnCloseDocument();
    second->OnCloseDocument();
    settle();
    EXPECT_EQ(frame()->GetActiveView(), nullptr);
}
