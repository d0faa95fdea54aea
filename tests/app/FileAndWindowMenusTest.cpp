// The score window's File and Window menus as the user opens them: recent files listed and opened, the
// print and export commands offered with their keys, every open document window listed and activated.
#include "app/MenuSearch.h"
#include "platform/docview/MDIChildWnd.h"
#include "platform/docview/MDIFrameWnd.h"
#include "platform/wnd/Menu.h"
#include "tests/app/AppFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vl::test;

namespace {

// The tests look at a popup in two steps: openPopupHolding() finds it and has the frame update it,
// then texts() or the menu's own calls read the items. An update is needed again after windows
// open or close.
class Menus : public AppFixture
{
protected:
    // The popup of the frame's menu bar that holds the command, updated as when the user opens it.
    CMenu* openPopupHolding(UINT command)
    {
        CMenu* bar = CMenu::FromHandle(::GetMenu(frame()->m_hWnd));
        // The popup is found by a command it holds, not by position or caption. Without a menu bar
        // the result is null, which the tests assert against before they use it.
        CMenu* popup = bar ? FindMenuContaining(bar, command) : nullptr;
        // This is the message Windows sends just before a popup shows. Lists and grayed states are
        // brought up to date in answer to it, so reading the items without it could show an older
        // state.
        if (popup)
            frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->GetSafeHmenu()), 0);
        return popup;
    }
    static std::vector<std::string> texts(CMenu* popup, UINT first, UINT last)
    {
        std::vector<std::string> found;
        for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
            const UINT id = popup->GetMenuItemID(static_cast<int>(i));
            CString text;
            // The range also drops separators, whose id is 0, and submenus, whose id of -1 becomes
            // the largest UINT. An item with empty text is skipped because GetMenuString returns
            // length 0.
            if (id >= first && id <= last && popup->GetMenuString(i, text, MF_BYPOSITION))
                found.push_back(text.str());
        }
        return found;
    }
};

} // namespace

TEST_F(Menus, RecentFilesAreListedNewestFirstAndOpenFromTheMenu)
{
    ASSERT_TRUE(start());
    const std::string first = saveNewScore("first.zar");
    const std::string second = saveNewScore("second.zar");
    ASSERT_NE(app->OpenDocumentFile(first.c_str()), nullptr);
    // Opened last, so second.zar must come first in the list.
    ASSERT_NE(app->OpenDocumentFile(second.c_str()), nullptr);

    CMenu* file = openPopupHolding(ID_FILE_MRU_FILE1);
    ASSERT_NE(file, nullptr);
    const std::vector<std::string> recent = texts(file, ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 15);
    ASSERT_EQ(recent.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The ampersand makes the digit the item's access key.
    EXPECT_EQ(recent[0].rfind("&1 ", 0), 0u) << recent[0];
    EXPECT_NE(recent[0].find("second.zar"), std::string::npos) << recent[0];
    EXPECT_NE(recent[1].find("first.zar"), std::string::npos) << recent[1];
    // A missing item would fail here too, since its state is 0xFFFFFFFF and that has the grayed
    // bit set.
    EXPECT_EQ(file->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // Opening the menu again keeps one list.
    openPopupHolding(ID_FILE_MRU_FILE1);
    // The update must replace the entries; appending them would give 4.
    EXPECT_EQ(texts(file, ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 15).size(), 2u);

    // The second entry opens its file (here: brings the open document forward).
    app->CloseAllDocuments(FALSE);
    // Offset 1 is the second entry. Every document was closed just before, so the count of 1 has
    // to come from this command.
    frame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1, 0);
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE), 1);
}

TEST_F(Menus, TheScoreWindowOffersPrintPreviewAndExport)
{
    ASSERT_TRUE(start());
    const std::string path = saveNewScore("score.zar");
    ASSERT_NE(app->OpenDocumentFile(path.c_str()), nullptr);
    CMenu* file = openPopupHolding(ID_FILE_PRINT);
    ASSERT_NE(file, nullptr);
    for (UINT command : {UINT(ID_FILE_PRINT), 34109u, 34120u, UINT(ID_FILE_SAVE_AS)}) {
        SCOPED_TRACE(command);
        const UINT state = file->GetMenuState(command, MF_BYCOMMAND);
        // GetMenuState gives 0xFFFFFFFF for a command the menu lacks, so a missing command is
        // reported apart from a grayed one.
        ASSERT_NE(state, 0xFFFFFFFFu);
        EXPECT_EQ(state & MF_GRAYED, 0u);
    }
    CString print;
    file->GetMenuString(ID_FILE_PRINT, print, MF_BYCOMMAND);
    // The key is looked for in the item's text, where the user reads it.
    EXPECT_NE(print.Find("Ctrl+P"), -1) << print.str();
}

TEST_F(Menus, TheWindowMenuListsTheOpenWindowsAndActivatesTheChosenOne)
{
    ASSERT_TRUE(start());
    const std::string first = saveNewScore("alpha.zar");
    const std::string second = saveNewScore("beta.zar");
    ASSERT_NE(app->OpenDocumentFile(first.c_str()), nullptr);
    ASSERT_NE(app->OpenDocumentFile(second.c_str()), nullptr);
    auto* main = dynamic_cast<CMDIFrameWnd*>(frame());
    ASSERT_NE(main, nullptr);

    CMenu* window = openPopupHolding(ID_WINDOW_CASCADE);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> listed =
        texts(window, AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + CMDIFrameWnd::kListedWindows - 1);
    // Windows are listed in the order they were opened, alpha before beta, unlike the recent
    // files, where the newest comes first.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_NE(listed[0].find("alpha.zar"), std::string::npos) << listed[0];
    EXPECT_NE(listed[1].find("beta.zar"), std::string::npos) << listed[1];
    // The active window is ticked.
    EXPECT_NE(window->GetMenuState(AFX_IDM_FIRST_MDICHILD + 1, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // beta was opened last and is active, so finding alpha active afterwards shows that the
    // command switched windows.
    frame()->SendMessage(WM_COMMAND, AFX_IDM_FIRST_MDICHILD, 0);
    CMDIChildWnd* active = main->MDIGetActive();
    ASSERT_NE(active, nullptr);
    CString title;
    active->GetWindowText(title);
    EXPECT_NE(title.Find("alpha.zar"), -1) << title.str();

    // A window closed leaves the list.
    CDocument* alpha = main->MDIGetActive()->GetActiveDocument();
    ASSERT_NE(alpha, nullptr);
    alpha->OnCloseDocument();
    // The popup is fetched again so that the frame rebuilds its list now that alpha is closed.
    window = openPopupHolding(ID_WINDOW_CASCADE);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> left = texts(window, AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + 15);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("beta.zar"), std::string::npos) << left[0];
}
