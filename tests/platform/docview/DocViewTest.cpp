/*
 * Tests the document, view and frame classes together: opening and closing documents, the route of
 * commands, painting, scrolling, accelerators and idle calls, and then the recent file list and
 * command lines on their own. The fixture builds an application, a main frame and one template for
 * each test. Small subclasses leave traces in g_log or in their own members, and the tests compare
 * these. Windows and messages are real, so a test often has to run the event loop before it
 * checks, and a key left down or a message left queued could disturb later tests.
 */
#include "platform/core/StringTable.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/CommandLineText.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/Document.h"
#include "platform/docview/MDIChildWnd.h"
#include "platform/docview/MDIFrameWnd.h"
#include "platform/docview/ScrollView.h"
#include "platform/docview/WinApp.h"
#include "platform/gdi/DC.h"
#include "platform/msg/Accelerator.h"
#include "platform/msg/KeyState.h"
#include "platform/msg/MessageQueue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Shared by the command handlers of all five classes: each appends its class, the command number
// and a blank, so the text shows which handlers ran and in what order. SetUp empties it, and a
// test with several parts clears it in between.
std::string g_log;

// Runs the event loop until done() holds or about two seconds have passed. A condition that
// already holds returns without handling an event.
bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    // The clock is read only between rounds, so a slow handler can stretch the wait beyond 2000
    // ms.
    while (!done() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Asked once more, so that the result tells success from a timeout.
    return done();
}

// Command 500 is handled everywhere, 501 from the document up, 502 from the child frame up, 503 by the
// main frame and the application, 504 by the application only. Update handlers: 600 in the view (check),
// 601 in the document (disable), 602 in the main frame (radio), 603 in the application (text).
class TestDoc : public CDocument
{
    // The template creates the document, child frame and view from their runtime classes, which
    // needs this macro pair in each of them. TestMain does without it because SetUp makes it with
    // new.
    DECLARE_DYNCREATE(TestDoc)
public:
    // The base class reads the file first, then any path containing "bad" is refused. This gives a
    // failed open of a file that can be read.
    BOOL OnOpenDocument(LPCTSTR path) override
    {
        return CDocument::OnOpenDocument(path) && CString(path).Find("bad") < 0;
    }
    // Reports success without writing anything.
    BOOL OnSaveDocument(LPCTSTR) override { return TRUE; }

protected:
    void On500() { g_log += "doc500 "; }
    void On501() { g_log += "doc501 "; }
    void OnUpdate601(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)
BEGIN_MESSAGE_MAP(TestDoc, CDocument)
ON_COMMAND(500, On500)
ON_COMMAND(501, On501)
ON_UPDATE_COMMAND_UI(601, OnUpdate601)
END_MESSAGE_MAP()

struct Hint : CObject
{
    // Passed through UpdateAllViews and recorded by TestView::OnUpdate. The default 0 stays
    // distinct from the -1 recorded when no Hint arrives.
    int value = 0;
};

// Records what the framework calls on the view. Opening a document may already fill the vectors,
// so tests clear them just before the step they watch.
class TestView : public CScrollView
{
    DECLARE_DYNCREATE(TestView)
public:
    // Where the view's origin was when it last drew.
    std::vector<CPoint> drawOrigins;
    void OnDraw(CDC* dc) override { drawOrigins.push_back(dc->GetViewportOrg()); }
    struct Update
    {
        CView* sender;
        LPARAM hint;
        int objectValue;
    };
    std::vector<Update> updates;
    int initialUpdates = 0;
    int activations = 0;
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        CScrollView::OnInitialUpdate();
    }
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override
    {
        // The cast gives null for a null object and for an object of another class, so -1 covers
        // both cases.
        auto* h = dynamic_cast<Hint*>(object);
        updates.push_back({sender, hint, h ? h->value : -1});
    }
    void OnActivateView(BOOL activate, CView* a, CView* d) override
    {
        activations += activate ? 1 : 0;
        CScrollView::OnActivateView(activate, a, d);
    }

protected:
    void On500() { g_log += "view500 "; }
    void OnUpdate600(CCmdUI* ui) { ui->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestView, CScrollView)
BEGIN_MESSAGE_MAP(TestView, CScrollView)
ON_COMMAND(500, On500)
ON_UPDATE_COMMAND_UI(600, OnUpdate600)
END_MESSAGE_MAP()

class TestChild : public CMDIChildWnd
{
    DECLARE_DYNCREATE(TestChild)
public:
    // Each entry holds the activate flag and the other window of the change. Going from childB to
    // childA leaves {true, childB} in childA and {false, childA} in childB.
    std::vector<std::pair<bool, CWnd*>> mdiActivations;

protected:
    void On500() { g_log += "child500 "; }
    void On501() { g_log += "child501 "; }
    void On502() { g_log += "child502 "; }
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
    {
        mdiActivations.push_back({activate != FALSE, activate ? deactivated : activated});
        CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(TestChild, CMDIChildWnd)
ON_COMMAND(500, On500)
ON_COMMAND(501, On501)
ON_COMMAND(502, On502)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

class TestMain : public CMDIFrameWnd
{
public:
    TestMain() = default;

protected:
    void On500() { g_log += "main500 "; }
    void On503() { g_log += "main503 "; }
    // A radio mark is seen as a check too: the routing test expects m_nCheck 1 for 602.
    void OnUpdate602(CCmdUI* ui) { ui->SetRadio(TRUE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestMain, CMDIFrameWnd)
ON_COMMAND(500, On500)
ON_COMMAND(503, On503)
ON_UPDATE_COMMAND_UI(602, OnUpdate602)
END_MESSAGE_MAP()

class TestApp : public CWinApp
{
public:
    int idleCalls = 0;
    BOOL OnIdle(LONG count) override
    {
        ++idleCalls;
        // The base result decides whether another idle call with a higher count follows, so it is
        // handed on unchanged.
        return CWinApp::OnIdle(count);
    }
    // Timer messages are ruled out before the base class is asked, so a timer alone starts no idle
    // work.
    BOOL IsIdleMessage(MSG* msg) override { return msg->message != WM_TIMER && CWinApp::IsIdleMessage(msg); }

protected:
    void On500() { g_log += "app500 "; }
    void On503() { g_log += "app503 "; }
    void On504() { g_log += "app504 "; }
    void OnUpdate603(CCmdUI* ui) { ui->SetText("Play"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(500, On500)
ON_COMMAND(503, On503)
ON_COMMAND(504, On504)
ON_UPDATE_COMMAND_UI(603, OnUpdate603)
END_MESSAGE_MAP()

constexpr UINT kTemplateId = 0x7E01;

class DocView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::string> errors;
        // An entry is the id, a tab and the text. The doubled backslashes put a written \n between
        // the seven parts, while the single one at the end is a real line break. The string has to
        // be loaded before the frame and the template are made from the same id.
        vl::StringTable::instance().loadText(
            std::to_string(kTemplateId) +
                "\t\\nScore\\nScore\\nScore Files (*.zar)\\n.zar\\nVelmora.Score\\nVelmora Score\n",
            "test", &errors);
        g_log.clear();
        main = new TestMain;
        ASSERT_TRUE(main->LoadFrame(kTemplateId, WS_OVERLAPPEDWINDOW));
        app.m_pMainWnd = main;
        main->ShowWindow(SW_SHOW);
        tmpl = new CMultiDocTemplate(kTemplateId, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestChild),
                                     RUNTIME_CLASS(TestView));
        app.AddDocTemplate(tmpl);
    }
    void TearDown() override
    {
        // The documents close first, while the main frame that holds their child frames still
        // exists.
        app.CloseAllDocuments(FALSE);
        // TearDown also runs when SetUp stopped at a failed LoadFrame, and m_pMainWnd has not been
        // set then.
        if (app.m_pMainWnd)
            app.m_pMainWnd->DestroyWindow();
        // The closed main frame asked the loop to end; once delivered, that would end every later modal
        // loop of this test program at once.
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        // Handles what closing the windows left in the queue while app and the other members still
        // exist.
        QCoreApplication::processEvents();
    }
    // Creates the file with one byte, since opening a missing path fails. The stream is a
    // temporary, so it is closed before the path is returned.
    CString file(const char* name)
    {
        const std::string path = dir.path() + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    // Takes one step through the view list, so a document with two frames gives its first view.
    // The result is null for a view of another class.
    static TestView* viewOf(CDocument* doc)
    {
        POSITION pos = doc->GetFirstViewPosition();
        return dynamic_cast<TestView*>(doc->GetNextView(pos));
    }

    // Declared before app and so destroyed after it: the directory outlives the application that
    // opened files in it.
    vl::test::TempDir dir;
    TestApp app;
    TestMain* main = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
};

TEST_F(DocView, TemplateStringHasSevenParts)
{
    const char* expected[] = {"",     "Score",         "Score",        "Score Files (*.zar)",
                              ".zar", "Velmora.Score", "Velmora Score"};
    // The loop index is cast to the enum, so expected must keep the order of the parts in the
    // string loaded by SetUp. The empty first part comes back as an empty text.
    for (int i = 0; i < 7; ++i) {
        CString part;
        tmpl->GetDocString(part, static_cast<CDocTemplate::DocStringIndex>(i));
        EXPECT_EQ(part, CString(expected[i])) << i;
    }
    CDocument* match = nullptr;
    // The extension is compared without regard to case, so .ZAR counts as the template's own .zar.
    // Another extension gives the weaker foreign match, not a refusal. The test creates neither
    // file.
    EXPECT_EQ(tmpl->MatchDocType("/x/song.ZAR", match), CDocTemplate::yesAttemptNative);
    EXPECT_EQ(tmpl->MatchDocType("/x/song.mid", match), CDocTemplate::yesAttemptForeign);
}

// The first handler on the way takes a command and ends its route. 500 has a handler in all five
// classes but logs only view500; 501 has one in the document and the child frame and logs only
// doc501.
TEST_F(DocView, CommandsRouteViewDocumentFrameApplication)
{
    CDocument* doc = app.OpenDocumentFile(file("a.zar"));
    ASSERT_NE(doc, nullptr);
    // The route to the view leads through the active child frame, so commands sent before there is
    // one would miss the view, the document and the child.
    ASSERT_TRUE(spinUntil([&] { return main->MDIGetActive() != nullptr; }));
    for (UINT id : {500u, 501u, 502u, 503u, 504u})
        EXPECT_TRUE(main->SendMessage(WM_COMMAND, id)) << id;
    EXPECT_EQ(g_log, "view500 doc501 child502 main503 app504 ");
    g_log.clear();
    // No class on the route handles 505, so the search runs to its end and reports FALSE.
    EXPECT_FALSE(main->OnCmdMsg(505, CN_COMMAND, nullptr, nullptr));

    struct Case
    {
        UINT id;
        BOOL enabled;
        int check;
        const char* text;
    } cases[] = {
        {600, TRUE, 1, ""},     // view
        {601, FALSE, 0, ""},    // document
        {602, TRUE, 1, ""},     // main frame (radio)
        {603, TRUE, 0, "Play"}, // application
        {504, TRUE, 0, ""},     // command handler only
        {999, FALSE, 0, ""},    // nothing at all
    };
    for (const Case& c : cases) {
        CCmdUI ui;
        ui.m_nID = c.id;
        // TRUE asks for an item without any handler to be disabled. 999 is therefore disabled,
        // while 504 stays enabled because the application has a command handler for it.
        ui.DoUpdate(main, TRUE);
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_nCheck, c.check) << c.id;
        EXPECT_EQ(ui.m_strText, CString(c.text)) << c.id;
    }
    // Finding out that 504 has a handler must not run it, or app504 would stand in the log.
    EXPECT_EQ(g_log, "");
    // A command whose update handler disables it is not carried out from a menu or accelerator.
    EXPECT_TRUE(main->SendMessage(WM_COMMAND, 601));
    EXPECT_EQ(g_log, "");
}

TEST_F(DocView, UpdateAllViewsSkipsSenderAndCarriesBothHints)
{
    CDocument* doc = app.OpenDocumentFile(file("a.zar"));
    ASSERT_NE(doc, nullptr);
    TestView* first = viewOf(doc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->initialUpdates, 1);
    // A second child frame with its own view on the same document. InitialUpdateFrame has to
    // follow to give that view its initial update.
    CFrameWnd* second = tmpl->CreateNewFrame(doc, nullptr);
    ASSERT_NE(second, nullptr);
    tmpl->InitialUpdateFrame(second, doc);
    POSITION pos = doc->GetFirstViewPosition();
    // Steps over the first view: GetNextView moves pos on, so the next call returns the second
    // one.
    doc->GetNextView(pos);
    auto* other = dynamic_cast<TestView*>(doc->GetNextView(pos));
    ASSERT_NE(other, nullptr);
    // Drops what the initial updates recorded, so that the entries below come from UpdateAllViews
    // alone.
    first->updates.clear();
    other->updates.clear();
    Hint hint;
    hint.value = 77;
    doc->UpdateAllViews(first, 12, &hint);
    EXPECT_TRUE(first->updates.empty());
    ASSERT_EQ(other->updates.size(), 1u);
    EXPECT_EQ(other->updates[0].sender, first);
    EXPECT_EQ(other->updates[0].hint, 12);
    EXPECT_EQ(other->updates[0].objectValue, 77);
    // Closing one of two frames keeps the document.
    second->SendMessage(WM_CLOSE);
    EXPECT_EQ(viewOf(doc), first);
    EXPECT_NE(tmpl->GetFirstDocPosition(), nullptr);
}

TEST_F(DocView, ActivatingAChildSendsMdiActivateToBoth)
{
    CDocument* a = app.OpenDocumentFile(file("a.zar"));
    CDocument* b = app.OpenDocumentFile(file("b.zar"));
    ASSERT_TRUE(a && b);
    auto* childA = dynamic_cast<TestChild*>(viewOf(a)->GetParentFrame());
    auto* childB = dynamic_cast<TestChild*>(viewOf(b)->GetParentFrame());
    // b was opened last and becomes the active one. Its activation must be over before the records
    // are cleared, or a late message would be counted with those of the switch.
    ASSERT_TRUE(spinUntil([&] { return main->MDIGetActive() == childB; }));
    childA->mdiActivations.clear();
    childB->mdiActivations.clear();
    // Takes effect before it returns: no event loop runs between this call and the checks.
    main->MDIActivate(childA);
    ASSERT_EQ(main->MDIGetActive(), childA);
    ASSERT_EQ(childA->mdiActivations.size(), 1u);
    EXPECT_TRUE(childA->mdiActivations[0].first);
    EXPECT_EQ(childA->mdiActivations[0].second, childB);
    ASSERT_EQ(childB->mdiActivations.size(), 1u);
    EXPECT_FALSE(childB->mdiActivations[0].first);
    EXPECT_EQ(childB->mdiActivations[0].second, childA);
    EXPECT_EQ(childA->GetActiveView(), viewOf(a));
    // Window commands are enabled with a child and arrange it.
    CCmdUI ui;
    ui.m_nID = ID_WINDOW_TILE_VERT;
    ui.DoUpdate(main, TRUE);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_TRUE(main->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE));
    // Opening an open path activates it instead of opening it twice.
    EXPECT_EQ(app.OpenDocumentFile(a->GetPathName()), a);
    EXPECT_EQ(a->GetTitle(), CString("a.zar"));
    EXPECT_EQ(childA->widget()->windowTitle(), QString("a.zar"));
}

TEST_F(DocView, PaintingDrawsTheViewAtItsScrollPosition)
{
    CDocument* doc = app.OpenDocumentFile(file("a.zar"));
    TestView* view = viewOf(doc);
    ASSERT_TRUE(spinUntil([&] { return !view->drawOrigins.empty(); }));
    view->SetScrollSizes(MM_TEXT, CSize(1000, 3000));
    // The total height of 3000 leaves room to scroll by 40. The page then starts 40 pixels above
    // the client area, so the view draws with the origin (0, -40).
    view->ScrollToPosition(CPoint(0, 40));
    view->drawOrigins.clear();
    view->Invalidate();
    ASSERT_TRUE(spinUntil([&] { return !view->drawOrigins.empty(); }));
    EXPECT_EQ(view->drawOrigins.back(), CPoint(0, -40));
}

TEST_F(DocView, FailedOpenLeavesNoDocumentOrFrame)
{
    // A file that cannot be read is named in a message box.
    std::vector<std::string> boxes;
    vl::setMessageBoxHook([&boxes](const vl::MessageBoxRequest& r) {
        boxes.push_back(r.text.str());
        return IDOK;
    });
    // This file is read and then turned down by TestDoc without a message. Only the missing file
    // below brings up a box, hence the single entry in boxes.
    EXPECT_EQ(app.OpenDocumentFile(file("bad.zar")), nullptr);
    const std::string missing = dir.path() + "/missing.zar";
    EXPECT_EQ(app.OpenDocumentFile(missing.c_str()), nullptr);
    // The hook refers to the local boxes, so it is removed before an ASSERT can leave the test.
    vl::setMessageBoxHook({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(missing), std::string::npos) << boxes[0];
    EXPECT_EQ(tmpl->GetFirstDocPosition(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 0);
}

TEST_F(DocView, NewDocumentsGetNumberedTitlesAndCloseWithTheirLastView)
{
    // The number is counted up for each new document and added to the name from the template
    // string, giving Score1 and Score2.
    main->SendMessage(WM_COMMAND, ID_FILE_NEW);
    main->SendMessage(WM_COMMAND, ID_FILE_NEW);
    POSITION pos = tmpl->GetFirstDocPosition();
    CDocument* first = tmpl->GetNextDoc(pos);
    CDocument* second = tmpl->GetNextDoc(pos);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetTitle(), CString("Score1"));
    EXPECT_EQ(second->GetTitle(), CString("Score2"));
    // A modified document would ask about saving when it closes, and the question would hold up
    // the test.
    second->SetModifiedFlag(FALSE);
    viewOf(second)->GetParentFrame()->SendMessage(WM_CLOSE);
    pos = tmpl->GetFirstDocPosition();
    EXPECT_EQ(tmpl->GetNextDoc(pos), first);
    // A null position after the first document shows that no other is left.
    EXPECT_EQ(pos, nullptr);
}

TEST_F(DocView, AcceleratorOfTheMainFrameReachesTheView)
{
    const std::string accel = dir.path() + "/accel.tsv";
    std::ofstream(accel) << "K\tCtrl\t500\n";
    main->m_hAccelTable = vl::loadAcceleratorFile(accel);
    CDocument* doc = app.OpenDocumentFile(file("a.zar"));
    ASSERT_TRUE(spinUntil([&] { return main->MDIGetActive() != nullptr; }));
    // The text of Ctrl+K is the control character 0x0b: K is 0x4b, and Ctrl keeps its low five
    // bits.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, "\x0b");
    QApplication::sendEvent(viewOf(doc)->widget(), &press);
    EXPECT_EQ(g_log, "view500 ");
    // K goes up while Ctrl is still down, then Ctrl itself, as on a keyboard. Without both
    // releases the keys would still count as pressed at the checks below.
    QKeyEvent releaseK(QEvent::KeyRelease, Qt::Key_K, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(viewOf(doc)->widget(), &releaseK);
    QApplication::sendEvent(viewOf(doc)->widget(), &release);
    // With no document the frame itself takes the key: the command reaches the application.
    app.CloseAllDocuments(FALSE);
    g_log.clear();
    QApplication::sendEvent(main->widget(), &press);
    QApplication::sendEvent(main->widget(), &releaseK);
    QApplication::sendEvent(main->widget(), &release);
    // With no view, document or child frame on the route, the main frame's own handler for 500
    // comes first, and app500 is not logged.
    EXPECT_EQ(g_log, "main500 ");
    // GetKeyState is negative while a key is down. Its low bit is a toggle that may be set for a
    // released key, so the test is for 0 or more and not for 0.
    EXPECT_GE(GetKeyState('K'), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // The application takes a sent press's modifiers as the keyboard's until the next press (a sent
    // release leaves them): a plain press lets go of Ctrl, or the lists of later tests would see
    // every click as a Ctrl+click.
    QWidget elsewhere;
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &plain);
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
}

TEST_F(DocView, IdleRunsAfterMessagesButNotAfterTimers)
{
    CDocument* doc = app.OpenDocumentFile(file("a.zar"));
    TestView* view = viewOf(doc);
    QCoreApplication::processEvents();
    app.idleCalls = 0;
    view->PostMessage(WM_USER + 1);
    // The wait ends at two calls; the exact count is checked after one more round, in which a
    // third call would show.
    ASSERT_TRUE(spinUntil([&] { return app.idleCalls >= 2; }));
    // Ends after its second call (count 1 returns FALSE).
    QCoreApplication::processEvents();
    EXPECT_EQ(app.idleCalls, 2);
    app.idleCalls = 0;
    view->PostMessage(WM_TIMER, 1);
    // There is no condition to wait for when nothing should happen, so two rounds of events give
    // an unwanted idle call the chance to appear.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.idleCalls, 0);
}

TEST_F(DocView, ScrollViewMovesByLinesPagesEndsAndThumb)
{
    CDocument* doc = app.OpenDocumentFile(file("a.zar"));
    TestView* view = viewOf(doc);
    CMDIChildWnd* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    // Taken out of any maximized state first, so that the resize sets a client area smaller than
    // the scroll sizes below.
    child->widget()->showNormal();
    child->widget()->resize(300, 250);
    QCoreApplication::processEvents();
    view->SetScrollSizes(MM_TEXT, CSize(1000, 2000), CSize(100, 200), CSize(10, 20));
    CRect client;
    view->GetClientRect(&client);
    ASSERT_GT(client.Height(), 0);
    ASSERT_LT(client.Height(), 250);
    // The farthest position shows the end of the view at the lower edge: with a client height of
    // 200 it would be 2000 - 200 = 1800.
    const int limit = 2000 - client.Height();
    struct Step
    {
        UINT code;
        int expected;
    } steps[] = {
        {SB_LINEDOWN, 20},    {SB_PAGEDOWN, 220}, {SB_LINEUP, 200}, {SB_BOTTOM, limit},
        {SB_PAGEDOWN, limit}, {SB_TOP, 0},        {SB_PAGEUP, 0},
    };
    // Each step starts where the one before it ended: 0 + 20 = 20, + 200 = 220, - 20 = 200. At the
    // bottom another page down stays at limit, and at the top a page up stays at 0.
    for (const Step& s : steps) {
        view->SendMessage(WM_VSCROLL, MAKEWPARAM(s.code, 0));
        EXPECT_EQ(view->GetDeviceScrollPosition().y, s.expected) << s.code;
    }
    // x is cut at the farthest position, for example 1000 - 280 = 720 for a client width of 280,
    // while y = 700 is within its range and is kept.
    view->ScrollToPosition(CPoint(5000, 700));
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(1000 - client.Width(), 700));
    CDC dc;
    ASSERT_TRUE(dc.attachImage(view->backingImage()));
    view->OnPrepareDC(&dc);
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(client.Width() - 1000, -700));
    // The wheel distance is signed and sits in the high word; the casts keep the bits of -120 as
    // 0xFF88. One notch towards the user moves down by three lines of 20, from 700 to 760.
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(-120))));
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 760);
    // A total that fits removes the bars and the offset.
    view->SetScrollSizes(MM_TEXT, CSize(10, 10));
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(0, 0));
}

TEST(RecentFileList, KeepsFourNewestWithoutDuplicatesAcrossRuns)
{
    {
        CRecentFileList list(0, "Recent File List", "File", 4);
        // A path goes to the front and its older entry is dropped. After the second /a the order
        // is /a /c /b, /d makes it /d /a /c /b, and /e pushes /b out of the four places.
        for (const char* p : {"/a", "/b", "/c", "/a", "/d", "/e"})
            list.Add(p);
        EXPECT_EQ(list[0], CString("/e"));
        EXPECT_EQ(list[1], CString("/d"));
        EXPECT_EQ(list[2], CString("/a"));
        EXPECT_EQ(list[3], CString("/c"));
        // An index past the four places gives an empty text.
        EXPECT_EQ(list[4], CString(""));
        list.WriteList();
    }
    CRecentFileList again(0, "Recent File List", "File", 4);
    // A new list with the same section and entry names gets its paths from what WriteList stored,
    // not from the first object.
    again.ReadList();
    EXPECT_EQ(again[0], CString("/e"));
    EXPECT_EQ(again[3], CString("/c"));
    again.Remove(0);
    EXPECT_EQ(again[0], CString("/d"));
}

TEST(CommandLineInfo, ParsesOpenPrintAndPrintTo)
{
    struct Case
    {
        std::vector<const char*> args;
        int command;
        const char* file;
        const char* printer;
    } cases[] = {
        {{}, CCommandLineInfo::FileNew, "", ""},
        {{"song.zar"}, CCommandLineInfo::FileOpen, "song.zar", ""},
        {{"/p", "song.zar"}, CCommandLineInfo::FilePrint, "song.zar", ""},
        {{"-pt", "song.zar", "Laser", "drv", "port"}, CCommandLineInfo::FilePrintTo, "song.zar", "Laser"},
        {{"a.zar", "b.zar"}, CCommandLineInfo::FileOpen, "a.zar", ""},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        for (size_t i = 0; i < c.args.size(); ++i) {
            const char* a = c.args[i];
            // This loop takes every argument with a leading slash as a switch, so the file names
            // in the table have none. Absolute paths are tried through parseArguments in the next
            // test.
            const bool flag = a[0] == '/' || a[0] == '-';
            info.ParseParam(flag ? a + 1 : a, flag, i + 1 == c.args.size());
        }
        // Of two file names the first one counts: a.zar b.zar opens a.zar.
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_strFileName, CString(c.file));
        EXPECT_EQ(info.m_strPrinterName, CString(c.printer));
    }
}

// A command line handed to the running program as one text comes apart into the same arguments, so
// that a print command's file and printer names keep their blanks and quotes; the parsed command is the
// one the arguments give.
TEST(CommandLineInfo, HandedOverCommandLinesComeApartAsTheyWereGiven)
{
    struct Case
    {
        std::vector<CString> args;
        const char* joined;
        int command;
    } cases[] = {
        {{"/home/me/song.zar"}, "/home/me/song.zar", CCommandLineInfo::FileOpen},
        {{"/home/me/my song.zar"}, "\"/home/me/my song.zar\"", CCommandLineInfo::FileOpen},
        {{"/p", "/tmp/a b.zar"}, "/p \"/tmp/a b.zar\"", CCommandLineInfo::FilePrint},
        {{"/pt", "/tmp/say \"hi\".zar", "Office Laser"},
         "/pt \"/tmp/say \"\"hi\"\".zar\" \"Office Laser\"",
         CCommandLineInfo::FilePrintTo},
        {{"-pt", "x.zar", ""}, "-pt x.zar \"\"", CCommandLineInfo::FilePrintTo},
        {{"-r"}, "-r", CCommandLineInfo::FileNew},
        {{}, "", CCommandLineInfo::FileNew},
    };
    for (const Case& c : cases) {
        // Arguments with blanks and empty ones are put in quotes, and a quote inside is doubled.
        // Without its pair of quotes the empty printer name after x.zar would be lost when the
        // text is split again.
        const std::string joined = vl::joinArguments(c.args);
        EXPECT_EQ(joined, c.joined);
        EXPECT_EQ(vl::splitArguments(joined), c.args) << joined;
        CCommandLineInfo info;
        // /home/me/song.zar starts with a slash like /p but has to be taken as a file to open. -r
        // sets no command and leaves FileNew.
        vl::parseArguments(vl::splitArguments(joined), info);
        EXPECT_EQ(info.m_nShellCommand, c.command) << joined;
        // In the print cases the switch is args[0], the file args[1] and the printer, if given,
        // args[2]. The other cases have fewer arguments, so these indexes must not be read for
        // them.
        if (vl::isPrintCommand(info)) {
            EXPECT_EQ(info.m_strFileName, c.args[1]);
            EXPECT_EQ(info.m_strPrinterName, c.args.size() > 2 ? c.args[2] : CString());
        }
    }
    // Runs of blanks and tabs separate as one; an unclosed quote runs to the end.
    EXPECT_EQ(vl::splitArguments("  /p \t a.zar  "), (std::vector<CString>{"/p", "a.zar"}));
    EXPECT_EQ(vl::splitArguments("/p \"a b"), (std::vector<CString>{"/p", "a b"}));
}

} // namespace
