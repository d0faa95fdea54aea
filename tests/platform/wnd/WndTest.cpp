/*
 * Drives windows with hand-made Qt events, posted messages and timers, and checks which Win32
 * messages their handlers hear, in which order and with which parameters. Recorder's handlers
 * append what they hear to a list, which the tests compare or search. Qt events are sent
 * synchronously, so their results can be read at once, while posted messages and timers need a
 * running loop: spinEventsUntil, a QEventLoop, RunModalLoop or GetMessage. Mouse capture and key
 * state are shared by all windows, so the tests that take the capture also release it.
 */
#include "platform/wnd/Wnd.h"
#include "platform/gdi/GdiObject.h"
#include "platform/msg/KeyState.h"
#include "platform/shell/DropFiles.h"
#include "platform/wnd/WindowClass.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the event loop until `done` or two seconds.
bool spinEventsUntil(const std::function<bool()>& done)
{
    // The condition is asked before the first round, so one that already holds processes no
    // events.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Asked once more, so that a condition met during the last round counts even when the two
    // seconds are up.
    return done();
}

// A message as a handler saw it, put back into the two parameters. What they hold depends on the
// message: flags and a packed point for the mouse, a key code and a packed repeat count and flag
// word for the keyboard.
struct Event
{
    UINT message;
    WPARAM w;
    LPARAM l;
};

// Notes what reaches it and otherwise does little, so a test sees the effect of the window layer
// alone. Two handlers do more: OnPaint fills the update area with dark blue, and OnUser can end a
// modal loop.
class Recorder : public CWnd
{
public:
    std::vector<Event> events;
    // The update rectangle of each paint, in the order of the paints.
    std::vector<CRect> paints;
    int destroyed = 0;
    // When false, OnEraseBkgnd reports the background as erased without calling the base class.
    bool erase = true;

    bool has(UINT message) const
    {
        for (const Event& e : events)
            if (e.message == message)
                return true;
        return false;
    }

protected:
    void note(UINT message, WPARAM w, LPARAM l) { events.push_back({message, w, l}); }
    // MAKELPARAM puts x in the low word and y in the high one, so the point (30, 40) is kept as
    // 0x0028001E.
    void OnLButtonDown(UINT f, CPoint p) { note(WM_LBUTTONDOWN, f, MAKELPARAM(p.x, p.y)); }
    void OnLButtonUp(UINT f, CPoint p) { note(WM_LBUTTONUP, f, MAKELPARAM(p.x, p.y)); }
    void OnLButtonDblClk(UINT f, CPoint p) { note(WM_LBUTTONDBLCLK, f, MAKELPARAM(p.x, p.y)); }
    void OnRButtonDown(UINT f, CPoint p) { note(WM_RBUTTONDOWN, f, MAKELPARAM(p.x, p.y)); }
    void OnMouseMove(UINT f, CPoint p) { note(WM_MOUSEMOVE, f, MAKELPARAM(p.x, p.y)); }
    BOOL OnMouseWheel(UINT f, short delta, CPoint)
    {
        // The signed delta is widened with its sign, so one step back is compared as -120 and not
        // as 65416.
        note(WM_MOUSEWHEEL, f, delta);
        return TRUE;
    }
    // The repeat count goes to the low word and the flag word to the high one, from where HIWORD
    // reads it back.
    void OnKeyDown(UINT c, UINT r, UINT f) { note(WM_KEYDOWN, c, MAKELPARAM(r, f)); }
    void OnKeyUp(UINT c, UINT r, UINT f) { note(WM_KEYUP, c, MAKELPARAM(r, f)); }
    void OnChar(UINT c, UINT r, UINT f) { note(WM_CHAR, c, MAKELPARAM(r, f)); }
    void OnTimer(UINT_PTR id) { note(WM_TIMER, id, 0); }
    void OnCaptureChanged(CWnd* w) { note(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(w)); }
    void OnVScroll(UINT code, UINT pos, CScrollBar*) { note(WM_VSCROLL, code, pos); }
    void OnDropFiles(HDROP drop)
    {
        char path[MAX_PATH];
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            DragQueryFile(drop, i, path, MAX_PATH);
            dropped.push_back(path);
        }
        // The handler owns the drop handle and has to free it once the names are copied.
        DragFinish(drop);
    }
    BOOL OnEraseBkgnd(CDC* dc)
    {
        note(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        return erase ? CWnd::OnEraseBkgnd(dc) : TRUE;
    }
    void OnPaint()
    {
        PAINTSTRUCT ps{};
        BeginPaint(&ps);
        // Noted after BeginPaint, so that an erase sent from within BeginPaint stands before the
        // paint in the list.
        note(WM_PAINT, 0, 0);
        paints.push_back(ps.rcPaint);
        QPainter p(backingImage());
        // CRect holds edges and QRect takes a size: the update area (10, 20, 30, 40) is filled as
        // 20 by 20 pixels at (10, 20).
        p.fillRect(QRect(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                         ps.rcPaint.bottom - ps.rcPaint.top),
                   Qt::darkBlue);
        EndPaint(&ps);
    }
    LRESULT OnUser(WPARAM w, LPARAM l)
    {
        note(WM_USER, w, l);
        // A posted WM_USER with 99 ends this window's modal loop with lParam as its result. This
        // lets another thread end the loop by a post, with EndModalLoop still called on the
        // window's own thread.
        if (w == 99)
            EndModalLoop(static_cast<int>(l));
        return 0;
    }
    void OnDestroy() { ++destroyed; }

public:
    std::vector<std::string> dropped;
    DECLARE_MESSAGE_MAP()
};

// The handlers are found through this map, so a handler without an entry here is not called, and
// its message goes to CWnd.
BEGIN_MESSAGE_MAP(Recorder, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_TIMER()
ON_WM_CAPTURECHANGED()
ON_WM_VSCROLL()
ON_WM_DROPFILES()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_USER, OnUser)
END_MESSAGE_MAP()

void create(CWnd& w, DWORD style = WS_OVERLAPPED | WS_VISIBLE, CWnd* parent = nullptr, UINT id = 0,
            CRect rect = CRect(0, 0, 200, 150))
{
    // A failed ASSERT leaves only the function it stands in, so the calling test goes on after a
    // failed creation.
    ASSERT_TRUE(w.Create(nullptr, "test", style, rect, parent, id));
}

void send(QWidget* w, QEvent&& e)
{
    // sendEvent returns after the handlers have run, so a temporary event lives long enough.
    QApplication::sendEvent(w, &e);
}

TEST(CWnd, MouseClickAndKeyPressReachHandlersWithWin32Codes)
{
    Recorder w;
    create(w);
    QWidget* q = w.widget();
    const QPointF at(30, 40);
    send(q, QMouseEvent(QEvent::MouseButtonPress, at, q->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::ControlModifier));
    // On a release the button is no longer among those held, so the expected flags are 0.
    send(q, QMouseEvent(QEvent::MouseButtonRelease, at, q->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier));
    send(q, QMouseEvent(QEvent::MouseButtonDblClick, at, q->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::ShiftModifier));
    send(q, QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 6), q->mapToGlobal(QPointF(5, 6)),
                        Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    send(q, QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A"));
    send(q, QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "A"));
    // Qt gives Delete a text of its own, the control character 0x7F, which must not come through
    // as WM_CHAR.
    send(q, QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, "\x7f"));
    send(q, QKeyEvent(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, "+"));
    send(q, QWheelEvent(QPointF(10, 10), q->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));

    // Letters have their capital's code as key code, and WM_CHAR follows its WM_KEYDOWN at once.
    // The low word 1 is the repeat count. The release's 0xC000 sets the two top bits: the key was
    // down before and is now going up.
    const std::vector<Event> expected = {
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(30, 40)},
        {WM_LBUTTONUP, 0, MAKELPARAM(30, 40)},
        {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_SHIFT, MAKELPARAM(30, 40)},
        {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6)},
        {WM_KEYDOWN, 'A', MAKELPARAM(1, 0)},
        {WM_CHAR, 'A', MAKELPARAM(1, 0)},
        {WM_KEYUP, 'A', MAKELPARAM(1, 0xC000)},
        {WM_KEYDOWN, VK_DELETE, MAKELPARAM(1, 0)}, // no character for Delete
        {WM_KEYDOWN, VK_ADD, MAKELPARAM(1, 0)},
        {WM_CHAR, '+', MAKELPARAM(1, 0)},
        {WM_MOUSEWHEEL, 0, -120},
    };
    // Has to stop the test on a difference, because the loop indexes both lists by the expected
    // size.
    ASSERT_EQ(w.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(w.events[i].message, expected[i].message) << i;
        EXPECT_EQ(w.events[i].w, expected[i].w) << i;
        EXPECT_EQ(w.events[i].l, expected[i].l) << i;
    }
    // Shift came only as a modifier of single events, and later events came without it, so it must
    // not be left as a held key.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST(CWnd, AHeldKeyRepeatsKeyDownsAndGoesUpOnce)
{
    // X11 sends a release before every auto-repeated press; the key stays down through them.
    Recorder w;
    create(w);
    QWidget* q = w.widget();
    send(q, QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
    for (int i = 0; i < 2; ++i) {
        // The last argument marks the release as auto-repeated; such a release must give no
        // WM_KEYUP.
        send(q, QKeyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, "z", true));
        // GetKeyState returns a short whose top bit means down, so a held key reads as negative.
        EXPECT_LT(GetKeyState('Z'), 0);
        send(q, QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z", true));
    }
    send(q, QKeyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, "z"));
    // WM_CHAR is left out, since only the order of downs and ups matters here.
    std::vector<std::pair<UINT, WORD>> keys; // message, flag word
    for (const Event& e : w.events)
        if (e.message == WM_KEYDOWN || e.message == WM_KEYUP)
            keys.emplace_back(e.message, HIWORD(e.l));
    // The first press has flag word 0 because the key was up before it. The two repeats carry
    // 0x4000, the key having been down already, and the single real release carries 0xC000.
    const std::vector<std::pair<UINT, WORD>> expected = {
        {WM_KEYDOWN, 0}, {WM_KEYDOWN, 0x4000}, {WM_KEYDOWN, 0x4000}, {WM_KEYUP, 0xC000}};
    EXPECT_EQ(keys, expected);
    EXPECT_GE(GetKeyState('Z'), 0);
}

TEST(CWnd, DoubleClicksNeedTheClassStyle)
{
    WNDCLASS wc{};
    // Without CS_DBLCLKS in the style, the second press of a double click comes as an ordinary
    // WM_LBUTTONDOWN.
    wc.style = 0;
    wc.lpszClassName = "VlNoDoubleClicks";
    ASSERT_NE(RegisterClass(&wc), 0);
    Recorder w;
    ASSERT_TRUE(w.Create("VlNoDoubleClicks", "t", WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    send(w.widget(), QMouseEvent(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier));
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
}

TEST(CWnd, WindowTimersFireUntilKilled)
{
    Recorder w;
    create(w);
    ASSERT_EQ(w.SetTimer(7, 5), 7u);
    auto timerCount = [&] {
        int n = 0;
        // Counts only timer 7, so that other messages or timers cannot satisfy the wait.
        for (const Event& e : w.events)
            n += e.message == WM_TIMER && e.w == 7;
        return n;
    };
    ASSERT_TRUE(spinEventsUntil([&] { return timerCount() >= 3; }));
    EXPECT_TRUE(w.KillTimer(7));
    // The timer is gone after the first call, so there is nothing left to kill.
    EXPECT_FALSE(w.KillTimer(7));
    const int after = timerCount();
    // Runs for 40 ms, long enough for several more ticks of a timer that was still alive.
    QEventLoop loop;
    QTimer::singleShot(40, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(timerCount(), after);
}

TEST(CWnd, TimerPeriodsBelowTenMillisecondsAreRaised)
{
    Recorder w;
    create(w);
    ASSERT_EQ(w.SetTimer(2, 0), 2u);
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop may run past its 100 ms on a busy machine, so the limit is worked out from the
    // measured time.
    const qint64 elapsed = clock.elapsed();
    w.KillTimer(2);
    int ticks = 0;
    for (const Event& e : w.events)
        ticks += e.message == WM_TIMER && e.w == 2;
    // A 1 ms tick would give about a hundred; 10 ms gives at most one per 10 ms.
    EXPECT_GT(ticks, 0);
    // For 100 ms this allows 100 / 10 + 1 = 11 ticks; the one extra covers a tick at the edge of
    // the span.
    EXPECT_LE(ticks, elapsed / 10 + 1);
}

TEST(CWnd, XorDrawnTwiceLeavesTheBackingImageUnchanged)
{
    Recorder w;
    create(w);
    // Gets the first paint over with; coming later, it would fill the image over what is drawn
    // below.
    w.UpdateWindow();
    QImage* image = w.backingImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), QSize(200, 150));
    {
        // The block ends the painter before the image is copied and before another painter opens
        // it.
        QPainter p(image);
        p.fillRect(20, 20, 100, 60, QColor(200, 30, 30));
    }
    const QImage before = image->copy();
    // XOR with white flips every colour bit, and flipping twice gives the old value back. Qt takes
    // a width and a height and CRect takes edges, so 120 by 100 at (50, 10) is announced as (50,
    // 10, 170, 110).
    auto xorRect = [&] {
        QPainter p(image);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(50, 10, 120, 100, Qt::white);
        w.backingChanged(CRect(50, 10, 170, 110));
    };
    xorRect();
    EXPECT_NE(*image, before);
    image->save(QString::fromStdString(vl::test::programDir()) + "/wnd-xor-once.png");
    xorRect();
    EXPECT_EQ(*image, before);
    // The screen shows exactly the backing image.
    QCoreApplication::processEvents();
    // Images of different formats never compare equal, so the grabbed picture is converted first.
    EXPECT_EQ(w.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32), before);
}

TEST(CWnd, InvalidationErasesThenPaintsOnlyTheInvalidArea)
{
    Recorder w;
    create(w);
    // Painting the new window first leaves nothing invalid, so the events counted below come from
    // the one rectangle.
    w.UpdateWindow();
    w.events.clear();
    w.paints.clear();
    CRect r(10, 20, 30, 40);
    w.InvalidateRect(&r, TRUE);
    CRect update;
    EXPECT_TRUE(w.GetUpdateRect(&update));
    EXPECT_TRUE(update.EqualRect(&r));
    w.UpdateWindow();
    ASSERT_EQ(w.events.size(), 2u);
    EXPECT_EQ(w.events[0].message, static_cast<UINT>(WM_ERASEBKGND));
    EXPECT_EQ(w.events[1].message, static_cast<UINT>(WM_PAINT));
    ASSERT_EQ(w.paints.size(), 1u);
    EXPECT_TRUE(w.paints[0].EqualRect(&r));
    // The paint validated the area, so no update rectangle is left.
    EXPECT_FALSE(w.GetUpdateRect(&update));
    EXPECT_EQ(w.backingImage()->pixelColor(15, 25), QColor(Qt::darkBlue));
    // Nothing invalid: no paint.
    w.UpdateWindow();
    EXPECT_EQ(w.paints.size(), 1u);
}

TEST(CWnd, ModalLoopKeepsDeliveringPostedMessagesToOtherWindows)
{
    Recorder modal, other;
    create(modal);
    create(other);
    // The worker may post before the modal loop starts. Nothing is lost by that, since posts wait
    // until the main thread runs a loop. The ending message is posted last, so the fifty must all
    // be delivered before it.
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            ::PostMessage(other.m_hWnd, WM_USER, 1, i);
        ::PostMessage(modal.m_hWnd, WM_USER, 99, 42);
    });
    const int result = modal.RunModalLoop();
    worker.join();
    EXPECT_EQ(result, 42);
    ASSERT_EQ(other.events.size(), 50u);
    // Posts from one thread arrive in the order they were posted.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(other.events[static_cast<size_t>(i)].l, i);
}

// A posted message whose handler runs a modal loop (a worker's dialog shown on the main thread): posts
// keep arriving inside that loop.
class ModalRunner : public CWnd
{
public:
    CWnd* modal = nullptr;
    // Stays -1 until the modal loop has returned; the waiting test compares it with the expected
    // result.
    int result = -1;
    // Written on the main thread and read by the worker, hence atomic.
    std::atomic<bool> entered{false};

protected:
    LRESULT OnRun(WPARAM, LPARAM)
    {
        // Set before the loop starts, since RunModalLoop returns only when the loop is over.
        entered = true;
        result = modal->RunModalLoop();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ModalRunner, CWnd)
ON_MESSAGE(WM_APP, OnRun)
END_MESSAGE_MAP()

TEST(CWnd, ModalLoopInsidePostedMessageKeepsDelivering)
{
    ModalRunner runner;
    Recorder modal, other;
    create(runner);
    create(modal);
    create(other);
    runner.modal = &modal;
    std::thread worker([&] {
        ::PostMessage(runner.m_hWnd, WM_APP, 0, 0);
        // Holds the posts back until the handler has been entered, so they arrive while the outer
        // message is still being handled.
        while (!runner.entered)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < 20; ++i)
            ::PostMessage(other.m_hWnd, WM_USER, 1, i);
        ::PostMessage(modal.m_hWnd, WM_USER, 99, 7);
    });
    ASSERT_TRUE(spinEventsUntil([&] { return runner.result == 7; }));
    worker.join();
    // All twenty were posted ahead of the message that ended the loop, so none may be outstanding.
    EXPECT_EQ(other.events.size(), 20u);
}

TEST(CWnd, ModalLoopInsidePostedMessageGetsTheMessagesQueuedBehindIt)
{
    ModalRunner runner;
    Recorder modal, other;
    create(runner);
    create(modal);
    create(other);
    runner.modal = &modal;
    // All queued before the first is delivered: the queue never becomes empty to wake the modal loop.
    ::PostMessage(runner.m_hWnd, WM_APP, 0, 0);
    // These stand behind a message whose handler does not return before the last of the posts is
    // delivered, so the nested loop itself has to take them from the queue.
    for (int i = 0; i < 5; ++i)
        ::PostMessage(other.m_hWnd, WM_USER, 1, i);
    ::PostMessage(modal.m_hWnd, WM_USER, 99, 9);
    // Should the loop never hear of its end, this ends it and the test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { modal.EndModalLoop(-2); });
    // The two-second limit of spinEventsUntil cannot help here, because the nested loop runs
    // inside one of its rounds and the clock is not looked at. The guard's -2 differs from 9, so
    // the wait fails.
    guard.start(3000);
    ASSERT_TRUE(spinEventsUntil([&] { return runner.result == 9; }));
    EXPECT_EQ(other.events.size(), 5u);
}

TEST(CWnd, GetMessageLoopKeepsQtAliveAndLeavesTheRestToTheMainLoop)
{
    Recorder w;
    create(w);
    std::atomic<bool> qtTimerFired{false};
    QTimer::singleShot(5, [&] { qtTimerFired = true; });
    // The posts wait for Qt's timer, which can only fire while GetMessage waits (or after two seconds).
    std::thread worker([&] {
        // At most 200 waits of 10 ms, so a Qt timer that never fires ends in a failed check and
        // not in an endless wait.
        for (int i = 0; i < 200 && !qtTimerFired; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int i = 0; i < 4; ++i)
            ::PostMessage(w.m_hWnd, WM_USER, 2, i);
    });
    MSG msg;
    // Takes two of the four posts and then stops, leaving two in the queue. GetMessage returning 0
    // would end the loop as well.
    for (int taken = 0; taken < 2 && GetMessage(&msg, nullptr, 0, 0); ++taken) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    worker.join();
    EXPECT_TRUE(qtTimerFired);
    // The two the loop did not take arrive through Qt's loop.
    ASSERT_TRUE(spinEventsUntil([&] { return w.events.size() == 4; }));
    // The order holds across both ways of delivery: 0 and 1 from the hand-written loop, 2 and 3
    // from Qt's.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.events[static_cast<size_t>(i)].l, i);
}

TEST(CWnd, CaptureChangeIsAnnounced)
{
    Recorder a, b;
    create(a);
    create(b);
    EXPECT_EQ(a.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &a);
    // SetCapture returns the window that held the capture before.
    EXPECT_EQ(b.SetCapture(), &a);
    ASSERT_TRUE(a.has(WM_CAPTURECHANGED));
    // The loser is told which window takes over.
    EXPECT_EQ(a.events.back().l, reinterpret_cast<LPARAM>(&b));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(b.has(WM_CAPTURECHANGED));
}

// Either capture is the window layer's until ReleaseCapture; only the plain one asks Qt to grab the mouse,
// a press holding it already.
TEST(CWnd, CaptureForAPressGrabsNothing)
{
    // Both ways of taking the capture run through the same checks and differ only in whether Qt's
    // mouse grabber is set.
    struct Case
    {
        CWnd* (CWnd::*take)();
        bool grabs;
    };
    for (const Case& c : {Case{&CWnd::SetCapture, true}, Case{&CWnd::SetCaptureForPress, false}}) {
        Recorder a, b;
        create(a);
        create(b);
        EXPECT_EQ((a.*c.take)(), nullptr);
        EXPECT_EQ((b.*c.take)(), &a);
        EXPECT_EQ(CWnd::GetCapture(), &b);
        EXPECT_TRUE(a.has(WM_CAPTURECHANGED));
        EXPECT_EQ(QWidget::mouseGrabber(), c.grabs ? b.widget() : nullptr);
        ReleaseCapture();
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST(CWnd, ScrollBarsSendRequestsAndMoveOnlyWhereTheWindowSays)
{
    Recorder w;
    create(w, WS_VISIBLE | WS_VSCROLL);
    // Range 0 to 999, page 100, position 50.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 50, 0};
    w.SetScrollInfo(SB_VERT, &si);
    CRect client;
    w.GetClientRect(&client);
    // The vertical bar takes 17 pixels from the client width.
    EXPECT_EQ(client.Width(), 200 - 17);
    // The last position still shows a full page: 999 - 100 + 1 = 900.
    EXPECT_EQ(w.GetScrollLimit(SB_VERT), 900);
    // Returns the old position, 50, while the new one is cut to the limit of 900.
    EXPECT_EQ(w.SetScrollPos(SB_VERT, 5000), 50);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 900);
    w.SetScrollPos(SB_VERT, 10);
    auto* bar = w.widget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_TRUE(w.has(WM_VSCROLL));
    EXPECT_EQ(w.events.back().w, static_cast<WPARAM>(SB_LINEDOWN));
    // The step was only a request. Recorder notes it without setting a position, so the bar has to
    // stay at 10.
    EXPECT_EQ(bar->value(), 10);
    // A range the page covers hides the bar and gives the width back.
    SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE, 0, 50, 100, 0, 0};
    w.SetScrollInfo(SB_VERT, &none);
    w.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 200);
}

TEST(CWnd, ChildrenAreDestroyedWithTheirParentAndHandlesDie)
{
    Recorder parent;
    create(parent);
    // On the heap and deleted below by the test: destroying the parent ends the child's window,
    // not the child object.
    auto* child = new Recorder;
    create(*child, WS_CHILD | WS_VISIBLE, &parent, 12, CRect(10, 10, 50, 50));
    EXPECT_EQ(parent.GetDlgItem(12), child);
    EXPECT_EQ(child->GetParent(), &parent);
    // Kept in a variable because m_hWnd is null once the window is destroyed.
    const HWND childHandle = child->m_hWnd;
    EXPECT_EQ(CWnd::FromHandle(childHandle), child);
    EXPECT_TRUE(parent.DestroyWindow());
    EXPECT_FALSE(IsWindow(childHandle));
    EXPECT_EQ(child->destroyed, 1);
    EXPECT_EQ(parent.destroyed, 1);
    EXPECT_EQ(child->m_hWnd, nullptr);
    delete child;
    EXPECT_FALSE(::PostMessage(childHandle, WM_USER, 0, 0));
}

TEST(CWnd, DroppedFilesArriveAsDropHandle)
{
    Recorder w;
    create(w);
    w.DragAcceptFiles();
    QMimeData data;
    // The second name holds a blank, which must come through the URL undamaged.
    data.setUrls({QUrl::fromLocalFile("/tmp/a.zar"), QUrl::fromLocalFile("/tmp/b c.tif")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.widget(), &drop);
    EXPECT_EQ(w.dropped, (std::vector<std::string>{"/tmp/a.zar", "/tmp/b c.tif"}));
}

TEST(CWnd, PostFromWorkerReachesWindowThroughQtMainLoop)
{
    Recorder w;
    create(w);
    // The thread has ended before any loop runs, so the message must wait in the queue on its own.
    std::thread([&] { ::PostMessage(w.m_hWnd, WM_USER, 3, 4); }).join();
    ASSERT_TRUE(spinEventsUntil([&] { return w.has(WM_USER); }));
    EXPECT_EQ(w.events.back().w, 3u);
}

} // namespace

TEST(CWnd, WindowRegionCutsTheWindowAndTakesTheRegion)
{
    Recorder w;
    create(w);
    CRgn region;
    // The edges (10, 20, 30, 25) make an area 20 wide and 5 high, as the mask is expected to show.
    ASSERT_TRUE(region.CreateRectRgn(10, 20, 30, 25));
    CRgn dot;
    ASSERT_TRUE(dot.CreateRectRgn(40, 40, 41, 41));
    region.CombineRgn(&region, &dot, RGN_OR);
    // Remembered before Detach, to show later that the handle no longer exists.
    const HGDIOBJ handle = region.m_hObject;
    EXPECT_EQ(w.SetWindowRgn(region, TRUE), 1);
    // The window has taken the region over, so the CRgn must let go of it or its destructor would
    // delete it as well.
    region.Detach();
    EXPECT_EQ(w.widget()->mask(), QRegion(10, 20, 20, 5) + QRegion(40, 40, 1, 1));
    // The window owns the region now: its handle is gone.
    EXPECT_FALSE(DeleteObject(handle));
    // A null region takes the cut away, and the whole window shows again.
    EXPECT_EQ(w.SetWindowRgn(nullptr, FALSE), 1);
    EXPECT_TRUE(w.widget()->mask().isEmpty());
}
