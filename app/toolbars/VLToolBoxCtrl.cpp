/*
 * Draws the controls of a tool box and turns mouse input on them into WM_COMMAND messages. Buttons
 * and sliders paint through a memory bitmap, and their commands go to the main window or, without
 * one, to the bar's frame. A button click first tells the owning bar, which may pass the face on
 * to a fly-out's owner, and then posts the command; holding the button, or leaving it while held,
 * opens its own fly-out. Sliders turn the mouse position into a value in their range: the plain
 * one sends its command at each change, the tempo one calls a shared sink instead.
 */
#include "app/toolbars/VLToolBoxCtrl.h"

#include "app/TransparentBitmap.h"
#include "app/toolbars/ToolPictures.h"
#include "app/toolbars/VLToolBox.h"
#include "platform/docview/WinApp.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/res/Resources.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/SystemMetrics.h"

#include <QFile>
#include <QImage>

#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CVLToolBoxCtrl, CWnd)
IMPLEMENT_DYNAMIC(CVLToolBoxBtn, CVLToolBoxCtrl)
IMPLEMENT_DYNAMIC(CVLToolBoxSeparator, CVLToolBoxCtrl)
IMPLEMENT_DYNAMIC(CVLToolBoxSlider, CVLToolBoxCtrl)
IMPLEMENT_DYNAMIC(CVLTempoToolBoxSlider, CVLToolBoxSlider)

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr UINT kCornerMark = 334;
constexpr UINT kSliderImages[5] = {668, 669, 670, 671, 672}; // track, track disabled, thumb, over, disabled

// One sink shared by all tempo sliders. Being a local static, it is constructed on first use, and
// it stays empty until SetTempoSink fills it.
std::function<void(DWORD, LONG)>& tempoSink()
{
    static std::function<void(DWORD, LONG)> sink;
    return sink;
}

// Paints into a memory bitmap of the window's size and copies it to the window in one go.
template <class Draw> void paintBuffered(CWnd* wnd, Draw draw)
{
    // Constructed even when there is nothing to draw: it validates the update region, without
    // which WM_PAINT would keep coming.
    CPaintDC dc(wnd);
    CRect client;
    wnd->GetClientRect(&client);
    CDC mem;
    CBitmap bits;
    // With an empty client area or no memory bitmap, the drawing goes straight to the window.
    if (client.IsRectEmpty() || !mem.CreateCompatibleDC(&dc) ||
        !bits.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) {
        draw(dc, client);
        return;
    }
    CBitmap* old = mem.SelectObject(&bits);
    draw(mem, client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    // The old bitmap goes back in before bits is destroyed, since GDI does not delete a bitmap
    // that is still selected into a DC.
    mem.SelectObject(old);
}

} // namespace

namespace vl {

bool loadToolBitmap(CBitmap& bitmap, UINT id)
{
    return vl::toolbox::BitmapFromImage(bitmap, vl::toolbox::DrawnPicture(id));
}

} // namespace vl

// ---- CVLToolBoxCtrl

CVLToolBoxCtrl::CVLToolBoxCtrl(int width, int height) : m_nWidth(width), m_nHeight(height)
{
    // Until its first paint a control shows the face colour, as its bar does.
    setBackground(GetSysColor(COLOR_BTNFACE));
}

BEGIN_MESSAGE_MAP(CVLToolBoxCtrl, CWnd)
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

void CVLToolBoxCtrl::forwardToBar(UINT message, UINT nFlags, CPoint point)
{
    CWnd* bar = GetParent();
    if (!bar)
        return;
    // Through screen coordinates into the bar's: for a control at (42,2) in the bar, a click at
    // (5,5) arrives there as (47,7).
    ClientToScreen(&point);
    bar->ScreenToClient(&point);
    bar->SendMessage(message, nFlags, MAKELPARAM(point.x, point.y));
}

void CVLToolBoxCtrl::OnRButtonDown(UINT nFlags, CPoint point)
{
    forwardToBar(WM_RBUTTONDOWN, nFlags, point);
}

void CVLToolBoxCtrl::OnRButtonUp(UINT nFlags, CPoint point)
{
    forwardToBar(WM_RBUTTONUP, nFlags, point);
}

void CVLToolBoxCtrl::postCommand(CWnd* fallback, UINT id)
{
    // Posted, so the command's handler runs only after the current mouse message has been dealt
    // with.
    CWnd* main = AfxGetMainWnd();
    if (CWnd* target = main ? main : fallback)
        target->PostMessage(WM_COMMAND, LOWORD(id), 0);
}

LRESULT CVLToolBoxCtrl::sendCommand(CWnd* fallback, UINT id)
{
    // Sent, so the handler has finished when this returns. Without any target the result is 0.
    CWnd* main = AfxGetMainWnd();
    CWnd* target = main ? main : fallback;
    return target ? target->SendMessage(WM_COMMAND, LOWORD(id), 0) : 0;
}

void CVLToolBoxCtrl::requestMouseLeave()
{
    // Windows ends this tracking once WM_MOUSELEAVE has been delivered, so the controls ask again
    // at each WM_SETCURSOR.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = GetSafeHwnd();
    TrackMouseEvent(&track);
}

void CVLToolBoxCtrl::showFlyBy(bool over)
{
    if (m_flyBy == over)
        return;
    // Recorded before the checks below, so repeated mouse moves send nothing more. Separators (id
    // 0) and fillers (id -1) have no prompt to show.
    m_flyBy = over;
    auto* bar = dynamic_cast<CVLToolBox*>(GetParent());
    CWnd* frame = bar ? bar->GetFrame() : nullptr;
    if (!frame || !(bar->GetStyle() & CBRS_FLYBY) || GetCommandId() <= 0)
        return;
    if (over)
        frame->SendMessage(WM_SETMESSAGESTRING, static_cast<WPARAM>(GetCommandId()));
    else
        frame->SendMessage(WM_POPMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
}

// ---- CVLToolBoxBtn

BEGIN_MESSAGE_MAP(CVLToolBoxBtn, CVLToolBoxCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
ON_WM_TIMER()
END_MESSAGE_MAP()

CVLToolBoxBtn::CVLToolBoxBtn(int width, int height, int commandId, UINT normal, UINT over, UINT disabled,
                             UINT pressed)
    : CVLToolBoxCtrl(width, height), m_ids{normal, over, disabled, pressed}, m_commandId(commandId)
{
    loadImages();
}

CVLToolBoxBtn::~CVLToolBoxBtn()
{
    // The fly-out goes first: its window is a child of the frame, not of this button.
    if (m_flyout && m_flyout->GetSafeHwnd())
        m_flyout->DestroyWindow();
    m_flyout.reset();
}

BOOL CVLToolBoxBtn::Create(CVLToolBox* owner, UINT id)
{
    m_owner = owner;
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, m_nWidth, m_nHeight), owner, id);
}

void CVLToolBoxBtn::readDuePictures()
{
    if (!m_picturesDue)
        return;
    // Cleared before the reading, so pictures that fail to load are not tried again at each paint.
    // SetBitmaps and CopyFace make them due again.
    m_picturesDue = false;
    vl::toolbox::LoadToolPictures(m_pictures, static_cast<UINT>(m_commandId), m_ids, m_nWidth, m_nHeight);
}

int CVLToolBoxBtn::GetImageIndex() const
{
    // Disabled wins over checked, and checked wins over the mouse state. A button without a window
    // is not taken as disabled.
    int index = m_checked ? kPressed : m_state;
    if (GetSafeHwnd() && !IsWindowEnabled())
        index = kDisabledImage;
    return index;
}

void CVLToolBoxBtn::OnPaint()
{
    readDuePictures();
    paintBuffered(this, [this](CDC& dc, const CRect& client) {
        // The face colour is laid down first and shows through the transparent parts, or alone
        // when the picture is missing.
        dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        const auto index = static_cast<size_t>(GetImageIndex());
        if (m_pictures.loaded[index])
            DrawTransparentBitmap(&dc, &m_pictures.images[index], 0, 0, m_nWidth, m_nHeight, kMagenta, 0, 0);
        // The fly-out mark covers the lower right 10 by 10 pixels: on a 40 by 40 button it starts
        // at (30,30).
        if (m_flyout && m_cornerLoaded)
            DrawTransparentBitmap(&dc, &m_corner, m_nWidth - 10, m_nHeight - 10, 10, 10, kMagenta, 0, 0);
    });
}

void CVLToolBoxBtn::OnCommandSelected(int id)
{
    // The fly-out goes first because it can change m_commandId: a match inside it copies the
    // chosen face onto this button. The test below then matches too, and the choice climbs one
    // more level if this button's bar is itself a fly-out.
    if (m_flyout)
        m_flyout->NotifyCommandSelected(id);
    if (id == m_commandId && m_owner)
        m_owner->OnButtonClicked(this, false);
}

void CVLToolBoxBtn::CloseFlyouts()
{
    if (m_flyout)
        m_flyout->CloseFlyouts();
}

CVLToolBox* CVLToolBoxBtn::CreateFlyout(CWnd* frame, UINT id)
{
    auto flyout = std::make_unique<CVLToolBox>();
    // On failure the unique_ptr discards the new box and a fly-out already in place stays.
    if (!flyout->Create(frame, CVLToolBox::kFlyoutStyle, id))
        return nullptr;
    // The fly-out's buttons get this button's size by default, so that a face copied back by
    // CopyFace fits it.
    flyout->m_buttonWidth = m_nWidth;
    flyout->m_buttonHeight = m_nHeight;
    flyout->EnableDocking(0);
    flyout->DelayShow(FALSE);
    flyout->SetOwningButton(this);
    m_cornerLoaded = vl::loadToolBitmap(m_corner, kCornerMark);
    // This button keeps ownership; callers get a plain pointer that is valid only as long as the
    // fly-out is.
    m_flyout = std::move(flyout);
    return m_flyout.get();
}

void CVLToolBoxBtn::SetBitmaps(UINT normal, UINT over, UINT disabled, UINT pressed)
{
    m_ids = {normal, over, disabled, pressed};
    loadImages();
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CVLToolBoxBtn::CopyFace(const CVLToolBoxBtn* other)
{
    if (!other || other == this)
        return;
    // The command travels with the pictures, so later clicks on this button issue the copied
    // command. Both are set before the next paint, when readDuePictures uses them together.
    m_ids = other->m_ids;
    m_commandId = other->m_commandId;
    loadImages();
    // Tool tips follow the control id.
    if (GetSafeHwnd())
        SetDlgCtrlID(m_commandId);
    m_checked = other->m_checked;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CVLToolBoxBtn::release()
{
    m_state = kNormal;
    Invalidate(FALSE);
    // The bar is told before the command is posted, so a fly-out's choice is already on the owning
    // button when the command is handled.
    if (m_owner)
        m_owner->OnButtonClicked(this, true);
    // Ends a pending hold, so that a short click does not open the fly-out afterwards.
    KillTimer(kFlyoutTimer);
    m_held = false;
    postCommand(m_owner ? m_owner->GetFrame() : nullptr, static_cast<UINT>(m_commandId));
}

void CVLToolBoxBtn::OnLButtonDown(UINT nFlags, CPoint)
{
    if (inert())
        return;
    m_state = kPressed;
    Invalidate(FALSE);
    // Holding for 500 ms opens the fly-out. With Ctrl down the timer fires as soon as the system
    // allows.
    if (m_flyout)
        SetTimer(kFlyoutTimer, (nFlags & MK_CONTROL) ? 0 : kHoldMilliseconds);
    m_held = true;
}

void CVLToolBoxBtn::OnMButtonDown(UINT, CPoint)
{
    if (inert())
        return;
    Invalidate(FALSE);
    // A middle click opens the fly-out without the hold, and without marking the button as pressed
    // or held.
    if (m_flyout)
        SetTimer(kFlyoutTimer, 0);
}

void CVLToolBoxBtn::OnLButtonUp(UINT, CPoint)
{
    if (inert())
        return;
    release();
}

void CVLToolBoxBtn::OnMouseMove(UINT nFlags, CPoint)
{
    if (m_commandId == kFillerId)
        return;
    m_state = (nFlags & MK_LBUTTON) ? kPressed : kOver;
    showFlyBy(true);
    Invalidate(FALSE);
}

void CVLToolBoxBtn::OnMouseLeave()
{
    // Dragging off a held button opens the fly-out without waiting for the timer. OpenFlyout
    // clears m_held through release, so it happens once per press.
    if (m_flyout && m_held)
        OpenFlyout();
    m_state = kNormal;
    showFlyBy(false);
    Invalidate(FALSE);
}

BOOL CVLToolBoxBtn::OnSetCursor(CWnd*, UINT, UINT)
{
    requestMouseLeave();
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // TRUE ends the handling here, so default processing does not replace the arrow.
    return TRUE;
}

void CVLToolBoxBtn::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kFlyoutTimer)
        OpenFlyout();
}

void CVLToolBoxBtn::OpenFlyout()
{
    if (!m_flyout) {
        // With a fly-out, release stops the timer; here it must be stopped directly, or it would
        // keep firing.
        KillTimer(kFlyoutTimer);
        return;
    }
    // Opening also issues the button's current command.
    release();
    // Beside the button's right edge, raised by the height of a small caption. With a width of 40
    // and a caption of 20 that is (40,-20) in the button's own coordinates.
    CPoint at(m_nWidth, -GetSystemMetrics(SM_CYSMCAPTION));
    ClientToScreen(&at);
    m_flyout->FloatAt(at);
    // Measured once the box is in place: OnButtonClicked compares against this rectangle to tell
    // whether the user has moved the box.
    CRect popped;
    m_flyout->GetWindowRect(&popped);
    m_flyout->SetPopupRect(popped);
}

// ---- CVLToolBoxSeparator

BEGIN_MESSAGE_MAP(CVLToolBoxSeparator, CVLToolBoxCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CVLToolBoxSeparator::OrientHorizontal()
{
    // Taking the smaller and the larger side, instead of swapping them, makes repeated layouts
    // harmless: 10 by 40 stays 10 by 40 in a row, and 40 by 10 turns back into it.
    const int small = std::min(m_nWidth, m_nHeight), large = std::max(m_nWidth, m_nHeight);
    m_nWidth = small;
    m_nHeight = large;
}

void CVLToolBoxSeparator::OrientVertical()
{
    const int small = std::min(m_nWidth, m_nHeight), large = std::max(m_nWidth, m_nHeight);
    m_nWidth = large;
    m_nHeight = small;
}

void CVLToolBoxSeparator::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
}

void CVLToolBoxSeparator::OnMouseMove(UINT nFlags, CPoint point)
{
    // Moves are passed on along with presses, releases and double clicks, so the bar sees the
    // whole gesture in its own coordinates.
    forwardToBar(WM_MOUSEMOVE, nFlags, point);
}

void CVLToolBoxSeparator::OnLButtonDown(UINT nFlags, CPoint point)
{
    forwardToBar(WM_LBUTTONDOWN, nFlags, point);
}

void CVLToolBoxSeparator::OnLButtonUp(UINT nFlags, CPoint point)
{
    forwardToBar(WM_LBUTTONUP, nFlags, point);
}

void CVLToolBoxSeparator::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    forwardToBar(WM_LBUTTONDBLCLK, nFlags, point);
}

// ---- CVLToolBoxSlider

BEGIN_MESSAGE_MAP(CVLToolBoxSlider, CVLToolBoxCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CVLToolBoxSlider::CVLToolBoxSlider(int commandId) : CVLToolBoxCtrl(kWidth, kHeight), m_commandId(commandId)
{
    for (size_t i = 0; i < 5; ++i)
        m_loaded[i] = vl::loadToolBitmap(m_images[i], kSliderImages[i]);
}

BOOL CVLToolBoxSlider::Create(CVLToolBox* owner, UINT id)
{
    m_owner = owner;
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, m_nWidth, m_nHeight), owner, id);
}

void CVLToolBoxSlider::OnPaint()
{
    paintBuffered(this, [this](CDC& dc, const CRect& client) {
        dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        const bool enabled = IsWindowEnabled() != FALSE;
        const size_t track = enabled ? 0 : 1;
        if (m_loaded[track])
            DrawTransparentBitmap(&dc, &m_images[track], 0, 0, m_nWidth, m_nHeight, kMagenta, 0, 0);
        const size_t thumb = !enabled ? 4 : (m_mouseOver || m_dragging ? 3 : 2);
        // The thumb travels over the width less its own: at position 50 of 0 to 100 it starts at
        // 50 * 105 / 100 = 52, and at 100 it starts at 105 and ends at the right edge, 120. An
        // empty range would divide by zero, so it draws at 0.
        const int x = m_max > m_min ? (m_pos - m_min) * (m_nWidth - kThumbWidth) / (m_max - m_min) : 0;
        if (m_loaded[thumb])
            DrawTransparentBitmap(&dc, &m_images[thumb], x, 0, kThumbWidth, kHeight, kMagenta, 0, 0);
    });
}

void CVLToolBoxSlider::OnLButtonDown(UINT, CPoint)
{
    Invalidate(FALSE);
    m_dragging = true;
    // With the capture, moves and the release still arrive when the mouse leaves the narrow
    // slider.
    SetCapture();
}

void CVLToolBoxSlider::OnMouseMove(UINT nFlags, CPoint point)
{
    // Too narrow a slider has no track to move on: it keeps its position.
    if ((nFlags & MK_LBUTTON) && m_dragging && m_nWidth > kThumbWidth)
        SetPos(m_min + (m_max - m_min) * (point.x - 7) / (m_nWidth - kThumbWidth));
    Invalidate(FALSE);
    m_mouseOver = true;
    showFlyBy(true);
}

void CVLToolBoxSlider::endDrag()
{
    Invalidate(FALSE);
    KillTimer(1);
    // Released only if this window still holds it, so another window's capture is left alone.
    if (::GetCapture() == GetSafeHwnd())
        ReleaseCapture();
    m_dragging = false;
}

void CVLToolBoxSlider::OnLButtonUp(UINT, CPoint)
{
    endDrag();
    // One more command after the drag, posted, whereas those for changes during it were sent by
    // SetPos.
    postCommand(m_owner ? m_owner->GetFrame() : nullptr, static_cast<UINT>(m_commandId));
}

void CVLToolBoxSlider::OnMouseLeave()
{
    m_mouseOver = false;
    showFlyBy(false);
    Invalidate(FALSE);
}

BOOL CVLToolBoxSlider::OnSetCursor(CWnd*, UINT, UINT)
{
    requestMouseLeave();
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

void CVLToolBoxSlider::SetPos(int pos)
{
    // The command below is sent synchronously, so its handler may call SetPos again; such a nested
    // call is ignored.
    if (m_inSetPos)
        return;
    m_inSetPos = true;
    pos = clamp(pos);
    if (pos != m_pos) {
        // Stored before the command goes out, so a handler that asks GetPos sees the new value.
        m_pos = pos;
        sendCommand(m_owner ? m_owner->GetFrame() : nullptr, static_cast<UINT>(m_commandId));
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
    m_inSetPos = false;
}

// ---- CVLTempoToolBoxSlider

DWORD CVLTempoToolBoxSlider::TempoWord(int pos)
{
    // Each step off the middle adds 4 to one side of the ratio: 75 gives 200/100, double tempo, 25
    // gives 100/200, half, and the ends give 300/100 and 100/300.
    DWORD numerator = 100, denominator = 100;
    if (pos < kMiddle)
        denominator = static_cast<DWORD>(100 + 4 * (kMiddle - pos));
    else if (pos > kMiddle)
        numerator = static_cast<DWORD>(100 + 4 * (pos - kMiddle));
    // Eight bits of tag, then twelve each for numerator and denominator. The middle gives
    // 0x9D064064 and position 75 gives 0x9D0C8064. Within the slider's range neither number
    // exceeds 300, so the masks cut nothing off.
    return 0x9Du << 24 | (numerator & 0xFFF) << 12 | (denominator & 0xFFF);
}

void CVLTempoToolBoxSlider::SetTempoSink(std::function<void(DWORD, LONG)> sink)
{
    tempoSink() = std::move(sink);
}

void CVLTempoToolBoxSlider::SetPos(int pos)
{
    // Unlike the base version this issues no command and asks for no repaint: OnMouseMove and
    // endDrag invalidate the window themselves.
    pos = clamp(pos);
    if (pos == m_pos)
        return;
    m_pos = pos;
    if (tempoSink())
        tempoSink()(TempoWord(pos), -1);
}

void CVLTempoToolBoxSlider::OnLButtonUp(UINT, CPoint)
{
    // The drag ends first. Its repaint request is carried out later, so the thumb is drawn where
    // SetPos puts it below. A slider already in the middle sends no tempo word.
    endDrag();
    // Back to normal tempo.
    SetPos(kMiddle);
    postCommand(m_owner ? m_owner->GetFrame() : nullptr, static_cast<UINT>(m_commandId));
}
