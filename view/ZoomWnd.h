#pragma once
// CZoomWnd: the Scan View window, a small floating tool window that shows the scanned page around the
// spot of the score under the mouse at 100%, 50% or 25%. One object lives for the whole run; the score
// views that were initially updated are its owners, most recent first, and the first live one paints the
// window's contents (messages kEraseQuery and kPaintRequest). Showing it stands in for the split screen.
//
// The window manager's menu cannot be extended here, so the three zoom entries are offered in the
// window's own context menu, with the same system-command ids (WM_SYSCOMMAND).

#include "images/Gear.h"
#include "platform/core/String.h"
#include "platform/wnd/Wnd.h"

#include <array>
#include <cstdint>

class CZoomWnd : public CWnd
{
    DECLARE_DYNAMIC(CZoomWnd)
public:
    // Sent to the first live owner. kEraseQuery: wParam the DC being erased, lParam the paint argument;
    // non-zero when the owner will paint an image. kPaintRequest: wParam the paint DC (a CDC*), lParam
    // the paint argument; non-zero when the owner took the request.
    static constexpr UINT kEraseQuery = 0x801, kPaintRequest = 0x802;
    // The view commands: "Zoom &Normal", "Zoom &50%", "Zoom &25%" and "&Show".
    static constexpr UINT kZoomNormalCommand = 285, kZoom50Command = 286, kZoom25Command = 287,
                          kShowCommand = 288;
    // Flags: the low byte chooses the zoom (1 100%, 2 50%, 4 25%); any bit of kOwnersPaint lets the
    // owners paint the page; kSkipNextRefresh makes the next refresh do nothing once; kFollowMouse makes
    // the window follow the mouse over the score.
    static constexpr std::uint32_t kZoomMask = 0xFF, kOwnersPaint = 0xFF00, kSkipNextRefresh = 0x8000,
                                   kFollowMouse = 0x10000, kInitialFlags = 0x10102;
    static constexpr int kOwnerSlots = 8;
    // Settings "ZoomWndFlags" and "ZoomWndRect"; the caption "Scan View window"; the window's icon.
    static constexpr UINT kProfileFlags = 296, kProfileRect = 297, kIdsCaption = 111, kIconId = 131;
    // The default rectangle: 256 pixels square at the work area's right edge, 140 below its top.
    static constexpr int kDefaultSize = 256, kDefaultTop = 140;

    struct ZoomEntry
    {
        std::uint32_t mask;
        std::uint32_t bits;
        UINT systemId;
        UINT stringId;
        UINT command;
    };
    static constexpr std::array<ZoomEntry, 4> kEntries{{{0xFF, 1, 0x300, 291, kZoomNormalCommand},
                                                        {0xFF, 2, 0x400, 292, kZoom50Command},
                                                        {0xFF, 4, 0x500, 293, kZoom25Command},
                                                        {0, 0, 0x800, 0, 0}}};

    CZoomWnd() = default;
    ~CZoomWnd() override;

    // The program's one Scan View window.
    static CZoomWnd& Instance();

    // Creates the hidden window, owned by the main window, inside the work area; true when it exists.
    bool Create();
    // The owner list: attaching puts the window at the head (unless it is there; a window listed further
    // down leaves its older place, so each window is listed once), detaching closes the gap it leaves (an
    // unknown window changes nothing); both return the live owners from the head up to the first empty or
    // dead slot.
    int AttachOwner(CWnd* window);
    int DetachOwner(CWnd* window);
    void BringOwnerToFront(CWnd* window);
    CWnd* GetFirstLiveOwner() const;
    HWND GetOwnerSlot(int index) const
    {
        return index >= 0 && index < kOwnerSlots ? m_owners[index] : nullptr;
    }

    // 0 to 2 for the three zoom commands, -1 for any other id.
    static int ZoomIndexOfCommand(UINT command);
    // The flags' bits of the entry (0 outside 0 to 3).
    std::uint32_t IsZoomChosen(int index) const;
    int GetZoomPercent() const;
    // The entry's bits replace its mask's; -1 and nothing changed for an index outside 0 to 3. A
    // visible window repaints.
    int SetZoomIndex(int index);
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }

    // Page `page` (from 1) of the file into the holder: true only when a page other than the held one
    // loaded. Without a file (null or empty) the holder is cleared.
    bool LoadPageImage(const char* file, int page);
    const CString& GetImageFile() const { return m_imageFile; }
    int GetImagePage() const { return static_cast<int>(m_imagePage); }
    // Repaints a visible window now, centring `point` of the image when given; false when it is hidden
    // or the flags asked to skip this one refresh.
    bool Refresh(const CPoint* point, UINT paintArgument, bool erase);
    CPoint GetPoint() const { return m_point; }
    UINT GetPaintArgument() const { return m_paintArgument; }
    // The holder when it holds an image with pixels, else null.
    CGear* GetPageHolder();
    bool IsVisible() const { return m_hWnd && IsWindowVisible(); }

    // The rectangle moved inside the work area: right edge first, then bottom, left and top.
    static CRect KeepInWorkArea(CRect rect, const CRect& work);

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnClose();
    void OnDestroy();
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    bool isLive(int slot) const;
    int liveCount() const;

    std::array<HWND, kOwnerSlots> m_owners{};
    std::uint32_t m_flags = kInitialFlags;
    HICON m_icon = nullptr; // owned
    CString m_imageFile;
    std::uint32_t m_imagePage = 0;
    CGear m_holder;
    CPoint m_point{0, 0};
    UINT m_paintArgument = 0;
};
