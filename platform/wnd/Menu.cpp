/*
 * Implements the Win32 menu calls on Qt menus, where an HMENU is the address of a QMenu and an
 * item is a QAction carrying its command id as data. Menus are built through makeItem, which wires
 * an item's signals to messages for the owner window. The owner is kept as a property on the menus
 * and passed down to popups, so it must be set before a menu can report anything. A menu set on a
 * main window is mirrored into its menu bar, which is refilled when items are added, replaced or
 * removed.
 */
#include "platform/wnd/Menu.h"

#include "platform/dlg/OwnerDraw.h"
#include "platform/msg/CmdTarget.h"
#include "platform/res/Resources.h"
#include "platform/wnd/Wnd.h"

#include <QAction>
#include <QActionGroup>
#include <QPainter>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidgetAction>

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr const char* kOwner = "vlMenuOwner"; // HWND that gets WM_INITMENUPOPUP and commands
constexpr const char* kQuiet = "vlMenuQuiet"; // TrackPopupMenu returns the command instead of posting it
constexpr const char* kBar = "vlMenuBar";     // the menu bar that shows this menu

QMenu* menuOf(HMENU h)
{
    return reinterpret_cast<QMenu*>(h);
}
HMENU handleOf(QMenu* m)
{
    return reinterpret_cast<HMENU>(m);
}
UINT idOf(const QAction* a)
{
    return a->data().toUInt();
}

// Wrappers made by CMenu::FromHandle, one per menu. The entry goes when its menu is destroyed, so
// a later menu at the same address does not meet an old wrapper.
std::map<QMenu*, std::unique_ptr<CMenu>>& temporaries()
{
    static std::map<QMenu*, std::unique_ptr<CMenu>> map;
    return map;
}

// The action addressed by command id (searched in popups too) or by position.
QAction* findItem(QMenu* menu, UINT nPosition, UINT nFlags, QMenu** container = nullptr)
{
    if (!menu)
        return nullptr;
    const auto actions = menu->actions();
    if (nFlags & MF_BYPOSITION) {
        if (nPosition >= static_cast<UINT>(actions.size()))
            return nullptr;
        if (container)
            *container = menu;
        return actions[static_cast<int>(nPosition)];
    }
    // By id, a popup item is searched but not matched itself. The search goes depth first, so the
    // first match in menu order wins and *container becomes the popup that holds it.
    for (QAction* a : actions) {
        if (a->menu()) {
            if (QAction* found = findItem(a->menu(), nPosition, nFlags, container))
                return found;
        } else if (!a->isSeparator() && idOf(a) == nPosition) {
            if (container)
                *container = menu;
            return a;
        }
    }
    return nullptr;
}

// Shows a bar menu's changes in the frame's bar.
void syncBar(QMenu* menu)
{
    auto* bar = qobject_cast<QMenuBar*>(menu->property(kBar).value<QObject*>());
    if (!bar)
        return;
    // This only takes the actions out of the bar; they are children of the menu. Bar and menu show
    // the same QAction objects, so a change of text, check or enabled state needs no sync.
    bar->clear();
    for (QAction* a : menu->actions())
        bar->addAction(a);
}

HWND ownerOf(QMenu* menu)
{
    return reinterpret_cast<HWND>(menu->property(kOwner).toULongLong());
}

// Goes down through the popups because an item's signal handlers read the owner and the quiet flag
// from the menu that directly holds the item, not from the top menu.
void setProperty(QMenu* menu, const char* name, const QVariant& value)
{
    menu->setProperty(name, value);
    for (QAction* a : menu->actions())
        if (a->menu())
            setProperty(a->menu(), name, value);
}

QMenu* newMenu()
{
    auto* menu = new QMenu;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        // Looked up at each show, since the owner can be set after the menu is built and can
        // change between showings.
        CWnd* owner = CWnd::FromHandle(ownerOf(menu));
        if (!owner)
            return;
        // The popup's position in the menu or menu bar that opens it.
        int index = 0;
        const auto holders = menu->menuAction()->associatedObjects();
        for (QObject* holder : holders)
            if (auto* widget = qobject_cast<QWidget*>(holder); widget && widget != menu) {
                index = std::max(0, static_cast<int>(widget->actions().indexOf(menu->menuAction())));
                break;
            }
        // Sent, not posted, so the owner can update the items before the popup appears. For the
        // third popup of a bar the low word of lParam is 2.
        owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handleOf(menu)),
                           MAKELPARAM(static_cast<WORD>(index), 0));
    });
    // The owner hears that the menu closed (fly-by help goes back to its idle message), unless a menu
    // that opened this one is still up.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QObject* holder : menu->menuAction()->associatedObjects())
            if (auto* parent = qobject_cast<QMenu*>(holder); parent && parent != menu && parent->isVisible())
                return;
        if (CWnd* owner = CWnd::FromHandle(ownerOf(menu)))
            owner->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    });
    // Only the address is used here, as a key, because the QMenu part of the object is already
    // gone. Erasing deletes the wrapper, whose destructor leaves the menu alone because it is
    // temporary.
    QObject::connect(menu, &QObject::destroyed, [menu] { temporaries().erase(menu); });
    return menu;
}

// An owner-drawn item: the owner measures it (WM_MEASUREITEM) and paints it (WM_DRAWITEM, ODT_MENU, with
// the item's data and its selected, checked and grayed states). The menu itself handles the mouse and
// the keys, so the item is highlighted and chosen as any other.
class OwnerDrawnItem : public QWidget
{
public:
    OwnerDrawnItem(QMenu* menu, QAction* action, ULONG_PTR itemData)
        : m_menu(menu), m_action(action), m_itemData(itemData)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // Measured once, when the menu first lays the item out.
    QSize sizeHint() const override
    {
        if (m_size.isValid())
            return m_size;
        // Without an owner the 1 by 1 size is returned but not stored, so a later call can still
        // measure the item.
        CWnd* owner = m_menu ? CWnd::FromHandle(ownerOf(m_menu)) : nullptr;
        if (!owner)
            return QSize(1, 1);
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, idOf(m_action), 0, 0, m_itemData};
        owner->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        // Holds both sides to 1 to 4096: a height left at 0 becomes 1, a width of 5000 becomes
        // 4096.
        m_size = QSize(std::clamp<int>(static_cast<int>(mis.itemWidth), 1, 4096),
                       std::clamp<int>(static_cast<int>(mis.itemHeight), 1, 4096));
        return m_size;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        CWnd* owner = m_menu ? CWnd::FromHandle(ownerOf(m_menu)) : nullptr;
        if (!owner)
            return;
        UINT state = 0;
        if (m_menu->activeAction() == m_action)
            state |= ODS_SELECTED;
        if (m_action->isChecked())
            state |= ODS_CHECKED;
        if (!m_action->isEnabled())
            state |= ODS_GRAYED | ODS_DISABLED;
        // The device context and rectangle are left empty in this struct; paintOwnerDrawItem gets
        // the painter and rect() beside it.
        const DRAWITEMSTRUCT dis{ODT_MENU,
                                 0,
                                 idOf(m_action),
                                 ODA_DRAWENTIRE,
                                 state,
                                 reinterpret_cast<HWND>(handleOf(m_menu)),
                                 nullptr,
                                 {},
                                 m_itemData};
        QPainter painter(this);
        vl::paintOwnerDrawItem(painter, rect(), dis, [owner](LPDRAWITEMSTRUCT item) {
            owner->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(item));
        });
    }

private:
    QPointer<QMenu> m_menu;
    QAction* m_action;
    ULONG_PTR m_itemData;
    mutable QSize m_size;
};

// Turns Win32 item flags into an action that is a child of container; the caller still has to put
// it in the menu. nIDNewItem is a command id or, with MF_POPUP, the submenu's handle. A separator
// returns early, with no id and no signal handlers.
QAction* makeItem(QMenu* container, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    const bool ownerDrawn = (nFlags & MF_OWNERDRAW) && !(nFlags & (MF_SEPARATOR | MF_POPUP));
    QAction* action = ownerDrawn ? new QWidgetAction(container) : new QAction(container);
    if (nFlags & MF_SEPARATOR) {
        action->setSeparator(true);
        return action;
    }
    if (ownerDrawn) {
        // lpszNewItem carries the item data instead of a text.
        const auto itemData = reinterpret_cast<ULONG_PTR>(lpszNewItem);
        static_cast<QWidgetAction*>(action)->setDefaultWidget(new OwnerDrawnItem(container, action, itemData));
    } else {
        action->setText(QString::fromUtf8(lpszNewItem ? lpszNewItem : ""));
    }
    if (nFlags & MF_POPUP) {
        QMenu* sub = menuOf(reinterpret_cast<HMENU>(nIDNewItem));
        if (sub) {
            sub->setTitle(action->text());
            // The popup takes the container's present owner; setMenuOwner and TrackPopupMenu pass
            // later ones down.
            sub->setProperty(kOwner, container->property(kOwner));
            action->setMenu(sub);
        }
    } else {
        action->setData(static_cast<uint>(nIDNewItem));
        QPointer<QMenu> home(container);
        QObject::connect(action, &QAction::triggered, action, [home, action] {
            // In quiet mode TrackPopupMenu returns the id to its caller, and posting it as well
            // would report the choice twice.
            if (!home || home->property(kQuiet).toBool())
                return;
            if (CWnd* owner = CWnd::FromHandle(ownerOf(home)))
                owner->PostMessage(WM_COMMAND, MAKEWPARAM(idOf(action), 0), 0);
        });
    }
    // The highlight reaching an item tells the owner (WM_MENUSELECT: the item's command, or a popup's
    // position, with its MF_ flags).
    QPointer<QMenu> owningMenu(container);
    QObject::connect(action, &QAction::hovered, action, [owningMenu, action] {
        if (!owningMenu)
            return;
        CWnd* owner = CWnd::FromHandle(ownerOf(owningMenu));
        if (!owner)
            return;
        UINT flags = action->isEnabled() ? 0 : MF_GRAYED;
        if (action->isChecked())
            flags |= MF_CHECKED;
        UINT item = idOf(action);
        if (action->menu()) {
            flags |= MF_POPUP;
            item = static_cast<UINT>(std::max(0, static_cast<int>(owningMenu->actions().indexOf(action))));
        }
        owner->SendMessage(WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(item), static_cast<WORD>(flags)),
                           reinterpret_cast<LPARAM>(handleOf(owningMenu)));
    });
    action->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
    if (nFlags & MF_CHECKED) {
        // Qt shows a check only on a checkable action, so this has to accompany setChecked.
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

// Builds a popup's own items first, by recursion, then appends the finished menu by passing its
// handle in the id parameter. wrapper belongs to temporaries() and keeps its address while the
// recursion adds others.
HMENU buildMenu(const std::vector<vl::MenuItemTemplate>& items)
{
    QMenu* menu = newMenu();
    CMenu* wrapper = CMenu::FromHandle(handleOf(menu));
    for (const vl::MenuItemTemplate& item : items) {
        if (item.separator)
            wrapper->AppendMenu(MF_SEPARATOR);
        else if (item.popup)
            wrapper->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(buildMenu(item.items)),
                                item.text.c_str());
        else
            wrapper->AppendMenu(MF_STRING, item.id, item.text.c_str());
    }
    return handleOf(menu);
}

} // namespace

// A CMenu that is not temporary destroys its menu, attached ones included; call Detach() first to
// keep the menu alive.
CMenu::~CMenu()
{
    if (!m_bTemporary)
        DestroyMenu();
}

// The wrapper belongs to the table: callers must not delete it, and the pointer ends with the
// menu. It is a separate object from a CMenu that created the same menu.
CMenu* CMenu::FromHandle(HMENU hMenu)
{
    QMenu* menu = menuOf(hMenu);
    if (!menu)
        return nullptr;
    auto& map = temporaries();
    auto it = map.find(menu);
    if (it == map.end()) {
        auto wrapper = std::make_unique<CMenu>();
        wrapper->m_hMenu = hMenu;
        wrapper->m_bTemporary = true;
        it = map.emplace(menu, std::move(wrapper)).first;
    }
    return it->second.get();
}

BOOL CMenu::CreateMenu()
{
    return CreatePopupMenu();
}

BOOL CMenu::CreatePopupMenu()
{
    if (m_hMenu)
        return FALSE;
    m_hMenu = handleOf(newMenu());
    return TRUE;
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    if (m_hMenu)
        return FALSE;
    const vl::MenuTemplate* t = vl::Resources::instance().menu(nIDResource);
    if (!t)
        return FALSE;
    m_hMenu = buildMenu(t->items);
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    QMenu* menu = menuOf(m_hMenu);
    if (!menu)
        return FALSE;
    // Cleared first because deleting the menu erases its temporary wrapper, which may be this very
    // object. No member may be touched after that delete.
    m_hMenu = nullptr;
    // Popups of the menu go with it.
    for (QAction* a : menu->actions())
        if (a->menu())
            CMenu::FromHandle(handleOf(a->menu()))->DestroyMenu();
    delete menu;
    return TRUE;
}

BOOL CMenu::Attach(HMENU hMenu)
{
    if (m_hMenu || !hMenu)
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

UINT CMenu::GetMenuItemCount() const
{
    QMenu* menu = menuOf(m_hMenu);
    return menu ? static_cast<UINT>(menu->actions().size()) : static_cast<UINT>(-1);
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    // A negative nPos becomes a very large UINT and so counts as past the end, giving -1. Popups
    // also give -1 and separators 0, the two values updateMenuItems skips.
    QAction* a = findItem(menuOf(m_hMenu), static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!a)
        return static_cast<UINT>(-1);
    if (a->menu())
        return static_cast<UINT>(-1);
    return a->isSeparator() ? 0 : idOf(a);
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    QAction* a = findItem(menuOf(m_hMenu), static_cast<UINT>(nPos), MF_BYPOSITION);
    return a && a->menu() ? CMenu::FromHandle(handleOf(a->menu())) : nullptr;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    QAction* a = findItem(menuOf(m_hMenu), nIDItem, nFlags);
    rString = a ? CString(a->text().toUtf8().toStdString()) : CString();
    return rString.GetLength();
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    QAction* a = findItem(menuOf(m_hMenu), nID, nFlags);
    if (!a)
        return 0xFFFFFFFFu;
    UINT state = 0;
    if (a->isSeparator())
        state |= MF_SEPARATOR;
    if (a->menu())
        state |= MF_POPUP;
    if (!a->isEnabled())
        state |= MF_GRAYED;
    if (a->isChecked())
        state |= MF_CHECKED;
    return state;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    QMenu* menu = menuOf(m_hMenu);
    if (!menu)
        return FALSE;
    menu->addAction(makeItem(menu, nFlags, nIDNewItem, lpszNewItem));
    syncBar(menu);
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    QMenu* menu = menuOf(m_hMenu);
    if (!menu)
        return FALSE;
    QMenu* container = menu;
    // container starts as this menu, so a position past the end adds to it, and insertAction with
    // a null action appends. With three items, position 1 makes the new item the second, while 3
    // or -1 makes it the last. An id may be found inside a popup, and container then points there.
    QAction* before = findItem(menu, nPosition, nFlags & MF_BYPOSITION, &container);
    // Past the end (-1 by position) appends.
    if (!before && !(nFlags & MF_BYPOSITION))
        return FALSE;
    container->insertAction(before, makeItem(container, nFlags, nIDNewItem, lpszNewItem));
    syncBar(container);
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    QMenu* container = nullptr;
    QAction* old = findItem(menuOf(m_hMenu), nPosition, nFlags & MF_BYPOSITION, &container);
    if (!old)
        return FALSE;
    // The new item goes in before the old one is taken out, so it ends up at the same position.
    container->insertAction(old, makeItem(container, nFlags, nIDNewItem, lpszNewItem));
    container->removeAction(old);
    delete old;
    syncBar(container);
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags)
{
    QMenu* container = nullptr;
    QAction* a = findItem(menuOf(m_hMenu), nPosition, nFlags, &container);
    if (!a)
        return FALSE;
    container->removeAction(a);
    // Deleting the action does not delete a popup it shows; DeleteMenu destroys that before it
    // comes here.
    if (a->parent() == container)
        delete a;
    syncBar(container);
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    QMenu* container = nullptr;
    QAction* a = findItem(menuOf(m_hMenu), nPosition, nFlags, &container);
    if (!a)
        return FALSE;
    // An item with a popup can only be found by position. Destroying the popup leaves its item in
    // place, so the second search in RemoveMenu meets the same item.
    if (QMenu* sub = a->menu())
        CMenu::FromHandle(handleOf(sub))->DestroyMenu();
    return RemoveMenu(nPosition, nFlags);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    QAction* a = findItem(menuOf(m_hMenu), nIDEnableItem, nEnable & MF_BYPOSITION);
    if (!a)
        return 0xFFFFFFFFu;
    const UINT old = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
    a->setEnabled(!(nEnable & (MF_GRAYED | MF_DISABLED)));
    return old;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    QAction* a = findItem(menuOf(m_hMenu), nIDCheckItem, nCheck & MF_BYPOSITION);
    if (!a)
        return 0xFFFFFFFFu;
    const UINT old = a->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    a->setCheckable(true);
    a->setChecked(nCheck & MF_CHECKED);
    return old;
}

// Ids or positions without an item are passed over. For 100 to 102 with nIDItem 101, item 101 is
// checked and the other two are cleared; the result is TRUE only if nIDItem itself was found.
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
{
    BOOL found = FALSE;
    for (UINT id = nIDFirst; id <= nIDLast; ++id) {
        QAction* a = findItem(menuOf(m_hMenu), id, nFlags & MF_BYPOSITION);
        if (!a)
            continue;
        a->setCheckable(true);
        a->setChecked(id == nIDItem);
        found |= id == nIDItem;
    }
    return found;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT)
{
    QMenu* menu = menuOf(m_hMenu);
    if (!menu || !pWnd)
        return FALSE;
    // Owner and quiet flag must be in place before exec(), which runs its own event loop until the
    // menu closes: the item handlers fire inside it.
    setProperty(menu, kOwner,
                QVariant::fromValue<qulonglong>(reinterpret_cast<qulonglong>(pWnd->GetSafeHwnd())));
    const bool returnCmd = nFlags & TPM_RETURNCMD;
    setProperty(menu, kQuiet, returnCmd);
    // The choice as the menu reports it, however the action was triggered.
    QAction* chosen = nullptr;
    const auto connection =
        QObject::connect(menu, &QMenu::triggered, menu, [&chosen](QAction* a) { chosen = a; });
    QAction* result = menu->exec(QPoint(x, y));
    QObject::disconnect(connection);
    if (result)
        chosen = result;
    setProperty(menu, kQuiet, false);
    // A popup item has no command id, so it gives 0, the same as closing the menu without a
    // choice.
    if (returnCmd)
        return chosen && !chosen->menu() ? static_cast<BOOL>(idOf(chosen)) : 0;
    // Shown is success, whether or not the user chose an item.
    return TRUE;
}

// The base class runs first, then the item at position m_nIndex of m_pMenu is changed. Without
// m_pMenu the search finds nothing and only the base class acts. The setters below work the same
// way.
void CMenuCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    if (QAction* a = findItem(menuOf(m_pMenu ? m_pMenu->m_hMenu : nullptr), m_nIndex, MF_BYPOSITION))
        a->setEnabled(bOn);
}

void CMenuCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    if (QAction* a = findItem(menuOf(m_pMenu ? m_pMenu->m_hMenu : nullptr), m_nIndex, MF_BYPOSITION)) {
        a->setCheckable(true);
        // An item is only on or off here, so a value of 2 also shows as checked.
        a->setChecked(nCheck != 0);
    }
}

// Uses the same check state as SetCheck and no action group, so turning one item on does not clear
// its neighbours.
void CMenuCmdUI::SetRadio(BOOL bOn)
{
    CCmdUI::SetRadio(bOn);
    if (QAction* a = findItem(menuOf(m_pMenu ? m_pMenu->m_hMenu : nullptr), m_nIndex, MF_BYPOSITION)) {
        a->setCheckable(true);
        a->setChecked(bOn);
    }
}

void CMenuCmdUI::SetText(LPCTSTR lpszText)
{
    CCmdUI::SetText(lpszText);
    if (QAction* a = findItem(menuOf(m_pMenu ? m_pMenu->m_hMenu : nullptr), m_nIndex, MF_BYPOSITION))
        a->setText(QString::fromUtf8(lpszText ? lpszText : ""));
}

namespace vl {

void setMenuOwner(HMENU menu, CWnd* owner)
{
    if (QMenu* m = menuOf(menu))
        setProperty(m, kOwner,
                    QVariant::fromValue<qulonglong>(
                        reinterpret_cast<qulonglong>(owner ? owner->GetSafeHwnd() : nullptr)));
}

void updateMenuItems(CMenu* popup, CCmdTarget* target, BOOL bDisableIfNoHandler)
{
    if (!popup || !target)
        return;
    CMenuCmdUI state;
    state.m_pMenu = popup;
    state.m_nIndexMax = popup->GetMenuItemCount();
    // A handler may put items in or take them out (the recent files): it moves the index and the count.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        // A popup inside this one is not entered; it sends its own WM_INITMENUPOPUP when it opens.
        const UINT id = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (id == 0 || id == static_cast<UINT>(-1))
            continue; // separators and popups
        state.m_nID = id;
        state.DoUpdate(target, bDisableIfNoHandler);
    }
}

} // namespace vl

BOOL SetMenu(HWND hWnd, HMENU hMenu)
{
    CWnd* wnd = CWnd::FromHandle(hWnd);
    auto* window = wnd ? qobject_cast<QMainWindow*>(wnd->widget()) : nullptr;
    if (!window)
        return FALSE;
    QMenuBar* bar = window->menuBar();
    // Must come before vlMenu is overwritten, since GetMenu reads it. Unlinking the old menu stops
    // its later changes from refilling the bar with its items; the old menu itself is not
    // destroyed.
    if (QMenu* old = menuOf(GetMenu(hWnd)))
        old->setProperty(kBar, QVariant());
    window->setProperty("vlMenu", QVariant::fromValue<qulonglong>(reinterpret_cast<qulonglong>(hMenu)));
    bar->clear();
    if (QMenu* menu = menuOf(hMenu)) {
        // The link has to stand before syncBar, which finds the bar through it.
        menu->setProperty(kBar, QVariant::fromValue<QObject*>(bar));
        vl::setMenuOwner(hMenu, wnd);
        syncBar(menu);
    }
    return TRUE;
}

// Reads back the handle SetMenu left in the window's vlMenu property; where none was set the
// property reads as 0, so the result is null.
HMENU GetMenu(HWND hWnd)
{
    CWnd* wnd = CWnd::FromHandle(hWnd);
    return wnd && wnd->widget() ? reinterpret_cast<HMENU>(wnd->widget()->property("vlMenu").toULongLong())
                                : nullptr;
}
