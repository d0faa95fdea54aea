/*
 * Hosts a plug-in's editor in a dialog window. CreateEditor asks for the size, makes the window,
 * opens the editor with its native handle and starts the idle timer; the destructor undoes this.
 * OK and Cancel merely hide the window, so the editor stays open and m_open stays true until
 * destruction.
 */
#include "dialogs/VstEditorWnd.h"

#include "platform/wnd/WindowMessageMap.h"
#include "playback/native/VstHost.h"
#include "playback/native/VstWndListener.h"

#include <QWidget>

#include <algorithm>

namespace {

constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT kIdleMs = 50;
// Larger than any screen: a plug-in asking for more gets this.
constexpr int kLargestSide = 8192;
constexpr int kOffset = 100;

} // namespace

BEGIN_MESSAGE_MAP(CVstEditorWnd, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CVstEditorWnd::CVstEditorWnd(CVstEffect* effect, CVstWndListener* listener)
    : CDialog(IDD), m_effect(effect), m_listener(listener)
{
}

CVstEditorWnd::~CVstEditorWnd()
{
    // The editor is closed while its host window still exists. The effect is called here, so it
    // must outlive this object.
    if (m_open) {
        KillTimer(kIdleTimer);
        m_effect->Dispatch(vl::vst::effEditClose);
    }
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CVstEditorWnd::CreateEditor(CWnd* parent)
{
    if (!m_effect || !m_effect->HasEditor())
        return FALSE;
    vl::vst::EditorRect* rect = nullptr;
    // The plug-in sets the pointer to a rectangle of its own, which is read but not freed here.
    m_effect->Dispatch(vl::vst::effEditGetRect, 0, 0, &rect);
    if (!rect)
        return FALSE;
    int width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (width == 0)
        width = kDefaultWidth;
    if (height == 0)
        height = kDefaultHeight;
    if (!Create(IDD, parent))
        return FALSE;
    // Only the position counts here; SizeClient keeps this corner and sets the real size before
    // the editor opens.
    MoveWindow(rect->left + kOffset, rect->top + kOffset, 1, 1);
    SizeClient(width, height);
    m_effect->Dispatch(vl::vst::effEditOpen, 0, 0, reinterpret_cast<void*>(widget()->winId()));
    m_open = true;
    // A plug-in's window expects the host's message loop to serve it.
    SetTimer(kIdleTimer, kIdleMs);
    return TRUE;
}

void CVstEditorWnd::SizeClient(int width, int height)
{
    CRect place, client;
    GetWindowRect(&place);
    // The frame is the window's size less the client's: with a window 416 wide and a client of
    // 400, asking for 800 gives 816.
    GetClientRect(&client);
    // The window's rectangle holds its frame: the inside takes the size asked for.
    MoveWindow(place.left, place.top, std::clamp(width, 1, kLargestSide) + place.Width() - client.Width(),
               std::clamp(height, 1, kLargestSide) + place.Height() - client.Height());
}

void CVstEditorWnd::OnTimer(UINT_PTR nIDEvent)
{
    // A hidden editor gets no idle calls, though the timer keeps running.
    if (nIDEvent == kIdleTimer && m_open && IsWindowVisible())
        m_effect->Dispatch(vl::vst::effEditIdle);
}

void CVstEditorWnd::OnOK()
{
    // Replaces the default handling, which would end the dialog.
    OnCancel();
}

void CVstEditorWnd::OnCancel()
{
    ShowWindow(SW_HIDE);
    if (m_listener)
        m_listener->OnVstWindowClosed();
}
