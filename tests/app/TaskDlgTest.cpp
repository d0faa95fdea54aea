// The task window: six buttons without a recent score (seven with one), descriptions that follow the
// mouse and go when it leaves, a click that posts its command and closes the window, opening a document
// that closes it first, and no pointer to it left behind however it ends.

#include "tests/app/AppFixture.h"

#include "app/TaskDlg.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/app/WindowPicture.h"
#include "tests/platform/gdi/GdiTestImage.h"

namespace vl::test {
namespace {

using TaskWindow = AppFixture;

// Queues the message instead of sending it, so a dialog callback can return first and the dialog's
// own message loop then handles the input in the order posted.
void post(CWnd* window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    ::PostMessage(window->GetSafeHwnd(), message, wParam, lParam);
}

// Lists the ids in ascending order. A button counts only if its label shows too; labels are
// numbered in parallel, so the button at kFirstButton + 3 belongs to the label at kFirstLabel + 3.
std::vector<int> visibleButtons(CTaskDlg& task)
{
    std::vector<int> ids;
    for (int id = CTaskDlg::kFirstButton; id < CTaskDlg::kFirstButton + CTaskDlg::kButtons; ++id)
        if (task.Button(id).IsWindowVisible() &&
            task.GetDlgItem(CTaskDlg::kFirstLabel + id - CTaskDlg::kFirstButton)->IsWindowVisible())
            ids.push_back(id);
    return ids;
}

CString description(CTaskDlg& task)
{
    CString text;
    task.GetDlgItemText(CTaskDlg::kDescription, text);
    return text;
}

TEST_F(TaskWindow, SixButtonsWithoutARecentScoreAndSevenWithOne)
{
    ASSERT_TRUE(start());
    for (const char* last : {"", "/scores/Sonata.zar"}) {
        // The setting is written before the dialog is constructed, so each pass gets a window
        // built for its own value.
        app->SetSettingString(SETTING_LAST_SCORE, last);
        std::vector<int> shown;
        // The callback is registered before DoModal, which blocks until the dialog ends. The
        // checks therefore run inside it, and EndDialog lets the test go on.
        whenDialogShown([&](CDialog& dialog) {
            auto& task = static_cast<CTaskDlg&>(dialog);
            shown = visibleButtons(task);
            for (int id : shown) {
                CRect button, label;
                task.Button(id).GetWindowRect(&button);
                task.GetDlgItem(CTaskDlg::kFirstLabel + id - CTaskDlg::kFirstButton)->GetWindowRect(&label);
                EXPECT_EQ(button.Size(), CSize(60, 60));
                // With a button 60 pixels high, 65 from top to top leaves a gap of 5 above the
                // label.
                EXPECT_EQ(label.top - button.top, 65);
                // One pixel of difference is allowed because halving an odd width rounds the
                // centre.
                EXPECT_LE(std::abs(button.CenterPoint().x - label.CenterPoint().x), 1);
            }
            task.EndDialog(IDCANCEL);
        });
        CTaskDlg(frame()).DoModal();
        // The recent score adds button 100 at the front. Id 106 lies within the scanned range but
        // is expected in neither list.
        if (*last)
            EXPECT_EQ(shown, (std::vector<int>{100, 101, 102, 103, 104, 105, 107}));
        else
            EXPECT_EQ(shown, (std::vector<int>{101, 102, 103, 104, 105, 107}));
    }
}

TEST_F(TaskWindow, HoverDescribesTheButtonAndLeavingEmptiesTheBox)
{
    ASSERT_TRUE(start());
    app->SetSettingString(SETTING_LAST_SCORE, "/scores/Sonata.zar");
    std::vector<std::string> seen;
    whenDialogShown([&](CDialog& dialog) {
        auto& task = static_cast<CTaskDlg&>(dialog);
        // Each entry joins the description and the hovered button's id, so text and state are
        // checked together at every step; id 0 means no button is hovered.
        const auto note = [&] { seen.push_back(description(task).str() + "|" + std::to_string(task.GetHoveredButton())); };
        task.Button(101).SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        note();
        task.Button(102).SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        note();
        // The first button's leave comes late: the second keeps its description.
        task.Button(101).SendMessage(WM_MOUSELEAVE, 0, 0);
        note();
        task.Button(100).SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        note();
        lookAt(task, picturePath("task-window-hovered.png"));
        // By now button 100 has taken over the hover, so the leave from 102 is a late one; the
        // leave from 100 is what empties the box and gives "|0".
        task.Button(102).SendMessage(WM_MOUSELEAVE, 0, 0);
        task.Button(100).SendMessage(WM_MOUSELEAVE, 0, 0);
        note();
        EXPECT_EQ(task.Button(100).GetState(), CTaskButton::kNormal);
        task.EndDialog(IDCANCEL);
    });
    CTaskDlg(frame()).DoModal();
    // The second "Scan Score|102" is the entry taken after button 101's late leave. The recent
    // score's description carries its path on a second line.
    EXPECT_EQ(seen, (std::vector<std::string>{"Browse for Score|101", "Scan Score|102", "Scan Score|102",
                                              "Open Recent Score\n/scores/Sonata.zar|100", "|0"}));
}

TEST_F(TaskWindow, AClickPostsItsCommandAndCloses)
{
    ASSERT_TRUE(start());
    // The started program logs its own "task " entry first. Waiting for it before clearing the log
    // keeps it from being mistaken for the result of the click.
    ASSERT_TRUE(spinUntil([&] { return app->log == "task "; }));
    app->log.clear();
    whenDialogShown([&](CDialog& dialog) {
        auto& task = static_cast<CTaskDlg&>(dialog);
        EXPECT_EQ(CTaskDlg::Current(), &task);
        // Move, press and release are posted as a real mouse would produce them, and are handled
        // after this callback has returned.
        post(&task.Button(103), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        post(&task.Button(103), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        post(&task.Button(103), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    });
    EXPECT_EQ(CTaskDlg(frame()).DoModal(), IDOK);
    EXPECT_EQ(CTaskDlg::Current(), nullptr);
    // The command is posted, not run inside the click, so it may reach the log only after DoModal
    // has returned; the test runs the event loop until it does.
    ASSERT_TRUE(spinUntil([&] { return !app->log.empty(); }));
    EXPECT_EQ(app->log, "recognize ");
}

TEST_F(TaskWindow, OpeningADocumentClosesItFirst)
{
    ASSERT_TRUE(start());
    bool closedFirst = false;
    whenDialogShown([&](CDialog&) {
        // What a second start hands over is opened like this.
        app->OpenDocumentFile(dir.file("missing.zar").c_str());
        // Read as soon as the open call returns, while the test is still inside DoModal. The file
        // is never created, so the window has to close even for a document that cannot be opened.
        closedFirst = CTaskDlg::Current() == nullptr;
    });
    // Closing for a document gives the same result as closing by a click.
    EXPECT_EQ(CTaskDlg(frame()).DoModal(), IDOK);
    EXPECT_TRUE(closedFirst);
    // Without a task window there is nothing to close.
    CloseTaskWindow();
}

TEST_F(TaskWindow, NoPointerOutlivesTheWindow)
{
    ASSERT_TRUE(start());
    {
        // A named dialog in its own scope is destroyed before the checks below. It ends with 5, a
        // result that neither a button click nor a cancel gives.
        CTaskDlg task(frame());
        whenDialogShown([](CDialog& dialog) { dialog.EndDialog(5); });
        EXPECT_EQ(task.DoModal(), 5);
    }
    EXPECT_EQ(CTaskDlg::Current(), nullptr);
    CloseTaskWindow();
}

} // namespace
} // namespace vl::test
