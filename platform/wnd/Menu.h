#pragma once
// CMenu: menu bars and popup menus on QMenu (an HMENU is its QMenu). Menus load from resources/menus.
// MF_OWNERDRAW items are measured and painted by the owner (WM_MEASUREITEM, WM_DRAWITEM with ODT_MENU);
// the highlight reaching an item sends the owner WM_MENUSELECT, and so does the menu closing (0xFFFF).
// Before a popup opens, its owner gets WM_INITMENUPOPUP; frames answer it by asking each item's update
// handler (CCmdUI) whether it is enabled, checked or renamed. Choosing an item posts WM_COMMAND to the owner.

#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/msg/CmdUI.h"
#include "platform/wnd/WindowMessageMap.h"

class CWnd;

#define MF_STRING 0x0000u
#define MF_ENABLED 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_UNCHECKED 0x0000u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_OWNERDRAW 0x0100u
#define MF_BYCOMMAND 0x0000u
#define MF_BYPOSITION 0x0400u
#define MF_SEPARATOR 0x0800u
#define MFT_RADIOCHECK 0x0200u

#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

// clang-format off
#define ON_WM_INITMENUPOPUP()                                                                                \
    VL_WM_ENTRY(WM_INITMENUPOPUP, VL_SELF(t)->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), \
                                                              LOWORD(c.lParam), HIWORD(c.lParam) != 0);     \
                return 0;)
// clang-format on

class CMenu : public CObject
{
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    // A wrapper for a handle, owned by the menu (it never destroys the menu).
    static CMenu* FromHandle(HMENU hMenu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // A menu bar from resources/menus/<id>.menu; FALSE when there is none.
    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    UINT GetMenuItemCount() const;
    // The command id of the item at nPos; -1 for a popup, 0 for a separator.
    UINT GetMenuItemID(int nPos) const;
    CMenu* GetSubMenu(int nPos) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    // MF_CHECKED | MF_GRAYED | MF_SEPARATOR | MF_POPUP bits, or 0xFFFFFFFF for no such item.
    UINT GetMenuState(UINT nID, UINT nFlags) const;

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    // DeleteMenu destroys a popup item's menu; RemoveMenu leaves it to the caller.
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    // Previous state, or 0xFFFFFFFF when there is no such item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);

    // Shows the popup at screen point (x, y) until the user chooses or dismisses it. With TPM_RETURNCMD the
    // chosen command is returned instead of sent to pWnd.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

private:
    bool m_bTemporary = false;
};

// Applies an update handler's answers to a menu item.
class CMenuCmdUI : public CCmdUI
{
public:
    CMenu* m_pMenu = nullptr;
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetRadio(BOOL bOn = TRUE) override;
    void SetText(LPCTSTR lpszText) override;
};

namespace vl {
// Makes `owner` the window that gets WM_INITMENUPOPUP and the commands of `menu` and its popups.
void setMenuOwner(HMENU menu, CWnd* owner);
// Runs every item's update handler through `target` (items without any handler are disabled when
// bDisableIfNoHandler).
void updateMenuItems(CMenu* popup, class CCmdTarget* target, BOOL bDisableIfNoHandler);
} // namespace vl

BOOL SetMenu(HWND hWnd, HMENU hMenu);
HMENU GetMenu(HWND hWnd);
