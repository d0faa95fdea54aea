/*
 * Walks a menu tree recursively; an item with a submenu is entered and its own id is not compared,
 * so just plain items can match.
 */
#include "app/MenuSearch.h"

#include "platform/wnd/Menu.h"

CMenu* FindMenuContaining(CMenu* menu, UINT commandId)
{
    if (!menu || commandId == 0)
        return nullptr;
    const int count = static_cast<int>(menu->GetMenuItemCount());
    for (int i = 0; i < count; ++i) {
        if (CMenu* sub = menu->GetSubMenu(i)) {
            if (CMenu* found = FindMenuContaining(sub, commandId))
                return found;
        } else if (menu->GetMenuItemID(i) == commandId) {
            return menu;
        }
    }
    return nullptr;
}
