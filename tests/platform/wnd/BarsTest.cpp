/*
 * Checks menus, a status bar and a docked tool bar on a frame window built from resources that the
 * tests write themselves. The fixture points the global resource folder at a temporary tree, and
 * LoadFrame then builds the frame from it, so the fixture's setup has to come first. Opening a
 * popup or sending the idle update message runs the frame's update handlers, whose results are
 * read back from the menu or the panes. Commands run the other way, from a triggered item to the
 * frame's handlers, which record them. The last test saves the bar layout of one frame and
 * restores it into a second.
 */
#include "platform/core/StringTable.h"
#include "platform/docview/FrameWnd.h"
#include "platform/gdi/WindowDC.h"
#include "platform/res/Resources.h"
#include "platform/wnd/Menu.h"
#include "platform/wnd/StatusBar.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <fstream>

namespace {

constexpr UINT kFrameId = 7100;
// The menu text in SetUp repeats these numbers as literals, so both must change together. The two
// note ids have to stay neighbours because the message map handles them as a range.
constexpr UINT ID_EDIT_UNDO_ = 57643, ID_VIEW_GRID = 32801, ID_VIEW_RULER = 32802, ID_NOTE_HALF = 32810,
               ID_NOTE_QUARTER = 32811, ID_NO_HANDLER = 32899, ID_INDICATOR_BAR = 32900,
               ID_INDICATOR_OFF = 32901;

// Runs the event loop until done() holds or two seconds have passed. The condition is asked many
// times, and once more for the result, so it must have no side effects.
bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Records the commands it receives and answers update requests from its own fields. A changed
// field shows in the menu only after the next update.
class EditorFrame : public CFrameWnd
{
public:
    bool grid = true;
    int note = ID_NOTE_QUARTER;
    std::vector<UINT> commands;
    CStatusBar status;

protected:
    int OnCreate(LPCREATESTRUCT cs)
    {
        // The base class goes first because the status bar needs the frame's window as its parent;
        // -1 makes the creation fail.
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        // Pane 0 is the separator, whose text a test sets itself. The other two panes take their
        // first text from the string table under their ids.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_BAR, ID_INDICATOR_OFF};
        status.Create(this);
        status.SetIndicators(indicators, 3);
        return 0;
    }
    void OnUndo() { commands.push_back(ID_EDIT_UNDO_); }
    void OnGrid() { commands.push_back(ID_VIEW_GRID); }
    void OnUpdateUndo(CCmdUI* ui) { ui->Enable(FALSE); }
    void OnUpdateGrid(CCmdUI* ui) { ui->SetCheck(grid); }
    void OnNote(UINT id) { commands.push_back(id); }
    // Exactly one note item gets the mark: with note at 32811, Quarter is marked and Half is
    // cleared.
    void OnUpdateNote(CCmdUI* ui) { ui->SetRadio(ui->m_nID == static_cast<UINT>(note)); }
    void OnUpdateRuler(CCmdUI* ui) { ui->SetText("Hide &Ruler"); }
    // Even an empty handler counts as one; by the MFC rule a command without any is grayed on
    // update.
    void OnRuler() {}
    void OnUpdateBar(CCmdUI* ui) { ui->SetText("Bar 12"); }
    void OnUpdateOff(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(EditorFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_EDIT_UNDO_, OnUndo)
ON_COMMAND(ID_VIEW_GRID, OnGrid)
ON_COMMAND(ID_VIEW_RULER, OnRuler)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO_, OnUpdateUndo)
ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateGrid)
ON_UPDATE_COMMAND_UI(ID_VIEW_RULER, OnUpdateRuler)
ON_COMMAND_RANGE(ID_NOTE_HALF, ID_NOTE_QUARTER, OnNote)
ON_UPDATE_COMMAND_UI_RANGE(ID_NOTE_HALF, ID_NOTE_QUARTER, OnUpdateNote)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_BAR, OnUpdateBar)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_OFF, OnUpdateOff)
END_MESSAGE_MAP()

// A resource tree of its own with the frame's menu and strings.
struct BarsFixture : ::testing::Test
{
    vl::test::TempDir dir;
    std::string saved;
    void SetUp() override
    {
        saved = vl::Resources::instance().folder();
        // An ofstream creates no directories, so the menu file could not be written without this.
        QDir().mkpath(QString::fromStdString(dir.path() + "/menus"));
        // Indentation of two spaces opens a level, a lone dash is a separator, and a number after
        // the equals sign is the command id. The temporary stream is closed at the end of the
        // statement, so the file is complete before any frame loads it.
        std::ofstream(dir.path() + "/menus/" + std::to_string(kFrameId) + ".menu")
            << "&Edit\n  &Undo\\tCtrl+Z = 57643\n  -\n  Never = 32899\n&View\n  &Grid = 32801\n  Show &Ruler "
               "= 32802\n"
               "  &Note\n    &Half = 32810\n    &Quarter = 32811\n";
        vl::Resources::instance().setFolder(dir.path());
        // "Bar 999" differs from the "Bar 12" of the update handler, which lets a test tell the
        // loaded text from the updated one.
        vl::StringTable::instance().loadText("7100\tScore Editor\n32900\tBar 999\n32901\tOFF\n", "bars",
                                             nullptr);
    }
    // The resource folder is shared by the whole process, and gtest calls this even after a failed
    // ASSERT, so later tests get their folder back.
    void TearDown() override { vl::Resources::instance().setFolder(saved); }
};

// Searches the top level only and compares the raw title, ampersand included. The result is null
// when no title matches or the matching entry has no popup.
QMenu* popupTitled(QMainWindow* window, const QString& title)
{
    for (QAction* a : window->menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

} // namespace

TEST(MenuTemplate, ParsesNestedPopupsAndRejectsDamage)
{
    vl::MenuTemplate t;
    std::vector<std::string> errors;
    ASSERT_TRUE(vl::parseMenuTemplate(
        "&File\n  &Open...\\tCtrl+O = 57601\n  -\n  &Recent\n    One = 100\n&Help\n", "m", t, &errors));
    ASSERT_EQ(t.items.size(), 2u);
    ASSERT_EQ(t.items[0].items.size(), 3u);
    EXPECT_EQ(t.items[0].items[0].text, "&Open...\tCtrl+O");
    EXPECT_EQ(t.items[0].items[0].id, 57601u);
    EXPECT_TRUE(t.items[0].items[1].separator);
    EXPECT_EQ(t.items[0].items[2].items[0].id, 100u);
    EXPECT_TRUE(t.items[1].popup);

    // In turn: an id used twice, an id that is no number, indentation that goes to six spaces and
    // back to four, a first line already indented, and an id above 65535.
    const char* const bad[] = {"&File\n  A = 5\n  B = 5\n", "&File\n  A = x\n",
                               "&File\n      A = 1\n    B = 2\n", "  A = 1\nB = 2\n", "A = 70000\n"};
    for (const char* text : bad) {
        errors.clear();
        EXPECT_FALSE(vl::parseMenuTemplate(text, "m", t, &errors)) << text;
        EXPECT_FALSE(errors.empty()) << text;
    }
}

TEST_F(BarsFixture, MenuUpdateHandlersEnableCheckAndRenameItems)
{
    auto* frame = new EditorFrame;
    ASSERT_TRUE(frame->LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW));
    auto* window = qobject_cast<QMainWindow*>(frame->widget());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->menuBar()->actions().size(), 2);
    QMenu* edit = popupTitled(window, "&Edit");
    QMenu* view = popupTitled(window, "&View");
    ASSERT_TRUE(edit && view);

    // Opening a popup runs the update handlers (WM_INITMENUPOPUP through the frame).
    Q_EMIT edit->aboutToShow();
    Q_EMIT view->aboutToShow();
    CMenu* bar = CMenu::FromHandle(::GetMenu(frame->GetSafeHwnd()));
    EXPECT_EQ(bar->GetMenuState(ID_EDIT_UNDO_, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(bar->GetMenuState(ID_NO_HANDLER, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED); // no handler at all
    // The whole state is compared, so the item must be checked and also not grayed.
    EXPECT_EQ(bar->GetMenuState(ID_VIEW_GRID, MF_BYCOMMAND), MF_CHECKED);
    CString text;
    bar->GetMenuString(ID_VIEW_RULER, text, MF_BYCOMMAND);
    EXPECT_EQ(text, CString("Hide &Ruler"));
    frame->grid = false;
    Q_EMIT view->aboutToShow();
    EXPECT_EQ(bar->GetMenuState(ID_VIEW_GRID, MF_BYCOMMAND), 0u);
    // Position 1 of the bar is View, and position 2 in it is Note, after Grid and Ruler. Note is a
    // popup of its own, so its own opening is signalled before its marks are read.
    CMenu* notes = CMenu::FromHandle(bar->GetSubMenu(1)->GetSubMenu(2)->GetSafeHmenu());
    Q_EMIT reinterpret_cast<QMenu*>(notes->GetSafeHmenu())->aboutToShow();
    EXPECT_EQ(bar->GetMenuState(ID_NOTE_QUARTER, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(bar->GetMenuState(ID_NOTE_HALF, MF_BYCOMMAND), 0u);

    // Choosing an item posts its command to the frame; a disabled command does nothing.
    for (QAction* a : reinterpret_cast<QMenu*>(notes->GetSafeHmenu())->actions())
        if (a->text() == "&Half")
            a->trigger();
    ASSERT_TRUE(spinUntil([&] { return !frame->commands.empty(); }));
    EXPECT_EQ(frame->commands, std::vector<UINT>{ID_NOTE_HALF});

    // A context menu returns the chosen command with TPM_RETURNCMD.
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, ID_VIEW_GRID, "Grid");
    popup.AppendMenu(MF_STRING, ID_NOTE_HALF, "Half");
    // TrackPopupMenu blocks until the menu closes, so the choice is scheduled beforehand and made
    // from inside its event loop. The close() ends that loop even if no item matched.
    QTimer::singleShot(50, [&] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : shown->actions())
                if (a->text() == "Half")
                    a->trigger();
            shown->close();
        }
    });
    EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 10, 10, frame), BOOL(ID_NOTE_HALF));
    frame->DestroyWindow();
}

TEST_F(BarsFixture, StatusBarPanesFollowTheirUpdateHandlersAndScreenshot)
{
    auto* frame = new EditorFrame;
    ASSERT_TRUE(frame->LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW));
    CStatusBar& status = frame->status;
    EXPECT_EQ(status.GetCount(), 3);
    EXPECT_EQ(status.CommandToIndex(ID_INDICATOR_BAR), 1);
    EXPECT_EQ(status.GetPaneText(1), CString("Bar 999"));
    status.SetPaneText(0, "Ready");
    // This stands in for the idle loop: the bar asks the frame's handlers, pane 1 changes from
    // "Bar 999" to "Bar 12" and pane 2 becomes disabled.
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(status.GetPaneText(1), CString("Bar 12"));
    EXPECT_TRUE(status.GetPaneStyle(2) & SBPS_DISABLED);
    auto* window = qobject_cast<QMainWindow*>(frame->widget());
    // QMainWindow makes a status bar of its own when none was set, so only the comparison shows
    // that the frame's bar is installed.
    ASSERT_EQ(window->statusBar(), status.widget());

    frame->ShowWindow(SW_SHOW);
    window->resize(480, 200);
    QMenu* edit = popupTitled(window, "&Edit");
    Q_EMIT edit->aboutToShow();
    window->grab().save(QString::fromStdString(vl::test::picturePath("frame-menu-status.png")));
    edit->grab().save(QString::fromStdString(vl::test::picturePath("menu-edit.png")));
    frame->DestroyWindow();
}

namespace {
// A tool box that lays its buttons out in a row when docked at the top or bottom, in a column otherwise.
class ToolBox : public CControlBar
{
public:
    std::vector<DWORD> modes;
    CSize CalcDynamicLayout(int, DWORD mode) override
    {
        modes.push_back(mode);
        // Four cells of 24 pixels give the length of 96; the last button ends at 22 + 24 * 3 = 94.
        return (mode & LM_VERTDOCK) ? CSize(24, 96) : CSize(96, 24);
    }

protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        for (int i = 0; i < 4; ++i) {
            const bool vertical = dockedSide() == CBRS_ALIGN_LEFT || dockedSide() == CBRS_ALIGN_RIGHT;
            CRect r =
                vertical ? CRect(2, 2 + 24 * i, 22, 22 + 24 * i) : CRect(2 + 24 * i, 2, 22 + 24 * i, 22);
            dc.FillSolidRect(&r, RGB(40 * i, 90, 200 - 40 * i));
        }
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ToolBox, CControlBar)
ON_WM_PAINT()
END_MESSAGE_MAP()
} // namespace

TEST_F(BarsFixture, DockedBarStateSurvivesARestartOfTheFrame)
{
    {
        auto* frame = new EditorFrame;
        ASSERT_TRUE(frame->LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW));
        // The bar is a local object, so the frame's window is destroyed before the bar goes out of
        // scope.
        ToolBox box;
        ASSERT_TRUE(box.Create("Notes", frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE810));
        box.EnableDocking(CBRS_ALIGN_ANY);
        EXPECT_EQ(box.dockedSide(), DWORD(CBRS_ALIGN_TOP));
        frame->DockControlBar(&box, AFX_IDW_DOCKBAR_LEFT);
        EXPECT_EQ(box.dockedSide(), DWORD(CBRS_ALIGN_LEFT));
        ASSERT_FALSE(box.modes.empty());
        EXPECT_TRUE(box.modes.back() & LM_VERTDOCK);
        EXPECT_EQ(box.widget()->size(), QSize(24, 96));

        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(480, 240);
        box.Invalidate();
        box.UpdateWindow();
        frame->widget()->grab().save(QString::fromStdString(vl::test::picturePath("frame-docked-bar.png")));
        // The state is saved while the bar is still docked at the left and its window exists.
        frame->SaveBarState("Workspace");
        frame->DestroyWindow();
    }
    auto* frame = new EditorFrame;
    ASSERT_TRUE(frame->LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW));
    ToolBox box;
    // The id matches the first bar's, by which MFC finds a bar's saved state. The bar starts at
    // the top again, so the left side can only come from LoadBarState, which needs the bar to
    // exist already.
    ASSERT_TRUE(box.Create("Notes", frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE810));
    box.EnableDocking(CBRS_ALIGN_ANY);
    frame->LoadBarState("Workspace");
    EXPECT_EQ(box.dockedSide(), DWORD(CBRS_ALIGN_LEFT));
    frame->DestroyWindow();
}
