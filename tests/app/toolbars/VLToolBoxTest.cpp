/*
 * Drives the frame's tool boxes, status bar and mini console with synthetic mouse, timer and
 * command messages, then checks what they draw, post and lay out. Clicks are delivered with
 * SendMessage, so a control has reacted by the next line, while the commands it issues wait in the
 * frame's queue until the fixture drains them. Timers are not waited for: the tests send WM_TIMER
 * themselves. Floating bars close through a queued message, so those tests pump the queue before
 * looking again. Two tests at the end save pictures for a person to look at.
 */
#include "tests/app/AppFixture.h"
#include "tests/app/ModalTestSupport.h"

#include "app/toolbars/Palette.h"
#include "app/toolbars/PaletteContents.h"
#include "app/toolbars/PaletteBar.h"
#include "app/toolbars/ToolbarIds.h"
#include "app/toolbars/VLMiniConsole.h"
#include "app/toolbars/VLToolBox.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "app/toolbars/VLStatusBar.h"
#include "platform/core/Log.h"
#include "platform/msg/MessageQueue.h"
#include "platform/res/Resources.h"
#include "platform/wnd/Menu.h"
#include "platform/wnd/SystemMetrics.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace vl::test {
namespace {

// Starts the application for each test and leaves the frame's command queue empty, so that a test
// which compares the whole list of posted commands sees just its own.
class ToolBox : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(start());
        // Throws away commands queued during start-up; left there, they would turn up in the first
        // list a test compares.
        posted();
    }
    // Takes the WM_COMMAND messages queued for the frame, oldest first, and returns their ids.
    // Each call removes what it reports, so a second call lists only commands issued since, and a
    // call whose result is ignored serves as a reset.
    std::vector<UINT> posted()
    {
        std::vector<UINT> ids;
        MSG msg;
        // The low word of wParam is the command id; the high word, which may hold a notification
        // code, is dropped.
        while (PeekMessage(&msg, frame()->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
            ids.push_back(LOWORD(msg.wParam));
        return ids;
    }
    // Gives the control's rectangle in its parent's client coordinates, so expected positions do
    // not depend on where the bar stands on the screen.
    static CRect placeInBar(CVLToolBoxCtrl* control)
    {
        CRect r;
        control->GetWindowRect(&r);
        control->GetParent()->ScreenToClient(&r);
        return r;
    }
    // Reads one pixel of the control as 0xRRGGBB. The backing image holds the result of the last
    // paint, so a paint is forced first; without it a test would read the picture of the previous
    // state. The mask removes the alpha byte, as rgb() does for the colours compared with it.
    static QRgb pixel(CVLToolBoxCtrl* control, int x, int y)
    {
        control->Invalidate(FALSE);
        control->UpdateWindow();
        return control->backingImage()->pixel(x, y) & 0xFFFFFF;
    }
    // A floating bar of 23 x 23 buttons whose first button owns a fly-out of three.
    std::unique_ptr<CVLToolBox> makeBar()
    {
        auto bar = std::make_unique<CVLToolBox>();
        // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
        // function that returns the bar.
        EXPECT_TRUE(bar->Create(frame(), CVLToolBox::kFlyoutStyle, 16384));
        bar->m_buttonWidth = bar->m_buttonHeight = 23;
        bar->m_buttonsPerRow = 2;
        // The command id comes first, then four pictures in the order normal, mouse over,
        // disabled, pressed: 41012, then 41012 + 3, + 2 and + 1.
        CVLToolBoxBtn* owner = bar->AddButton(16403, 41012, 41015, 41014, 41013);
        CVLToolBox* flyout = owner->CreateFlyout(frame(), 16378);
        EXPECT_NE(flyout, nullptr);
        // The three share one set of pictures, different from the owner's, so a test can tell when
        // the owner has taken a face from the fly-out. 16403 is also the owner's own command at
        // the start.
        for (UINT id : {16402u, 16403u, 16404u})
            flyout->AddButton(id, 41000, 41003, 41002, 41001);
        bar->AddButton(16409, 41036, 41039, 41038, 41037);
        // No side is allowed for docking, so the bar stays a floating one.
        bar->EnableDocking(0);
        bar->FloatAt(CPoint(300, 300));
        return bar;
    }
};

// Turns a system colour into the form pixel() returns. A COLORREF keeps red in its lowest byte and
// a QRgb keeps blue there, so the two cannot be compared directly.
QRgb rgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
}

TEST_F(ToolBox, LayoutsAcrossAndDown)
{
    CVLToolBox bar;
    ASSERT_TRUE(bar.Create(frame(), CVLToolBox::kToolBoxStyle, 4000));
    bar.m_buttonWidth = bar.m_buttonHeight = 23;
    bar.m_buttonsPerRow = 2;
    for (UINT id = 0; id < 5; ++id)
        ASSERT_NE(bar.AddButton(16400 + id, 0, 0, 0, 0), nullptr);
    // Five buttons, two to a row, need three rows. With a border of 2 on each side that is 2 * 23
    // + 4 = 50 across and 3 * 23 + 4 = 73 down; the fifth starts the third row at 2 + 2 * 23 = 48.
    EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), CSize(50, 73));
    EXPECT_EQ(placeInBar(bar.Controls()[4]).TopLeft(), CPoint(2, 48));

    // Down the side, Undo (30) and its list (10) share one row of a 40-pixel box.
    CVLToolBox& main = frame()->GetToolBox(CMainFrame::kMainBox);
    // The positions read below are those of the vertical arrangement, so this call has to come
    // before them.
    main.CalcDynamicLayout(-1, LM_VERTDOCK);
    CVLToolBoxCtrl* undo = main.FindControl(57643);
    CVLToolBoxCtrl* undoList = main.FindControl(34110);
    CVLToolBoxCtrl* redo = main.FindControl(57644);
    ASSERT_TRUE(undo && undoList && redo);
    EXPECT_EQ(placeInBar(undoList).top, placeInBar(undo).top);
    EXPECT_EQ(placeInBar(undoList).left, placeInBar(undo).right);
    // 30 + 10 already fills the 40 pixels, so Redo has to start the next row.
    EXPECT_EQ(placeInBar(redo).top, placeInBar(undo).bottom);
    bar.DestroyWindow();
}

TEST_F(ToolBox, ABarTakesTheTitleItsIdNamesAndQuietlyNoneWhereThereIsNone)
{
    std::vector<std::string> warnings;
    // The sink refers to the local vector, so it is taken out again before the first ASSERT, which
    // could leave the function and destroy the vector with the sink still in place.
    vl::setLogSink([&](vl::LogLevel, const std::string& line) { warnings.push_back(line); });
    CVLToolBox titled, untitled;
    const BOOL created = titled.Create(frame(), CVLToolBox::kToolBoxStyle, 64) &&
                         untitled.Create(frame(), CVLToolBox::kToolBoxStyle, 4003);
    vl::setLogSink(nullptr);
    ASSERT_TRUE(created);
    CString text;
    titled.GetWindowText(text);
    EXPECT_EQ(text, "Navigator");
    untitled.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    titled.DestroyWindow();
    untitled.DestroyWindow();
}

TEST_F(ToolBox, ButtonsShowTheirStateCheckAndDisabling)
{
    CVLToolBox& zar = frame()->GetToolBox(CMainFrame::kZarBox);
    auto* button = dynamic_cast<CVLToolBoxBtn*>(zar.FindControl(32855));
    ASSERT_NE(button, nullptr);
    const QRgb face = rgb(GetSysColor(COLOR_BTNFACE));
    // Ink and grey are the colours expected at the same point of the drawing, enabled and
    // disabled. Both are masked like the values from pixel().
    const QRgb ink = qRgb(32, 32, 40) & 0xFFFFFF, grey = qRgb(128, 128, 128) & 0xFFFFFF;
    // Normal: the face colour shows through the magenta, the drawing in ink.
    EXPECT_EQ(pixel(button, 20, 1), face);
    EXPECT_EQ(pixel(button, 22, 15), ink); // the note's stem
    // Mouse over: a raised edge.
    button->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(button->GetImageIndex(), CVLToolBoxBtn::kOver);
    // Row 0 turns white for the raised edge, one row above the point where the face colour was
    // read.
    EXPECT_EQ(pixel(button, 20, 0), 0xFFFFFFu);
    // Checked: the pressed picture, whatever the mouse does.
    button->SendMessage(WM_MOUSELEAVE, 0, 0);
    // Sets the state through the same kind of object that a command update handler receives,
    // pointed at the button by hand.
    CVLToolCmdUI ui;
    ui.m_pControl = button;
    ui.SetCheck(1);
    EXPECT_TRUE(button->IsChecked());
    // The same point that showed the face colour before now shows the background of the pressed
    // picture.
    EXPECT_EQ(pixel(button, 20, 1), qRgb(222, 226, 236) & 0xFFFFFF);
    // Disabled wins over checked.
    ui.Enable(FALSE);
    // The check has not been taken back here, so the grey stem shows which of the two states
    // decides the picture.
    EXPECT_FALSE(button->IsWindowEnabled());
    EXPECT_EQ(pixel(button, 22, 15), grey);
    // A disabled button ignores the mouse.
    button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(posted().empty());
    // Both states are undone, since the click that follows needs an enabled, unchecked button.
    ui.Enable(TRUE);
    ui.SetCheck(0);
    button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(button->GetState(), CVLToolBoxBtn::kPressed);
    button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(button->GetState(), CVLToolBoxBtn::kNormal);
    // One id in the list means the press alone posted nothing and the release posted once.
    EXPECT_EQ(posted(), std::vector<UINT>{32855});
}

// Pictures that cannot be loaded must not stop the button from being created or painted; the
// background stays as it was filled.
TEST_F(ToolBox, AMissingPictureLeavesTheFaceColour)
{
    CVLToolBox bar;
    ASSERT_TRUE(bar.Create(frame(), CVLToolBox::kToolBoxStyle, 4001));
    CVLToolBoxBtn* button = bar.AddButton(16400, 9001, 9002, 9003, 9004);
    ASSERT_NE(button, nullptr);
    vl::showControlBar(&bar, TRUE);
    EXPECT_EQ(pixel(button, 20, 20), rgb(GetSysColor(COLOR_BTNFACE)));
    bar.DestroyWindow();
}

TEST_F(ToolBox, FlyoutsOpenByHoldCtrlOrMiddleClickAndHandTheirFaceToTheOwner)
{
    auto bar = makeBar();
    auto* owner = dynamic_cast<CVLToolBoxBtn*>(bar->Controls()[0]);
    CVLToolBox* flyout = owner->GetFlyout();
    // The fly-out starts hidden, which gives the visibility checks below their meaning.
    ASSERT_FALSE(flyout->IsVisible());

    // Held: the timer opens it and the command goes out; the release sends it again.
    owner->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(owner->IsHeld());
    // Stands in for the wait: the message goes straight to the owner's handler instead of coming
    // from a running timer.
    owner->SendMessage(WM_TIMER, CVLToolBoxBtn::kFlyoutTimer, 0);
    EXPECT_TRUE(flyout->IsVisible());
    EXPECT_EQ(posted(), std::vector<UINT>{16403});
    owner->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The list was emptied just above, so this second 16403 comes from the release and not from
    // the timer.
    EXPECT_EQ(posted(), std::vector<UINT>{16403});

    // Choosing in the fly-out where it popped up: the owner takes the face and tip, the fly-out closes.
    auto* eighth = dynamic_cast<CVLToolBoxBtn*>(flyout->Controls()[2]);
    eighth->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    eighth->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(posted(), std::vector<UINT>{16404});
    // The owner began as 16403 with pictures 41012 to 41015. After the choice it has the command,
    // control id and pictures 41000 to 41003 of the fly-out's third button, so its next click
    // issues 16404.
    EXPECT_EQ(owner->GetCommandId(), 16404);
    EXPECT_EQ(owner->GetDlgCtrlID(), 16404);
    EXPECT_EQ(owner->GetBitmapIds(), eighth->GetBitmapIds());
    EXPECT_FALSE(flyout->IsVisible());

    // Ctrl opens at once: a zero timer, run as the timer message.
    owner->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(5, 5));
    owner->SendMessage(WM_TIMER, CVLToolBoxBtn::kFlyoutTimer, 0);
    EXPECT_TRUE(flyout->IsVisible());
    // Opening issues the owner's present command, which is now 16404 and no longer the 16403 it
    // was built with.
    EXPECT_EQ(posted(), std::vector<UINT>{16404});
    // Dragged elsewhere, it stays open after a choice.
    flyout->FloatAt(CPoint(500, 420));
    auto* half = dynamic_cast<CVLToolBoxBtn*>(flyout->Controls()[0]);
    half->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    half->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(flyout->IsVisible());
    EXPECT_EQ(owner->GetCommandId(), 16402);
    // A floating fly-out's frame closes once the messages in hand are done.
    bar->CloseFlyouts();
    // CloseFlyouts only queues the close for a floating fly-out, so it is still visible until the
    // WM_CLOSE is dispatched below.
    EXPECT_TRUE(flyout->IsVisible());
    MSG closing;
    // A null window matches messages for any window of this thread; the close is addressed to the
    // frame around the fly-out, not to the bar this test holds.
    while (PeekMessage(&closing, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE))
        DispatchMessage(&closing);
    EXPECT_FALSE(flyout->IsVisible());

    // A middle click opens it and issues the command once.
    posted();
    owner->SendMessage(WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(5, 5));
    owner->SendMessage(WM_TIMER, CVLToolBoxBtn::kFlyoutTimer, 0);
    EXPECT_TRUE(flyout->IsVisible());
    // The queue was emptied before the click, because the choice of 16402 in the moved fly-out was
    // still waiting there and would have been counted too.
    EXPECT_EQ(posted(), std::vector<UINT>{16402});

    // A tool chosen elsewhere (a shortcut) shows on the owner too.
    bar->NotifyCommandSelected(16403);
    // Nothing was clicked here: the owner changes from 16402 to 16403 because the notified command
    // belongs to its fly-out.
    EXPECT_EQ(owner->GetCommandId(), 16403);
    // The owner shows 16403 now, so 16404 can only be found by searching on into the fly-out.
    EXPECT_EQ(bar->FindControl(16404), flyout->Controls()[2]);
    bar->DestroyWindow();
}

TEST_F(ToolBox, TheTempoSliderSpringsBack)
{
    std::vector<DWORD> words;
    // The sink is shared by all tempo sliders and refers to the local vector, so it is replaced by
    // an empty one at the end of the test.
    CVLTempoToolBoxSlider::SetTempoSink([&](DWORD word, LONG port) {
        EXPECT_EQ(port, -1);
        words.push_back(word);
    });
    // Slider positions with the ratio each must give. The middle is 100/100; to the left the
    // denominator grows to 300, to the right the numerator does, so 25 means half and 75 means
    // double.
    const struct
    {
        int pos;
        DWORD numerator, denominator;
    } ratios[] = {{0, 100, 300}, {25, 100, 200}, {50, 100, 100}, {75, 200, 100}, {100, 300, 100}};
    // The word holds a fixed top byte, the numerator from bit 12 up and the denominator in the low
    // bits. The shifts bind tighter than the bars, so no brackets are needed.
    for (const auto& r : ratios)
        EXPECT_EQ(CVLTempoToolBoxSlider::TempoWord(r.pos), 0x9Du << 24 | r.numerator << 12 | r.denominator);

    CVLMiniConsole& console = frame()->GetMiniConsole();
    CVLTempoToolBoxSlider* slider = console.GetSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetPos(), 50);
    slider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 8));
    slider->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-40, 8)); // past the left end
    // The x of -40 has to be read as a signed 16-bit value; taken as unsigned it would land far to
    // the right and give 100.
    EXPECT_EQ(slider->GetPos(), 0);
    // Exactly one word after a press and a move: the press by itself sends none.
    EXPECT_EQ(words, std::vector<DWORD>{0x9D000000u | 100u << 12 | 300u});
    slider->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(-40, 8));
    EXPECT_EQ(slider->GetPos(), 50);
    // Letting go sends the neutral ratio as well as moving the thumb back, so the receiver returns
    // to normal tempo.
    EXPECT_EQ(words.back(), 0x9D000000u | 100u << 12 | 100u);
    // The whole drag posts a single command, however many words went to the sink.
    EXPECT_EQ(posted(), std::vector<UINT>{CVLMiniConsole::kTempo});
    CVLTempoToolBoxSlider::SetTempoSink({});
}

TEST_F(ToolBox, TheMiniConsoleRecordsOnlyWithAnInput)
{
    CVLMiniConsole& console = frame()->GetMiniConsole();
    EXPECT_FALSE(console.IsEnabled());
    CSize size = console.CalcDynamicLayout(-1, LM_VERTDOCK);
    // Four buttons of 30 and a border of 2 on each side give 124, which puts the third button at 2
    // + 2 * 30 = 62. The slider takes a second row below them.
    EXPECT_EQ(size, CSize(124, 44));
    EXPECT_EQ(placeInBar(console.GetButton(2)).TopLeft(), CPoint(62, 2));
    EXPECT_EQ(placeInBar(console.GetSlider()).TopLeft(), CPoint(2, 26));
    console.Enable(true);
    // TRUE asks for controls without a command handler to be disabled, which is what happens to
    // the four buttons.
    console.OnUpdateCmdUI(frame(), TRUE);
    // No score document is active: every transport command is off; Record also needs a MIDI input.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(console.GetButton(i)->IsWindowEnabled()) << i;
    // The slider follows Enable() alone, so it works while the buttons beside it are off.
    EXPECT_TRUE(console.GetSlider()->IsWindowEnabled());
    console.Enable(false);
    console.OnUpdateCmdUI(frame(), TRUE);
    EXPECT_FALSE(console.GetSlider()->IsWindowEnabled());
}

TEST_F(ToolBox, TheFrameShowsItsBarsByViewKind)
{
    CMainFrame* f = frame();
    EXPECT_EQ(f->GetViewKind(), CMainFrame::kNoDocument);
    // The index in this array is the bar number given to DefaultShows, so the order must match the
    // one that function uses.
    CControlBar* bars[6] = {&f->GetToolBox(CMainFrame::kNavigatorBox),
                            &f->GetToolBox(CMainFrame::kMainBox),
                            &f->GetToolBox(CMainFrame::kZarBox),
                            &f->GetToolBox(CMainFrame::kImageBox),
                            &f->GetMiniConsole(),
                            &f->GetToolBox(CMainFrame::kPrintPreviewBox)};
    // Kind 0 comes last, so the menu switches further down start from the state without a
    // document.
    for (int kind : {1, 2, 3, 4, 5, 0}) {
        f->SetViewKind(kind, true);
        // isVisibleTo asks whether the dock would show if the frame did, so the result does not
        // depend on the frame being on the screen.
        for (int bar = 0; bar < 6; ++bar)
            EXPECT_EQ(bars[bar]->dockWidget()->isVisibleTo(f->widget()), CMainFrame::DefaultShows(kind, bar))
                << "kind " << kind << " bar " << bar;
        if (kind != 0) { // a saved layout leaves the console as it was
            EXPECT_EQ(f->GetMiniConsole().IsEnabled(), kind == 1 || kind == 2 || kind == 5) << kind;
        }
    }
    // The View menu's switches.
    f->SendMessage(WM_COMMAND, ID_VIEW_NAVIGATOR, 0);
    EXPECT_FALSE(bars[0]->dockWidget()->isVisibleTo(f->widget()));
    CCmdUI ui;
    ui.m_nID = ID_VIEW_NAVIGATOR;
    // Runs the frame's update handler for the command. FALSE leaves the item enabled when there is
    // no handler, so the check mark is the thing under test.
    ui.DoUpdate(f, FALSE);
    EXPECT_EQ(ui.m_nCheck, 0);
    f->SendMessage(WM_COMMAND, ID_VIEW_NAVIGATOR, 0);
    ui.DoUpdate(f, FALSE);
    EXPECT_EQ(ui.m_nCheck, 1);
}

TEST_F(ToolBox, VoiceButtonsFollowTheViewsModes)
{
    CMainFrame* f = frame();
    auto* colour =
        dynamic_cast<CVLToolBoxBtn*>(f->GetToolBox(CMainFrame::kZarBox).FindControl(ID_VOICE_COLOR));
    auto* visibility =
        dynamic_cast<CVLToolBoxBtn*>(f->GetToolBox(CMainFrame::kZarBox).FindControl(ID_VOICE_VISIBILITY));
    ASSERT_TRUE(colour && visibility);
    const struct
    {
        int mode;
        // In the order GetBitmapIds returns them. The sets lie four apart, from 628 to 643, and
        // mode 7 expects the same set as mode 4.
        std::array<UINT, 4> ids;
    } modes[] = {{1, {629, 631, 630, 628}},
                 {2, {633, 635, 634, 632}},
                 {3, {637, 639, 638, 636}},
                 {4, {641, 643, 642, 640}},
                 {7, {641, 643, 642, 640}}};
    for (const auto& m : modes) {
        // The second argument picks the visibility button's pictures and is true for the odd modes
        // here, so both of its sets appear in turn.
        f->SetVoiceButtonImages(m.mode, m.mode % 2 == 1);
        EXPECT_EQ(colour->GetBitmapIds(), m.ids) << m.mode;
        EXPECT_EQ(visibility->GetBitmapIds(), (m.mode % 2 == 1 ? std::array<UINT, 4>{645, 647, 646, 644}
                                                               : std::array<UINT, 4>{649, 651, 650, 648}));
    }
    CRect rect;
    f->GetVoiceColorButtonRect(rect);
    EXPECT_EQ(rect.Width(), 40);
}

TEST_F(ToolBox, PromptsFlyByInTheStatusBar)
{
    CMainFrame* f = frame();
    CVLStatusBar& status = f->GetStatusBar();
    CVLToolBoxCtrl* text = f->GetToolBox(CMainFrame::kZarBox).FindControl(16529);
    ASSERT_NE(text, nullptr);
    // This becomes the idle message, the text that must return each time a prompt ends.
    status.SetPaneText(0, "Ready");
    // Over a tool box's button: its command's prompt; leaving: the idle message.
    text->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(status.GetPaneText(0), CString("Text"));
    text->SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(status.GetPaneText(0), CString("Ready"));
    // Palette bars and fly-outs show no prompts.
    CVLToolBoxCtrl* note = CPalette::Instance().GetBar(0)->FindControl(16409);
    ASSERT_NE(note, nullptr);
    note->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(status.GetPaneText(0), CString("Ready"));
    note->SendMessage(WM_MOUSELEAVE);

    // Menu items: the highlighted item's prompt while the menu is up, the idle message once it closes.
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 16404, "Eighth");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 16468, "Alternative");
    // (The frame has no handlers for these: they stay enabled only without automatic disabling.)
    f->m_bAutoMenuEnable = FALSE;
    QStringList seen;
    // Arranged before the menu opens, because TrackPopupMenu does not return until the menu is
    // closed. The action runs inside it, walks over the items and closes the menu itself.
    whenReady([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* a : shown->actions()) {
            if (a->isSeparator())
                continue;
            const QPoint centre = shown->actionGeometry(a).center();
            // Two different points per item, so the second event is a real movement within the
            // item.
            for (const QPoint& at : {centre + QPoint(-8, 0), centre}) {
                QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(shown->mapToGlobal(at)), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(shown, &move);
            }
            // The prompt is read inside the loop, since the next item replaces it.
            seen << QString::fromUtf8(status.GetPaneText(0).c_str());
        }
        shown->close();
    });
    menu.TrackPopupMenu(TPM_LEFTALIGN, 100, 100, f);
    EXPECT_EQ(seen, (QStringList{"Note 1/8", "Start of alternative repetition"}));
    // By now the menu has closed and TrackPopupMenu has returned, so the last item's prompt must
    // be gone.
    EXPECT_EQ(status.GetPaneText(0), CString("Ready"));
    f->m_bAutoMenuEnable = TRUE;
    // A text put there directly.
    f->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Please Wait..."));
    EXPECT_EQ(status.GetPaneText(0), CString("Please Wait..."));
}

TEST_F(ToolBox, AFloatingBarClosesThroughItsFrame)
{
    // Closing a floating bar waits for the messages in hand; a docked bar hides at once; either way
    // the bar lives on.
    auto bar = makeBar();
    ASSERT_TRUE(bar->IsFloating());
    ASSERT_TRUE(bar->IsVisible());
    bar->Close();
    EXPECT_TRUE(bar->IsVisible());
    MSG msg;
    // Takes every kind of message for the bar's own window, so the queued close arrives here.
    while (PeekMessage(&msg, bar->GetSafeHwnd(), 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_FALSE(bar->IsVisible());
    // A window handle that is still valid shows the bar was hidden and not destroyed; it can be
    // shown again.
    EXPECT_NE(bar->GetSafeHwnd(), nullptr);
    CVLToolBox& main = frame()->GetToolBox(CMainFrame::kMainBox);
    // The score view brings up the main box in its docked place, which the second half of the test
    // needs.
    frame()->SetViewKind(CMainFrame::kScore, true);
    ASSERT_TRUE(main.IsVisible());
    ASSERT_FALSE(main.IsFloating());
    main.Close();
    EXPECT_FALSE(main.IsVisible());
    EXPECT_NE(main.GetSafeHwnd(), nullptr);
    bar->DestroyWindow();
}

// A close on its way (a palette switched to a document whose record hides the bar) must not hide the bar
// when it is shown again before the close arrives; a close of the bar's own frame still hides it.
TEST_F(ToolBox, ABarShownAgainBeforeItsCloseArrivesStaysShown)
{
    auto bar = makeBar();
    ASSERT_TRUE(bar->IsFloating());
    // Delivers what is queued for the bar, including any close still under way.
    const auto dispatch = [&bar] {
        MSG msg;
        while (PeekMessage(&msg, bar->GetSafeHwnd(), 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    };
    const struct
    {
        const char* show;
        std::function<void()> again;
    } cases[] = {
        {"shown", [&bar] { bar->DelayShow(TRUE); }},
        {"floated", [&bar] { bar->FloatAt(CPoint(40, 40)); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.show);
        // Two closes are queued before the bar is shown again, so one showing must make both of
        // them ineffective and not just the first.
        bar->Close();
        bar->Close();
        k.again();
        dispatch();
        EXPECT_TRUE(bar->IsVisible());
    }
    // Shown, closed: the later close counts.
    bar->DelayShow(TRUE);
    // Order matters: this close comes after the showing, and whatever cancelled the earlier ones
    // must not swallow it.
    bar->Close();
    dispatch();
    EXPECT_FALSE(bar->IsVisible());
    bar->DelayShow(TRUE);
    // Sent directly, as from the bar's own frame, with no earlier Close() behind it, and it hides
    // the bar at once.
    bar->SendMessage(WM_CLOSE);
    EXPECT_FALSE(bar->IsVisible());
    bar->DestroyWindow();
}

TEST_F(ToolBox, ASliderTooNarrowForItsThumbKeepsItsPosition)
{
    auto bar = makeBar();
    // At 15 the thumb has no room to travel, so the drag from 7 to 8 leaves the position at 50.
    // One pixel more gives it room, and the same drag changes the position.
    for (int width : {15, 16}) {
        CVLToolBoxSlider slider(1175);
        slider.m_nWidth = width;
        ASSERT_TRUE(slider.Create(bar.get(), 1175));
        slider.SetPos(50);
        slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 8));
        slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 8));
        EXPECT_EQ(slider.GetPos() == 50, width == 15) << width;
        slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(8, 8));
        slider.DestroyWindow();
    }
    // Clears whatever commands the two drags left in the frame's queue.
    posted();
    bar->DestroyWindow();
}

TEST_F(ToolBox, ContactSheetOfThePaletteInFourStates)
{
    // Written to the build folder to look at: every palette and fly-out button, one row per bar, each
    // button in its normal, mouse-over, disabled and pressed pictures.
    using namespace vl::palette;
    std::vector<std::vector<std::pair<std::uint32_t, QSize>>> rows;
    for (const Bar& bar : kBarContents) {
        std::vector<std::pair<std::uint32_t, QSize>> row;
        for (const Button& b : bar.buttons) {
            // A width or height of 0 means the button uses its bar's common size.
            const QSize size(b.width ? b.width : bar.buttonWidth, b.height ? b.height : bar.buttonHeight);
            row.emplace_back(b.tool.bitmap, size);
            // The row ends after the owner, the fly-out gets a row of its own at the owner's size,
            // and the rest of the bar continues on a third. If the owner was the last button, that
            // third row is empty and adds no height.
            if (b.flyout) {
                rows.push_back(row);
                row.clear();
                for (const Tool& t : b.flyout->tools)
                    row.emplace_back(t.bitmap, size);
                rows.push_back(row);
                row.clear();
            }
        }
        rows.push_back(row);
    }
    // First pass: measures the sheet. The steps here must equal those of the drawing pass below,
    // or pictures would run off the edge.
    int width = 0, height = 0;
    for (const auto& row : rows) {
        int w = 0, h = 0;
        for (const auto& [id, size] : row) {
            // Four pictures with a gap of 1 after each, then 4 more before the next button: a
            // button 23 wide takes 4 * 24 + 4 = 100.
            w += 4 * (size.width() + 1) + 4;
            h = std::max(h, size.height() + 2);
        }
        width = std::max(width, w);
        height += h;
    }
    QImage sheet(width + 4, height + 4, QImage::Format_RGB32);
    sheet.fill(QColor(212, 208, 200));
    QPainter p(&sheet);
    int y = 2, missing = 0;
    for (const auto& row : rows) {
        int x = 2, h = 0;
        for (const auto& [id, size] : row) {
            // n normal, n + 3 mouse over, n + 2 disabled, n + 1 pressed; the filler has one picture.
            for (std::uint32_t offset : {0u, 3u, 2u, 1u}) {
                const QImage image = vl::Resources::instance().bitmap(id == 41096 ? id : id + offset);
                // Adds 1 for each picture of the wrong size. One that could not be loaded has size
                // 0 x 0, so it is counted as well.
                missing += image.size() != size;
                p.drawImage(x, y, image);
                x += size.width() + 1;
            }
            x += 4;
            h = std::max(h, size.height() + 2);
        }
        y += h;
    }
    // The painter has to finish before the image is saved.
    p.end();
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(sheet.save(QString::fromStdString(vl::test::programDir()) + "/palette-contact-sheet.png"));
}

TEST_F(ToolBox, PictureOfTheFrameWithAnOpenFlyout)
{
    // Written to the build folder to look at: the frame's bars and the notes palette's value fly-out.
    CMainFrame* f = frame();
    f->SetViewKind(CMainFrame::kScore, true);
    CPalette& palette = CPalette::Instance();
    palette.ShowPalettes(true);
    auto* notes = dynamic_cast<CVLToolBoxBtn*>(palette.GetBar(0)->Controls()[0]);
    ASSERT_NE(notes, nullptr);
    notes->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(5, 5));
    // Opens the fly-out without waiting, after the Ctrl press has started its timer.
    notes->SendMessage(WM_TIMER, CVLToolBoxBtn::kFlyoutTimer, 0);
    ASSERT_TRUE(notes->GetFlyout()->IsVisible());
    f->widget()->resize(1000, 700);
    // Lets the resize and the pending layout and paint work take effect before the windows are
    // grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->widget()->grab().save(QString::fromStdString(vl::test::programDir()) + "/toolbox-frame.png"));
    EXPECT_TRUE(
        notes->GetFlyout()->dockWidget()->grab().save(QString::fromStdString(vl::test::programDir()) + "/toolbox-flyout.png"));
    EXPECT_TRUE(
        palette.GetBar(0)->dockWidget()->grab().save(QString::fromStdString(vl::test::programDir()) + "/toolbox-notes.png"));
}

} // namespace
} // namespace vl::test
