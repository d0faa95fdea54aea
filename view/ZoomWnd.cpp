/*
 * Keeps the zoom flags, the loaded page and a list of owner windows for a floating window, and
 * leaves the drawing to an owner. Refresh stores the point and paint argument and forces a paint;
 * OnEraseBkgnd and OnPaint then send messages to the first live owner, which reads that state back
 * and draws the page held here. Zoom choices from commands and the context menu meet in
 * SetZoomIndex. Create must run before the window can show, and reads the flags and rectangle that
 * OnDestroy stores.
 */
#include "view/ZoomWnd.h"

#include "app/ProfileEntries.h"
#include "app/WindowPlacement.h"
#include "platform/dlg/ControlStyles.h"
#include "platform/docview/WinApp.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/Icon.h"
#include "platform/wnd/Menu.h"
#include "platform/wnd/WindowClass.h"
#include "platform/wnd/WindowMessageMap.h"

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

IMPLEMENT_DYNAMIC(CZoomWnd, CWnd)

namespace {

constexpr DWORD kToolWindow = 0x00000080L, kWindowEdge = 0x00000100L;

} // namespace

BEGIN_MESSAGE_MAP(CZoomWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SYSCOMMAND()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CZoomWnd::~CZoomWnd()
{
    if (m_hWnd)
        DestroyWindow();
    if (m_icon)
        ::DestroyIcon(m_icon);
}

CZoomWnd& CZoomWnd::Instance()
{
    // Never destroyed by the run's exit: its window goes with the main window, whose child it is, and
    // without one a window must not outlive the toolkit.
    static CZoomWnd* window = new CZoomWnd;
    return *window;
}

// The size never changes. Left and top are corrected last, so a rectangle larger than the work
// area keeps its top left corner in view. With a work area from 0 to 1000 across, 900 to 1156
// shifts by -156 to 744 to 1000.
CRect CZoomWnd::KeepInWorkArea(CRect rect, const CRect& work)
{
    if (rect.right > work.right)
        rect.OffsetRect(work.right - rect.right, 0);
    if (rect.bottom > work.bottom)
        rect.OffsetRect(0, work.bottom - rect.bottom);
    if (rect.left < work.left)
        rect.OffsetRect(work.left - rect.left, 0);
    if (rect.top < work.top)
        rect.OffsetRect(0, work.top - rect.top);
    return rect;
}

bool CZoomWnd::Create()
{
    if (m_hWnd)
        return true;
    CRect work;
    GetWorkArea(work);
    CRect rect(work.right - kDefaultSize, work.top + kDefaultTop, work.right,
               work.top + kDefaultTop + kDefaultSize);
    // An empty or inverted stored rectangle is no placement: the default stands.
    CRect stored;
    if (GetProfileRectEntry(kProfileRect, stored) && stored.right > stored.left && stored.bottom > stored.top)
        rect = stored;
    rect = KeepInWorkArea(rect, work);
    m_flags = static_cast<std::uint32_t>(GetProfileIntEntry(kProfileFlags));
    if (!m_icon)
        m_icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kIconId));
    LPCTSTR windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr,
                                              reinterpret_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)), m_icon);
    CString caption;
    caption.LoadString(kIdsCaption);
    if (!CreateEx(kToolWindow | kWindowEdge | WS_EX_CLIENTEDGE, windowClass, caption,
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, rect, AfxGetMainWnd(), 0))
        return false;
    // A tool window of the main window; the rectangle, like the stored one, includes the frame.
    if (QWidget* w = widget())
        w->setWindowFlag(Qt::Tool);
    MoveWindow(&rect, FALSE);
    return true;
}

bool CZoomWnd::isLive(int slot) const
{
    return m_owners[slot] && CWnd::FromHandle(m_owners[slot]);
}

// Stops at the first empty or dead slot, so a dead head gives 0 even when GetFirstLiveOwner, which
// steps over dead slots, still finds an owner further down.
int CZoomWnd::liveCount() const
{
    int count = 0;
    while (count < kOwnerSlots && isLive(count))
        ++count;
    return count;
}

CWnd* CZoomWnd::GetFirstLiveOwner() const
{
    for (int i = 0; i < kOwnerSlots && m_owners[i]; ++i)
        if (CWnd* owner = CWnd::FromHandle(m_owners[i]))
            return owner;
    return nullptr;
}

int CZoomWnd::AttachOwner(CWnd* window)
{
    HWND handle = window ? window->GetSafeHwnd() : nullptr;
    if (handle && m_owners[0] != handle) {
        // A window listed further down moves up from its place (an older entry would outlive its
        // detaching, and a reused handle could be asked to paint); any other pushes the last one out.
        auto at = std::find(m_owners.begin() + 1, m_owners.end(), handle);
        // For an unlisted handle, stepping back from the end overwrites the last slot. The
        // rotation then keeps the others' order: attaching C to A, B, C gives C, A, B, and a new D
        // gives D, A, B, C.
        if (at == m_owners.end())
            *--at = handle;
        std::rotate(m_owners.begin(), at, at + 1);
    }
    return liveCount();
}

int CZoomWnd::DetachOwner(CWnd* window)
{
    HWND handle = window ? window->GetSafeHwnd() : nullptr;
    auto at = handle ? std::find(m_owners.begin(), m_owners.end(), handle) : m_owners.end();
    if (at != m_owners.end()) {
        // Closing the gap keeps empty slots at the end, as the scans that stop at the first empty
        // slot need.
        std::copy(at + 1, m_owners.end(), at);
        m_owners.back() = nullptr;
    }
    return liveCount();
}

void CZoomWnd::BringOwnerToFront(CWnd* window)
{
    HWND handle = window ? window->GetSafeHwnd() : nullptr;
    auto at = handle ? std::find(m_owners.begin() + 1, m_owners.end(), handle) : m_owners.end();
    // A swap, not a rotation: bringing C forward in A, B, C gives C, B, A. The head itself or an
    // unlisted window changes nothing.
    if (at != m_owners.end())
        std::swap(*at, m_owners[0]);
}

int CZoomWnd::ZoomIndexOfCommand(UINT command)
{
    for (int i = 0; i < static_cast<int>(kEntries.size()); ++i)
        if (kEntries[i].command && kEntries[i].command == command)
            return i;
    return -1;
}

std::uint32_t CZoomWnd::IsZoomChosen(int index) const
{
    if (index < 0 || index >= static_cast<int>(kEntries.size()))
        return 0;
    return m_flags & kEntries[index].bits;
}

int CZoomWnd::GetZoomPercent() const
{
    switch (m_flags & kZoomMask) {
    case 2:
        return 50;
    case 4:
        return 25;
    default:
        return 100;
    }
}

int CZoomWnd::SetZoomIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(kEntries.size()))
        return -1;
    const ZoomEntry& entry = kEntries[index];
    // Clearing by mask keeps the flags above the low byte: 0x10102 with the 25% entry becomes
    // 0x10104. The separator's zero mask and bits change nothing.
    m_flags = (m_flags & ~entry.mask) | entry.bits;
    if (IsVisible()) {
        Refresh(nullptr, 0, true);
        Invalidate(TRUE);
    }
    return index;
}

bool CZoomWnd::LoadPageImage(const char* file, int page)
{
    if (!file || !*file) {
        m_imageFile.Empty();
        m_imagePage = 0;
        m_holder.ClearImages();
        return false;
    }
    // The name and page are recorded before loading, so they alone do not prove that a page is
    // held; asking the holder too lets a failed load be tried again.
    if (m_imageFile.CompareNoCase(file) == 0 && m_imagePage == static_cast<std::uint32_t>(page) &&
        GetPageHolder())
        return false;
    m_imageFile = file;
    m_imagePage = static_cast<std::uint32_t>(page);
    m_holder.ClearImages();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    return m_holder.LoadPage(file, page, false) == 0 && GetPageHolder();
}

bool CZoomWnd::Refresh(const CPoint* point, UINT paintArgument, bool erase)
{
    // Tested before visibility, so a hidden window uses up the skip as well.
    if (m_flags & kSkipNextRefresh) {
        m_flags &= ~kSkipNextRefresh;
        return false;
    }
    if (!IsVisible())
        return false;
    if (CWnd::GetFocus() == this)
        if (CWnd* main = AfxGetMainWnd())
            main->SetFocus();
    if (point)
        m_point = *point;
    m_paintArgument = paintArgument;
    Invalidate(erase ? TRUE : FALSE);
    // Paints before returning, through OnPaint, so the point and argument must be stored by now.
    UpdateWindow();
    return true;
}

CGear* CZoomWnd::GetPageHolder()
{
    int width = 0, height = 0;
    if (m_holder.GetImageInfo(&width, &height, nullptr) != 0 || width <= 0 || height <= 0 ||
        !m_holder.GetImageBits())
        return nullptr;
    return &m_holder;
}

void CZoomWnd::OnPaint()
{
    // Built even without an owner: it validates the update region, and otherwise WM_PAINT would
    // keep coming. The cast to CDC* precedes the one to WPARAM because the owner turns the value
    // back into a CDC*.
    CPaintDC dc(this);
    if (CWnd* owner = GetFirstLiveOwner())
        owner->SendMessage(kPaintRequest, reinterpret_cast<WPARAM>(static_cast<CDC*>(&dc)),
                           static_cast<LPARAM>(m_paintArgument));
}

BOOL CZoomWnd::OnEraseBkgnd(CDC* pDC)
{
    // A non-zero answer leaves the old pixels for the owner to paint over, which avoids flicker;
    // otherwise the class's grey brush fills the window.
    if (CWnd* owner = GetFirstLiveOwner())
        if (owner->SendMessage(kEraseQuery, reinterpret_cast<WPARAM>(pDC),
                               static_cast<LPARAM>(m_paintArgument)))
            return TRUE;
    return CWnd::OnEraseBkgnd(pDC);
}

// Default handling of WM_CLOSE would destroy the window; hiding it instead keeps it for the next
// showing.
void CZoomWnd::OnClose()
{
    // The owner hides the window through its command, which splits its score window again.
    if (CWnd* owner = GetFirstLiveOwner())
        owner->PostMessage(WM_COMMAND, kShowCommand, 0);
    else
        ShowWindow(SW_HIDE);
}

void CZoomWnd::OnDestroy()
{
    CWnd::OnDestroy();
    CRect rect;
    // The handle is still valid during WM_DESTROY, so the rectangle can be read here.
    GetWindowRect(&rect);
    WriteProfileRectEntry(kProfileRect, rect);
    WriteProfileIntEntry(kProfileFlags, static_cast<int>(m_flags));
}

void CZoomWnd::OnSysCommand(UINT nID, LPARAM)
{
    for (int i = 0; i < static_cast<int>(kEntries.size()); ++i)
        if (kEntries[i].bits && kEntries[i].systemId == nID) {
            SetZoomIndex(i);
            return;
        }
    Default();
}

void CZoomWnd::OnContextMenu(CWnd*, CPoint point)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (const ZoomEntry& entry : kEntries) {
        // Entries without bits become separators; the deletion after the loop relies on one being
        // last in kEntries.
        if (!entry.bits) {
            menu.AppendMenu(MF_SEPARATOR);
            continue;
        }
        CString text;
        text.LoadString(entry.stringId);
        menu.AppendMenu((m_flags & entry.bits) ? MF_STRING | MF_CHECKED : MF_STRING, entry.systemId, text);
    }
    // The separator closes the window manager's menu; here nothing follows it.
    menu.DeleteMenu(menu.GetMenuItemCount() - 1, MF_BYPOSITION);
    // TPM_RETURNCMD returns the chosen id, or 0 when dismissed, instead of posting a command;
    // sending it as WM_SYSCOMMAND lets OnSysCommand apply the zoom.
    const UINT chosen =
        static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, this));
    if (chosen)
        SendMessage(WM_SYSCOMMAND, chosen, 0);
}
